// The sidebar beside a pane: Favorites and, while switched on, Devices, shared by every sidebar
// of the process. It turns row choices into selection notices for its delegate (the pane), offers
// the rows' context menu and its actions, ejects volumes, and announces the height its rows need.
#pragma once

#include "LHSidebarFavoritesListEmptyPlaceholderItem.h"
#include "LHSidebarFileManagerOutlineView.h"
#include "LHSidebarFileManagerSectionsController.h"
#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/LHSupportsDarkModeUserInterfaceElement.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/WeakInterface.h"

#include <QAction>
#include <QLatin1String>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

class LHSidebarFileManagerViewController;
// A declaration is enough here, since the controller holds the handler only through a shared_ptr
// and hands it out as a raw pointer; code that calls the handler must include its header too.
class LHSidebarFileManagerViewControllerDragAndDropHandler;

// These constants have one definition across all the files that include this header, and
// QLatin1String merely points at its literal, so nothing is copied or freed.
inline constexpr QLatin1String LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification(
    "LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification");
inline constexpr QLatin1String LHSidebarFilemanagerViewControllerSelectedItemChangedNotification(
    "LHSidebarFilemanagerViewControllerSelectedItemChangedNotification");
inline constexpr QLatin1String LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification(
    "LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification");
inline constexpr QLatin1String
    LHSidebarFilemanagerViewControllerSelectedItemChangedDueToSidebarItemBeingRemovedUserInfoKey(
        "LHSidebarFilemanagerViewControllerSelectedItemChangedDueToSidebarItemBeingRemovedUserInfo"
        "Key");
// Look this key up through the constant: its name has an "Is" that its text leaves out, so a key
// retyped from the name would not match.
inline constexpr QLatin1String
    LHSidebarFilemanagerViewControllerIsCurrentSelectedItemInMountedVolumesSectionUserInfoKey(
        "LHSidebarFilemanagerViewControllerCurrentSelectedItemInMountedVolumesSectionUserInfoKey");
inline constexpr QLatin1String LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey(
    "LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey");

// Every method is optional.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerViewControllerDelegate
{
public:
    // Virtual, so that a delegate can be destroyed through a pointer to this interface.
    virtual ~LHSidebarFileManagerViewControllerDelegate() = default;

    // The empty bodies let a delegate override just the notices it needs. A method whose
    // parameters differ from these would be a new function and leave the empty body in use, so
    // mark each one with override.
    virtual void
    sidebarFileManagerViewControllerHeightOfAllRowsChanged(const platform::Notification &)
    { }
    virtual void sidebarFileManagerViewControllerSelectedItemChanged(const platform::Notification &)
    { }
    virtual void
    sidebarFileManagerViewControllerRemovedItemFromSidebar(const platform::Notification &)
    { }
    virtual void sidebarFileManagerViewControllerDidExpandItemWithNoSelectedItem(
        LHSidebarFileManagerViewController *)
    { }
    virtual void
    sidebarFileManagerViewControllerMountedVolumesSectionTurnedOffMountedVolumeURLsPriorToRemoval(
        LHSidebarFileManagerViewController *, const QList<QUrl> &)
    { }
    virtual void sidebarFileManagerViewControllerTurnedOnIncludeMountedVolumesSection(
        LHSidebarFileManagerViewController *)
    { }
    virtual void performOpenNewTabActionForDirectoryURLsSidebarFileManagerViewController(
        const QList<QUrl> &, LHSidebarFileManagerViewController *)
    { }
};

// Stands between the outline, as its data source and delegate, and the drag and drop handler,
// whose ownership it holds. The handler comes back to it for the sections and to set the reload
// lock around its own changes. QObject has to stay the first base, as Qt's meta-object compiler
// requires.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerViewController
    : public QObject,
      public LHSidebarFileManagerOutlineViewDataSource,
      public LHSidebarFileManagerOutlineViewDelegate,
      public LHSupportsDarkModeUserInterfaceElement
{
    Q_OBJECT

public:
    // By these constants a section row with three item rows comes to 20 + 3 × 22 = 86.
    static constexpr qreal SectionRowHeight = 20;
    static constexpr qreal ItemRowHeight = 22;
    // Taller than two item rows (58 against 44), so by these constants a list that swaps its
    // placeholder for one favourite gets 36 lower, not higher.
    static constexpr qreal PlaceholderRowHeight = 58;

    // Unmounts or ejects the volume at a root; the completion runs on the main thread.
    using Unmounter = std::function<void(const QUrl &volumeURL,
                                         std::function<void(const platform::Error &)> completion)>;

    // Over the shared sections unless `sectionsController` is given.
    explicit LHSidebarFileManagerViewController(
        QObject *parent = nullptr,
        LHSidebarFileManagerSectionsController::Ptr sectionsController = nullptr);
    ~LHSidebarFileManagerViewController() override;

    // The view, made on first use.
    QWidget *view();
    // Asks without making the view, which view() would do. The answer turns false again if Qt
    // destroys the widget, because the QPointer then clears itself.
    bool isViewLoaded() const { return !m_view.isNull(); }
    // Null while there is no outline, and null again once Qt has destroyed it. This getter and
    // those of the menu and its actions create nothing, so test the result.
    LHSidebarFileManagerOutlineView *outlineView() const { return _outlineView; }
    QMenu *contextMenu() const { return _contextMenu; }
    QAction *openInNewTabContextMenuItem() const { return _openInNewTabContextMenuItem; }
    QAction *openContextMenuItem() const { return m_openContextMenuItem; }
    QAction *showInEnclosingFolderContextMenuItem() const { return m_showInEnclosingFolderItem; }
    QAction *getInfoContextMenuItem() const { return m_getInfoContextMenuItem; }
    QAction *removeFromSidebarContextMenuItem() const { return _removeFromSidebarContextMenuItem; }
    // The pointer is borrowed and lives no longer than the controller's reference. Never wrap it
    // in a second shared_ptr: the handler calls weak_from_this, which relies on a single group of
    // owners.
    LHSidebarFileManagerViewControllerDragAndDropHandler *dragAndDropHandler() const
    {
        return _dragAndDropHandler.get();
    }
    // The drag and drop handler asks here each time it needs the sections and keeps no copy of its
    // own.
    LHSidebarFileManagerSectionsController::Ptr sectionsController() const
    {
        return _sectionsController;
    }
    LHSidebarFavoritesListEmptyPlaceholderItem::Ptr emptyPlaceholderItem() const
    {
        return _emptyPlaceholderItem;
    }
    // The drag and drop handler raises this before it changes a section and lowers it after it has
    // reloaded the outline itself. It is a flag and no counter: with nested pairs, the inner false
    // would already end the outer lock.
    void setLockReloadDataOnSharedListChangedNotification(bool flag)
    {
        _lockReloadDataOnSharedListChangedNotification = flag;
    }

    // The delegate is not owned, so the result may be null and has to be tested before a call.
    LHSidebarFileManagerViewControllerDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHSidebarFileManagerViewControllerDelegate *delegate)
    {
        _delegate.reset(delegate);
    }

    Q_INVOKABLE void setSelectedURL(const QUrl &url);
    LHFileURLImageBrowserItemPtr selectedItem() const { return _selectedItem; }
    bool showsOpenInNewTabContextMenuItem() const { return _showsOpenInNewTabContextMenuItem; }
    // Stores the flag and nothing more; a menu that is already open is not touched by this call.
    Q_INVOKABLE void setShowsOpenInNewTabContextMenuItem(bool flag)
    {
        _showsOpenInNewTabContextMenuItem = flag;
    }
    bool darkModeEnabled() const override;
    Q_INVOKABLE void setDarkModeEnabled(bool enabled) override;

    qreal heightOfAllRows() const;
    // Returns the stored number, 0 at the start, without measuring the rows again;
    // heightOfAllRows() is the one to ask for the present height.
    qreal lastKnownHeight() const { return _lastKnownHeight; }

    // Static, so the setting can be read or switched without a sidebar at hand, and one call
    // concerns them all.
    static bool includeMountedVolumesSection();
    static void setIncludeMountedVolumesSection(bool flag);

    // Actions; all but the eject button's use the focused item.
    LHSidebarOutlineItem focusedItemForMenuItemAction() const
    {
        // May be a different row from selectedItem(): the two are kept in separate fields, and a
        // menu action must not take one for the other.
        return _focusedItemForMenuItemAction;
    }
    void openSelectedRowInNewTabMenuItemAction();
    void openSelectedRowInFinderMenuItemAction();
    void showSelectedRowInEnclosingFolderMenuItemAction();
    void showSelectedRowGetInfoPanelMenuItemAction();
    void removeSelectedRowFromSidebarMenuItemAction();
    void ejectSelectedMountedVolume();
    void ejectMountedVolumeRowViewButtonClicked(qint64 row) override;
    // Whether the action of `item` (one of the menu's, or ejectAction()) may run now.
    bool validateUserInterfaceItem(QAction *item) const;
    // An action bound to ejectSelectedMountedVolume, for a host's menu or key.
    QAction *ejectAction() const { return m_ejectAction; }

    // The context menu for a right click at a point of the outline's viewport; null for none.
    QMenu *menuForEventSidebarOutlineView(const QPoint &position,
                                          LHSidebarFileManagerOutlineView *outlineView) override;
    void menuDidClose(QMenu *menu) override;

    // For tests: where ejects go (Volumes by default); empty restores it.
    static void setUnmounterForTesting(Unmounter unmounter);

    // Outline data source and delegate.
    qint64 numberOfChildrenOfItem(LHSidebarFileManagerOutlineView *outlineView,
                                  const LHSidebarOutlineItem &item) override;
    LHSidebarOutlineItem childOfItem(LHSidebarFileManagerOutlineView *outlineView, qint64 index,
                                     const LHSidebarOutlineItem &item) override;
    bool isItemExpandable(LHSidebarFileManagerOutlineView *outlineView,
                          const LHSidebarOutlineItem &item) override;
    // This and the four drag methods that follow have the same parameters as their namesakes in
    // the drag and drop handler, so a change to one signature has to be made in both classes.
    QMimeData *pasteboardWriterForItem(LHSidebarFileManagerOutlineView *outlineView,
                                       const LHSidebarOutlineItem &item) override;
    // The start and end of a session must come in pairs: in between, the handler remembers the
    // dragged row and its section, and its rules for local drops depend on them.
    void draggingSessionWillBegin(LHSidebarFileManagerOutlineView *outlineView,
                                  const QList<LHSidebarOutlineItem> &items) override;
    void draggingSessionEnded(LHSidebarFileManagerOutlineView *outlineView,
                              Qt::DropAction action) override;
    // Item and index are references because validation may move the target: index 1 in an empty
    // section comes back as 0. An index of -1 means a drop on the item itself, any other a gap
    // between its children.
    platform::DragOperation validateDrop(LHSidebarFileManagerOutlineView *outlineView,
                                         const QDropEvent *info, LHSidebarOutlineItem &item,
                                         qint64 &index) override;
    bool acceptDrop(LHSidebarFileManagerOutlineView *outlineView, const QDropEvent *info,
                    const LHSidebarOutlineItem &item, qint64 index) override;
    void sidebarOutlineViewDidReloadData(LHSidebarFileManagerOutlineView *outlineView) override;
    void sidebarOutlineViewDidEndUpdates(LHSidebarFileManagerOutlineView *outlineView) override;
    qreal heightOfRowByItem(LHSidebarFileManagerOutlineView *outlineView,
                            const LHSidebarOutlineItem &item) override;
    bool shouldSelectItem(LHSidebarFileManagerOutlineView *outlineView,
                          const LHSidebarOutlineItem &item) override;
    void configureDataCellForItem(LHSidebarFileManagerOutlineView *outlineView,
                                  LHSidebarOutlineCellView &cell,
                                  const LHSidebarOutlineItem &item) override;
    void outlineViewSelectionDidChange(LHSidebarFileManagerOutlineView *outlineView) override;
    void outlineViewItemDidExpand(LHSidebarFileManagerOutlineView *outlineView,
                                  const LHSidebarOutlineItem &item) override;
    void outlineViewItemDidCollapse(LHSidebarFileManagerOutlineView *outlineView,
                                    const LHSidebarOutlineItem &item) override;

    void sectionControllerDataChangedNotification(const platform::Notification &notification);

protected:
    // Qt calls this for objects that have the controller installed as a filter. Returning true
    // ends the event there, so events of no concern must get the base class's answer.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadView();
    void viewDidLoad();
    void viewDidAppear();
    void applyDarkMode(bool enabled);
    void announceHeightIfChanged();
    void postSelectionNotice(bool removed, const QUrl &removedURL);
    void postRemovedItemNotice(const QUrl &url);
    void ejectFocusedItem();
    void removeFocusedItem();
    std::shared_ptr<LHSidebarFileManagerListItem> focusedListItem() const;

    qreal _lastKnownHeight = 0;
    // A strong reference, so the item outlives the removal of its row for as long as it is kept
    // here.
    LHSidebarOutlineItem _focusedItemForMenuItemAction;
    bool _firstViewDidAppear = false;
    bool _darkModeEnabled = false;
    // Mutable, so that const members such as darkModeEnabled() can take the lock.
    mutable std::mutex m_darkModeLock;
    bool _showsOpenInNewTabContextMenuItem = false;
    bool _suspendPostingSelectionChangedNotification = false;
    bool _lockReloadDataOnSharedListChangedNotification = false;
    platform::WeakInterface<LHSidebarFileManagerViewControllerDelegate> _delegate;
    LHFileURLImageBrowserItemPtr _selectedItem;
    // QPointers from here on, because widgets and actions may be deleted by their Qt parents
    // before the controller goes; the pointers then become null instead of dangling.
    QPointer<LHSidebarFileManagerOutlineView> _outlineView;
    QPointer<QMenu> _contextMenu;
    QPointer<QAction> _openInNewTabContextMenuItem;
    QPointer<QAction> m_openContextMenuItem;
    QPointer<QAction> m_showInEnclosingFolderItem;
    QPointer<QAction> m_getInfoContextMenuItem;
    QPointer<QAction> _removeFromSidebarContextMenuItem;
    QPointer<QAction> m_ejectAction;
    LHSidebarFavoritesListEmptyPlaceholderItem::Ptr _emptyPlaceholderItem;
    // Shared and not unique, because a running move keeps a weak reference to the handler and
    // finds out through it whether the sidebar still exists when the files have arrived.
    std::shared_ptr<LHSidebarFileManagerViewControllerDragAndDropHandler> _dragAndDropHandler;
    LHSidebarFileManagerSectionsController::Ptr _sectionsController;
    QPointer<QWidget> m_view;
    // Declared last and therefore destroyed first, while the members above still exist. Keep new
    // members in front of it.
    platform::ObserverToken m_sectionsObserver;
};
