/*
 * Runs one file pane that shows a folder as icons, list, cover flow or columns, all over one
 * directory tree. The icon controller is made when the view loads and owns that tree; the list and
 * column controllers are normally made on the first switch to them and borrow the tree and the
 * navigation stack. Children report folder changes, selections, edits, tags and undo steps, and
 * the pane updates its own state, then tells the sidebar, the path controls, the sibling views or
 * its delegate. Capabilities flow the other way, pushed from the pane to its children as a whole
 * set.
 */
#include "LHFileManagerViewController.h"
#include "LHFileManagerViewController_p.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHDirectoryNavigationStack.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHStoredFontSize.h"
#include "filemanager/display/LHSupportsDarkModeUserInterfaceElement.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHUserDefaults.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/UndoMenuValidation.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QMenu>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <optional>

// Posted after the new policy is stored. It carries no value: each pane's observer reads the class
// setting again.
const char LHFMVKHiddenFilesPolicyChangedNote[] = "LHFMVKHiddenFilesPolicyChangedNote";
// Works like the hidden files note: it is posted once the setting is stored, and the panes read
// the value themselves.
const char LHVMKChangedSaveColumnWidthInColumnViewNotification[] =
    "LHVMKChangedSaveColumnWidthInColumnViewNotification";
const char LHFMVKListViewFontSizeChanged[] = "LHFMVKListViewFontSizeChanged";

namespace {

// These strings are the names under which the settings are stored. Changing one would leave the
// stored choice unread and bring back the default.
const QString kHiddenFilesPolicyKey = QStringLiteral("LHFMAK.IncludeHiddenFilesPolicyKey");
const QString kSaveColumnWidthsKey = QStringLiteral("SaveAndRestoreColumnViewColumnWidths");

// 3 and above mean "not read yet".
qint64 gHiddenFilesPolicy = 3;
// Until the icon view's drag handler exists to own it, the value lives here.
double gKeepSpringLoadedItemSelectedDuration = 0;

LHUserDefaults *defaults()
{
    return LHUserDefaults::standardUserDefaults();
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. It is separate from the pushes in syncBOOLCapabilityPropertiesForClient: a new
// capability has to be added in both places.
const QStringList &LHFileManagerViewController::capabilityKeyPaths()
{
    static const QStringList paths {
        QStringLiteral("canUserQuitAppFromContextMenu"),
        QStringLiteral("canShowSettingsFromContextMenu"),
        QStringLiteral("canCreateDirectories"),
        QStringLiteral("canCreateDirectoriesWithSelection"),
        QStringLiteral("canTrashFiles"),
        QStringLiteral("canCreateTextFiles"),
        QStringLiteral("canShowQuicklookPreviewPanel"),
        QStringLiteral("canArrangeFilesUsingArrangeFilesByPolicy"),
        QStringLiteral("includeHiddenFilesPolicy"),
        QStringLiteral("canOpenAliasFolderDirectly"),
        QStringLiteral("canCreateAliasFiles"),
        QStringLiteral("canCompressFiles"),
        QStringLiteral("isInViewOnlyMode"),
        QStringLiteral("contextMenuForViewOnlyMode"),
        QStringLiteral("canShareFiles"),
        QStringLiteral("canTagFiles"),
        QStringLiteral("shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView"),
        QStringLiteral("canDuplicateSelectedFiles"),
        QStringLiteral("canRenameFiles"),
        QStringLiteral("canCopySelectedItemsToClipboard"),
        QStringLiteral("allowFileOperationsOnHiddenItems"),
        QStringLiteral("canPasteFilesFromClipboard"),
        QStringLiteral("canShowServicesFromContextMenu"),
        QStringLiteral("canShowPackageContents"),
        QStringLiteral("canOpenDirectoriesInNewTabs"),
        QStringLiteral("canOpenDirectoriesInNewWindows"),
        QStringLiteral("canShowFilesInFinderFromContextMenu"),
        QStringLiteral("showsGoToFolderMenuItemInContextMenu")};
    return paths;
}

LHFileManagerViewControllerDelegate::~LHFileManagerViewControllerDelegate() = default;

namespace {

// The pane's view: through it a display controller finds the pane's undo manager.
class PaneView : public QWidget, public platform::UndoManagerProvider
{
public:
    explicit PaneView(LHFileManagerViewController *pane)
        : m_pane(pane)
    { }
    // Asks the pane on each call, because the pane creates its undo manager only on first use. The
    // answer is null once the pane is gone.
    platform::UndoManager *undoManager() override
    {
        return m_pane ? m_pane->fileManagementUndoManager() : nullptr;
    }

private:
    // A guarded pointer, since the widget and the pane can be destroyed in either order. It turns
    // null with the pane instead of dangling.
    QPointer<LHFileManagerViewController> m_pane;
};

// The sidebar shows the pane's folder when it can.
void selectURLInSidebar(QObject *sidebar, const QUrl &url)
{
    // The sidebar is known only as a QObject, so the setter is looked up by its signature first. A
    // sidebar without one is left alone, and a null sidebar is accepted.
    if (sidebar && sidebar->metaObject()->indexOfMethod("setSelectedURL(QUrl)") >= 0)
        QMetaObject::invokeMethod(sidebar, "setSelectedURL", Qt::DirectConnection,
                                  Q_ARG(QUrl, url));
}

} // namespace

// Copies the two shared settings into the pane as its starting values. Later changes to them
// arrive through the observers that commonSetUp registers.
LHFileManagerViewController::LHFileManagerViewController(QObject *parent)
    : LHControlViewController(parent)
    , _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(
          shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass())
    , _includeHiddenFilesPolicy(classIncludeHiddenFilesPolicy())
{
    commonSetUp();
}

LHFileManagerViewController::LHFileManagerViewController(
    const QUrl &url, const LHFileURLImageBrowserItemArray &noteItems, QObject *parent)
    : LHControlViewController(parent)
    , _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(
          shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass())
    , _includeHiddenFilesPolicy(classIncludeHiddenFilesPolicy())
{
    // The title is the last path component, so trailing slashes go first: "/srv/Photos//" becomes
    // "/srv/Photos" and gives "Photos". The size check keeps "/" itself from being cut to an empty
    // path.
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_title = platform::lastPathComponent(path);
    // The fields are set directly, not through the setters, so no change signals are sent and no
    // controls are touched during construction.
    m_rootURL = url;
    m_currentDirectoryURL = url;
    commonSetUp();
    // Held only until viewDidLoad, which hands the items to the icon controller and then clears
    // them.
    m_tempItemsNotedForShowInFileViewerArray = noteItems;
    // No tree exists before the view loads, so the pane watches the root itself until then. An
    // empty URL has nothing to watch.
    if (!url.isEmpty())
        _doMakeRootRemoveWatcherForBeforeViewDidLoadForRootURL(url);
}

// A URL for which no item can be made is skipped, so the pane may note fewer files than it was
// given. The pane belongs to parent; with a null parent the caller owns it.
LHFileManagerViewController *LHFileManagerViewController::initWithURLNoteURLsForShowInFileViewer(
    const QUrl &url, const QList<QUrl> &urls, QObject *parent)
{
    LHFileURLImageBrowserItemArray items;
    for (const QUrl &noted : urls)
        if (LHFileURLImageBrowserItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(noted))
            items.append(item);
    return new LHFileManagerViewController(url, items, parent);
}

// Shared by both constructors. It makes the pane listen to its own capability signal and to the
// three notes, and has to run once per pane, as a second run would overwrite the observer tokens
// the destructor needs.
void LHFileManagerViewController::commonSetUp()
{
    m_viewType = 0;
    // A fresh token for each pane. The capability push hands it to every child, so the views of
    // one pane share it and those of another pane have a different one.
    _senderContextToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_selectionStatusDisplayString = QString(QLatin1String(""));
    // One signal serves all capabilities: whichever setter emits it, the whole set is pushed to
    // the children again.
    connect(this, &LHFileManagerViewController::capabilitiesChanged, this,
            &LHFileManagerViewController::syncBOOLCapabilityPropertiesForClient);
    // The callbacks registered below capture this, so their tokens are kept and the destructor
    // removes them. Without that the center would call into a destroyed pane.
    auto &center = platform::NotificationCenter::defaultCenter();
    _hiddenFilesObserver =
        center.addObserver(QString::fromLatin1(LHFMVKHiddenFilesPolicyChangedNote), nullptr,
                           [this](const platform::Notification &note) {
                               includeHiddenFilesClassPropertyValueChangedNotification(note);
                           });
    _columnWidthsObserver = center.addObserver(
        QString::fromLatin1(LHVMKChangedSaveColumnWidthInColumnViewNotification), nullptr,
        [this](const platform::Notification &note) {
            shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
                note);
        });
    m_processingObserver = center.addObserver(
        QString::fromLatin1(LHDirectoryTreeProcessingPropertyValueDidChangeNotification), nullptr,
        [this](const platform::Notification &note) {
            fileTreeProcessingFlagDidChangeNotification(note);
        });
}

// Cuts every path by which something outside could call back into the pane, before its members go.
LHFileManagerViewController::~LHFileManagerViewController()
{
    auto &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(_hiddenFilesObserver);
    center.removeObserver(_columnWidthsObserver);
    center.removeObserver(m_processingObserver);
    invalidateRootWatcher();
    // Children owned by the pane are deleted later, by the QObject base, when this class's members
    // no longer exist. Cutting the connections here keeps a signal sent during their teardown from
    // reaching the pane.
    for (const QMetaObject::Connection &connection : std::as_const(m_childConnections))
        QObject::disconnect(connection);
}

// ---- The view and its children ---------------------------------------------------------------

QWidget *LHFileManagerViewController::loadView()
{
    return new PaneView(this);
}

// The order matters: the icon controller comes first because it supplies the tree and the
// navigation stack, then the children attached earlier are joined to both, and only then may the
// folder's stored view type switch the view.
void LHFileManagerViewController::viewDidLoad()
{
    LHControlViewController::viewDidLoad();
    auto *icon = new LHFileManagerImageBrowserViewController(
        m_rootURL, _includeHiddenFilesPolicy, m_tempItemsNotedForShowInFileViewerArray, this);
    selectURLInSidebar(_sidebar, m_rootURL);
    icon->setDelegate(static_cast<LHFileManagerImageBrowserViewControllerDelegate *>(this));
    // The parent view exists at this point, as this method runs once it has been loaded, so it is
    // used below without a null check.
    QWidget *paneView = viewIfLoaded();
    QWidget *iconView = icon->view();
    iconView->setParent(paneView);
    iconView->setGeometry(0, 0, paneView->width(), paneView->height());
    iconView->show();
    icon->setIsActiveViewController(true);
    icon->setDarkModeEnabled(darkModeEnabled());
    // Has to be set before observeChild, which treats any child other than _icon as a borrower of
    // the tree and would hide its view.
    _icon = icon;
    observeChild(icon);
    // Any earlier push found no icon controller, so it gets the pane's capabilities here.
    syncBOOLCapabilityPropertiesForClient();
    setTitle(icon->title());

    m_navigationStack = icon->navigationStack();
    if (m_navigationStack) {
        // The columns start at the folder the pane shows, so column zero and the current folder
        // agree until the user goes deeper.
        m_navigationStack->setDirectoryOfColumnZeroInColumnView(currentDirectoryURL());
        // The two signals connected next report only later changes, so the present state has to be
        // read once by hand.
        syncNavigationFlags();
        connect(m_navigationStack, &LHDirectoryNavigationStack::canNavigateBackwardChanged, this,
                &LHFileManagerViewController::syncNavigationFlags);
        connect(m_navigationStack, &LHDirectoryNavigationStack::canNavigateForwardChanged, this,
                &LHFileManagerViewController::syncNavigationFlags);
    }
    // Attached before the view loaded: they join now as hidden siblings.
    for (LHBaseDirectoryDisplayViewController *child : {_list.data(), _column.data()})
        if (child)
            observeChild(child);
    // May switch the view and so create the list or column controller, which needs the icon
    // controller, its tree and the stack in place.
    synchronizeViewTypeWithDefaultViewTypeOfFileTree();
    m_tempItemsNotedForShowInFileViewerArray.clear();
    connectZoomOfIconView();
    // The tree watches the root now; a folder below it needs the pane's own watcher.
    setCurrentDirectoryURL(currentDirectoryURL());
    syncNavigationSegments();
    updateProgressIndicator();
    if (m_searchField)
        showTreeSearchTextInField();
}

// Joins a child to the pane. The list and column controllers get the delegate, the shared stack
// and tree and a place in the pane's view; the icon controller has those already, so for it only
// the signals are connected. A null child is ignored.
void LHFileManagerViewController::observeChild(LHBaseDirectoryDisplayViewController *child)
{
    if (!child)
        return;
    if (child != _icon) {
        // The column view finds its own calls through the same object.
        child->setDelegate(static_cast<LHFileManagerImageBrowserViewControllerDelegate *>(this));
        if (m_navigationStack)
            child->setNavigationStack(m_navigationStack);
        if (LHFileManagerImageBrowserViewController *icon = iconViewController())
            child->setFileTree(icon->fileTree());
        if (QWidget *paneView = viewIfLoaded()) {
            // Calling view() loads the child's widget if needed. It stays hidden here, because
            // setViewType alone decides which view is seen.
            QWidget *childView = child->view();
            childView->setParent(paneView);
            childView->setGeometry(0, 0, paneView->width(), paneView->height());
            childView->hide();
        }
    }
    // The connection is kept so that the destructor can cut it. The lambda captures the child to
    // tell childSelectionStatusChanged who is reporting.
    m_childConnections.append(
        connect(child, &LHBaseDirectoryDisplayViewController::selectionStatusDisplayStringChanged,
                this, [this, child](const QString &) { childSelectionStatusChanged(child); }));
    // The lookup gives -1 for a child class without this signal, and such a child is then simply
    // not watched for edits.
    const int editingSignal = child->metaObject()->indexOfSignal("inEditingSessionChanged(bool)");
    // Each view reports its in-place edits with this signal, where it has one.
    if (editingSignal >= 0) {
        // This form of connect takes method descriptions, not a lambda, so the child cannot be
        // captured. The slot finds it through sender() instead, and must stay known to the
        // meta-object under exactly this signature.
        m_childConnections.append(connect(
            child, child->metaObject()->method(editingSignal), this,
            metaObject()->method(metaObject()->indexOfMethod("editingSessionSignalled(bool)"))));
    }
}

// sender() is set only while the slot runs for a signal. A direct call finds no child and does
// nothing.
void LHFileManagerViewController::editingSessionSignalled(bool editing)
{
    if (auto *child = qobject_cast<LHBaseDirectoryDisplayViewController *>(sender()))
        childEditingSessionChanged(child, editing);
}

// The icon controller is held by its base type. The result is null before it is made and also when
// a controller of another class was set, so callers have to check it.
LHFileManagerImageBrowserViewController *LHFileManagerViewController::iconViewController() const
{
    return qobject_cast<LHFileManagerImageBrowserViewController *>(_icon.data());
}

void LHFileManagerViewController::relayoutInterface()
{
    LHControlViewController::relayoutInterface();
    QWidget *paneView = viewIfLoaded();
    if (!paneView)
        return;
    // Hidden children are resized too, so a later switch shows them at the right size at once.
    // viewIfLoaded keeps a layout pass from loading a view that nobody has asked for.
    for (LHBaseDirectoryDisplayViewController *child : {_icon.data(), _column.data(), _list.data()})
        if (child && child->viewIfLoaded())
            child->viewIfLoaded()->setGeometry(0, 0, paneView->width(), paneView->height());
    updateUnreadableFolderMessage();
}

void LHFileManagerViewController::viewDidDisappear()
{
    LHControlViewController::viewDidDisappear();
    viewWillDisappear();
}

// Saves the restorable state through the icon controller, which also records the pane's view type.
// viewDidDisappear and updateRestorableState come here as well, so it may run several times for
// one closing.
void LHFileManagerViewController::viewWillDisappear()
{
    if (LHFileManagerImageBrowserViewController *icon = iconViewController())
        icon->updateRestorableState();
}

void LHFileManagerViewController::updateRestorableState()
{
    viewWillDisappear();
}

// Made on the first request and owned by the pane. The views reach it through PaneView, so all of
// them add their steps to one undo history.
LHFileManagementUndoManager *LHFileManagerViewController::fileManagementUndoManager()
{
    if (!m_undoManager)
        m_undoManager = new LHFileManagementUndoManager(this);
    return m_undoManager;
}

// Takes the pane apart from the outside in: back to the icon view, then the borrowing views, the
// watcher, the stack and the undo steps, and last, after a delay, the icon controller that owns
// the shared tree.
void LHFileManagerViewController::prepareForDeallocation()
{
    // Makes the list and column views inactive and hidden before they are torn down. It returns at
    // once if the icon view is already shown.
    if (_icon)
        setViewType(0);
    for (LHBaseDirectoryDisplayViewController *child : {_column.data(), _list.data()})
        if (child)
            child->prepareForDeallocation();
    invalidateRootWatcher();
    if (m_navigationStack)
        m_navigationStack->prepareForDeallocation();
    if (m_undoManager)
        m_undoManager->removeAllActions();
    if (LHFileManagerImageBrowserViewController *icon = iconViewController()) {
        // Owned by the pane: the teardown runs while the pane still exists, and a pane released
        // earlier takes the icon view (and its tree) with it.
        QPointer<LHFileManagerImageBrowserViewController> guard(icon);
        platform::afterDelay(this, TearDownIconViewDelay, [guard] {
            if (guard)
                guard->prepareForDeallocation();
        });
    }
}

// ---- State -----------------------------------------------------------------------------------

QUrl LHFileManagerViewController::rootURL() const
{
    std::lock_guard lock(m_lock);
    return m_rootURL;
}

// Before the view loads only the value is stored, since viewDidLoad passes it to the icon
// controller and the sidebar. Afterwards the contents are reloaded from the new root.
void LHFileManagerViewController::setRootURL(const QUrl &url)
{
    std::lock_guard lock(m_lock);
    if (m_rootURL == url)
        return;
    m_rootURL = url;
    Q_EMIT rootURLChanged(url);
    if (!isViewLoaded())
        return;
    reloadContentsReturningToRootURL();
    selectURLInSidebar(_sidebar, url);
}

QUrl LHFileManagerViewController::currentDirectoryURL() const
{
    std::lock_guard lock(m_lock);
    return m_currentDirectoryURL;
}

// The one place where a folder change spreads through the pane: the signal, the path control, the
// selector button, column zero and the watcher all follow from here.
void LHFileManagerViewController::setCurrentDirectoryURL(const QUrl &url)
{
    std::lock_guard lock(m_lock);
    // Compared before the assignment, and the signal is sent after it, so that a receiver reading
    // currentDirectoryURL() gets the new folder.
    const bool changed = m_currentDirectoryURL != url;
    m_currentDirectoryURL = url;
    if (changed)
        Q_EMIT currentDirectoryURLChanged(url);
    // The rest runs for the same folder too: after a root change it arms the watcher anew.
    setPathControlURL(url);
    if (m_pathSelectorButton)
        m_pathSelectorButton->setURL(url);
    // The new folder becomes the leftmost column. showLastColumnFolderInIconView later compares
    // against it to see whether the user went deeper.
    if (m_navigationStack)
        m_navigationStack->setDirectoryOfColumnZeroInColumnView(url);
    updateRootWatcherForCurrentDirectory(url);
}

void LHFileManagerViewController::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

bool LHFileManagerViewController::darkModeEnabled() const
{
    std::lock_guard lock(m_lock);
    return m_darkModeEnabled;
}

// Tells only the children that exist now. The list and column controllers made later are given the
// mode by the methods that make them.
void LHFileManagerViewController::setDarkModeEnabled(bool enabled)
{
    std::lock_guard lock(m_lock);
    if (m_darkModeEnabled == enabled)
        return;
    m_darkModeEnabled = enabled;
    if (LHFileManagerImageBrowserViewController *icon = iconViewController())
        icon->setDarkModeEnabled(enabled);
    // The list and column views take the appearance through their interface: they offer no
    // invokable setter, and would otherwise keep the one they were made with.
    for (QObject *other : {static_cast<QObject *>(_list.data()),
                           static_cast<QObject *>(_column.data()), _sidebar.data()}) {
        // The interface is not related to QObject, so this is a cast across the object's real
        // class, checked at run time. It gives null for a null pointer or a class without the
        // interface, and then the setter is tried by name.
        if (auto *element = dynamic_cast<LHSupportsDarkModeUserInterfaceElement *>(other))
            element->setDarkModeEnabled(enabled);
        else if (other && other->metaObject()->indexOfMethod("setDarkModeEnabled(bool)") >= 0)
            QMetaObject::invokeMethod(other, "setDarkModeEnabled", Qt::DirectConnection,
                                      Q_ARG(bool, enabled));
    }
}

void LHFileManagerViewController::setSelectionStatusDisplayString(const QString &text)
{
    if (m_selectionStatusDisplayString == text)
        return;
    m_selectionStatusDisplayString = text;
    Q_EMIT selectionStatusDisplayStringChanged(text);
}

void LHFileManagerViewController::setInEditingSession(bool editing)
{
    if (m_inEditingSession == editing)
        return;
    m_inEditingSession = editing;
    Q_EMIT inEditingSessionChanged(editing);
}

// Copies the stack's two flags into the pane. Each field is written before its signal is sent, so
// receivers read the new value, and an unchanged flag sends nothing.
void LHFileManagerViewController::syncNavigationFlags()
{
    if (!m_navigationStack)
        return;
    const bool back = m_navigationStack->canNavigateBackward();
    const bool forward = m_navigationStack->canNavigateForward();
    if (m_canNavigateBackward != back) {
        m_canNavigateBackward = back;
        Q_EMIT canNavigateBackwardChanged(back);
    }
    if (m_canNavigateForward != forward) {
        m_canNavigateForward = forward;
        Q_EMIT canNavigateForwardChanged(forward);
    }
    syncNavigationSegments();
}

// ---- View types ------------------------------------------------------------------------------

qint64 LHFileManagerViewController::viewType() const
{
    std::lock_guard lock(m_lock);
    return m_viewType;
}

// Types 1 and 3 give the same controller, because the list controller also shows the cover flow.
// The result is null when the controller for the current type does not exist.
LHBaseDirectoryDisplayViewController *
LHFileManagerViewController::currentVisibleChildViewController() const
{
    switch (viewType()) {
    case 0:
        return _icon;
    case 1:
    case 3:
        return _list;
    case 2:
        return _column;
    default:
        return nullptr;
    }
}

namespace {

// The items a view shows selected, read where that view keeps them: the grid, the outline's rows,
// or the rows of the browser's selected column.
LHFileURLImageBrowserItemArray selectedItemsShownBy(LHBaseDirectoryDisplayViewController *child)
{
    if (auto *icon = qobject_cast<LHFileManagerImageBrowserViewController *>(child))
        return icon->selectedItems();
    // A list controller without an outline yet counts as having nothing selected.
    if (auto *list = qobject_cast<LHFileManagerListViewController *>(child))
        return list->outlineView() ? list->outlineView()->selectedItems()
                                   : LHFileURLImageBrowserItemArray();
    LHFileURLImageBrowserItemArray items;
    auto *column = qobject_cast<LHFileManagerColumnBrowserViewController *>(child);
    LHFileSystemBrowserView *columns = column ? column->browser() : nullptr;
    const qint64 selectedColumn = columns ? columns->selectedColumn() : -1;
    // A child of another class, a missing browser and a browser with no selected column all end up
    // as -1. This check therefore also ensures that columns is not null below.
    if (selectedColumn < 0)
        return items;
    return columns->itemsAtRowIndexes(columns->selectedRowIndexesInColumn(selectedColumn),
                                      selectedColumn);
}

// Whether a view already shows exactly these items selected, in this order: the view the
// selection came from a moment ago, say. Handing them over again would redo the selection and
// scroll a view the user left as it is.
bool showsSelected(LHBaseDirectoryDisplayViewController *child,
                   const LHFileURLImageBrowserItemArray &items)
{
    const LHFileURLImageBrowserItemArray shown = selectedItemsShownBy(child);
    // The form with both ends makes lists of different length unequal. Items are compared by
    // pointer and in order: A, B against B, A is a difference, and so are two item objects for one
    // file.
    return std::equal(shown.cbegin(), shown.cend(), items.cbegin(), items.cend(),
                      [](const LHFileURLImageBrowserItemPtr &a,
                         const LHFileURLImageBrowserItemPtr &b) { return a == b; });
}

} // namespace

// Switches the visible view: make the target if needed, read the old view's selection, change the
// type, show the target, then hand the selection over. Each step relies on the ones before it.
void LHFileManagerViewController::setViewType(qint64 type)
{
    // currentVisibleChildViewController() and the URL getters take this lock again on the same
    // thread, so m_lock has to stay recursive.
    std::lock_guard lock(m_lock);
    // Types run from 0 to 3: icons, list, columns, cover flow. Anything else, or the type already
    // shown, changes nothing.
    if (type == m_viewType || type < 0 || type > 3)
        return;
    // The column view is made on the first switch to it, over the icon view's tree.
    if (type == 2 && !_column && iconViewController() && iconViewController()->fileTree())
        makeColumnViewController();
    // The list view (which also shows the cover flow) is made on the first switch to it.
    if ((type == 1 || type == 3) && !_list && iconViewController() &&
        iconViewController()->fileTree())
        makeListViewController();
    LHBaseDirectoryDisplayViewController *target =
        type == 0 ? _icon.data() : (type == 2 ? _column.data() : _list.data());
    // Without the icon controller or its tree the list and column views cannot be made. The type
    // then stays as it was, so the pane never points to a view that does not exist.
    if (!target)
        return;
    // Runs while the type is still 2, so the columns count as the visible view while the icon view
    // changes its folder.
    if (m_viewType == 2)
        showLastColumnFolderInIconView();
    // The view left hands its selection to the one shown (the list and the cover flow are one).
    LHBaseDirectoryDisplayViewController *previous = currentVisibleChildViewController();
    // The previous view is found through m_viewType, so its selection has to be read before the
    // type changes. Between list and cover flow the controller stays the same, and nothing is
    // carried over.
    const LHFileURLImageBrowserItemArray carried = previous && previous != target
        ? selectedItemsShownBy(previous)
        : LHFileURLImageBrowserItemArray();
    m_viewType = type;
    for (LHBaseDirectoryDisplayViewController *child :
         {_icon.data(), _list.data(), _column.data()}) {
        if (!child)
            continue;
        // Only the target is active and visible; all others are switched off in the same pass.
        // Children that do not exist yet are skipped.
        child->setIsActiveViewController(child == target);
        if (QWidget *childView = child->viewIfLoaded())
            childView->setVisible(child == target);
    }
    if (m_zoomSlider)
        m_zoomSlider->setVisible(type == 0);
    // Sent on every switch, not only to the list: going from 3 to 1 passes false and ends the
    // cover flow, and so does going from 3 to 0 or 2.
    if (_list && _list->metaObject()->indexOfMethod("setEnableCoverFlow(bool)") >= 0)
        QMetaObject::invokeMethod(_list, "setEnableCoverFlow", Qt::DirectConnection,
                                  Q_ARG(bool, type == 3));
    // A folder handed over opens in the columns without being a step of the user's: the stack,
    // the title and the back button stay, and the other views come back as they were left.
    m_columnFolderOpenedByViewSwitch =
        target == _column && carried.size() == 1 ? carried.first()->fileURL() : QUrl();
    // The marker for a folder opened by the switch has to be set before this, because selecting
    // the folder in the columns is what opens it. An empty selection is not handed over, so the
    // target keeps its own.
    if (!carried.isEmpty() && !showsSelected(target, carried))
        target->attemptToSelectItems(carried);
    // Only the column view's path follows its columns.
    if (type != 2)
        setPathControlURL(currentDirectoryURL());
    // Reports from hidden views are ignored, so the target's text may have changed unseen and is
    // fetched here.
    setSelectionStatusDisplayString(target->selectionStatusDisplayString());
    if (LHFileManagerImageBrowserViewController *icon = iconViewController())
        icon->setViewTypeForRestorableState(type);
    // Shown above whichever view is shown now.
    updateUnreadableFolderMessage();
}

void LHFileManagerViewController::showLastColumnFolderInIconView()
{
    // Deeper in the columns than column zero, the stack and the title already name the last
    // column's folder: the other views must show that folder too, as one more step it is not.
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    auto *columns = qobject_cast<LHFileManagerColumnBrowserViewController *>(_column.data());
    // If column zero is /a and the stack stands at /a/b, the icon view still has to move to /a/b.
    // If both are the same place, or there is no stack to compare, there is nothing to catch up
    // with.
    if (!icon || !m_navigationStack ||
        lhpane::samePlace(m_navigationStack->directoryOfColumnZeroInColumnView(),
                          m_navigationStack->currentDirectoryURL()))
        return;
    // Stays null if the column controller offers no way to ask for its last folder. That counts as
    // a failed change below.
    LHFileURLImageBrowserItemPtr last;
    if (columns)
        last = columns->parentForLastColumn();
    else if (_column && _column->metaObject()->indexOfMethod("parentForLastColumn()") >= 0)
        QMetaObject::invokeMethod(_column, "parentForLastColumn", Qt::DirectConnection,
                                  Q_RETURN_ARG(LHFileURLImageBrowserItemPtr, last));
    const QString paneTitle = title();
    const QString iconTitle = icon->title();
    // The pane's title already names the last column's folder, so the icon controller gets it
    // before it changes folder. The old title is kept for the case that the change fails.
    icon->setTitle(paneTitle);
    // The stack already stands at this folder, so false keeps the change from being recorded as
    // another step.
    if (!last || !icon->changeCurrentDirectoryWithItemModifyNavyStack(last, false)) {
        // The icon view stayed in its old folder, so both titles go back to naming that one.
        icon->setTitle(iconTitle);
        setTitle(iconTitle);
    }
}

// Applies the view type kept for the folder, if the setting for it is on and there is a tree to
// ask. Otherwise the present view stays.
void LHFileManagerViewController::synchronizeViewTypeWithDefaultViewTypeOfFileTree()
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!shouldRestoreViewTypeWhenDirectoryChanges() || !icon || !icon->fileTree())
        return;
    qint64 type = icon->fileTree()->defaultViewType();
    // A type outside 0 to 3, such as -1 or 4, gives way to the default for new folders. If that is
    // out of range as well, the view is left alone.
    if (type > 3 || type < 0)
        type = LHDirectoryTree::defaultViewTypeForNewDirectories();
    if (type > 3 || type < 0)
        return;
    setViewType(type);
    // setViewType returns early when the type is already shown or its view cannot be made, and
    // then records nothing. This call records the folder's type in those cases too.
    icon->setViewTypeForRestorableState(type);
}

// ---- Children's reports ----------------------------------------------------------------------

void LHFileManagerViewController::childSelectionStatusChanged(
    LHBaseDirectoryDisplayViewController *child)
{
    // A hidden view may change its selection, but the pane's text describes the visible one.
    // setViewType fetches the text of a view when it is shown.
    if (child == currentVisibleChildViewController())
        setSelectionStatusDisplayString(child->selectionStatusDisplayString());
}

void LHFileManagerViewController::setEditingSensitiveControlsEnabled(bool enabled)
{
    for (QWidget *control : {m_navigationSegmentedControl.data(), m_zoomSlider.data(),
                             m_searchField.data(), m_viewTypeSegmentedControl.data()})
        if (control)
            control->setEnabled(enabled);
}

// While a name is edited in place, the tree's watch is paused and the controls that could leave
// the folder are disabled. The end of the edit enables them at once, but the watch resumes only
// after a delay.
void LHFileManagerViewController::childEditingSessionChanged(
    LHBaseDirectoryDisplayViewController *child, bool editing)
{
    // Only the visible view can start or end the pane's editing session, so a late report from a
    // hidden one does not disturb it.
    if (child != currentVisibleChildViewController())
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    if (editing) {
        setInEditingSession(true);
        if (tree) {
            // A resume still pending from an earlier rename would let changes in mid-edit.
            platform::cancelPreviousPerformRequests(tree->performTarget());
            tree->pauseWatch();
        }
        setEditingSensitiveControlsEnabled(false);
        return;
    }
    setInEditingSession(false);
    setEditingSensitiveControlsEnabled(true);
    if (tree) {
        // Held weakly, so the pending resume does not keep alive a tree that the pane has dropped
        // during the delay.
        std::weak_ptr<LHDirectoryTree> weakTree = tree;
        // Scheduled on the tree's own target, so that the cancel above can find it. If a second
        // rename begins before the delay is over, this resume is dropped and the watch stays
        // paused until that rename has ended.
        platform::afterDelay(tree->performTarget(), ResumeWatchAfterEditingDelay, [weakTree] {
            if (const LHDirectoryTree::Ptr strong = weakTree.lock())
                strong->resumeWatch();
        });
    }
}

// The icon controller may hold another tree after a folder change or removal. Without this the
// list and the columns would go on showing the old one.
void LHFileManagerViewController::giveTreeToOtherControllers()
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon)
        return;
    for (LHBaseDirectoryDisplayViewController *child : {_list.data(), _column.data()})
        if (child)
            child->setFileTree(icon->fileTree());
}

// The stored view type comes last on purpose: it is read from the new tree and may show the list
// or the columns, which must have been given that tree by then.
void LHFileManagerViewController::fileManagerImageBrowserViewControllerDidSelectDirectory(
    LHFileManagerImageBrowserViewController *controller, const QUrl &url)
{
    // The search belonged to the folder being left. The flag lets a caller keep the text across
    // one switch.
    if (m_searchField && !m_keepSearchFieldSearchOnDirectorySwitch)
        m_searchField->setProperty("text", QString(QLatin1String("")));
    setCurrentDirectoryURL(url);
    setTitle(controller->title());
    giveTreeToOtherControllers();
    selectURLInSidebar(_sidebar, url);
    synchronizeViewTypeWithDefaultViewTypeOfFileTree();
}

// Unlike an ordinary folder change, this clears the search field in every case and leaves the view
// type alone.
void LHFileManagerViewController::currentDirectoryWasRemovedFileManagerImageBrowserViewController(
    const QUrl &url, LHFileManagerImageBrowserViewController *controller)
{
    if (m_searchField)
        m_searchField->setProperty("text", QString(QLatin1String("")));
    // Told first, with the removed folder's URL, while the pane still reports its old current
    // directory.
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->currentDirectoryWasRemovedFileMangerViewController(url, this);
    // The pane then follows the tree, whose root is taken as the new current folder. Without a
    // tree the old URL stays.
    if (controller->fileTree())
        setCurrentDirectoryURL(controller->fileTree()->rootURL());
    giveTreeToOtherControllers();
    setTitle(controller->title());
}

QUrl LHFileManagerViewController::initialRootDirectoryForFileManagerImageBrowserViewController(
    LHFileManagerImageBrowserViewController *)
{
    return rootURL();
}

// Turns items into URLs and leaves the opening to the delegate. Null items are dropped, and the
// delegate is called even if no URL remains.
void LHFileManagerViewController::openItems(const LHFileURLImageBrowserItemArray &items)
{
    QList<QUrl> urls;
    for (const LHFileURLImageBrowserItemPtr &item : items)
        if (item)
            urls.append(item->fileURL());
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->openSelectedFilesFileMangerViewController(urls, this);
}

void LHFileManagerViewController::openSelectedItemsForFileManagerImageBrowserViewController(
    const LHFileURLImageBrowserItemArray &items, LHFileManagerImageBrowserViewController *)
{
    openItems(items);
}

void LHFileManagerViewController::
    fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(
        LHFileManagerImageBrowserViewController *)
{
    if (LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController())
        visible->validateTouchbarItems();
}

void LHFileManagerViewController::userRequestedSettingsFromFileManagerImageBrowserViewController(
    LHFileManagerImageBrowserViewController *)
{
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->userRequestedPreferencesInterfaceFromFileManagerViewController(this);
}

// The view that did the tagging knows of it already, so only the other two are told. A sender that
// is none of the three leaves the list empty, and nobody is told.
void LHFileManagerViewController::directoryDisplayViewControllerDidTagItems(
    LHBaseDirectoryDisplayViewController *sender, const LHFileURLImageBrowserItemArray &items,
    const QStringList &newTagNames)
{
    QList<LHBaseDirectoryDisplayViewController *> others;
    if (sender == _icon)
        others = {_list, _column};
    else if (sender == _list)
        others = {_icon, _column};
    else if (sender == _column)
        others = {_icon, _list};
    for (LHBaseDirectoryDisplayViewController *other : std::as_const(others))
        if (other)
            other->informFileTagsChangedForItems(items, newTagNames);
}

void LHFileManagerViewController::directoryDisplayViewControllerDidPerformUndoAction(
    LHBaseDirectoryDisplayViewController *sender, const LHFileManagementUndoActionPtr &action)
{
    // An action that the icon view performed itself must not come back to it, so only those of the
    // other views are forwarded.
    if (sender == _icon || !_icon)
        return;
    // The icon controller is held by its base type, so the method is looked up by name. The
    // literal is split in two only for the line length and forms one signature.
    if (_icon->metaObject()->indexOfMethod("forwardUndoActionPerformedByOtherControllerInSameContex"
                                           "t(LHFileManagementUndoActionPtr)") >= 0)
        QMetaObject::invokeMethod(_icon, "forwardUndoActionPerformedByOtherControllerInSameContext",
                                  Qt::DirectConnection,
                                  Q_ARG(LHFileManagementUndoActionPtr, action));
}

// Made on the first request, owned by the pane and shared by its views, so they all work with the
// same rename window controller.
LHBatchRenameFilesWindowController *
LHFileManagerViewController::provideBatchRenameWindowControllerForDirectoryDisplayViewController(
    LHBaseDirectoryDisplayViewController *)
{
    if (!m_batchRenameWindowController)
        m_batchRenameWindowController = new LHBatchRenameFilesWindowController(this);
    return m_batchRenameWindowController;
}

void LHFileManagerViewController::
    directoryDisplayViewControllerPerformOpenNewTabActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *, const QList<QUrl> &urls)
{
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->performOpenNewTabActionForDirectoryURLsFileMangerViewController(urls, this);
}

void LHFileManagerViewController::
    directoryDisplayViewControllerPerformOpenNewWindowActionForDirectoryURLs(
        LHBaseDirectoryDisplayViewController *, const QList<QUrl> &urls)
{
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->performOpenNewWindowActionForDirectoryURLsFileMangerViewController(urls, this);
}

void LHFileManagerViewController::setContextMenuForViewOnlyMode(QMenu *menu)
{
    if (_contextMenuForViewOnlyMode == menu)
        return;
    _contextMenuForViewOnlyMode = menu;
    // The menu counts as a capability: this signal is what carries it to the children. An
    // unchanged menu sends nothing.
    Q_EMIT capabilitiesChanged();
}

void LHFileManagerViewController::setIsInViewOnlyMode(bool viewOnly,
                                                      QMenu *contextMenuForViewOnlyMode)
{
    setIsInViewOnlyMode(viewOnly);
    setContextMenuForViewOnlyMode(contextMenuForViewOnlyMode);
}

void LHFileManagerViewController::setImageBrowserViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _icon = controller;
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::setListViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _list = controller;
    // Before the pane's view loads there is no stack, tree or parent view to join. The controller
    // is only stored then, and viewDidLoad observes it.
    if (controller && isViewLoaded())
        observeChild(controller);
    syncBOOLCapabilityPropertiesForClient();
}

void LHFileManagerViewController::setColumnViewController(
    LHBaseDirectoryDisplayViewController *controller)
{
    _column = controller;
    // As for the list, a controller attached before the view loads is joined later, by
    // viewDidLoad.
    if (controller && isViewLoaded())
        observeChild(controller);
    syncBOOLCapabilityPropertiesForClient();
}

// The icon controller and its tree must exist, which setViewType checks before calling this.
// Storing the new controller also joins it to the pane, hides it and gives it all capabilities, so
// it is ready when it is shown.
void LHFileManagerViewController::makeColumnViewController()
{
    auto *column =
        new LHFileManagerColumnBrowserViewController(iconViewController()->fileTree(), this);
    // The mode is set by hand because the pane's own setter reached only the children that existed
    // when it was called.
    column->setDarkModeEnabled(darkModeEnabled());
    setColumnViewController(column);
}

// Has the same precondition as the column view's maker. The one controller serves both the list
// and the cover flow, so it is made once for types 1 and 3.
void LHFileManagerViewController::makeListViewController()
{
    auto *list = new LHFileManagerListViewController(iconViewController()->fileTree(), this);
    list->setDarkModeEnabled(darkModeEnabled());
    setListViewController(list);
}

void LHFileManagerViewController::setAttachedSidebar(QObject *sidebar)
{
    _sidebar = sidebar;
    // The sidebar takes part in the push too, and learns here whether folders may be opened in new
    // tabs.
    syncBOOLCapabilityPropertiesForClient();
}

// Pushes every capability to every child that exists, whatever has changed. Repeating it is
// harmless, and a controller attached later gets the full set because the attaching methods call
// this.
void LHFileManagerViewController::syncBOOLCapabilityPropertiesForClient()
{
    QList<LHBaseDirectoryDisplayViewController *> children;
    // Null entries are filtered out once, so the loops below can use the pointers without checks.
    for (LHBaseDirectoryDisplayViewController *c : {_icon.data(), _column.data(), _list.data()})
        if (c)
            children.append(c);
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanShowSettingsFromContextMenu(_canShowSettingsFromContextMenu);
        c->setCanUserQuitAppFromContextMenu(_canUserQuitAppFromContextMenu);
        c->setCanCreateDirectories(_canCreateDirectories);
        c->setCanCreateDirectoriesWithSelection(_canCreateDirectoriesWithSelection);
        c->setCanTrashFiles(_canTrashFiles);
        c->setCanCreateTextFiles(_canCreateTextFiles);
        c->setCanShowQuicklookPreviewPanel(_canShowQuicklookPreviewPanel);
        c->setCanArrangeFilesUsingArrangeFilesByPolicy(_canArrangeFilesUsingArrangeFilesByPolicy);
    }
    // The icon controller owns the tree that the other views share.
    if (_icon)
        QMetaObject::invokeMethod(_icon, "setIncludeHiddenFilesPolicy", Qt::DirectConnection,
                                  Q_ARG(qint64, _includeHiddenFilesPolicy));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanOpenAliasFolderDirectly(_canOpenAliasFolderDirectly);
        c->setCanCreateAliasFiles(_canCreateAliasFiles);
        c->setCanCompressFiles(_canCompressFiles);
        c->setCanDuplicateSelectedFiles(_canDuplicateSelectedFiles);
        c->setCanRenameFiles(_canRenameFiles);
        c->setCanTagFiles(_canTagFiles);
        c->setIsInViewOnlyMode(_isInViewOnlyMode);
        c->setContextMenuForViewOnlyMode(_contextMenuForViewOnlyMode);
        c->setCanShareFiles(_canShareFiles);
        c->setCanCopySelectedItemsToClipboard(_canCopySelectedItemsToClipboard);
        c->setAllowFileOperationsOnHiddenItems(_allowFileOperationsOnHiddenItems);
        c->setCanPasteFilesFromClipboard(_canPasteFilesFromClipboard);
        c->setCanShowServicesFromContextMenu(_canShowServicesFromContextMenu);
    }
    // Only the column view has this setting. It is called by name because the pane holds the
    // controller by its base type.
    if (_column)
        QMetaObject::invokeMethod(
            _column, "setShouldRestoreColumnWidthsBetweenApplicationLaunches", Qt::DirectConnection,
            Q_ARG(bool, _shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setFilemanagerViewControllerContextToken(_senderContextToken);
        c->setCanShowPackageContents(_canShowPackageContents);
        c->setCanOpenDirectoriesInNewTabs(_canOpenDirectoriesInNewTabs);
    }
    if (_sidebar)
        QMetaObject::invokeMethod(_sidebar, "setShowsOpenInNewTabContextMenuItem",
                                  Qt::DirectConnection, Q_ARG(bool, _canOpenDirectoriesInNewTabs));
    for (LHBaseDirectoryDisplayViewController *c : children) {
        c->setCanOpenDirectoriesInNewWindows(_canOpenDirectoriesInNewWindows);
        c->setCanShowFilesInFinderFromContextMenu(_canShowFilesInFinderFromContextMenu);
        c->setShowsGoToFolderMenuItemInContextMenu(_showsGoToFolderMenuItemInContextMenu);
    }
}

void LHFileManagerViewController::includeHiddenFilesClassPropertyValueChangedNotification(
    const platform::Notification &)
{
    // Takes over the shared value whatever the pane had before, so a policy set on this pane alone
    // lasts only until the shared one changes.
    setIncludeHiddenFilesPolicy(classIncludeHiddenFilesPolicy());
}

void LHFileManagerViewController::
    shouldRestoreColumnWidthsBetweenApplicationLaunchesClassPropertyValueChangedNotification(
        const platform::Notification &)
{
    // Here too the shared value replaces one that was set on this pane alone.
    setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnView(
        shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass());
}

// ---- Settings shared by every pane ---------------------------------------------------------

quint64 LHFileManagerViewController::fontSizeForItemsInIconView()
{
    return LHFileManagerImageBrowserViewController::classFontSize();
}

void LHFileManagerViewController::setFontSizeForItemsInIconView(quint64 size)
{
    LHFileManagerImageBrowserViewController::setClassFontSize(size);
}

// The list and column sizes are stored under keys of their own, while the icon view's size is kept
// by its controller. Changing one leaves the others as they are.
quint64 LHFileManagerViewController::fontSizeForItemsInListView()
{
    return lhfm_storedFontSize(QStringLiteral("LHFMAKFontSizeToUseForListView"));
}

void LHFileManagerViewController::setFontSizeForItemsInListView(quint64 size)
{
    // The key has to be the one the getter reads. The note's name goes along with it, so that the
    // list views can learn of the new size.
    lhfm_setStoredFontSize(size, QStringLiteral("LHFMAKFontSizeToUseForListView"),
                           QLatin1String(LHFMVKListViewFontSizeChanged));
}

quint64 LHFileManagerViewController::fontSizeForItemsInColumnView()
{
    return lhfm_storedFontSize(QStringLiteral("LHFMAKFontSizeToUseForColumnView"));
}

void LHFileManagerViewController::setFontSizeForItemsInColumnView(quint64 size)
{
    lhfm_setStoredFontSize(size, QStringLiteral("LHFMAKFontSizeToUseForColumnView"),
                           QLatin1String(LHFMVKColumnViewFontSizeChanged));
}

// Reads the stored policy once and then answers from memory. Valid values are 0 to 2; anything
// else in gHiddenFilesPolicy means that the store has to be asked.
qint64 LHFileManagerViewController::classIncludeHiddenFilesPolicy()
{
    if (gHiddenFilesPolicy >= 0 && gHiddenFilesPolicy <= 2)
        return gHiddenFilesPolicy;
    const qint64 stored = defaults()->integerForKey(kHiddenFilesPolicyKey);
    if (stored >= 0 && stored <= 2) {
        gHiddenFilesPolicy = stored;
    } else {
        // An unusable stored value, 7 for instance, is replaced by 0 both in memory and in the
        // store, so it is not met again at the next start.
        gHiddenFilesPolicy = 0;
        defaults()->setIntegerForKey(0, kHiddenFilesPolicyKey);
    }
    return gHiddenFilesPolicy;
}

void LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(qint64 policy)
{
    // Negative values are refused like those above 2: no policy has them.
    if (policy < 0 || policy > 2 || policy == classIncludeHiddenFilesPolicy())
        return;
    // Memory and store are updated before the note is posted, because the observers answer it by
    // reading classIncludeHiddenFilesPolicy() again and would otherwise get the old policy.
    gHiddenFilesPolicy = policy;
    defaults()->setIntegerForKey(policy, kHiddenFilesPolicyKey);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHFMVKHiddenFilesPolicyChangedNote));
}

bool LHFileManagerViewController::
    shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass()
{
    // A stored false and a missing value must be told apart, as only the missing one means the
    // default, true. That is why the object is looked up before the flag is read.
    const QVariant stored = defaults()->objectForKey(kSaveColumnWidthsKey);
    return stored.isValid() ? defaults()->boolForKey(kSaveColumnWidthsKey) : true;
}

void LHFileManagerViewController::
    setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(bool value)
{
    // Compares with the effective value: setting true while nothing is stored writes nothing and
    // posts nothing, since true is the default already.
    if (value == shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass())
        return;
    // Stored before the note is posted, because each pane reads the setting again when it arrives.
    defaults()->setBoolForKey(value, kSaveColumnWidthsKey);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(LHVMKChangedSaveColumnWidthInColumnViewNotification));
}

// The tree class holds this setting. It decides whether
// synchronizeViewTypeWithDefaultViewTypeOfFileTree may switch a pane's view when the folder
// changes.
bool LHFileManagerViewController::shouldRestoreViewTypeWhenDirectoryChanges()
{
    return LHDirectoryTree::shouldRestoreViewTypeWhenDirectoryChanges();
}

void LHFileManagerViewController::setShouldRestoreViewTypeWhenDirectoryChanges(bool restore)
{
    LHDirectoryTree::setShouldRestoreViewTypeWhenDirectoryChanges(restore);
}

// This type also stands in when the one kept for a folder is outside 0 to 3.
qint64 LHFileManagerViewController::defaultViewTypeForNewDirectories()
{
    return LHDirectoryTree::defaultViewTypeForNewDirectories();
}

void LHFileManagerViewController::setDefaultViewTypeForNewDirectories(qint64 viewType)
{
    LHDirectoryTree::setDefaultViewTypeForNewDirectories(viewType);
}

// The item class holds this setting, so it applies to the items of all panes alike.
bool LHFileManagerViewController::keepFoldersOnTopWhenSortingByName()
{
    return LHFileURLImageBrowserItem::keepFoldersOnTopWhenSortingByName();
}

void LHFileManagerViewController::setKeepFoldersOnTopWhenSortingByName(bool keep)
{
    LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(keep);
}

QStringList LHFileManagerViewController::preferredDragTypes()
{
    return LHBaseDirectoryDisplayViewController::preferredDragTypes();
}

double LHFileManagerViewController::keepSpringLoadedItemSelectedDurationForIconView()
{
    return gKeepSpringLoadedItemSelectedDuration;
}

// Kept in memory only and shared by all panes. It starts at 0 each time the program runs.
void LHFileManagerViewController::setKeepSpringLoadedItemSelectedDurationForIconView(double seconds)
{
    gKeepSpringLoadedItemSelectedDuration = seconds;
}

// Puts back the mark for "not read yet", so the next read asks the store again; the stored value
// is not touched. The column width setting needs no reset, because it is read from the store each
// time.
void LHFileManagerViewController::resetClassCachesForTesting()
{
    gHiddenFilesPolicy = 3;
}
