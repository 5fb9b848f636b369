/*
 * Hands out icons whose look-up in the style waits until the picture is needed. A QIcon is built
 * around an engine that holds the standard pixmap's number and the style. Painting, measuring,
 * adding pictures or asking for the name goes through icon(), which fetches the real icon at the
 * first call and keeps it for later ones.
 */
#include "platform/desktop/StandardIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

#include <optional>

namespace platform {

namespace {

class StandardIconEngine final : public QIconEngine
{
public:
    StandardIconEngine(QStyle::StandardPixmap pixmap, QStyle *style)
        : m_pixmap(pixmap)
        , m_style(style)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("platform-standard-icon"); }
    QIconEngine *clone() const override
    {
        // The copy takes over an icon already fetched; a copy made before that does its own
        // look-up.
        auto *copy = new StandardIconEngine(m_pixmap, m_style);
        copy->m_icon = m_icon;
        return copy;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Doesn't go through icon(), so a null check costs no look-up.
    bool isNull() override { return m_icon && m_icon->isNull(); }

private:
    QIcon &icon()
    {
        if (!m_icon) {
            QStyle *style = m_style ? m_style.data() : QApplication::style();
            m_icon = style ? style->standardIcon(m_pixmap) : QIcon();
        }
        return *m_icon;
    }

    QStyle::StandardPixmap m_pixmap;
    // Turns null if the style is destroyed before the look-up; icon() then uses the application's
    // style.
    QPointer<QStyle> m_style;
    // No value means not looked up yet, so an empty icon from the style is kept and not asked for
    // again.
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon standardIcon(QStyle::StandardPixmap pixmap, QStyle *style)
{
    return QIcon(new StandardIconEngine(pixmap, style));
}

} // namespace platform
