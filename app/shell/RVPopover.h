// The popover that drops down under the status item: its window, the content placed beside the
// callout arrow, the sidebar drawer, the saved size and the light and dark appearance. It knows
// nothing of files or tabs: any widget can be its content and any widget its sidebar. Main
// thread only.
#pragma once

#include "platform/runtime/WeakInterface.h"
#include "shell/PopoverDrawer.h"
#include "shell/RVPopoverWindow.h"

#include <QColor>
#include <QLatin1String>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class PopoverAnchor;
class PopoverUndoManager;
class QWidget;
class RVPopoverDelegate;

inline constexpr const char *RVPopoverDidCloseNotification = "RVPopoverDidCloseNotification";
inline constexpr const char *RVPopoverDidEndLiveResizeNotification =
    "RVPopoverDidEndLiveResizeNotification";

// Settings of the popover in LHUserDefaults.
inline constexpr QLatin1String SidebarDrawerHiddenKey("SidebarDrawerHiddenKey");
inline constexpr QLatin1String SidebarDrawerWidthKey("SidebarDrawerWidthKey");
inline constexpr QLatin1String
    SavedSizeForContentViewControllerKey("SavedSizeForContentViewControllerKey");

class RVPopover : public QObject, public RVPopoverWindowDelegate, public LHDrawerDelegate
{
    Q_OBJECT

public:
    static constexpr qreal DefaultSidebarDrawerWidth = 150;
    // A drawer the user makes at least this wide is remembered.
    static constexpr qreal MinimumStoredSidebarDrawerWidth = 115;

    // Reads whether the user hid the sidebar. The window is made on first use.
    RVPopover();
    ~RVPopover() override;

    // 394 × 250; also the smallest saved size the program restores.
    static QSizeF defaultMinPopoverSize() { return QSizeF(394, 250); }

    // Shows the popover under its anchor, or moves it back there. The rectangle and edge are
    // accepted and not used: the place always comes from the anchor. An anchor still taking its
    // place (a tray icon the tray has not taken in) is waited for.
    virtual void showRelativeToRectOfAnchorView(const QRectF &rect = QRectF(),
                                                int preferredEdge = 1);
    // Closes without asking the delegate.
    virtual void close();
    // Refused, with a beep, while a sheet is open or when the delegate says no.
    virtual bool performClose(QObject *sender);

    virtual bool isShown() const;
    virtual bool isShownOnActiveSpace() const;
    // The name of the screen the window is on; empty when it is on none.
    virtual QString screenName() const;
    // The name of the anchor's screen at the last show.
    virtual QString currentDirectDisplayID() const;
    // The window-modal dialogs open on the window.
    virtual QList<QWidget *> sheets() const;
    virtual void noteSidebarActiveSpaceChangeInconsistencyWithParentWindow();

    PopoverAnchor *anchorToViewDuringResize() const;
    void setAnchorToViewDuringResize(PopoverAnchor *anchor);
    bool doesAnchorToViewDuringResizeHaveScreen() const;

    // The top-level window.
    virtual QWidget *windowWidget() const;
    RVPopoverWindow *window() const;

    RVPopoverDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(RVPopoverDelegate *delegate);

    // The content goes beside the arrow band. Before the first show it keeps its own size, which
    // then decides the popover's first size. A replaced content loses its parent and is not
    // deleted.
    QWidget *contentViewController() const { return m_contentViewController; }
    void setContentViewController(QWidget *content);
    // The drawer's content; a replaced sidebar loses its parent and is not deleted.
    QWidget *sidebarViewController() const { return m_sidebarViewController; }
    void setSidebarViewController(QWidget *sidebar);
    qreal preferredSidebarViewControllerHeight() const
    {
        return m_preferredSidebarViewControllerHeight;
    }
    void setPreferredSidebarViewControllerHeight(qreal height);
    bool isSidebarHidden() const { return m_sidebarHidden; }
    void setSidebarHidden(bool hidden);
    bool isDarkModeEnabled() const { return m_darkModeEnabled; }
    void setDarkModeEnabled(bool enabled);
    bool isResizingEnabled() const { return m_resizingEnabled; }
    void setResizingEnabled(bool enabled);

    // Opens a closed drawer or closes an open one; nothing while it moves.
    void toggleSidebarVisibility(QObject *sender);
    // Makes the window fit the usable area of its screen; it never grows back by itself.
    void adjustPopoverHeightToFitScreenIfNecessary();

    // Forwarded to the window.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    QSizeF minSize() const;
    void setMinSize(QSizeF size);
    QSizeF maxSize() const;
    void setMaxSize(QSizeF size);
    bool shouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey() const;
    void setShouldAutomaticallyEndFieldEditorEditingSessionWhenWindowResignsKey(bool flag);

    // The drawer, once made.
    PopoverDrawer *drawer() const { return m_drawer.get(); }
    // What makes the drawer: an LHDrawer on the window unless replaced; without one there is no
    // drawer.
    void setDrawerFactory(PopoverDrawerFactory factory) { m_drawerFactory = std::move(factory); }

    // RVPopoverWindowDelegate
    QPointF imposterOriginPointForAnchorViewThatLeftScreen(
        PopoverAnchor *anchor, RVPopoverWindow *window,
        const std::optional<ScreenFrame> &screen) override;
    QSizeF windowWillResize(RVPopoverWindow *window, QSizeF size) override;
    void windowDidResize(RVPopoverWindow *window) override;
    void windowDidEndLiveResize(RVPopoverWindow *window) override;
    void windowWillClose(RVPopoverWindow *window) override;
    void windowDidChangeScreen(RVPopoverWindow *window) override;
    QRectF windowWillPositionSheetUsingRect(RVPopoverWindow *window, QWidget *sheet,
                                            const QRectF &rect) override;
    PopoverUndoManager *windowWillReturnUndoManager(RVPopoverWindow *window) override;

    // LHDrawerDelegate
    // The window keeps the drawer's room from the start of a slide to its end, whoever began it.
    void drawerWillOpen(PopoverDrawer *drawer) override;
    void drawerDidOpen(PopoverDrawer *drawer) override;
    void drawerWillClose(PopoverDrawer *drawer) override;
    void drawerDidClose(PopoverDrawer *drawer) override;
    QSizeF drawerWillResizeContents(PopoverDrawer *drawer, QSizeF proposedSize) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF computeContentViewControllerRect() const;
    void updateDrawerVisiblity();
    void updateDrawerHeightWithPreferredHeight();
    void createDrawer();
    // The width an open or opening drawer needs left of the body.
    qreal roomForDrawer() const;
    void makeRoomForDrawer();
    void applyAppearance();
    bool isWindowOnActiveSpace() const;
    void aWindowIsGoingFullScreenNotification();
    void reattachSheetsWorkaroundSpaceSwitchingIssuesOnHighSierra();

    bool m_resizingEnabled = true;
    bool m_sidebarHidden = false;
    bool m_darkModeEnabled = false;
    bool m_shown = false;
    // Asked to show while the anchor was still taking its place: shows once it has.
    bool m_showingWhenAnchorInPlace = false;
    bool m_suspendWindowAutoResizeOnScreenChangeNotification = false;
    QString m_currentDirectDisplayID;
    QPointer<QWidget> m_contentViewController;
    QPointer<QWidget> m_sidebarViewController;
    qreal m_preferredSidebarViewControllerHeight = 0;
    platform::WeakInterface<RVPopoverDelegate> m_delegate;
    PopoverDrawerFactory m_drawerFactory;
    // The drawer goes before the window it hangs on.
    mutable std::unique_ptr<RVPopoverWindow> m_window;
    std::unique_ptr<PopoverDrawer> m_drawer;
    // Kept here as well, so that setting it needs no window.
    platform::WeakInterface<PopoverAnchor> m_anchor;
};
