// Joins the menu-bar popover to the tabbed browser: makes the content, gives the popover its
// sidebar and keeps the drawer as high as the sidebar's rows, applies dark mode, restores the size
// the user chose, stops resizing while a name is edited in place, places sheets below the
// toolbar, lends the popover the selected tab's undo manager and saves the tabs on close and quit.
// It is also what the program's services are handed.
#pragma once

#include "shell/AppPartners.h"
#include "shell/PopoverUndoManager.h"
#include "shell/QBServicesProvider.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverDelegate.h"

#include "tabs/QBFileManagerViewController.h"

#include "platform/runtime/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <optional>

class LHFileManagementUndoManager;

class QBPopoverController : public QObject,
                            public PopoverController,
                            public RVPopoverDelegate,
                            public QBServicesProvider,
                            private PopoverUndoManager
{
    Q_OBJECT

public:
    explicit QBPopoverController(RVPopover *popover, QObject *parent = nullptr);
    ~QBPopoverController() override;

    // The saved content size when it is at least the popover's minimum both ways.
    static std::optional<QSizeF> savedContentSize();

    RVPopover *popover() const { return m_popover; }
    QBFileManagerViewController *popoverContentViewController() const
    {
        return m_popoverContentViewController;
    }
    // The selected tab's; null before any tab.
    LHFileManagementUndoManager *undoManager() const;

    // The settings announced a new dark-mode choice.
    void darkModePreferenceChangedNotification();
    void sidebarFileManagerViewControllerHeightOfAllRowsChangedNotification(
        const platform::Notification &note);

    // Saves the tabs synchronously.
    ApplicationTerminateReply applicationShouldTerminate() override;

    bool popoverShouldClose(RVPopover *popover) override;
    QRectF popoverWillPositionSheetUsingRect(RVPopover *popover, QWidget *sheet,
                                             const QRectF &rect) override;
    PopoverUndoManager *popoverWillReturnUndoManager(RVPopover *popover) override;
    void popoverDidClose(RVPopover *popover) override;

protected:
    // What the services ask of the content.
    QUrl currentDirectoryURL() const override;
    QUrl defaultRootDirectoryURLForNewTabs() const override;
    bool inEditingSession() const override;
    bool isPopoverShown() const override;
    void showPopover() override;
    void performMakeNewTabServiceWithDirectories(const QList<QUrl> &directories,
                                                 bool selectLast) override;
    void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls) override;

private:
    void inEditingSessionChanged();
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    PopoverUndoRefusal refusal(bool redo) const override;

    QPointer<RVPopover> m_popover;
    QPointer<QBFileManagerViewController> m_popoverContentViewController;
    platform::ObserverToken m_darkModeObserver;
    platform::ObserverToken m_sidebarHeightObserver;
};
