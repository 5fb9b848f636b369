/*
 * Shows one folder as a grid of icons and connects the grid with the directory tree that lists the
 * folder. Once the view is loaded, entering a folder saves the old state, swaps the tree, restores
 * the new one's state and starts a scan; the tree's callbacks then reload the grid. The selection
 * is held by the grid and by the tree, with m_lastSelection as the copy that changes are compared
 * against, so the three must be kept in step. A title being edited holds back tree updates and
 * font changes, which are replayed when the edit finishes.
 */
#include "LHFileManagerImageBrowserViewController.h"
#include "LHFileManagerImageBrowserViewControllerDragAndDropHandler.h"

#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/display/LHStoredFontSize.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/ViewExtras.h"
#include "filemanager/model/WorkspaceExtras.h"

#include "imagebrowser/LHIBVKColors.h"
#include "imagebrowser/LHImageBrowserCollectionView.h"
#include "imagebrowser/LHImageBrowserCollectionViewCell.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>
#include <utility>
#include <vector>

// Handed to the font size store on a write and observed in viewDidLoad(); both must use the same
// name or open grids miss the change.
const char LHFMVKIconViewFontSizeChanged[] = "LHFMVKIconViewFontSizeChanged";

LHFileManagerImageBrowserViewControllerDelegate::
    ~LHFileManagerImageBrowserViewControllerDelegate() = default;

namespace {

using ItemPtr = LHFileURLImageBrowserItemPtr;
using ItemArray = LHFileURLImageBrowserItemArray;

// The name a folder is shown by; the file system's root has none of its own.
QString displayNameOfURL(const QUrl &url)
{
    if (url.isEmpty())
        return QString(QLatin1String(""));
    const QString path = platform::pathWithoutTrailingSlashes(url.toLocalFile());
    const QString name = platform::lastPathComponent(path);
    return name.isEmpty() ? path : name;
}

constexpr int SpaceKey = Qt::Key_Space;

// The items the grid shows selected, read off its selection's ranges: no set of thousands of
// index paths to build and sort.
platform::IndexSet selectedItemIndexesOf(const LHImageBrowserCollectionView &view)
{
    platform::IndexSet indexes;
    const QItemSelectionModel *model = view.selectionModel();
    if (!model)
        return indexes;
    // With one section a grid row is the item's index, so a range goes in whole: rows 3 to 7
    // become start 3, length 5. With more sections each row has to be mapped to its item first.
    const bool oneSection = view.numberOfSections() <= 1;
    for (const QItemSelectionRange &range : model->selection()) {
        if (!range.isValid())
            continue;
        if (oneSection) {
            indexes.addIndexesInRange({range.top(), range.bottom() - range.top() + 1});
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row)
            indexes.addIndex(view.indexPathForFlatRow(row).item);
    }
    return indexes;
}

} // namespace

// The tree is made here but not scanned; viewDidLoad() does that once there is a grid to show it.
// The base setter is enough, as no grid exists yet to attach. An empty URL leaves no tree, and
// viewDidLoad() then looks for a root itself.
LHFileManagerImageBrowserViewController::LHFileManagerImageBrowserViewController(
    const QUrl &url, qint64 includeHiddenFilesPolicy,
    const LHFileURLImageBrowserItemArray &noteItemsForShowInFileViewer, QObject *parent)
    : LHBaseDirectoryDisplayViewController(parent)
    , _includeHiddenFilesPolicy(includeHiddenFilesPolicy)
    , _fontSize(classFontSize())
{
    if (!url.isEmpty()) {
        auto tree = LHDirectoryTree::initWithRootURL(url, includeHiddenFilesPolicy,
                                                     noteItemsForShowInFileViewer);
        LHBaseDirectoryDisplayViewController::setFileTree(tree);
        tree->setDelegate(this);
    }
}

LHFileManagerImageBrowserViewController::~LHFileManagerImageBrowserViewController()
{
    // The observer's function captures this object, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(m_fontSizeObserver);
    QObject::disconnect(m_quitConnection);
    // A tree still held (no teardown was asked for) must not outlive us with its watcher.
    if (_fileTree) {
        _fileTree->setDelegate(nullptr);
        _fileTree->setAttachedCollectionViewForOffscreenUpdates(nullptr);
        _fileTree->invalidateFolderWatch();
    }
}

LHFileManagerImageBrowserViewControllerDelegate *
LHFileManagerImageBrowserViewController::imageBrowserDelegate() const
{
    // Null when no delegate is set or when it does not have this wider interface, so callers test
    // the result before each use.
    return dynamic_cast<LHFileManagerImageBrowserViewControllerDelegate *>(delegate());
}

// ---- View ------------------------------------------------------------------------------------

QWidget *LHFileManagerImageBrowserViewController::loadView()
{
    // The base class makes the outer view and must give it a layout, since the scroll view is
    // added to that. Qt's parent chain owns the widgets. The label is a child of the grid and so
    // disappears with it while a sort hides the grid.
    QWidget *view = LHBaseDirectoryDisplayViewController::loadView();
    m_scrollView = new LHImageBrowserCollectionViewScrollView(view);
    _imageBrowserView = new LHImageBrowserCollectionView(m_scrollView);
    view->layout()->addWidget(m_scrollView);
    auto *label = new QLabel(_imageBrowserView);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(QStringLiteral("emptyFolderLabel"));
    _emptyFolderLabel = label;
    return view;
}

// Connects the grid first and brings in the folder last, so that the scan's first results find the
// data source, delegate and selection signal in place. The root is that of the constructor's tree,
// else the delegate's choice, else the documents folder.
void LHFileManagerImageBrowserViewController::viewDidLoad()
{
    LHBaseDirectoryDisplayViewController::viewDidLoad();
    _makeMainControlViewFirstResponderOnViewDidAppear = true;

    LHImageBrowserCollectionView *grid = _imageBrowserView;
    m_dragAndDropHandler =
        std::make_unique<LHFileManagerImageBrowserViewControllerDragAndDropHandler>(this);
    grid->registerForDraggedTypes(preferredDragTypes());
    // The two calls cover drags inside the application and drags to others; both allow every
    // operation.
    grid->setDraggingSourceOperationMaskForLocal(platform::DragOperationEvery, true);
    grid->setDraggingSourceOperationMaskForLocal(platform::DragOperationEvery, false);
    // Lets eventFilter() see the grid's resizes, which a waiting scroll position depends on.
    grid->installEventFilter(this);
    connect(grid, &LHCollectionView::selectionIndexPathsChanged, this,
            &LHFileManagerImageBrowserViewController::selectionDidChange);
    m_fontSizeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHFMVKIconViewFontSizeChanged), nullptr,
        [this](const platform::Notification &) { setFontSize(classFontSize()); });

    // Read again because the stored size may have changed since construction, when nothing was
    // observing it yet.
    _fontSize = classFontSize();
    _currentQuicklookPreviewItems.clear();
    _firstTimeViewIsAppearing = true;
    lhfmk_setDirectoryViewController(grid, this);

    QPalette labelPalette = _emptyFolderLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::gray);
    _emptyFolderLabel->setPalette(labelPalette);
    _emptyFolderLabel->hide();
    grid->setDataSource(this);
    grid->setDelegate(this);

    QUrl root;
    if (_fileTree) {
        root = _fileTree->rootURL();
        _fileTree->setAttachedCollectionViewForOffscreenUpdates(grid);
    } else {
        if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
            root = d->initialRootDirectoryForFileManagerImageBrowserViewController(this);
        if (root.isEmpty())
            root = documentsDirectory();
        // Even without a folder there is a navigation stack, so
        // defaultRootDirectoryChangedReload() can give it a root later. The steps below need a
        // tree, hence the return.
        if (root.isEmpty()) {
            setNavigationStack(new LHDirectoryNavigationStack(QUrl(), this));
            return;
        }
        auto tree = LHDirectoryTree::initWithRootURL(root, _includeHiddenFilesPolicy);
        setFileTree(tree);
        tree->setDelegate(this);
    }
    // Repeated here because a tree from the constructor went through the base setter and missed
    // this step of setFileTree().
    grid->setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(
        !_fileTree->doesRootRecommendBackgroundQueueForFileOperations());
    setNavigationStack(new LHDirectoryNavigationStack(root, this));
    // Set before the scan: the first reload that follows uses it up to apply the saved icon size
    // and look for a saved scroll position.
    _isFirstLoadForDirectory = true;
    // The saved state goes in before the scan starts, in the same order as when a folder is
    // entered later.
    _fileTree->restoreState();
    _fileTree->startScanning();
    setTitle(displayNameOfURL(root));

    if (_darkModeEnabled)
        applyDarkMode();
    // Writes the folder's state at quit; the destructor drops the connection.
    m_quitConnection = connect(qApp, &QCoreApplication::aboutToQuit, this,
                               &LHFileManagerImageBrowserViewController::applicationWillTerminate);
}

// The grid may be out of date after a time out of view, so it is reloaded and then given the
// selection from the tree, which keeps it meanwhile. The reload comes first because it may drop
// the selection.
void LHFileManagerImageBrowserViewController::viewWillAppear()
{
    LHBaseDirectoryDisplayViewController::viewWillAppear();
    if (!_imageBrowserView)
        return;
    _imageBrowserView->reloadData();
    if (_fileTree) {
        // Putting the kept selection back is no reason to scroll: the view stays where it was,
        // and its cells are not made twice (once here, once at the last selected item).
        const bool autoScroll = _imageBrowserView->hasAutoScroll();
        _imageBrowserView->setAutoScroll(false);
        _imageBrowserView->setSelectionIndexPaths(_fileTree->selectedIndexPaths());
        // Put back to what it was, which need not be on.
        _imageBrowserView->setAutoScroll(autoScroll);
        // Policy 0 is the one that leaves the order to the user; under the others a dragged item
        // could not keep its place.
        _imageBrowserView->setAllowsReordering(_fileTree->arrangeFilesPolicy() == 0);
    }
}

void LHFileManagerImageBrowserViewController::viewDidAppear()
{
    // Done on the first appearance only; later ones must not undo a zoom or scroll position the
    // user has chosen since. The flag is lowered first, which also lets eventFilter() act on
    // resizes from here on.
    if (_firstTimeViewIsAppearing) {
        _firstTimeViewIsAppearing = false;
        synchronizeIconSize();
        if (_isWaitingToRestoreScrollPosition)
            platform::afterDelay(this, RestoreScrollPositionDelay,
                                 [this] { restoreScrollPosition(); });
    }
    validateTouchbarItems();
    if (_makeMainControlViewFirstResponderOnViewDidAppear && _imageBrowserView)
        _imageBrowserView->setFocus(Qt::OtherFocusReason);
}

// Only watches: the base class handles the event first and its answer is returned unchanged, so
// nothing is swallowed here.
bool LHFileManagerImageBrowserViewController::eventFilter(QObject *watched, QEvent *event)
{
    const bool handled = LHBaseDirectoryDisplayViewController::eventFilter(watched, event);
    if (watched == viewIfLoaded() && event->type() == QEvent::Show) {
        // Appearance completes once the show has been processed.
        platform::mainQueue().async(this, [this] { viewDidAppear(); });
    } else if (watched == _imageBrowserView && event->type() == QEvent::Resize) {
        // A saved position can be out of reach until the grid has its size, so a waiting one is
        // applied on a resize. Before the first appearance this is left to viewDidAppear().
        if (_isWaitingToRestoreScrollPosition && !_firstTimeViewIsAppearing)
            restoreScrollPosition();
    }
    return handled;
}

void LHFileManagerImageBrowserViewController::relayoutInterface()
{
    LHBaseDirectoryDisplayViewController::relayoutInterface();
    centerEmptyFolderLabel();
}

void LHFileManagerImageBrowserViewController::setTitle(const QString &title)
{
    // An unchanged title sends no signal, so entering a folder of the same name tells listeners
    // nothing.
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

QWidget *LHFileManagerImageBrowserViewController::mainControlView() const
{
    return _imageBrowserView;
}

// ---- Navigation --------------------------------------------------------------------------------

bool LHFileManagerImageBrowserViewController::performClickIntoDirectory(const ItemPtr &item)
{
    return changeCurrentDirectoryWithItemModifyNavyStack(item, true);
}

// Swaps the shown folder for the item's target. The checks come first: a missing item or target,
// or a refusal by the delegate, returns false with the current tree still in place. Back, forward
// and root changes pass false for modifyNavyStack, because the stack has already moved by then and
// a second entry would spoil the history.
bool LHFileManagerImageBrowserViewController::changeCurrentDirectoryWithItemModifyNavyStack(
    const ItemPtr &item, bool modifyNavyStack)
{
    if (!item)
        return false;
    // An alias is followed to its folder; the existence test is made on the target, so a broken
    // alias counts as missing.
    const QUrl target = item->isAliasFile() ? item->URLByResolvingAliasFile() : item->fileURL();
    if (target.isEmpty() || target.toLocalFile().isEmpty() ||
        !platform::FileFacts::readTarget(target.toLocalFile()).exists()) {
        // The entry is stale, so it is taken out of the list instead of being offered again.
        if (_fileTree)
            _fileTree->removeItem(item);
        return false;
    }
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate()) {
        const std::optional<bool> allowed =
            d->shouldAllowFileManagerImageBrowserViewControllerToClickIntoDirectoryImageBrowserViewController(
                target, this);
        // Only an explicit false refuses. A delegate that gives no value lets the change go on,
        // just as true does.
        if (allowed.has_value() && !*allowed) {
            platform::beep();
            return false;
        }
    }
    // Must come before the tree is replaced, since it reads the current tree and the grid's scroll
    // position and zoom.
    saveState(true);
    setTitle(displayNameOfURL(target));

    // These references keep the old items alive past setFileTree(nullptr), so a large folder is
    // not torn down in the middle of the switch; the last step decides where they are released.
    LHFileURLImageBrowserItemPtr oldRoot;
    ItemArray oldChildren;
    if (_fileTree) {
        _fileTree->invalidateFolderWatch();
        oldRoot = _fileTree->rootItem();
        if (const auto all = _fileTree->allItemsInRootUnfiltered())
            oldChildren = all->toList();
    }
    // Empties the grid before the new tree arrives, so no cell goes on standing for an item of the
    // old folder.
    setFileTree(nullptr);
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
    _isFirstLoadForDirectory = true;

    auto tree = LHDirectoryTree::initWithRootURL(target, _includeHiddenFilesPolicy);
    setFileTree(tree);
    tree->setDelegate(this);
    tree->restoreState();
    // The policy is read after restoreState(), so it is the one saved for this folder.
    if (_imageBrowserView)
        _imageBrowserView->setAllowsReordering(tree->arrangeFilesPolicy() == 0);
    tree->startScanning();

    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        d->fileManagerImageBrowserViewControllerDidSelectDirectory(this, target);
    // The item's own URL goes on the stack, not the resolved target, so an alias can be followed
    // afresh when the user comes back to it.
    if (modifyNavyStack && navigationStack())
        navigationStack()->changeCurrentDirectory(item->fileURL());

    unloadOldRootItemAndChildrenInBackgroundIfNecessary(oldRoot, oldChildren);
    return true;
}

void LHFileManagerImageBrowserViewController::enterItem(const ItemPtr &item)
{
    changeCurrentDirectoryWithItemModifyNavyStack(item, false);
}

namespace {

// The stack's current folder; a link on the stack is followed again, as it may point elsewhere
// by now.
LHFileURLImageBrowserItemPtr currentStackItem(const LHDirectoryNavigationStack *stack)
{
    // Falls back to the plain directory URL when the current entry is no alias or its unresolved
    // link is not known.
    const QUrl link = stack->isCurrentAlias() ? stack->URLForCurrentAliasUnresolvedOrNil() : QUrl();
    return LHFileURLImageBrowserItem::itemWithFileURL(link.isEmpty() ? stack->currentDirectoryURL()
                                                                     : link);
}

} // namespace

// The stack moves first and the folder is entered from its new position. When it cannot move, the
// view stays as it is.
void LHFileManagerImageBrowserViewController::goBackward()
{
    LHDirectoryNavigationStack *stack = navigationStack();
    if (!stack || !stack->goBackward())
        return;
    enterItem(currentStackItem(stack));
}

void LHFileManagerImageBrowserViewController::goForward()
{
    LHDirectoryNavigationStack *stack = navigationStack();
    if (!stack || !stack->goForward())
        return;
    enterItem(currentStackItem(stack));
}

bool LHFileManagerImageBrowserViewController::canNavigateBackward() const
{
    return navigationStack() && navigationStack()->canNavigateBackward();
}

bool LHFileManagerImageBrowserViewController::canNavigateForward() const
{
    return navigationStack() && navigationStack()->canNavigateForward();
}

// With a root from the delegate the history starts over there. Without one the watch is stopped
// and the grid left empty; the watch has to end before the tree is let go.
void LHFileManagerImageBrowserViewController::defaultRootDirectoryChangedReload()
{
    QUrl root;
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        root = d->initialRootDirectoryForFileManagerImageBrowserViewController(this);
    if (!root.isEmpty()) {
        if (navigationStack())
            navigationStack()->clearNavigationStackAndSetNewRoot(root);
        enterItem(LHFileURLImageBrowserItem::itemWithFileURL(root));
        return;
    }
    if (_fileTree)
        _fileTree->invalidateFolderWatch();
    setFileTree(nullptr);
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
}

// Only starts a new scan; the grid changes when the tree reports back through
// directoryTreeDidUpdate().
void LHFileManagerImageBrowserViewController::reload()
{
    if (_fileTree)
        _fileTree->startScanning();
}

// Tells the delegate when the shown folder is gone; it resets nothing itself. The delegate may
// switch folders inside that call, so a caller that gets false should stop at once, as
// directoryTreeDidUpdate() does. False also comes back when there is no tree, and then the
// delegate is not told.
bool LHFileManagerImageBrowserViewController::isCurrentDirectoryExistingAndIfNotProperlyResetState()
{
    if (!_fileTree)
        return false;
    const QUrl root = _fileTree->rootURL();
    if (!root.toLocalFile().isEmpty() &&
        platform::FileFacts::readTarget(root.toLocalFile()).exists())
        return true;
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        d->currentDirectoryWasRemovedFileManagerImageBrowserViewController(root, this);
    return false;
}

// ---- Saved state and releasing trees -----------------------------------------------------------

void LHFileManagerImageBrowserViewController::saveState(bool inBackground)
{
    if (!_fileTree)
        return;
    // Without a grid these stay empty and zero. restoreScrollPosition() treats a rectangle without
    // width and height as no saved position.
    QRectF visible;
    double zoom = 0;
    QSizeF itemSize;
    if (_imageBrowserView) {
        visible = _imageBrowserView->visibleRect();
        zoom = _imageBrowserView->zoomValue();
        itemSize = _imageBrowserView->itemSize();
    }
    _fileTree->updateRestorableStateWithIconViewDocumentVisibleRect(
        visible, zoom, itemSize, _viewTypeForRestorableState, inBackground);
}

void LHFileManagerImageBrowserViewController::updateRestorableState()
{
    saveState(true);
}

void LHFileManagerImageBrowserViewController::applicationWillTerminate()
{
    // At quit the record is written before the process goes.
    saveState(false);
}

// More items than the threshold go to a background release, so freeing a huge folder does not
// stall the interface. The caller must have let go of the tree first, or the references handed
// over here are not the last ones.
void LHFileManagerImageBrowserViewController::unloadOldRootItemAndChildrenInBackgroundIfNecessary(
    const LHFileURLImageBrowserItemPtr &rootItem, const LHFileURLImageBrowserItemArray &children)
{
    if (children.size() <= LargeTreeReleaseThreshold)
        return; // the caller's references are the last ones: released as it returns
    ItemArray all = children;
    if (rootItem)
        all.append(rootItem);
    LHDirectoryTree::doUnloadAnyObjectInBackground(all);
}

// The same order as in a folder change, with no new tree after it: stop the watch, hold the old
// items, detach the tree, empty the grid, then release the items.
void LHFileManagerImageBrowserViewController::releaseTree()
{
    LHFileURLImageBrowserItemPtr oldRoot;
    ItemArray oldChildren;
    if (_fileTree) {
        _fileTree->invalidateFolderWatch();
        oldRoot = _fileTree->rootItem();
        if (const auto all = _fileTree->allItemsInRootUnfiltered())
            oldChildren = all->toList();
    }
    setFileTree(nullptr);
    if (_imageBrowserView)
        _imageBrowserView->reloadData();
    unloadOldRootItemAndChildrenInBackgroundIfNecessary(oldRoot, oldChildren);
}

void LHFileManagerImageBrowserViewController::prepareForDeallocation()
{
    // Leaves the destructor no tree to shut down, and lets a large folder be released in the
    // background.
    releaseTree();
}

// Moves the grid from the old tree to the new one. The old tree is detached first, so it cannot go
// on updating a grid that shows another folder. Callers stop the old tree's watch before this and
// set the new tree's delegate after it; neither is done here. Null is allowed and leaves the grid
// without a tree.
void LHFileManagerImageBrowserViewController::setFileTree(const LHDirectoryTree::Ptr &tree)
{
    if (tree == _fileTree)
        return;
    if (_fileTree)
        _fileTree->setAttachedCollectionViewForOffscreenUpdates(nullptr);
    LHBaseDirectoryDisplayViewController::setFileTree(tree);
    if (tree && _imageBrowserView) {
        tree->setAttachedCollectionViewForOffscreenUpdates(_imageBrowserView);
        _imageBrowserView->setAllowsOutsideDraggingSourceToDropBetweenItemsIfAllowsReorderingYES(
            !tree->doesRootRecommendBackgroundQueueForFileOperations());
    }
}

// ---- Restoring the icon size and scroll position -----------------------------------------------

void LHFileManagerImageBrowserViewController::synchronizeIconSize()
{
    if (!_fileTree || !_imageBrowserView)
        return;
    // A saved item size is used only if the grid's present limits allow it; otherwise the zoom
    // value sets the size.
    if (_fileTree->dearchivedItemSizeInIconViewValue() &&
        _imageBrowserView->doesItemSizeFitWithinMinMaxConstraints(_fileTree->itemSizeInIconView()))
        _imageBrowserView->setItemSize(_fileTree->itemSizeInIconView());
    else
        _imageBrowserView->setZoomValue(_fileTree->zoomValue());
}

void LHFileManagerImageBrowserViewController::restoreScrollPosition()
{
    // Cleared before the checks and the scroll, so a resize caused by the layout does not come
    // back here and later ones leave the user's position alone.
    _isWaitingToRestoreScrollPosition = false;
    if (!_imageBrowserView || !_fileTree)
        return;
    const std::optional<QRectF> rect = _fileTree->documentVisibleRectValue();
    if (rect && !rect->isNull()) {
        // The scroll can only reach as far as the laid out content, so the layout is brought up to
        // date first.
        _imageBrowserView->layoutIfNeeded();
        _imageBrowserView->scrollPoint(rect->topLeft());
    } else {
        _imageBrowserView->scrollToBeginningOfDocument();
    }
}

// Runs after each reload of the grid. The first one with a tree for a new folder also applies the
// saved icon size and notes whether a scroll position waits; the flag makes sure that happens once
// per folder.
void LHFileManagerImageBrowserViewController::collectionViewDidReloadData(
    LHImageBrowserCollectionView *)
{
    if (_isFirstLoadForDirectory && _fileTree) {
        _isFirstLoadForDirectory = false;
        const std::optional<QRectF> rect = _fileTree->documentVisibleRectValue();
        // The top left corner is where a fresh grid starts, so (0, 0) needs no restoring, while
        // (0, 480) does.
        if (rect && !rect->isNull() && rect->topLeft() != QPointF(0, 0))
            _isWaitingToRestoreScrollPosition = true;
        synchronizeIconSize();
    }
    // A reload may drop the selection without announcing it.
    if (_imageBrowserView)
        m_lastSelection = _imageBrowserView->selectionIndexPaths();
    updateEmptyFolderLabel();
}

// ---- Empty-folder label ----------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::updateEmptyFolderLabel()
{
    // Chooses between hiding the label, the text for a filter without matches and the text for an
    // empty folder. The buttons are validated on both ways out, because the item count may have
    // changed either way.
    if (!_fileTree || !_emptyFolderLabel) {
        validateTouchbarItems();
        return;
    }
    // While the tree is still working a count of 0 is not final, and the label would flash up
    // before the first items arrive.
    if (_fileTree->countOfItemsInRoot() == 0 && !_fileTree->isProcessing()) {
        if (_fileTree->areCurrentResultsFiltered())
            _emptyFolderLabel->setText(LHFMAK_LocalizedString(QStringLiteral("No Results")));
        else
            _emptyFolderLabel->setText(
                QStringLiteral("%1\n\n%2")
                    .arg(LHFMAK_LocalizedString(QStringLiteral("Empty Folder")),
                         LHFMAK_LocalizedString(QStringLiteral("Drag and drop files here."))));
        // Sized to the new text before it is centred, since the centring depends on the label's
        // size.
        _emptyFolderLabel->adjustSize();
        _emptyFolderLabel->show();
        centerEmptyFolderLabel();
    } else {
        _emptyFolderLabel->hide();
    }
    validateTouchbarItems();
}

void LHFileManagerImageBrowserViewController::centerEmptyFolderLabel()
{
    if (!_emptyFolderLabel || !m_scrollView || !_imageBrowserView)
        return;
    // The middle of the scroll view, so 800 by 600 puts the label's centre at (400, 300).
    const QSize size = m_scrollView->size();
    lhfmk_setCenter(_emptyFolderLabel, QPointF(size.width() / 2.0, size.height() / 2.0));
}

// ---- Tree delegate ---------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::directoryTreeWillBeginUpdate(LHDirectoryTree *)
{
    // Hidden until the result is known; the reload after the update decides through
    // updateEmptyFolderLabel() whether it returns.
    if (_emptyFolderLabel)
        _emptyFolderLabel->hide();
}

// Brings the grid in line with the tree after a scan, sort or filter. The order matters: show the
// grid, give back the keyboard, reload, then set the selection, as a hidden widget cannot hold the
// focus and a reload may drop the selection.
void LHFileManagerImageBrowserViewController::directoryTreeDidUpdate(LHDirectoryTree *,
                                                                     bool wasUpdateDueFromFiltering)
{
    // A reload would take the cell from under the title being edited. The update is only noted,
    // and however many arrive, collectionViewTitleEditingSessionFinished() replays them as one.
    if (_imageBrowserView && _imageBrowserView->inEditingSession()) {
        _isDirtyBecauseChangePickedUpDuringEditingSession = true;
        return;
    }
    // The delegate may have been told that the folder is gone and may have changed the tree, so
    // nothing below may run on this update.
    if (!isCurrentDirectoryExistingAndIfNotProperlyResetState())
        return;
    if (_fileTree->isBatchLoading() && _emptyFolderLabel)
        _emptyFolderLabel->hide();
    if (!_imageBrowserView)
        return;
    _imageBrowserView->show();
    // Exchanged for false, so one sort gives the focus back at most once and a later plain update
    // cannot take the keyboard. If the user has moved the focus elsewhere in the meantime, it
    // stays there.
    if (std::exchange(m_hadFocusBeforeSort, false)) {
        // Where the hiding left the keyboard; with no such place, the window was not active and
        // only its activation can have moved the keyboard off the hidden view since.
        QWidget *now = _imageBrowserView->window()->focusWidget();
        const bool movedByTheHiding = std::exchange(m_sortBeganInInactiveWindow, false)
            ? now != _imageBrowserView && !_imageBrowserView->isAncestorOf(now)
            : QApplication::focusWidget() == m_focusDuringSort;
        if (movedByTheHiding)
            _imageBrowserView->setFocus(Qt::OtherFocusReason);
    }
    _imageBrowserView->reloadData();
    // Index paths are positions, and a filter changes which item stands at each, so the old ones
    // would select the wrong items. They are cleared in tree and grid alike; after other updates
    // the tree's selection is put back.
    if (wasUpdateDueFromFiltering) {
        _fileTree->setSelectedIndexPaths({});
        _imageBrowserView->setSelectionIndexPaths({});
    } else {
        _imageBrowserView->setSelectionIndexPaths(_fileTree->selectedIndexPaths());
    }
    // Setting an unchanged selection announces nothing, yet the item count may have changed.
    m_lastSelection = _imageBrowserView->selectionIndexPaths();
    updateSelectionStatus();
}

void LHFileManagerImageBrowserViewController::updateSelectionStatus()
{
    if (!_fileTree)
        return;
    // The count is that of the list as shown, after filtering, together with the selection last
    // taken from the grid. A tree without a list counts as 0.
    const auto all = _fileTree->allItemsInRoot();
    _updateStatusDisplayStringWithNumberOfItems(all ? all->count() : 0, m_lastSelection.size());
}

// Hides the grid for the sort and records enough for directoryTreeDidUpdate() to show it again and
// return the keyboard.
void LHFileManagerImageBrowserViewController::directoryTreeWillBeginSorting(LHDirectoryTree *)
{
    if (!_imageBrowserView)
        return;
    // Hiding the focused view hands the keyboard to the next widget, the sidebar's list: at once
    // in the active window, or, while another window (a sheet) has the keyboard, as soon as this
    // one is made active again with the view still hidden.
    QWidget *windowFocus = _imageBrowserView->window()->focusWidget();
    // A child counts too, because the keyboard may be in a widget inside the grid and would be
    // lost in the same way.
    const bool focused = windowFocus &&
        (windowFocus == _imageBrowserView || _imageBrowserView->isAncestorOf(windowFocus));
    const bool active = _imageBrowserView->isActiveWindow();
    _imageBrowserView->hide();
    if (focused) {
        m_hadFocusBeforeSort = true;
        m_sortBeganInInactiveWindow = !active;
        // Read after hide(), because it records where the hiding sent the focus. In an inactive
        // window nothing has moved yet, so there is no widget to compare with and the other flag
        // chooses the test.
        m_focusDuringSort = active ? QApplication::focusWidget() : nullptr;
    }
}

void LHFileManagerImageBrowserViewController::directoryTreeDetectedRootURLPermissionsChanged(
    LHDirectoryTree *)
{
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        d->fileManagerImageBrowserViewControllerDetectedRootURLPermissionsChanged(this);
}

// ---- Font size, appearance, hidden files --------------------------------------------------------

quint64 LHFileManagerImageBrowserViewController::classFontSize()
{
    return lhfm_storedFontSize(QString::fromLatin1(FontSizeKey));
}

void LHFileManagerImageBrowserViewController::setClassFontSize(quint64 size)
{
    // Changes no controller directly; a loaded one takes the new value through the observer made
    // in viewDidLoad().
    lhfm_setStoredFontSize(size, QString::fromLatin1(FontSizeKey),
                           QString::fromLatin1(LHFMVKIconViewFontSizeChanged));
}

quint64 LHFileManagerImageBrowserViewController::fontSize() const
{
    std::lock_guard lock(m_lock);
    return _fontSize;
}

// Ignored during a title edit, because the reload would disturb it; the end of the edit compares
// the sizes and catches up. The lock covers only the comparison and the store: the reload makes
// cells, and they call fontSize(), which takes the same lock.
void LHFileManagerImageBrowserViewController::setFontSize(quint64 size)
{
    {
        std::lock_guard lock(m_lock);
        if (size == _fontSize || (_imageBrowserView && _imageBrowserView->inEditingSession()))
            return;
        _fontSize = size;
    }
    reloadKeepingSelection(true);
}

// Takes a copy of the selection, reloads, then sets the copy in grid and tree, since the reload
// may drop it. The items must not have moved in between, as the copy holds positions. Reloading
// only the visible cells is enough for a font change.
void LHFileManagerImageBrowserViewController::reloadKeepingSelection(bool visibleOnly)
{
    if (!_imageBrowserView)
        return;
    const platform::IndexPathSet selection = _imageBrowserView->selectionIndexPaths();
    if (visibleOnly)
        _imageBrowserView->reloadVisibleItems();
    else
        _imageBrowserView->reloadData();
    _imageBrowserView->setSelectionIndexPaths(selection);
    if (_fileTree)
        _fileTree->setSelectedIndexPaths(selection);
}

bool LHFileManagerImageBrowserViewController::darkModeEnabled() const
{
    std::lock_guard lock(m_lock);
    return _darkModeEnabled;
}

// Before the view is loaded the choice is just stored, and viewDidLoad() applies it. The lock is
// released before applyDarkMode(), which reads the mode again through appearanceName().
void LHFileManagerImageBrowserViewController::setDarkModeEnabled(bool enabled)
{
    {
        std::lock_guard lock(m_lock);
        if (_darkModeEnabled == enabled)
            return;
        _darkModeEnabled = enabled;
    }
    if (isViewLoaded())
        applyDarkMode();
}

QString LHFileManagerImageBrowserViewController::appearanceName() const
{
    return darkModeEnabled() ? QString::fromLatin1(LHAppearanceNameVibrantDark)
                             : QStringLiteral("NSAppearanceNameAqua");
}

void LHFileManagerImageBrowserViewController::applyDarkMode()
{
    if (!_imageBrowserView)
        return;
    QWidget *view = viewIfLoaded();
    // Starts from the application's palette each time instead of the view's own, so no dark colour
    // is left behind when the mode is switched off.
    QPalette palette = QApplication::palette();
    if (_darkModeEnabled) {
        palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
        palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
        palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        view->setProperty("appearance", appearanceName());
        _imageBrowserView->useDefaultDarkModePlaceholderImage();
    } else {
        palette.setColor(QPalette::Base, Qt::white);
        view->setProperty("appearance", appearanceName());
        _imageBrowserView->registerCustomPlaceholderImage(QImage());
    }
    view->setPalette(palette);
    _imageBrowserView->setPalette(palette);
    _imageBrowserView->setAutoFillBackground(true);
    // The viewport is a widget of its own and draws the area behind the cells, so it is given the
    // palette as well.
    _imageBrowserView->viewport()->setPalette(palette);
    _imageBrowserView->setFrameShape(_darkModeEnabled ? QFrame::NoFrame : QFrame::StyledPanel);
    if (_emptyFolderLabel) {
        QPalette labelPalette = _emptyFolderLabel->palette();
        labelPalette.setColor(QPalette::WindowText, Qt::gray);
        _emptyFolderLabel->setPalette(labelPalette);
    }
    // Cells take their appearance name when they are made, so all must be made again to change. A
    // title being edited would lose its cell, hence the test.
    if (!_imageBrowserView->inEditingSession())
        reloadKeepingSelection(false);
}

void LHFileManagerImageBrowserViewController::setIncludeHiddenFilesPolicy(qint64 policy)
{
    // Kept for the trees of folders entered later, and passed on to the present one.
    _includeHiddenFilesPolicy = policy;
    if (_fileTree)
        _fileTree->setIncludeHiddenFilesPolicy(policy);
}

// ---- Selection -------------------------------------------------------------------------------

LHFileURLImageBrowserItemPtr
LHFileManagerImageBrowserViewController::itemAtIndexPath(const platform::IndexPath &indexPath) const
{
    // Index paths come from the grid; the tree may have changed since: out of range is no item.
    if (!_fileTree || indexPath.section != 0 || indexPath.item < 0)
        return nullptr;
    return _fileTree->objectAtIndex(qsizetype(indexPath.item));
}

// Selects the given items by their position in the current list. True means the request was
// carried out, not that anything was found: items from other folders are skipped, and if none is
// here the selection ends up empty. False comes back when there is nothing to work with or a title
// is being edited.
bool LHFileManagerImageBrowserViewController::attemptToSelectItems(const ItemArray &items)
{
    if (items.isEmpty() || !_fileTree || !_imageBrowserView ||
        _imageBrowserView->inEditingSession())
        return false;
    const auto all = _fileTree->allItemsInRoot();
    if (!all || all->count() == 0)
        return false;
    // Positions found by hash, sorted, taken as runs.
    std::vector<qint64> found;
    found.reserve(size_t(items.size()));
    for (const ItemPtr &item : items) {
        if (!item)
            continue;
        const qsizetype index = all->indexOf(*item);
        if (index == LHFileItemOrderedSet::NotFound || index < 0)
            continue; // not in this folder
        found.push_back(index);
    }
    // The index set is filled in rising order, so neighbours join into runs: 7, 3, 4 becomes 3 to
    // 4 and 7.
    std::sort(found.begin(), found.end());
    platform::IndexSet indexes;
    for (const qint64 index : found)
        indexes.addIndex(index);
    platform::IndexPathSet selection;
    selection.reserve(indexes.count());
    for (const qint64 index : indexes)
        selection.insert(platform::IndexPath(0, index));
    // A grid already showing exactly these items keeps its selection; only the focus moves to
    // the last of them, as applying it would.
    if (indexes.isEmpty() || indexes != selectedItemIndexesOf(*_imageBrowserView) ||
        _imageBrowserView->numberOfSections() > 1)
        _imageBrowserView->setSelectionIndexPaths(selection);
    else
        _imageBrowserView->selectionModel()->setCurrentIndex(
            _imageBrowserView->model()->index(int(indexes.lastIndex()), 0),
            QItemSelectionModel::NoUpdate);
    _fileTree->setSelectedIndexPaths(selection);
    // The grid's rows run in item order: the first and the last item span every other one.
    if (!indexes.isEmpty())
        _imageBrowserView->scrollToItemsAtIndexPaths(
            {platform::IndexPath(0, indexes.firstIndex()),
             platform::IndexPath(0, indexes.lastIndex())},
            LHCollectionView::ScrollPositionNearestHorizontalEdge);
    // A saved scroll position still waiting is given up, or the next resize would scroll away from
    // the items just shown.
    _isWaitingToRestoreScrollPosition = false;
    return true;
}

LHFileURLImageBrowserItemArray LHFileManagerImageBrowserViewController::selectedItems() const
{
    if (!_fileTree || !_imageBrowserView)
        return {};
    // Read from the grid's live selection and not from the tree's copy, which is updated a moment
    // later in the selection callbacks.
    return _fileTree->objectsAtIndexes(selectedItemIndexesOf(*_imageBrowserView));
}

QList<QUrl> LHFileManagerImageBrowserViewController::selectedFileURLs() const
{
    QList<QUrl> urls;
    for (const ItemPtr &item : selectedItems())
        urls.append(item->fileURL());
    return urls;
}

bool LHFileManagerImageBrowserViewController::hasSelectedItems() const
{
    return _imageBrowserView && !_imageBrowserView->selectionIndexPaths().isEmpty();
}

quint64 LHFileManagerImageBrowserViewController::numberOfSelectedItems() const
{
    return _imageBrowserView ? quint64(_imageBrowserView->selectionIndexPaths().size()) : 0;
}

bool LHFileManagerImageBrowserViewController::inEditingSession() const
{
    return _imageBrowserView && _imageBrowserView->inEditingSession();
}

// Returns the part of a proposed selection that is allowed. It changes nothing itself;
// selectionDidChange() takes the rest out of the grid.
platform::IndexPathSet
LHFileManagerImageBrowserViewController::collectionViewShouldSelectItemsAtIndexPaths(
    LHImageBrowserCollectionView *, const platform::IndexPathSet &indexPaths)
{
    const auto all = _fileTree ? _fileTree->allItemsInRoot() : nullptr;
    if (!all)
        return {};
    // One read of the list for the whole proposal (select-all proposes every item), and a new
    // set only when something must be left out.
    const qsizetype count = all->count();
    const auto refused = [&](const platform::IndexPath &path) {
        // The range tests must stay before rawAt(), which is reached only with a valid position:
        // in a list of 10, item 10 is refused without a look at the list.
        return path.section != 0 || path.item < 0 || path.item >= count ||
            all->rawAt(qsizetype(path.item))->isItemCurrentlyBeingCopied();
    };
    // The usual case, in which the set is handed back as it came.
    if (std::none_of(indexPaths.cbegin(), indexPaths.cend(), refused))
        return indexPaths;
    platform::IndexPathSet allowed;
    for (const platform::IndexPath &path : indexPaths)
        if (!refused(path))
            allowed.insert(path);
    return allowed;
}

// Works out from the new and the last selection what was added and removed, then calls the two
// delegate methods. Say the last was {1, 2}, the grid now has {2, 3, 4}, and item 4 is being
// copied: {3, 4} were added, {3} is allowed, the grid is set to {2, 3}, and {1} is reported as
// removed.
void LHFileManagerImageBrowserViewController::selectionDidChange()
{
    if (m_adjustingSelection || !_imageBrowserView)
        return;
    platform::IndexPathSet current = _imageBrowserView->selectionIndexPaths();
    // The grid asks nobody before it selects: items being copied are taken out afterwards.
    platform::IndexPathSet added;
    if (m_lastSelection.isEmpty()) {
        added = current;
    } else {
        for (const platform::IndexPath &path : std::as_const(current))
            if (!m_lastSelection.contains(path))
                added.insert(path);
    }
    const platform::IndexPathSet allowed =
        collectionViewShouldSelectItemsAtIndexPaths(_imageBrowserView, added);
    if (allowed.size() != added.size()) {
        for (const platform::IndexPath &path : std::as_const(added))
            if (!allowed.contains(path))
                current.remove(path);
        // Setting the grid's selection sends the signal that leads here, so the flag keeps the
        // correction from being handled as a change by the user.
        m_adjustingSelection = true;
        _imageBrowserView->setSelectionIndexPaths(current);
        m_adjustingSelection = false;
    }
    platform::IndexPathSet removed;
    if (current.isEmpty()) {
        removed = m_lastSelection;
    } else {
        for (const platform::IndexPath &path : std::as_const(m_lastSelection))
            if (!current.contains(path))
                removed.insert(path);
    }
    // Stored before the callbacks, because both of them copy m_lastSelection into the tree.
    m_lastSelection = current;
    if (!allowed.isEmpty())
        collectionViewDidSelectItemsAtIndexPaths(_imageBrowserView, allowed);
    if (!removed.isEmpty())
        collectionViewDidDeselectItemsAtIndexPaths(_imageBrowserView, removed);
    updateSelectionStatus();
}

void LHFileManagerImageBrowserViewController::collectionViewDidSelectItemsAtIndexPaths(
    LHImageBrowserCollectionView *, const platform::IndexPathSet &)
{
    // A hidden view must not take over a preview that shows another view's files. Asking whether
    // the panel exists comes before fetching it, so a mere selection does not create one.
    if (!isMainControlViewHiddenOrHasHiddenAncestor() &&
        platform::PreviewPanel::sharedPreviewPanelExists()) {
        platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
        if (panel->isVisible()) {
            panel->setDataSource(this);
            panel->reloadData();
        }
    }
    // The whole selection, not just the added items, so the tree can put it back after a reload.
    if (_fileTree)
        _fileTree->setSelectedIndexPaths(m_lastSelection);
    validateTouchbarItems();
}

void LHFileManagerImageBrowserViewController::collectionViewDidDeselectItemsAtIndexPaths(
    LHImageBrowserCollectionView *, const platform::IndexPathSet &)
{
    if (_fileTree)
        _fileTree->setSelectedIndexPaths(m_lastSelection);
    validateTouchbarItems();
}

// ---- Grid data source ------------------------------------------------------------------------

qint64
LHFileManagerImageBrowserViewController::collectionViewNumberOfItemsInSection(LHCollectionView *,
                                                                              qint64)
{
    return _fileTree ? qint64(_fileTree->countOfItemsInRoot()) : 0;
}

// Makes the cell for one position and gives it the current title, font and appearance. These are
// set only here, which is why font and mode changes reload the cells. A position that no longer
// has an item gives null.
LHCollectionViewItem *
LHFileManagerImageBrowserViewController::collectionViewItemForRepresentedObjectAtIndexPath(
    LHCollectionView *, const platform::IndexPath &indexPath)
{
    const ItemPtr item = itemAtIndexPath(indexPath);
    if (!item || !_imageBrowserView)
        return nullptr;
    LHImageBrowserCollectionViewCell *cell =
        _imageBrowserView->makeCellAtIndexPathRepresentedObjectForCell(indexPath, item);
    if (!cell)
        return nullptr;
    cell->setAppearance(appearanceName());
    cell->setTitle(item->fileTitle());
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(fontSize()));
    cell->setFont(font);
    return cell;
}

bool LHFileManagerImageBrowserViewController::
    collectionViewShouldBeginEditingTitleForItemAtIndexPath(LHImageBrowserCollectionView *,
                                                            const platform::IndexPath &indexPath)
{
    // Noted before the signal, so a listener can already tell which item is edited;
    // collectionViewTitleEditingSessionFinished() lets it go.
    _currentItemBeingEdited = itemAtIndexPath(indexPath);
    Q_EMIT inEditingSessionChanged(true);
    return true;
}

// Ends the edit and catches up on what was held back: one replay for tree updates, and the font
// size if the stored one differs from the one shown. Both wait a little, so they run after this
// callback has returned.
void LHFileManagerImageBrowserViewController::collectionViewTitleEditingSessionFinished(
    LHImageBrowserCollectionView *)
{
    _currentItemBeingEdited.reset();
    Q_EMIT inEditingSessionChanged(false);
    if (_isDirtyBecauseChangePickedUpDuringEditingSession) {
        _isDirtyBecauseChangePickedUpDuringEditingSession = false;
        platform::afterDelay(this, ReplayUpdateAfterEditingDelay, [this] {
            // The tree may be gone by the time the delay is over. Passing false treats this as a
            // plain update, so the selection is kept.
            if (_fileTree)
                directoryTreeDidUpdate(_fileTree.get(), false);
        });
    }
    if (classFontSize() != fontSize())
        platform::afterDelay(this, ReplayFontSizeAfterEditingDelay,
                             [this] { setFontSize(classFontSize()); });
}

std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
LHFileManagerImageBrowserViewController::
    collectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath(
        LHImageBrowserCollectionView *, const platform::IndexPath &indexPath)
{
    const ItemPtr item = itemAtIndexPath(indexPath);
    if (!item)
        return nullptr;
    return LHImageBrowserViewDraggingSourceDragImageInfo::
        imageBrowserViewDraggingSourceDragImageInfoWithTitleImageRepresentation(
            item->fileTitle(), item->imageRepresentationObject());
}

// ---- Clicks and keys ---------------------------------------------------------------------------

void LHFileManagerImageBrowserViewController::collectionViewDidDoubleClickOnItemAtIndexPath(
    LHImageBrowserCollectionView *, const platform::IndexPath &indexPath)
{
    const ItemPtr item = itemAtIndexPath(indexPath);
    // No item stands there any more, or its file is still being written by a copy and cannot be
    // opened yet.
    if (!item || item->isFileURLCurrentlyBeingCopied())
        return;
    // Folders are entered in place, but packages count as files. An alias to a folder is entered
    // only where that is switched on, and otherwise goes to the delegate like a file.
    if (item->doesFileURLRepresentDirectoryButNotPackage() ||
        (canOpenAliasFolderDirectly() &&
         item->isURLResolvedFromAliasFileDirectoryButNotPackage())) {
        changeCurrentDirectoryWithItemModifyNavyStack(item, true);
        return;
    }
    // Only the clicked item is passed, even when more are selected.
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        d->openSelectedItemsForFileManagerImageBrowserViewController({item}, this);
}

// Must run before the menu is shown, since it sets the tags and the title the user sees. An empty
// list leaves the menu as it was.
void LHFileManagerImageBrowserViewController::prepareRightClickMenuForItems(const ItemArray &items)
{
    LHFileMenu *menu = rightClickMenu();
    if (!menu || items.isEmpty())
        return;
    // Tags are shown as chosen only when the items agree on them; a mixed selection shows none.
    if (LHFinderTagMenuItem *tags = menu->tagChooserControlMenuItem())
        tags->setSelectedTags(LHFileURLImageBrowserItem::doItemsHaveTheSameFileTagNames(items)
                                  ? items.first()->fileTagNames()
                                  : QStringList());
    QList<QUrl> urls;
    for (const ItemPtr &item : items)
        urls.append(item->fileURL());
    menu->setTitleForItemActionType(
        areAllFilesDirectoriesButNotPackages(urls)
            ? LHFMAK_LocalizedString(QStringLiteral("Open in File Manager Window"))
            : LHFMAK_LocalizedString(QStringLiteral("Show in File Manager")),
        LHFileMenuActionTypeShowInFinder);
}

void LHFileManagerImageBrowserViewController::collectionViewDidRightClickOnItemAtIndexPathWithEvent(
    LHImageBrowserCollectionView *view, const platform::IndexPath &indexPath, QMouseEvent *event)
{
    // Without an event the menu opens at the mouse pointer.
    const QPoint globalPosition = event ? event->globalPosition().toPoint() : QCursor::pos();
    // In view-only mode its own menu appears, if there is one, and the selection is left alone.
    if (isInViewOnlyMode()) {
        if (QMenu *menu = contextMenuForViewOnlyMode())
            menu->popup(globalPosition);
        return;
    }
    const ItemPtr clicked = itemAtIndexPath(indexPath);
    if (!clicked || clicked->isFileURLCurrentlyBeingCopied())
        return;
    ItemArray items;
    // The menu works on the whole selection. If there is none, the clicked item becomes the
    // selection in the tree and in the grid, so later actions that read the selection find it.
    if (hasSelectedItems()) {
        items = selectedItems();
        _fileTree->setSelectedIndexPaths(view->selectionIndexPaths());
    } else {
        items = {clicked};
        _fileTree->setSelectedIndexPaths({indexPath});
        view->setSelectionIndexPaths({indexPath});
    }
    prepareRightClickMenuForItems(items);
    QList<QUrl> urls;
    for (const ItemPtr &item : items)
        urls.append(item->fileURL());
    if (LHFileMenu *menu = rightClickMenu())
        menu->showInPopoverContextWithEventForViewUrlsForOpenWithApplicationContext(globalPosition,
                                                                                    view, urls);
}

void LHFileManagerImageBrowserViewController::collectionViewDidRightClickOnBackgroundWithEvent(
    LHImageBrowserCollectionView *view, QMouseEvent *event)
{
    const QPoint globalPosition = event ? event->globalPosition().toPoint() : QCursor::pos();
    if (isInViewOnlyMode()) {
        if (QMenu *menu = contextMenuForViewOnlyMode())
            menu->popup(globalPosition);
        return;
    }
    if (LHFileMenu *menu = noSelectionRightClickMenu())
        menu->showInPopoverContextWithEventForView(globalPosition, view);
}

// The space bar opens and closes the preview. True means the key is used up and the grid must not
// act on it too; with nothing selected it is passed on.
bool LHFileManagerImageBrowserViewController::swallowCollectionViewKeyDownEvent(
    LHImageBrowserCollectionView *view, QKeyEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress || event->key() != SpaceKey)
        return false;
    // During a title edit a space belongs to the text.
    if (view->inEditingSession() || !canShowQuicklookPreviewPanel())
        return false;
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return true;
    }
    if (hasSelectedItems() && !isMainControlViewHiddenOrHasHiddenAncestor()) {
        platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        panel->reloadData();
        return true;
    }
    return false;
}

// The same switch as the space bar, without its test for a title edit.
void LHFileManagerImageBrowserViewController::quicklookTouchbarItemAction(QObject *)
{
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return;
    }
    if (hasSelectedItems() && !isMainControlViewHiddenOrHasHiddenAncestor()) {
        platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        panel->reloadData();
    }
}

void LHFileManagerImageBrowserViewController::showSettings(QObject *)
{
    if (LHFileManagerImageBrowserViewControllerDelegate *d = imageBrowserDelegate())
        d->userRequestedSettingsFromFileManagerImageBrowserViewController(this);
}

// ---- Preview panel ---------------------------------------------------------------------------

qint64 LHFileManagerImageBrowserViewController::numberOfPreviewItemsInPreviewPanel(
    platform::PreviewPanel *)
{
    // Must count the same selection that previewPanelPreviewItemAtIndex() indexes into, or the
    // panel asks for items that are not there.
    return _imageBrowserView ? qint64(_imageBrowserView->selectionIndexPaths().size()) : 0;
}

platform::PreviewItemPtr
LHFileManagerImageBrowserViewController::previewPanelPreviewItemAtIndex(platform::PreviewPanel *,
                                                                        qint64 index)
{
    if (!_imageBrowserView)
        return nullptr;
    // The selection is a set without an order; sorting gives each panel index a fixed item and
    // lets the preview follow the grid from first to last.
    const QList<platform::IndexPath> paths =
        _imageBrowserView->selectionIndexPathsInAscendingOrder();
    if (index < 0 || index >= paths.size())
        return nullptr;
    const ItemPtr item = itemAtIndexPath(paths.at(index));
    if (!item)
        return nullptr;
    // One preview item for each file URL, made on first use and reused while the panel moves back
    // and forth. The reference points into the cache, so nothing may be added to the cache while
    // it is in use.
    LHFileURLQuicklookPreviewItemPtr &cached = _currentQuicklookPreviewItems[item->fileURL()];
    if (!cached)
        cached = LHFileURLQuicklookPreviewItem::initWithFileURL(item->fileURL(), true);
    return cached->quicklookPreviewItemValue();
}

// The panel has the keyboard while it is open, so arrow keys are passed to the grid. The grid
// moves its selection, and the selection callback then reloads the panel. Other keys stay with the
// panel.
bool LHFileManagerImageBrowserViewController::previewPanelHandleEvent(platform::PreviewPanel *,
                                                                      QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress || !_imageBrowserView)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        QCoreApplication::sendEvent(_imageBrowserView, key);
        return true;
    default:
        return false;
    }
}

void LHFileManagerImageBrowserViewController::endPreviewPanelControl(platform::PreviewPanel *panel)
{
    LHBaseDirectoryDisplayViewController::endPreviewPanelControl(panel);
    // Drops the cached items, so the next preview is built from the files as they are then.
    _currentQuicklookPreviewItems.clear();
}

// ---- Menus, services, metadata ---------------------------------------------------------------

std::optional<bool>
LHFileManagerImageBrowserViewController::shouldDisplayMenuItemForActionType(qint64 type,
                                                                            LHFileMenu *menu)
{
    // Copy is taken out of the menu as soon as one selected item is hidden and hidden items may
    // not be worked on. The cheap tests come first, so the selection is walked only when it can
    // matter; everything else is the base class's decision.
    if (type == LHFileMenuActionTypeCopy && isShowingHiddenFiles() &&
        !allowFileOperationsOnHiddenItems() && hasSelectedItems() &&
        canCopySelectedItemsToClipboard()) {
        for (const ItemPtr &item : selectedItems())
            if (item->isHiddenFile())
                return false;
    }
    return LHBaseDirectoryDisplayViewController::shouldDisplayMenuItemForActionType(type, menu);
}

bool LHFileManagerImageBrowserViewController::writeSelectionToPasteboard(QMimeData *pasteboard,
                                                                         const QStringList &types)
{
    // Offers file URLs and nothing else. False tells the caller that the pasteboard was left
    // untouched, which also happens with an empty selection.
    if (!pasteboard || !types.contains(QStringLiteral("text/uri-list")))
        return false;
    const QList<QUrl> urls = selectedFileURLs();
    if (urls.isEmpty())
        return false;
    pasteboard->setUrls(urls);
    return true;
}

void LHFileManagerImageBrowserViewController::receivedMetadataChangeEventForItemsAtURLs(
    const QList<QUrl> &, bool rootLevel, bool hadOtherTypesOfChangesRequiringReload)
{
    // Handles only metadata changes directly in the shown folder, where the list of items stays
    // the same and redrawing the visible cells is enough.
    if (!rootLevel || hadOtherTypesOfChangesRequiringReload || !isActiveViewController() ||
        !_imageBrowserView)
        return;
    _imageBrowserView->reloadVisibleItems();
    // Reloading cells may drop the grid's selection, so it is set again from the tree's copy.
    _imageBrowserView->setSelectionIndexPaths(_fileTree ? _fileTree->selectedIndexPaths()
                                                        : platform::IndexPathSet());
}

void LHFileManagerImageBrowserViewController::
    imageBrowserItemDetectectedCopyOperationDidBeginNotification(const platform::Notification &)
{
    if (_imageBrowserView)
        _imageBrowserView->reloadVisibleItems();
}

// ---- Arrange-by --------------------------------------------------------------------------------

#define LH_ICON_ARRANGE_ACTION(name, reorders)                                                     \
    void LHFileManagerImageBrowserViewController::name(QObject *sender)                            \
    {                                                                                              \
        LHBaseDirectoryDisplayViewController::name(sender);                                        \
        if (_imageBrowserView)                                                                     \
            _imageBrowserView->setAllowsReordering(reorders);                                      \
    }

// Only the arrangement without a policy lets the user reorder items, matching the test for policy
// 0 used when a folder is opened. The base class does the arranging first. A new arrangement needs
// its own line here, or the grid keeps the previous setting.
LH_ICON_ARRANGE_ACTION(arrangeFilesByNoPolicy, true)
LH_ICON_ARRANGE_ACTION(arrangeFilesByName, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByModifiedDate, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByCreatedDate, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByLastOpenedDate, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByFileKind, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesBySize, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByDateAdded, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByNameDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByModifiedDateDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByCreatedDateDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByLastOpenedDateDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByFileKindDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesBySizeDescending, false)
LH_ICON_ARRANGE_ACTION(arrangeFilesByDateAddedDescending, false)

#undef LH_ICON_ARRANGE_ACTION
