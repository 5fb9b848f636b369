// Shared pieces of the popover's tests: an anchor to hang the popover under, fake screens, the
// settings, the beep, content views and the drawer's animation.
#pragma once

#include "shell/LHDrawer.h"
#include "shell/PopoverAnchor.h"
#include "shell/RVPopover.h"
#include "shell/ScreenEnvironment.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Sound.h"

#include <QPropertyAnimation>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace popoverfixtures {

// A status item stand-in: a rectangle on screen, or none with a width.
class FakeAnchor : public PopoverAnchor
{
public:
    explicit FakeAnchor(std::optional<QRectF> rect = std::nullopt, qreal width = 22)
        : rect(rect)
        , width(width)
    { }
    std::optional<QRectF> anchorRectOnScreen() const override { return rect; }
    qreal anchorWidth() const override { return rect ? rect->width() : width; }

    std::optional<QRectF> rect;
    qreal width;
};

// A 1440 × 900 screen with a 24-point panel at the top (or at the bottom).
inline ScreenFrame screen1440(const QString &name = QStringLiteral("Main"), int x = 0,
                              bool panelAtBottom = false)
{
    const QRect geometry(x, 0, 1440, 900);
    const QRect available = panelAtBottom ? QRect(x, 0, 1440, 876) : QRect(x, 24, 1440, 876);
    return {name, geometry, available};
}

// An anchor in the top panel of screen1440() at x, 22 wide.
inline QRectF topAnchorAt(qreal x)
{
    return QRectF(x, 0, 22, 24);
}

// Installs fake screens for the life of the fixture.
class FakeScreens
{
public:
    explicit FakeScreens(QList<ScreenFrame> screens = {screen1440()})
        : environment(std::move(screens))
    {
        ScreenEnvironment::setCurrentForTesting(&environment);
    }
    ~FakeScreens() { ScreenEnvironment::setCurrentForTesting(nullptr); }
    FakeScreens(const FakeScreens &) = delete;
    FakeScreens &operator=(const FakeScreens &) = delete;

    FixedScreenEnvironment environment;
};

// Counts beeps for the life of the fixture.
class BeepCounter
{
public:
    BeepCounter()
    {
        platform::setBeepHandlerForTesting([this] { ++count; });
    }
    ~BeepCounter() { platform::setBeepHandlerForTesting({}); }
    BeepCounter(const BeepCounter &) = delete;
    BeepCounter &operator=(const BeepCounter &) = delete;

    int count = 0;
};

inline void clearPopoverSettings()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(SidebarDrawerHiddenKey);
    defaults->removeObjectForKey(SidebarDrawerWidthKey);
    defaults->removeObjectForKey(SavedSizeForContentViewControllerKey);
}

// A plain content view of this size.
inline QWidget *makeWidget(QSize size)
{
    auto *widget = new QWidget;
    widget->resize(size);
    return widget;
}

// Moves the drawer's running animation to its end.
inline void finishAnimation(LHDrawer &drawer)
{
    if (QPropertyAnimation *animation = drawer.runningAnimation())
        animation->setCurrentTime(animation->duration());
}

} // namespace popoverfixtures
