/*
 * Finds the screen that a name, a point or a rectangle belongs to, and mirrors coordinates between
 * the y-down and y-up frames. The lookups go through the virtual screens(), so Qt's screens and a
 * fixed list share the same logic. The order of that list matters: its first entry is taken as the
 * primary screen, whose bottom edge is the line the conversions mirror at.
 */
#include "shell/ScreenEnvironment.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

class QtScreenEnvironment : public ScreenEnvironment
{
public:
    QList<ScreenFrame> screens() const override
    {
        QList<ScreenFrame> result;
        QScreen *primary = QGuiApplication::primaryScreen();
        // The primary goes in first and is skipped in the loop, so it is listed once.
        if (primary)
            result.append({primary->name(), primary->geometry(), primary->availableGeometry()});
        const QList<QScreen *> all = QGuiApplication::screens();
        for (QScreen *screen : all) {
            if (screen != primary)
                result.append({screen->name(), screen->geometry(), screen->availableGeometry()});
        }
        return result;
    }
    QPoint cursorPosition() const override { return QCursor::pos(); }
};

ScreenEnvironment *g_testEnvironment = nullptr;

} // namespace

ScreenEnvironment &ScreenEnvironment::current()
{
    static QtScreenEnvironment qtScreens;
    return g_testEnvironment ? *g_testEnvironment : qtScreens;
}

void ScreenEnvironment::setCurrentForTesting(ScreenEnvironment *environment)
{
    g_testEnvironment = environment;
}

std::optional<ScreenFrame> ScreenEnvironment::primaryScreen() const
{
    const QList<ScreenFrame> all = screens();
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

std::optional<ScreenFrame> ScreenEnvironment::screenNamed(const QString &name) const
{
    const QList<ScreenFrame> all = screens();
    for (const ScreenFrame &screen : all) {
        if (screen.name == name)
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenFrame> ScreenEnvironment::screenAt(QPointF point) const
{
    const QList<ScreenFrame> all = screens();
    for (const ScreenFrame &screen : all) {
        // QRectF counts its edges as inside, so a point on the edge two screens share goes to the
        // one listed first.
        if (QRectF(screen.geometry).contains(point))
            return screen;
    }
    return std::nullopt;
}

std::optional<ScreenFrame> ScreenEnvironment::screenFor(const QRectF &rect) const
{
    if (auto screen = screenAt(rect.center()))
        return screen;
    std::optional<ScreenFrame> best;
    qreal bestArea = 0;
    const QList<ScreenFrame> all = screens();
    for (const ScreenFrame &screen : all) {
        const QRectF overlap = QRectF(screen.geometry).intersected(rect);
        const qreal area = overlap.width() * overlap.height();
        // Without an overlap the area is 0 and never wins; on a tie the earlier screen stays.
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

namespace {
// Qt's y of the primary screen's bottom edge: the flipped frame's y = 0.
qreal flipLine(const ScreenEnvironment &environment)
{
    const auto primary = environment.primaryScreen();
    // QRectF's bottom is y + height, where QRect's is one less: a primary screen at y 0 and 1080
    // high gives 1080.
    return primary ? QRectF(primary->geometry).bottom() : 0;
}
} // namespace

QRectF ScreenEnvironment::toYUp(const QRectF &rect) const
{
    // The lower edge becomes the new y: with the line at 1080, y 100 and height 50 give 1080 - 150
    // = 930.
    return QRectF(rect.x(), flipLine(*this) - rect.bottom(), rect.width(), rect.height());
}

QRectF ScreenEnvironment::fromYUp(const QRectF &rect) const
{
    // The way back from that example: 1080 - 930 - 50 = 100.
    return QRectF(rect.x(), flipLine(*this) - rect.y() - rect.height(), rect.width(),
                  rect.height());
}

QPointF ScreenEnvironment::toYUp(QPointF point) const
{
    return QPointF(point.x(), flipLine(*this) - point.y());
}

QPointF ScreenEnvironment::fromYUp(QPointF point) const
{
    return QPointF(point.x(), flipLine(*this) - point.y());
}

FixedScreenEnvironment::FixedScreenEnvironment(QList<ScreenFrame> screens)
    : m_screens(std::move(screens))
{ }
