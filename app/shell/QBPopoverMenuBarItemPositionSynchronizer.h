// Creates the status item and keeps the popover attached to it: a click shows or closes the
// popover, files dragged onto the icon open it, and when the icon moves, changes screen or the
// screens change the popover goes back under the icon; on a switch to a desktop that holds a
// full-screen window the popover is closed or left behind.
#pragma once

#include "shell/QBPCurrentSpaceFullScreenAppDetector.h"
#include "shell/QBStatusBarButton.h"
#include "shell/QBStatusItem.h"
#include "shell/RVPopover.h"

#include "platform/runtime/NotificationCenter.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QScreen;

inline constexpr const char *AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey =
    "AutoCloseWindowWhenMenuItemDraggingSessionFinishes";
inline constexpr const char
    *ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification =
        "ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification";

class QBPopoverMenuBarItemPositionSynchronizer
    : public QObject,
      public QBPCurrentSpaceFullScreenAppDetectorDelegate,
      public NSStatusBarButtonDragAndDropDelegate
{
    Q_OBJECT

public:
    // Display change flags: the display was removed; its mode was set or the desktop's shape
    // changed.
    static constexpr quint32 DisplayRemovedFlag = 0x20;
    static constexpr quint32 DisplayGeometryChangedFlags = 0x8 | 0x1000;
    static constexpr double DisplayReconfigurationDelay = 1.0;
    static constexpr double ActiveSpaceChangeDelay = 0.1;
    // The popover hangs from the icon's lower edge.
    static constexpr int PreferredEdge = 1;

    // The program's synchronizer: the desktop's status item and the shared detector.
    explicit QBPopoverMenuBarItemPositionSynchronizer(RVPopover *popover,
                                                      QObject *parent = nullptr);
    // With a status item (taken over) and a detector (not owned) of the caller's choice.
    QBPopoverMenuBarItemPositionSynchronizer(RVPopover *popover, QBStatusItem *statusItem,
                                             QBPCurrentSpaceFullScreenAppDetector *detector,
                                             QObject *parent = nullptr);
    ~QBPopoverMenuBarItemPositionSynchronizer() override;

    QBStatusItem *statusItem() const { return _statusItem; }
    RVPopover *popover() const { return _popover; }
    QBPCurrentSpaceFullScreenAppDetector *detector() const { return m_detector; }

    bool shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds() const
    {
        return _shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds;
    }
    void setShouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds(bool autoClose)
    {
        _shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds = autoClose;
    }
    bool isSuspendedSyncingWithActiveSpace() const { return _isSuspendedSyncingWithActiveSpace; }

    // Whether the program has a full-screen window on the current desktop; tests replace it, an
    // empty function restores the default.
    void setFullScreenWindowQueryForTesting(std::function<bool()> query);

    // The status item's action.
    void statusItemPressed(QObject *sender);
    // Shows the popover again under the icon when it is shown.
    void resyncPopoverPositionIfNecessary();
    void removeStatusItemAndPrepareForRelease();

    // What the screens' changes come in as: a display (screen name) and its change flags.
    void popoverDisplayReconfigurationCallback(const QString &display, quint32 flags);

    // Notification handlers.
    void menuBarItemDidMoveNotification();
    void menuBarItemDidChangeScreenNotification();
    void popoverDidCloseNotification();
    void shouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingDidChangeNotification();
    void applicationDidBecomeActive();
    void applicationDidResignActive();

    // QBPCurrentSpaceFullScreenAppDetectorDelegate
    void activeSpaceChangedNotification(const platform::Notification &notification) override;

    // NSStatusBarButtonDragAndDropDelegate
    bool shouldStartDraggingSession(QBStatusBarButton *button) override;
    void draggingDidEnterStatusBarButton(QBStatusBarButton *button) override;
    void draggingDidEndStatusBarButton(QBStatusBarButton *button) override;

private:
    void adoptStatusItem(QBStatusItem *statusItem);
    void replaceStatusItemWithFallback();
    void watchScreen(QScreen *screen);
    bool shouldResyncPopoverBasedOnScreen() const;
    void doResyncPopoverAndWorkaroundPotentialChildWindowMisplacement();
    void showPopoverUnderStatusItem();
    bool doesApplicationHaveFullScreenWindowOnActiveSpace() const;

    bool _isSuspendedSyncingWithActiveSpace = false;
    bool _shouldAutoCloseWindowWhenStatusBarButtonDraggingSessionEnds = false;
    QPointer<QBStatusItem> _statusItem;
    QPointer<RVPopover> _popover;
    QPointer<QBPCurrentSpaceFullScreenAppDetector> m_detector;
    std::function<bool()> m_fullScreenWindowQuery;
    // Owners of the delayed performs, one per kind, so that each kind is cancelled alone.
    QObject m_resyncPerforms;
    QObject m_workaroundPerforms;
    platform::ObserverToken m_popoverCloseObservation;
    platform::ObserverToken m_settingObservation;
};
