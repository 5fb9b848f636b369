// Stand-ins for the status item's tests: a popover that records what it is asked, a status item
// whose place a test sets, a detector whose answer a test sets, and drag events delivered to a
// widget as a drag over it would.
#pragma once

#include "support/DragEvents.h"

#include "shell/QBPCurrentSpaceFullScreenAppDetector.h"
#include "shell/QBStatusItem.h"
#include "shell/RVPopover.h"
#include "shell/ScreenEnvironment.h"

#include "platform/runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QWidget>

#include <memory>

namespace statusitemtest {

// Two screens side by side: "A" with a 24-pixel panel at the top, "B" without panels.
inline QList<ScreenFrame> twoScreens()
{
    return {{QStringLiteral("A"), QRect(0, 0, 1920, 1080), QRect(0, 24, 1920, 1056)},
            {QStringLiteral("B"), QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
}

// Installs a fixed screen set for the test's life.
struct ScreensFixture
{
    explicit ScreensFixture(QList<ScreenFrame> screens = twoScreens())
        : environment(std::move(screens))
    {
        ScreenEnvironment::setCurrentForTesting(&environment);
    }
    ~ScreensFixture() { ScreenEnvironment::setCurrentForTesting(nullptr); }
    FixedScreenEnvironment environment;
};

// A popover without a window. A show places it under the anchor: on the screen the anchor
// item reports, which also becomes the display recorded at the show.
class FakePopover : public RVPopover
{
    Q_OBJECT

public:
    bool shown = false;
    bool onActiveSpace = true;
    // Refuses performClose(), as the real one does while a sheet is open.
    bool refusesClose = false;
    QString screen;
    QString displayID;
    QList<QWidget *> openSheets;
    QBStatusItem *anchorItem = nullptr;

    int shows = 0;
    int closes = 0;
    QList<QObject *> performCloseSenders;
    int drawerNotes = 0;
    QElapsedTimer clock;
    QList<qint64> showTimes;

    FakePopover() { clock.start(); }

    void showRelativeToRectOfAnchorView(const QRectF &, int) override
    {
        ++shows;
        showTimes.append(clock.elapsed());
        shown = true;
        onActiveSpace = true;
        if (anchorItem && !anchorItem->screenName().isEmpty())
            screen = anchorItem->screenName();
        displayID = screen;
    }
    void close() override
    {
        ++closes;
        shown = false;
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(RVPopoverDidCloseNotification), static_cast<RVPopover *>(this));
    }
    bool performClose(QObject *sender) override
    {
        performCloseSenders.append(sender);
        if (refusesClose)
            return false;
        close();
        return true;
    }
    bool isShown() const override { return shown; }
    bool isShownOnActiveSpace() const override { return shown && onActiveSpace; }
    QString screenName() const override { return shown ? screen : QString(); }
    QString currentDirectDisplayID() const override { return displayID; }
    QList<QWidget *> sheets() const override { return openSheets; }
    void noteSidebarActiveSpaceChangeInconsistencyWithParentWindow() override { ++drawerNotes; }

    // Shown on `on` with `on` as the recorded display.
    void showOn(const QString &on)
    {
        shown = true;
        onActiveSpace = true;
        screen = on;
        displayID = on;
    }
};

// A status item whose image, place and screen a test sets.
class FakeStatusItem : public QBStatusItem
{
    Q_OBJECT

public:
    QString shownImage;
    QStringList imageHistory;
    QRect geometry;
    // Empty: worked out from the geometry or the last click, as a real item does.
    QString fixedScreen;
    bool visible = true;

    QString image() const override { return shownImage; }
    void setImage(const QString &name) override
    {
        shownImage = name;
        imageHistory.append(name);
    }
    void setVisible(bool on) override { visible = on; }
    QRect iconGeometry() const override { return geometry; }
    QString screenName() const override
    {
        return fixedScreen.isEmpty() ? QBStatusItem::screenName() : fixedScreen;
    }

    // A click with the pointer at `point` (through the current screen environment).
    void clickAt(FixedScreenEnvironment &screens, const QPoint &point)
    {
        screens.setCursorPosition(point);
        noteActivationAtPointer();
    }
    void lookAtGeometry() { noteIconGeometry(); }
};

// A detector whose full-screen answer the test sets.
class FakeDetector : public QBPCurrentSpaceFullScreenAppDetector
{
    Q_OBJECT

public:
    bool fullScreen = false;
    void refreshFullScreenStatus() override { setDoesActiveSpaceContainFullScreenApp(fullScreen); }
};

using fixtures::DragEvents;

inline std::unique_ptr<QMimeData> urlData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace statusitemtest
