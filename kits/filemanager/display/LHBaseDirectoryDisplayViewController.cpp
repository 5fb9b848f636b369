/*
 * Provides the common ground of directory displays: context menus, status text, sharing, undo
 * lookup and the flags behind the menu items. viewDidLoad builds one menu for a selection and one
 * for empty space, and wires most items to an action sent by name with this controller as target.
 * The menus ask back through the shouldDisplay methods, which answer from the flags. The file tree
 * supplies the folder and the hidden-files policy, with neutral answers when there is none.
 * Several methods, such as those for selecting items or writing to the pasteboard, do nothing here
 * or report failure.
 */
#include "LHBaseDirectoryDisplayViewController.h"

#include "LHArrangeFilesByMenu.h"
#include "LHSharingService.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/SoundExtras.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/UndoMenuValidation.h"
#include "platform/runtime/MainQueue.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// Puts the numbers in place of the "%li" of a looked-up text, in order.
QString statusFormatCounts(QString text, std::initializer_list<qint64> numbers)
{
    // The search resumes behind each inserted value, so numbers go in strictly from left to right.
    // For "%li of %li selected" with 3 and 12, the 3 replaces the text at 0, the search goes on
    // from 1, finds the next place at 5 and yields "3 of 12 selected". A translation must
    // therefore keep the order of the numbers.
    qsizetype from = 0;
    for (const qint64 number : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%li"), from);
        // A text with fewer places than numbers simply drops the rest.
        if (at < 0)
            break;
        const QString value = QString::number(number);
        text.replace(at, 3, value);
        from = at + value.size();
    }
    return text;
}

// What each item of the context menus does: the action it sends to the display controller. Items
// with a submenu (open with, share) and Get Info (which depends on the menu) are not in the table;
// the tag chooser triggers its item at each click on a colour.
struct FileMenuItemAction
{
    qint64 type;
    const char *action;
};
// viewDidLoad looks up each menu item here, so one entry connects a type in both context menus.
// The action name must be one that this controller answers to.
constexpr FileMenuItemAction FileMenuItemActions[] = {
    {LHFileMenuActionTypeOpen, "openSelectedItems:"},
    {LHFileMenuActionTypeMoveToTrash, "moveSelectedItemsToTrash:"},
    {LHFileMenuActionTypeCopy, "copySelectedItemsToClipboard:"},
    {LHFileMenuActionTypeNewFolder, "createNewUntitledDirectory:"},
    {LHFileMenuActionTypeTagChooser, "tagSelectedItems:"},
    {LHFileMenuActionTypeSettings, "showSettings:"},
    {LHFileMenuActionTypeQuit, "showAskToQuitApplicationAlert:"},
    {LHFileMenuActionTypeShowInFinder, "showSelectedItemsInFinder:"},
    {LHFileMenuActionTypePaste, "performPasteFilesOperation:"},
    {LHFileMenuActionTypeMakeAlias, "makeAliasFilesForSelectedItems:"},
    {LHFileMenuActionTypeCompress, "compressSelectedFiles:"},
    {LHFileMenuActionTypeDuplicate, "duplicateSelectedItems:"},
    {LHFileMenuActionTypeRename, "renameSelectedItems:"},
    {LHFileMenuActionTypeMoveHere, "moveFilesOnPasteboardToCurrentDirectory:"},
    {LHFileMenuActionTypeCopyAsPathNames, "copySelectedItemsAsFilePathsToClipboard:"},
    {LHFileMenuActionTypeShowPackageContents, "showPackageContents:"},
    {LHFileMenuActionTypeOpenInNewTab, "openSelectedDirectoriesInNewTabs:"},
    {LHFileMenuActionTypeOpenInNewWindow, "openSelectedDirectoriesInNewWindows:"},
    {LHFileMenuActionTypeGoToFolder, "goToFolderMenuItemAction:"},
    {LHFileMenuActionTypeNewFolderWithSelection, "createNewDirectoryWithSelection:"},
};

QString fileMenuItemAction(qint64 type)
{
    for (const FileMenuItemAction &each : FileMenuItemActions)
        if (each.type == type)
            return QString::fromLatin1(each.action);
    // An empty name tells viewDidLoad to leave the item unconnected.
    return QString();
}

// The view of a display controller. The preview panel looks for its controller among the widgets
// of the active window's focus chain; this is where it finds the display controller.
class DisplayControllerView : public QWidget, public platform::PreviewPanelController
{
public:
    explicit DisplayControllerView(LHBaseDirectoryDisplayViewController *controller)
        : m_controller(controller)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    bool acceptsPreviewPanelControl(platform::PreviewPanel *panel) override
    {
        return m_controller && m_controller->acceptsPreviewPanelControl(panel);
    }
    void beginPreviewPanelControl(platform::PreviewPanel *panel) override
    {
        if (m_controller)
            m_controller->beginPreviewPanelControl(panel);
    }
    void endPreviewPanelControl(platform::PreviewPanel *panel) override
    {
        if (m_controller)
            m_controller->endPreviewPanelControl(panel);
    }

private:
    // Held weakly because the view may outlive its controller; the panel calls then answer false
    // or do nothing.
    QPointer<LHBaseDirectoryDisplayViewController> m_controller;
};

} // namespace

const char LHDirectoryDisplayTouchBarIdentifier[] = "com.lhdir.display.vc.touchBarIdentifier";
const char LHDirectoryDisplayQuicklookTouchItemIdentifier[] = "com.LHFMAK.quicklook.touchitem.fmvc";
const char LHDirectoryDisplayShareTouchItemIdentifier[] = "com.LHFAK.shareservies.touchitem.fmvc";
const char LHDirectoryDisplayNewFolderTouchItemIdentifier[] = "com.LHFAK.newfolder.touchitem.fmvc";
const char LHDirectoryDisplayTrashTouchItemIdentifier[] = "com.LHFAK.trashfiles.touchitem.fmvc";
const char LHDirectoryDisplayTagsTouchItemIdentifier[] = "com.LHFAK.tagfiles.touchitem.fmvc";
const char LHDirectoryDisplayGetInfoTouchItemIdentifier[] = "com.LHFAK.getinfopanel.touchitem.fmvc";

LHBaseDirectoryDisplayViewControllerDelegate::~LHBaseDirectoryDisplayViewControllerDelegate() =
    default;

void LHBaseDirectoryDisplayViewControllerDelegate::directoryDisplayViewControllerDidTagItems(
    LHBaseDirectoryDisplayViewController *, const LHFileURLImageBrowserItemArray &,
    const QStringList &)
{ }

void LHBaseDirectoryDisplayViewControllerDelegate::
    directoryDisplayViewControllerDidPerformUndoAction(LHBaseDirectoryDisplayViewController *,
                                                       const LHFileManagementUndoActionPtr &)
{ }

LHBatchRenameFilesWindowController *LHBaseDirectoryDisplayViewControllerDelegate::
    provideBatchRenameWindowControllerForDirectoryDisplayViewController(
        LHBaseDirectoryDisplayViewController *)
{
    // Null makes batchRenameWindowController() create a window controller of its own.
    return nullptr;
}

void LHBaseDirectoryDisplayViewControllerDelegate::
    directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *, const QList<QUrl> &)
{ }

void LHBaseDirectoryDisplayViewControllerDelegate::
    directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *, const QList<QUrl> &)
{ }

void LHBaseDirectoryDisplayViewControllerDelegate::
    directoryDisplayViewControllerRequestedGoToFolderAction(LHBaseDirectoryDisplayViewController *)
{ }

LHDirectoryDisplayViewControllerMainUserInterfaceControl::
    ~LHDirectoryDisplayViewControllerMainUserInterfaceControl() = default;

LHBaseDirectoryDisplayViewController::LHBaseDirectoryDisplayViewController(QObject *parent)
    : LHControlViewController(parent)
{ }

LHBaseDirectoryDisplayViewController::~LHBaseDirectoryDisplayViewController()
{
    // The notification center is shared by the whole program, so observers left behind could be
    // called for a destroyed controller. The undo managers are held weakly, and those already gone
    // are skipped.
    for (const platform::ObserverToken &token : std::as_const(m_observers))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Steps aimed at this controller must not outlive it.
    for (const QPointer<LHFileManagementUndoManager> &manager :
         std::as_const(m_undoManagersRegisteredWith))
        if (manager)
            manager->removeAllActionsWithTarget(this);
    platform::cancelPreviousPerformRequests(this);
    // The shared panel is asked for only if it already exists. The subclass part is destroyed by
    // now, so the call runs this class's version of endPreviewPanelControl even where a subclass
    // has its own.
    if (platform::PreviewPanel::sharedPreviewPanelExists())
        endPreviewPanelControl(platform::PreviewPanel::sharedPreviewPanel());
}

QWidget *LHBaseDirectoryDisplayViewController::loadView()
{
    return new DisplayControllerView(this);
}

void LHBaseDirectoryDisplayViewController::setFileTree(const LHDirectoryTree::Ptr &tree)
{
    // Only the pointer is replaced; nothing is reloaded or redrawn from here.
    _fileTree = tree;
}

void LHBaseDirectoryDisplayViewController::setContextMenuForViewOnlyMode(QMenu *menu)
{
    _contextMenuForViewOnlyMode = menu;
}

void LHBaseDirectoryDisplayViewController::setSelectionStatusDisplayString(const QString &text)
{
    // Setting the same text again emits nothing. The new text is stored before the signal goes
    // out, so a slot that reads it back gets the current one.
    if (text == _selectionStatusDisplayString)
        return;
    _selectionStatusDisplayString = text;
    Q_EMIT selectionStatusDisplayStringChanged(text);
}

void LHBaseDirectoryDisplayViewController::viewDidLoad()
{
    LHControlViewController::viewDidLoad();
    // The menus are made with the view as their owner, so this must run once the view exists.
    QWidget *owner = viewIfLoaded();
    _rightClickMenu = LHFileMenu::makeSelectedItemsRightClickMenu(owner);
    _noSelectionRightClickMenu = LHFileMenu::makeEmptySelectionRightClickMenu(owner);
    for (LHFileMenu *menu : {_rightClickMenu.data(), _noSelectionRightClickMenu.data()}) {
        menu->setFileMenuDelegate(this);
        // Each item sends its action to this controller; Get Info with nothing selected is about
        // the folder shown.
        for (QAction *item : menu->actions()) {
            // Get Info is decided here and not in the table because its action differs between the
            // two menus.
            const qint64 type = LHFileMenu::actionTypeOfItem(item);
            const QString action = type == LHFileMenuActionTypeGetInfo
                ? QString::fromLatin1(menu == _rightClickMenu ? "getInfoForSelectedItems:"
                                                              : "getInfoForCurrentDirectory:")
                : fileMenuItemAction(type);
            // Separators, items that only open a submenu and types without an action are left out;
            // the submenus that need wiring are handled further down.
            if (item->isSeparator() || item->menu() || action.isEmpty())
                continue;
            // Capturing the item is sound because it is itself the sender, and so exists whenever
            // this runs. With this controller as context, Qt drops the connection when the
            // controller is destroyed.
            connect(item, &QAction::triggered, this, [this, item, action] {
                platform::ResponderChain::sendAction(action, this, item);
            });
        }
        // The new-document submenu's kinds send their own actions, with the kind as sender.
        if (QAction *newDocument = menu->createNewDocumentItemToExposeSubmenu();
            newDocument && newDocument->menu()) {
            for (QAction *item : newDocument->menu()->actions()) {
                const QString action = LHFileMenu::newDocumentActionOfItem(item);
                if (action.isEmpty())
                    continue;
                connect(item, &QAction::triggered, this, [this, item, action] {
                    platform::ResponderChain::sendAction(action, this, item);
                });
            }
        }
        if (LHOpenFileWithApplicationMenu *openWith = menu->openWithApplicationListMenu())
            openWith->setOpenFileWithApplicationTarget(this);
        // The arrange-by submenu's items send their actions to this controller.
        if (LHArrangeFilesByMenu *arrange = menu->arrangeFilesBySubmenu()) {
            for (QAction *item : arrange->actions()) {
                const qint64 policy = arrange->arrangeFilesPolicyForItem(item);
                // Separators and other items without a policy report -1. The rest call
                // arrangeFilesWithPolicy directly with the policy read now, rather than sending an
                // action by name.
                if (policy < 0)
                    continue;
                connect(item, &QAction::triggered, this,
                        [this, item, policy] { arrangeFilesWithPolicy(policy, item); });
            }
        }
    }
    _moveToTrashSound = lhfmk_moveToTrashSound();
    _moveFileSound = lhfmk_moveFileSound();
    // Observing starts last, so anything a notification sets off finds the menus and sounds in
    // place.
    startObservingOperationNotifications();
    // The background menu never shows Services; the item menu keeps its own setting.
}

LHBatchRenameFilesWindowController *
LHBaseDirectoryDisplayViewController::batchRenameWindowController()
{
    // The delegate is asked at most once, on the first call, so one set later is not consulted. If
    // there is no delegate, or it returns null, the controller makes its own; later calls return
    // what was stored.
    if (!m_askedForBatchRenameWindowController) {
        m_askedForBatchRenameWindowController = true;
        if (LHBaseDirectoryDisplayViewControllerDelegate *delegate = _delegate.get())
            _batchRenameWindowController =
                delegate->provideBatchRenameWindowControllerForDirectoryDisplayViewController(this);
        if (!_batchRenameWindowController)
            _batchRenameWindowController = new LHBatchRenameFilesWindowController(this);
    }
    return _batchRenameWindowController;
}

LHFileManagementUndoManager *LHBaseDirectoryDisplayViewController::fileManagementUndoManager() const
{
    QWidget *view = viewIfLoaded();
    if (!view)
        return nullptr;
    // The result is null before the view is loaded, and also when the view's undo manager is of
    // another class, since the cast then fails. Callers have to allow for both.
    return qobject_cast<LHFileManagementUndoManager *>(platform::undoManagerForWidget(view));
}

bool LHBaseDirectoryDisplayViewController::canOpenAliasFolderDirectly() const
{
    std::lock_guard lock(m_lock);
    return _canOpenAliasFolderDirectly;
}

void LHBaseDirectoryDisplayViewController::setCanOpenAliasFolderDirectly(bool canOpen)
{
    std::lock_guard lock(m_lock);
    _canOpenAliasFolderDirectly = canOpen;
    // This is set on the item class and not on single items, so its effect is not limited to the
    // items of this controller. It happens under the lock, together with the change of the flag.
    LHFileURLImageBrowserItem::setCanLoadAliasFolderChildren(canOpen);
}

bool LHBaseDirectoryDisplayViewController::canShowServicesFromContextMenu() const
{
    // False until viewDidLoad has made the item menu, whatever the flag holds.
    return _rightClickMenu && m_canShowServicesFromContextMenu;
}

void LHBaseDirectoryDisplayViewController::setCanShowServicesFromContextMenu(bool canShow)
{
    // A value set before the menu exists is dropped and not kept for later, so call this after the
    // view has loaded.
    if (_rightClickMenu)
        m_canShowServicesFromContextMenu = canShow;
}

QStringList LHBaseDirectoryDisplayViewController::preferredDragTypes()
{
    // File URLs come first, then text, PDF and images. The six image types repeat those of
    // preferredImageDragTypes() in the same order, but the two lists are separate, so a type added
    // to one does not appear in the other.
    return {QStringLiteral("text/uri-list"),   QStringLiteral("text/rtf"),
            QStringLiteral("text/html"),       QStringLiteral("text/plain;charset=utf-8"),
            QStringLiteral("application/pdf"), QStringLiteral("image/png"),
            QStringLiteral("image/tiff"),      QStringLiteral("image/gif"),
            QStringLiteral("image/jpeg"),      QStringLiteral("image/jp2"),
            QStringLiteral("image/bmp")};
}

QStringList LHBaseDirectoryDisplayViewController::preferredImageDragTypes()
{
    return {QStringLiteral("image/png"), QStringLiteral("image/tiff"),
            QStringLiteral("image/gif"), QStringLiteral("image/jpeg"),
            QStringLiteral("image/jp2"), QStringLiteral("image/bmp")};
}

QUrl LHBaseDirectoryDisplayViewController::directoryToPasteFilesIn() const
{
    // Without a tree the URL is empty, so check it before using it as a destination.
    return _fileTree ? _fileTree->rootURL() : QUrl();
}

qint64 LHBaseDirectoryDisplayViewController::includeHiddenFilesPolicy() const
{
    return _fileTree ? _fileTree->includeHiddenFilesPolicy() : 0;
}

bool LHBaseDirectoryDisplayViewController::isShowingHiddenFiles() const
{
    const qint64 policy = includeHiddenFilesPolicy();
    // Policies 1 and 2 both count as showing hidden files. Any other value does not, including the
    // 0 returned when there is no tree.
    return policy == 1 || policy == 2;
}

bool LHBaseDirectoryDisplayViewController::isMainControlViewHiddenOrHasHiddenAncestor() const
{
    // No main view counts as not hidden, so false does not prove that there is something on
    // screen.
    const QWidget *view = mainControlView();
    if (!view)
        return false;
    for (const QWidget *widget = view; widget; widget = widget->parentWidget()) {
        // isHidden() tells only about the widget itself, hence the walk through its parents. A
        // window that has not been shown yet is hidden as well and gives true.
        if (widget->isHidden())
            return true;
        // The window is the last widget tested: the parent of a dialog, for example, may be hidden
        // while the dialog is on screen.
        if (widget->isWindow())
            break;
    }
    return false;
}

bool LHBaseDirectoryDisplayViewController::attemptToSelectItems(
    const LHFileURLImageBrowserItemArray &)
{
    return false;
}

void LHBaseDirectoryDisplayViewController::informFileTagsChangedForItems(
    const LHFileURLImageBrowserItemArray &, const QStringList &)
{ }

void LHBaseDirectoryDisplayViewController::receivedMetadataChangeEventForItemsAtURLs(
    const QList<QUrl> &, bool, bool)
{ }

void LHBaseDirectoryDisplayViewController::_updateStatusDisplayStringWithNumberOfItems(
    qint64 numberOfItems, qint64 numberOfSelectedItems)
{
    // Either number being -1 means the counts are unknown, and the text is cleared.
    if (numberOfItems == -1 || numberOfSelectedItems == -1) {
        setSelectionStatusDisplayString(QString(QLatin1String("")));
        return;
    }
    // The selection is tested before the singular, so 1 item with 1 selected reads "1 of 1
    // selected", while 1 with none selected reads "1 item". Of 12 items with 3 selected it says "3
    // of 12 selected"; the parameters come total first, so they are swapped for the text. With 0
    // items it falls through to "0 items".
    if (numberOfItems != 0 && numberOfSelectedItems != 0) {
        setSelectionStatusDisplayString(
            statusFormatCounts(LHFMAK_LocalizedString(QStringLiteral("%li of %li selected")),
                               {numberOfSelectedItems, numberOfItems}));
        return;
    }
    if (numberOfItems == 1) {
        setSelectionStatusDisplayString(LHFMAK_LocalizedString(QStringLiteral("1 item")));
        return;
    }
    setSelectionStatusDisplayString(
        statusFormatCounts(LHFMAK_LocalizedString(QStringLiteral("%li items")), {numberOfItems}));
}

std::optional<bool>
LHBaseDirectoryDisplayViewController::shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *)
{
    // An answer is given for every type, never an empty optional. Some types share a flag: copying
    // files and copying path names go together, as do pasting and moving here.
    switch (type) {
    case LHFileMenuActionTypeMoveToTrash:
        return _canTrashFiles;
    case LHFileMenuActionTypeCopy:
    case LHFileMenuActionTypeCopyAsPathNames:
        return _canCopySelectedItemsToClipboard;
    case LHFileMenuActionTypeNewFolder:
        return _canCreateDirectories;
    case LHFileMenuActionTypeTagChooser:
        return _canTagFiles;
    case LHFileMenuActionTypeSettings:
        return _canShowSettingsFromContextMenu;
    case LHFileMenuActionTypeQuit:
        return _canUserQuitAppFromContextMenu;
    case LHFileMenuActionTypeShowInFinder:
        return _canShowFilesInFinderFromContextMenu;
    case LHFileMenuActionTypePaste:
    case LHFileMenuActionTypeMoveHere:
        return _canPasteFilesFromClipboard;
    case LHFileMenuActionTypeMakeAlias:
        return _canCreateAliasFiles;
    case LHFileMenuActionTypeCompress:
        return _canCompressFiles;
    case LHFileMenuActionTypeShare:
        return _canShareFiles;
    case LHFileMenuActionTypeDuplicate:
        return _canDuplicateSelectedFiles;
    case LHFileMenuActionTypeShowPackageContents:
        return _canShowPackageContents;
    case LHFileMenuActionTypeOpenInNewTab:
        return _canOpenDirectoriesInNewTabs;
    case LHFileMenuActionTypeOpenInNewWindow:
        return _canOpenDirectoriesInNewWindows;
    case LHFileMenuActionTypeGoToFolder:
        return _showsGoToFolderMenuItemInContextMenu;
    case LHFileMenuActionTypeNewFolderWithSelection:
        return _canCreateDirectoriesWithSelection;
    default:
        // Types without a flag, such as Open and Rename, are shown. A new type that should be
        // optional needs its own case, or it appears everywhere.
        return true;
    }
}

std::optional<bool>
LHBaseDirectoryDisplayViewController::shouldDisplayCreateNewDocumentSubmenu(LHFileMenu *)
{
    // The flag for creating text files decides over the whole submenu, not over single kinds of
    // document.
    return _canCreateTextFiles;
}

QObject *
LHBaseDirectoryDisplayViewController::targetForSharingServiceInFileMenu(const LHSharingService &,
                                                                        LHFileMenu *)
{
    return this;
}

QString
LHBaseDirectoryDisplayViewController::actionForSharingServiceInFileMenu(const LHSharingService &,
                                                                        LHFileMenu *)
{
    // Goes with the target returned above: the name has to match the method below, which receives
    // the chosen menu item as its sender.
    return QStringLiteral("shareSelectedItemsWithSharingServiceMenuItem:");
}

void LHBaseDirectoryDisplayViewController::shareSelectedItemsWithSharingServiceMenuItem(
    QObject *sender)
{
    if (!sender)
        return;
    // The service travels on the menu item as a dynamic property. If that is missing or holds
    // another type, value() yields a null pointer, which is passed on as it is.
    const auto service =
        sender->property("lhRepresentedObject").value<std::shared_ptr<LHSharingService>>();
    shareSelectedItemsWithSharingService(service);
}

void LHBaseDirectoryDisplayViewController::didSelectApplicationURLOpenFileWithApplicationMenu(
    const platform::ApplicationInfo &, LHOpenFileWithApplicationMenu *menu)
{
    // The application is taken from the menu's own selection, and the info passed in is ignored.
    // Without a menu nothing is opened.
    if (menu)
        openSelectedItemsWithSpecificApplicationAtURL(menu->selectedApplicationURL());
}

QList<QUrl> LHBaseDirectoryDisplayViewController::URLsForSharingServiceChooserPopUpButton(
    LHSharingServiceChooserPopUpButton *)
{
    // No selection is known at this level, so the chooser is offered nothing to share.
    return {};
}

bool LHBaseDirectoryDisplayViewController::writeSelectionToPasteboard(QMimeData *,
                                                                      const QStringList &)
{
    // False tells the caller that nothing was written; the mime data is left untouched.
    return false;
}
