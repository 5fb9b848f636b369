/*
 * Supplies the tab bar's default colours, font and images, and the comparison of themes by name.
 * Most images come from the desktop's icon theme when it has them and are otherwise painted with
 * simple strokes; each is made on first request and kept in a function's static variable. Any icon
 * can also be wrapped in an engine that tints it to one colour, size by size, as it is drawn.
 */
#include "tabs/LHTabBarViewTheme.h"

#include "shell/ImageExtras.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <functional>

namespace {

// Fallback images are drawn at this size in black on transparent, as template images are.
constexpr int FallbackImageSize = 32;

// The callback draws in a 32 by 32 coordinate space with the pen set here, which it may replace.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(FallbackImageSize, FallbackImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 0, 0, 200), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    draw(painter);
    // Painting has to end before the icon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// The callback runs only when the icon theme lacks the name.
QIcon themedOrDrawn(const char *name, const std::function<void(QPainter &)> &draw)
{
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return drawnIcon(draw);
}

QIcon drawnChevron(bool right)
{
    return drawnIcon([right](QPainter &p) {
        QPainterPath path;
        // The two directions mirror each other about x = 16: right runs (12,8), (20,16), (12,24)
        // and left runs (20,8), (12,16), (20,24).
        const qreal tip = right ? 20 : 12;
        const qreal back = right ? 12 : 20;
        path.moveTo(back, 8);
        path.lineTo(tip, 16);
        path.lineTo(back, 24);
        p.drawPath(path);
    });
}

// The source drawn in one colour where it is opaque, made at each size when that size is first
// asked for: a button that shows the image at one size never renders it at others.
class TemplateIconEngine final : public QIconEngine
{
public:
    TemplateIconEngine(const QIcon &source, const QColor &color)
        : m_source(source)
        , m_color(color)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        // The rect is in logical units, so the pixmap is requested in device pixels to stay sharp:
        // a 16 by 16 rect at ratio 2 asks for 32 by 32 and draws it back into the 16 by 16 rect.
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // The modes other than Normal are made from the tinted image, as for any image.
        return tintedAt(size).pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Sizes are answered by the source, so asking for them renders no tinted image.
        return m_source.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_source.availableSizes(mode, state);
    }
    bool isNull() override { return m_source.isNull(); }
    QString key() const override { return QStringLiteral("lhtb-template"); }
    QIconEngine *clone() const override
    {
        auto *copy = new TemplateIconEngine(m_source, m_color);
        // The hash is implicitly shared, so the clone starts with the sizes already tinted at
        // little cost, and later additions to either one don't reach the other.
        copy->m_tinted = m_tinted;
        return copy;
    }

private:
    // Returns a reference into m_tinted, to be used at once, since a later insertion may move the
    // entries.
    const QIcon &tintedAt(const QSize &size)
    {
        // Width fills the upper 32 bits and height the lower: 16 by 24 gives 16 * 2^32 + 24. The
        // quint32 casts keep a negative height from spilling into the width's half.
        const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
        auto found = m_tinted.constFind(key);
        if (found == m_tinted.constEnd())
            found = m_tinted.insert(
                key, QIcon(imageTintedWithColor(m_source.pixmap(size, 1.0), m_color)));
        return *found;
    }

    QIcon m_source;
    QColor m_color;
    // Gains one entry for each distinct size requested and is never trimmed while the engine
    // lives.
    QHash<quint64, QIcon> m_tinted;
};

} // namespace

// Only the names are compared, so two theme objects with the same name are equal whatever colours
// they return. Null equals nothing.
bool LHTabBarViewTheme::isEqual(const LHTabBarViewTheme *other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    return uniqueThemeName() == other->uniqueThemeName();
}

// Must hash the same value that isEqual compares, so that equal themes get equal hashes.
size_t LHTabBarViewTheme::hash() const
{
    return qHash(uniqueThemeName());
}

QIcon lhtb_addImage()
{
    // The choice between theme icon and drawing is made on the first call and then holds for the
    // rest of the run. That call needs a running GUI application, because it may create a pixmap.
    static const QIcon icon = themedOrDrawn("list-add", [](QPainter &p) {
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
    });
    return icon;
}

QIcon lhtb_scrollLeftImage()
{
    static const QIcon icon = QIcon::hasThemeIcon(QStringLiteral("go-previous"))
        ? QIcon::fromTheme(QStringLiteral("go-previous"))
        : drawnChevron(false);
    return icon;
}

QIcon lhtb_scrollRightImage()
{
    static const QIcon icon = QIcon::hasThemeIcon(QStringLiteral("go-next"))
        ? QIcon::fromTheme(QStringLiteral("go-next"))
        : drawnChevron(true);
    return icon;
}

QIcon lhtb_closeImage()
{
    static const QIcon icon = themedOrDrawn("window-close", [](QPainter &p) {
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
    });
    return icon;
}

QIcon lhtb_showTabListImage()
{
    // Bundled with the program, not taken from the icon theme: three lines over a small
    // drawnChevron.
    static const QIcon icon = drawnIcon([](QPainter &p) {
        // Copying the current pen keeps its colour and round ends; only the width drops, from 3 to
        // 2.5, to keep the closely spaced lines apart.
        QPen pen = p.pen();
        pen.setWidthF(2.5);
        p.setPen(pen);
        for (qreal y : {9.0, 14.0, 19.0})
            p.drawLine(QPointF(7, y), QPointF(21, y));
        QPainterPath path;
        path.moveTo(18, 23);
        path.lineTo(21.5, 26.5);
        path.lineTo(25, 23);
        p.drawPath(path);
    });
    return icon;
}

QColor LHTabBarViewDefaultTheme::selectedTabColor() const
{
    return QColor::fromRgbF(0.955f, 0.955f, 0.955f, 1);
}

QColor LHTabBarViewDefaultTheme::unselectedTabColor() const
{
    return QColor::fromRgbF(0.875f, 0.875f, 0.875f, 1);
}

QColor LHTabBarViewDefaultTheme::lineSeparatorColor() const
{
    return QColor::fromRgbF(0.642f, 0.633f, 0.642f, 1);
}

QColor LHTabBarViewDefaultTheme::buttonHighlightColor() const
{
    QColor color(Qt::darkGray);
    // A quarter opacity lets the tab's own colour show through the highlight.
    color.setAlphaF(0.25f);
    return color;
}

QFont LHTabBarViewDefaultTheme::buttonTitleFont() const
{
    // Read from the application at each call, so a changed font is picked up the next time it is
    // asked for.
    return QApplication::font();
}

QColor LHTabBarViewDefaultTheme::buttonTextColor() const
{
    return QApplication::palette().color(QPalette::WindowText);
}

QIcon LHTabBarViewDefaultTheme::addNewTabButtonImage() const
{
    return lhtb_addImage();
}

QIcon LHTabBarViewDefaultTheme::scrollLeftIndicatorButtonImage() const
{
    return lhtb_scrollLeftImage();
}

QIcon LHTabBarViewDefaultTheme::scrollRightIndicatorButtonImage() const
{
    return lhtb_scrollRightImage();
}

QIcon LHTabBarViewDefaultTheme::showTabListPopUpButtonImage() const
{
    return lhtb_showTabListImage();
}

QSizeF LHTabBarViewDefaultTheme::sizeForShowTabListPopUpButtonImage() const
{
    const qreal side = defaultScrollOverflowButtonsWidth();
    return {side, side};
}

QIcon lhtb_templateImage(const QIcon &icon, const QColor &color)
{
    if (icon.isNull())
        return QIcon();
    // The icon takes ownership of the engine and deletes it. Nothing is tinted yet; that waits
    // until a size is painted or requested.
    return QIcon(new TemplateIconEngine(icon, color));
}
