// The folder views' context menu, for a click on items or on the background. Every item carries
// an action type; each time the menu is about to show it asks its delegate what to show, counts
// in its titles, hides what cannot apply to the files it acts on and pairs items with their Alt
// alternates (shown in their primary's place while Alt is held in the open menu).
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHArrangeFilesByMenu.h"
#include "LHOpenFileWithApplicationMenu.h"

#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class LHFileMenu;
class LHFinderTagMenuItem;
class LHSharingService;
class QAction;

// The action types that tag the menu's items (QAction::data), one item per type in a menu.
enum LHFileMenuActionType : qint64 {
    LHFileMenuActionTypeOpen = 1,
    LHFileMenuActionTypeMoveToTrash = 2,
    LHFileMenuActionTypeGetInfo = 3,
    LHFileMenuActionTypeCopy = 4,
    LHFileMenuActionTypeNewFolder = 5,
    LHFileMenuActionTypeTagChooser = 6,
    LHFileMenuActionTypeSettings = 7,
    LHFileMenuActionTypeQuit = 8,
    LHFileMenuActionTypeShowInFinder = 9,
    LHFileMenuActionTypePaste = 10,
    LHFileMenuActionTypeOpenWith = 11,
    LHFileMenuActionTypeMakeAlias = 12,
    LHFileMenuActionTypeCompress = 13,
    LHFileMenuActionTypeShare = 14,
    LHFileMenuActionTypeDuplicate = 15,
    LHFileMenuActionTypeRename = 16,
    LHFileMenuActionTypeMoveHere = 17,
    LHFileMenuActionTypeCopyAsPathNames = 18,
    LHFileMenuActionTypeShowPackageContents = 19,
    LHFileMenuActionTypeOpenInNewTab = 20,
    LHFileMenuActionTypeOpenInNewWindow = 21,
    LHFileMenuActionTypeGoToFolder = 22,
    LHFileMenuActionTypeNewFolderWithSelection = 23,
};

// What the menu asks its display controller. Every question is optional: an answer of nullopt
// means the delegate does not answer it, and the menu goes on as if there were no delegate.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileMenuDelegate
{
public:
    virtual ~LHFileMenuDelegate() = default;

    virtual std::optional<bool> shouldDisplayFileMenu(LHFileMenu *) { return std::nullopt; }
    virtual std::optional<QStringList> preselectedFinderTagTypesForFinderTagMenuItem(LHFileMenu *)
    {
        return std::nullopt;
    }
    // The title pair: asked only when the first answers.
    virtual std::optional<bool> shouldUpdateMenuItemTitleForActionType(qint64, const QString &,
                                                                       LHFileMenu *)
    {
        return std::nullopt;
    }
    virtual QString updateMenuItemTitleForActionType(qint64, LHFileMenu *) { return {}; }
    virtual std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldDisplayMenuItemForActionType(qint64, LHFileMenu *)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldDisplayCreateNewDocumentSubmenu(LHFileMenu *)
    {
        return std::nullopt;
    }
    virtual std::optional<bool> shouldDisplayArrangeFilesBySubmenu(LHFileMenu *)
    {
        return std::nullopt;
    }
    // The receiver and the action ("shareSelectedItemsWithSharingServiceMenuItem:") of a share
    // item; see platform::ResponderChain.
    virtual QObject *targetForSharingServiceInFileMenu(const LHSharingService &, LHFileMenu *)
    {
        return nullptr;
    }
    virtual QString actionForSharingServiceInFileMenu(const LHSharingService &, LHFileMenu *)
    {
        return {};
    }
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileMenu : public QMenu
{
    Q_OBJECT

public:
    explicit LHFileMenu(const QString &title, QWidget *parent = nullptr);
    explicit LHFileMenu(QWidget *parent = nullptr);
    ~LHFileMenu() override;

    // The two context menus of the folder views, with every outlet connected: one for a click on
    // items, one for a click on the background.
    static LHFileMenu *makeSelectedItemsRightClickMenu(QWidget *parent = nullptr);
    static LHFileMenu *makeEmptySelectionRightClickMenu(QWidget *parent = nullptr);

    // Connects the item outlet of an action type and tags the item with it.
    void setMenuItemForActionType(qint64 type, QAction *item);
    QAction *menuItemForActionType(qint64 type) const;
    static qint64 actionTypeOfItem(const QAction *item);
    // The action ("createNewTXTDocument:", …) of an item of the new-document submenu; empty for
    // any other item.
    static QString newDocumentActionOfItem(const QAction *item);

    QAction *createNewDocumentItemToExposeSubmenu() const { return m_createNewDocumentItem; }
    void setCreateNewDocumentItemToExposeSubmenu(QAction *item) { m_createNewDocumentItem = item; }
    QAction *arrangeItemsBySortDescriptorItemToExposeSubmenu() const { return m_arrangeItem; }
    void setArrangeItemsBySortDescriptorItemToExposeSubmenu(QAction *item) { m_arrangeItem = item; }
    LHArrangeFilesByMenu *arrangeFilesBySubmenu() const { return m_arrangeFilesBySubmenu; }
    void setArrangeFilesBySubmenu(LHArrangeFilesByMenu *menu);
    LHOpenFileWithApplicationMenu *openWithApplicationListMenu() const
    {
        return m_openWithApplicationListMenu;
    }
    void setOpenWithApplicationListMenu(LHOpenFileWithApplicationMenu *menu);
    QMenu *sharingServicesSubmenu() const { return m_sharingServicesSubmenu; }
    void setSharingServicesSubmenu(QMenu *menu) { m_sharingServicesSubmenu = menu; }
    LHFinderTagMenuItem *tagChooserControlMenuItem() const;

    LHFileMenuDelegate *fileMenuDelegate() const { return _fileMenuDelegate.get(); }
    void setFileMenuDelegate(LHFileMenuDelegate *delegate) { _fileMenuDelegate.reset(delegate); }

    bool openInNewTabsInsteadOfNewWindows() const { return _openInNewTabsInsteadOfNewWindows; }
    void setOpenInNewTabsInsteadOfNewWindows(bool flag);

    bool menuShown() const { return _menuShown.load(); }
    QPoint cursorPositionOnMenuOpen() const;

    void setTitleForItemActionType(const QString &title, qint64 type);
    void updateNumberOfFilesForDisplay(qint64 count);

    // Pops the menu up at the event's place over the view, for `urls` as its files.
    void showInPopoverContextWithEventForViewUrlsForOpenWithApplicationContext(
        const QPoint &globalPosition, QWidget *view, const QList<QUrl> &urls);
    void showInPopoverContextWithEventForView(const QPoint &globalPosition, QWidget *view);

    // What the menu does as it opens, closes and is about to show.
    void menuWillOpen();
    void menuDidClose();
    void menuNeedsUpdate();

    bool askFileDelegateIfWeShouldDisplayItemForAction(qint64 type);
    QAction *getAlternateVersionOfItemOrNil(const QAction *item) const;
    bool isItemOneOfOurAlternates(const QAction *item) const;

    // Whether the menu's preparation hides the item. An alternate is also kept out of sight
    // while its primary shows and Alt is not held, which Qt's own visibility tells.
    bool isItemHidden(const QAction *item) const;
    // Whether the item is marked as the Alt alternate of the one before it.
    bool isItemMarkedAsAlternate(const QAction *item) const;
    // Whether Alt is taken as held in the open menu.
    bool isAlternateKeyHeld() const { return m_alternateKeyHeld; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setItemHidden(QAction *item, bool hidden);
    void setItemAlternate(QAction *item, bool alternate);
    void makeShareMenuForURLs(const QList<QUrl> &urls);
    void updateItemsForTargets(const QList<QUrl> &urls);
    bool isDecidedByTargets(const QAction *item) const;
    void setAlternateKeyHeld(bool held);
    // Qt's visibility from the preparation and the Alt key.
    void applyVisibility();

    QPointer<QAction> m_items[LHFileMenuActionTypeNewFolderWithSelection + 1];
    QPointer<QAction> m_createNewDocumentItem;
    QPointer<QAction> m_arrangeItem;
    QPointer<LHArrangeFilesByMenu> m_arrangeFilesBySubmenu;
    QPointer<LHOpenFileWithApplicationMenu> m_openWithApplicationListMenu;
    QPointer<QMenu> m_sharingServicesSubmenu;
    platform::WeakInterface<LHFileMenuDelegate> _fileMenuDelegate;
    bool _openInNewTabsInsteadOfNewWindows = true;
    std::atomic<bool> _menuShown {false};
    mutable std::mutex m_cursorLock;
    QPoint _cursorPositionOnMenuOpen;
    bool m_alternateKeyHeld = false;
};
