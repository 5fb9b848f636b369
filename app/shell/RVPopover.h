// The popover that drops down under the status item: its window, the content placed above the
// callout arrow, the sidebar drawer, the saved size and the light and dark appearance.
// (Placeholder with the interface the status item uses; the popover itself comes next.)
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class PopoverAnchor;
class QWidget;

inline constexpr const char *RVPopoverDidCloseNotification = "RVPopoverDidCloseNotification";
inline constexpr const char *RVPopoverDidEndLiveResizeNotification =
    "RVPopoverDidEndLiveResizeNotification";

class RVPopover : public QObject
{
    Q_OBJECT

public:
    RVPopover();
    ~RVPopover() override;

    // Shows the popover under its anchor, or moves it back there. The rectangle and edge are
    // accepted and not used: the place always comes from the anchor.
    virtual void showRelativeToRectOfAnchorView(const QRectF &rect = QRectF(),
                                                int preferredEdge = 1);
    virtual void close();
    // Asks the delegate; on a refusal beeps and answers false.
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

    // The top-level window; nullptr in this placeholder.
    virtual QWidget *windowWidget() const;

private:
    PopoverAnchor *m_anchor = nullptr;
    bool m_shown = false;
};
