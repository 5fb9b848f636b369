// The column view's set-up, columns and widths, the last column and its folder, navigation
// inside the columns, selection requests, the preview column and panel, the status text, the
// context menus and dark mode. The file actions are in the _FileActions file.
#include "LHFileManagerColumnViewController.h"

#include "LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHFileItemOrderedSet.h"

#include "platform/desktop/PreviewPanel.h"
#include "platform/runtime/MainQueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>

#include <chrono>

namespace {

// The arrow keys under an open preview panel move the selection in the browser.
bool columnViewIsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Roles that are set get one colour in all three of Qt's colour groups, so disabled text looks
// like enabled text. Roles not named here still come from the parent's or the application's
// palette.
QPalette columnViewDarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x98));
    dark.setColor(QPalette::Button, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x5f, 0xc2));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The child at `row` of `parent`, or null when the row is not (or no longer) among its
// children: the tree changes children before it reloads the column that shows them.
LHFileURLImageBrowserItemPtr columnViewLoadedChildAtRow(const LHFileURLImageBrowserItemPtr &parent,
                                                        qint64 row)
{
    // The child list is asked for only once it is known to be loaded, and the row is checked
    // against its present length: with 5 children rows 0 to 4 give an item, row 5 gives null.
    // Callers must expect null even for a row the browser has just reported.
    if (!parent || row < 0 || !parent->hasLoadedChildren())
        return nullptr;
    const auto children = parent->children();
    if (!children || row >= qint64(children->count()))
        return nullptr;
    return children->at(row);
}

// The way back from item to row, -1 when there is none. The item is handed over by reference, not
// as a pointer, since callers such as clickAction search with an item newly made from a URL, not
// one taken from the tree.
qint64 columnViewRowOfChild(const LHFileURLImageBrowserItemPtr &parent,
                            const LHFileURLImageBrowserItemPtr &item)
{
    if (!parent || !item || !parent->hasLoadedChildren())
        return -1;
    const auto children = parent->children();
    if (!children)
        return -1;
    const qsizetype index = children->indexOf(*item);
    return index < 0 ? -1 : qint64(index);
}

} // namespace

// Only the tree is stored here. It can't be tied to a browser yet, because loadView makes that
// later; viewDidLoad does the tying.
LHFileManagerColumnBrowserViewController::LHFileManagerColumnBrowserViewController(
    const LHDirectoryTree::Ptr &tree, QObject *parent)
    : LHNSBrowserEditingSessionHandlerBaseClassViewController(parent)
{
    _fileTree = tree;
}

// Undoes the registration made by viewDidLoad or setFileTree. If the view was never loaded there
// is no browser and nothing to undo.
LHFileManagerColumnBrowserViewController::~LHFileManagerColumnBrowserViewController()
{
    if (browser() && _fileTree)
        LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree)
            ->unregisterTreeAsDelegateOfBrowser(browser());
}

// Null both when no delegate is set and when the delegate is of another kind, so every caller
// tests the result before using it.
LHFileManagerColumnBrowserViewControllerDelegate *
LHFileManagerColumnBrowserViewController::columnDelegate() const
{
    return dynamic_cast<LHFileManagerColumnBrowserViewControllerDelegate *>(delegate());
}

// ---- Set-up ------------------------------------------------------------------------------------

QWidget *LHFileManagerColumnBrowserViewController::loadView()
{
    // The base class makes the container and must have given it a layout, as the browser is added
    // to that. The container becomes the browser's Qt parent and so deletes it. setBrowser has to
    // run before viewDidLoad, which uses browser() without a null test.
    QWidget *container = LHNSBrowserEditingSessionHandlerBaseClassViewController::loadView();
    auto *columns = new LHFileSystemBrowserView(container);
    container->layout()->addWidget(columns);
    setBrowser(columns);
    return container;
}

// Needs the browser from loadView. The tree, menus, drag handler and colours are put in place
// first and column zero is loaded last, so the first column is filled with all of them already
// there.
void LHFileManagerColumnBrowserViewController::viewDidLoad()
{
    LHFileSystemBrowserView *columns = browser();
    columns->setDirectoryViewController(this);
    // The browser keeps these two actions and could call them after the controller has gone; the
    // QPointer is null by then and the call does nothing.
    QPointer<LHFileManagerColumnBrowserViewController> self = this;
    columns->setAction([self] {
        if (self)
            self->clickAction();
    });
    columns->setDoubleAction([self] {
        if (self)
            self->doubleClickAction();
    });
    // Without a tree yet, this step is left to setFileTree, which registers the new tree with the
    // loaded browser in the same way.
    if (_fileTree) {
        const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree);
        side->registerTreeAsDelegateOfBrowser(columns);
        side->setBrowserDelegate(this);
    }
    LHNSBrowserEditingSessionHandlerBaseClassViewController::viewDidLoad();
    syncContextMenuForCurrentViewerMode(isInViewOnlyMode());
    m_currentQuicklookPreviewItems.clear();
    // Until this line the drag methods at the end of the file answer nullopt. A handler given to
    // setDragAndDropHandler before the view has loaded is replaced here, so another handler has to
    // be set afterwards.
    m_dragAndDropHandler =
        std::make_unique<LHFileManagerColumnBrowserViewControllerDragAndDropHandler>(this);
    relayoutInterface();
    // The flag is copied under the lock and used after its release, so no palette or widget work
    // runs while the lock is held.
    bool dark = false;
    {
        std::lock_guard guard(m_darkModeLock);
        dark = _darkModeEnabled;
    }
    if (dark)
        applyDarkMode(true);
    // The platform browser fills its first column when shown; the tree may have loaded before.
    columns->loadColumnZero();
}

void LHFileManagerColumnBrowserViewController::viewWillAppear()
{
    LHNSBrowserEditingSessionHandlerBaseClassViewController::viewWillAppear();
    if (browser())
        browser()->setFocus(Qt::OtherFocusReason);
    // The touch bar is checked from the event loop 100 ms later, not during this call. With the
    // controller as the timer's context, the check is dropped if the controller is destroyed
    // first.
    QPointer<LHFileManagerColumnBrowserViewController> self = this;
    QTimer::singleShot(std::chrono::milliseconds(100), this, [self] {
        if (self)
            self->validateTouchbarItems();
    });
}

// Setting the same tree again does nothing, so the open columns stay. Before the view is loaded
// the tree is just passed to the base class, and viewDidLoad registers it.
void LHFileManagerColumnBrowserViewController::setFileTree(const LHDirectoryTree::Ptr &tree)
{
    if (tree == _fileTree)
        return;
    LHFileSystemBrowserView *columns = browser();
    // The old tree must be unregistered while _fileTree still names it, hence before the base
    // class is given the new one.
    if (columns && _fileTree)
        LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree)
            ->unregisterTreeAsDelegateOfBrowser(columns);
    LHNSBrowserEditingSessionHandlerBaseClassViewController::setFileTree(tree);
    if (columns && tree) {
        const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
        side->registerTreeAsDelegateOfBrowser(columns);
        side->setBrowserDelegate(this);
        side->setRightClickMenuForItems(rightClickMenu());
        columns->loadColumnZero();
    }
}

// Takes ownership and destroys the former handler. Null is allowed: the drag methods then answer
// nullopt.
void LHFileManagerColumnBrowserViewController::setDragAndDropHandler(
    std::unique_ptr<LHFileManagerColumnBrowserViewControllerDragAndDropHandler> handler)
{
    m_dragAndDropHandler = std::move(handler);
}

void LHFileManagerColumnBrowserViewController::relayoutInterface()
{
    QWidget *container = viewIfLoaded();
    LHFileSystemBrowserView *columns = browser();
    if (!container || !columns)
        return;
    const int width = container->width();
    // Qt's y grows downwards, so by these numbers the line called Bottom lies along the browser's
    // upper edge and the one called Top along its lower edge: at a height of 400 they sit at y 0
    // and y 399. Lines that have not been made yet are skipped.
    if (m_coverBorderDarkModeBottomView)
        m_coverBorderDarkModeBottomView->setGeometry(0, 0, width, 1);
    if (m_coverBorderDarkModeTopView)
        m_coverBorderDarkModeTopView->setGeometry(0, columns->height() - 1, width, 1);
}

void LHFileManagerColumnBrowserViewController::reload()
{
    if (browser())
        browser()->loadColumnZero();
}

// ---- The last column ---------------------------------------------------------------------------

LHFileURLImageBrowserItemPtr LHFileManagerColumnBrowserViewController::parentForLastColumn() const
{
    // The last column may be the preview of a file, whose "parent" is that file and not a folder.
    // The walk goes left until it meets an item that is no leaf. With the root in column 0, a
    // folder in column 1 and a file's preview in column 2, it skips the file and answers the
    // folder of column 1.
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return nullptr;
    qint64 column = columns->lastColumn();
    if (column < 0)
        return nullptr;
    const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree);
    LHFileURLImageBrowserItemPtr parent = columns->parentForItemsInColumn(column);
    // The test for column > 0 comes before the step left, so column -1 is never asked for. If even
    // column 0 has a leaf as its parent, that leaf is the answer, whereas columnIndexForLastParent
    // gives -1 for the same state.
    while (parent && column > 0 && side->isLeafItem(columns, parent))
        parent = columns->parentForItemsInColumn(--column);
    return parent;
}

// The same walk to the left as in parentForLastColumn, but answering the column's number. It is -1
// when there are no columns, when a parent is missing or when all columns down to 0 belong to
// leaves, so callers must test for it before using the number.
qint64 LHFileManagerColumnBrowserViewController::columnIndexForLastParent() const
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return -1;
    qint64 column = columns->lastColumn();
    if (column < 0)
        return -1;
    const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree);
    LHFileURLImageBrowserItemPtr parent = columns->parentForItemsInColumn(column);
    while (parent && side->isLeafItem(columns, parent)) {
        if (column == 0)
            return -1;
        parent = columns->parentForItemsInColumn(--column);
    }
    return parent ? column : -1;
}

// Files are pasted into the folder that the last folder column lists. If that item is an alias of
// a folder, the URL of the original is used, so the paste goes to the real folder; an empty URL
// means it is no such alias, and its own URL is taken.
QUrl LHFileManagerColumnBrowserViewController::directoryToPasteFilesIn() const
{
    const LHFileURLImageBrowserItemPtr parent = parentForLastColumn();
    if (!parent)
        return LHNSBrowserEditingSessionHandlerBaseClassViewController::directoryToPasteFilesIn();
    const QUrl target = parent->originalURLIfAliasDirectoryOrNil();
    return target.isEmpty() ? parent->fileURL() : target;
}

bool LHFileManagerColumnBrowserViewController::inEditingSession() const
{
    return browser() && browser()->inEditingSession();
}

// The column numbers passed in are ignored: the new last column may be a preview, so the folder is
// worked out again by parentForLastColumn. The host is told only if it says it wants to be, and
// the folder it receives can be null.
void LHFileManagerColumnBrowserViewController::didChangeLastColumn(LHFileSystemBrowserView *,
                                                                   qint64, qint64)
{
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate();
        host && host->respondsToParentForLastColumnDidChange())
        host->parentForLastColumnDidChangeForColumnBrowserViewController(parentForLastColumn(),
                                                                         this);
    validateTouchbarItems();
    updateSelectionStatusDisplayStringForCurrentState();
}

// A reload can change the number of items while the last column stays the same, in which case
// didChangeLastColumn may not have refreshed the text.
void LHFileManagerColumnBrowserViewController::fileSystemBrowserDidReload(LHFileSystemBrowserView *)
{
    updateSelectionStatusDisplayStringForCurrentState();
}

// Three cases: (-1, -1) when there is no folder to speak of, (0, 0) when its children are not
// loaded yet, otherwise the real numbers. A folder of 12 items with 3 rows selected gives (12, 3).
void LHFileManagerColumnBrowserViewController::updateSelectionStatusDisplayStringForCurrentState()
{
    const LHFileURLImageBrowserItemPtr parent = parentForLastColumn();
    const qint64 column = columnIndexForLastParent();
    if (column == -1 || !parent) {
        _updateStatusDisplayStringWithNumberOfItems(-1, -1);
        return;
    }
    if (!parent->hasLoadedChildren()) {
        _updateStatusDisplayStringWithNumberOfItems(0, 0);
        return;
    }
    // The selected rows are counted in the folder's own column, not in the browser's last one.
    // With one file selected in column 1 and its preview in column 2, column 1 is asked and the
    // count is 1.
    const auto children = parent->children();
    _updateStatusDisplayStringWithNumberOfItems(
        children ? qint64(children->count()) : 0,
        browser() ? browser()->selectedRowIndexesInColumn(column).count() : 0);
}

// ---- Clicks ------------------------------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::doubleClickAction(QObject *)
{
    // Opens one item, the selected row of the selected column, even if several rows are selected.
    LHFileSystemBrowserView *columns = browser();
    if (!columns)
        return;
    const qint64 column = columns->selectedColumn();
    const qint64 row = column < 0 ? -1 : columns->selectedRowInColumn(column);
    if (column < 0 || row < 0)
        return;
    const LHFileURLImageBrowserItemPtr item =
        columnViewLoadedChildAtRow(columns->parentForItemsInColumn(column), row);
    // A plain folder is not handed to the host; files and packages are. The item is null when the
    // row has gone from the tree since the click.
    if (!item || item->doesFileURLRepresentDirectoryButNotPackage())
        return;
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate())
        host->openSelectedItemsForColumnBrowserViewController({item}, this);
}

// Makes a click on an alias of a folder jump to the original, if the original can be found in the
// columns. Every other click ends at one of the early returns and changes nothing.
void LHFileManagerColumnBrowserViewController::clickAction(QObject *)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !_fileTree)
        return;
    const qint64 column = columns->selectedColumn();
    if (column < 0)
        return;
    // Following an alias makes sense for a single row only; a selection of several, or of none, is
    // left as it is.
    const platform::IndexSet rows = columns->selectedRowIndexesInColumn(column);
    if (rows.count() != 1)
        return;
    const LHFileURLImageBrowserItemPtr item =
        columnViewLoadedChildAtRow(columns->parentForItemsInColumn(column), rows.firstIndex());
    if (!item)
        return;
    // Both conditions are needed: the item must have an original folder, and the tree must show
    // the alias as a leaf. An alias that is not a leaf can open as a column of its own and needs
    // no jump.
    const QUrl target = item->originalURLIfAliasDirectoryOrNil();
    if (target.isEmpty() ||
        !LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree)->isLeafItem(columns, item))
        return;
    // This item is made from the URL and is not the tree's own; it serves just to look up the
    // column and then the row. If either lookup gives -1, the selection stays on the alias.
    const LHFileURLImageBrowserItemPtr targetItem =
        LHFileURLImageBrowserItem::itemWithFileURL(target);
    const qint64 targetColumn = columns->parentColumnForItem(targetItem, true);
    if (targetColumn == -1)
        return;
    const qint64 row =
        columnViewRowOfChild(columns->parentForItemsInColumn(targetColumn), targetItem);
    if (row < 0)
        return;
    columns->selectRow(row, targetColumn);
    columns->scrollColumnToVisible(targetColumn);
}

// ---- Selection ---------------------------------------------------------------------------------

std::optional<platform::IndexSet>
LHFileManagerColumnBrowserViewController::selectionIndexesForProposedSelection(
    LHFileSystemBrowserView *columns, const platform::IndexSet &proposed, qint64 column)
{
    // Takes out the rows of files still being copied: proposed rows 2, 3 and 5 with row 3 being
    // copied become 2 and 5. The removal is done on a copy, because the loop runs over the
    // proposed set. Rows without a loaded item stay allowed.
    platform::IndexSet allowed = proposed;
    const LHFileURLImageBrowserItemPtr parent =
        columns ? columns->parentForItemsInColumn(column) : nullptr;
    for (const qint64 row : proposed) {
        const LHFileURLImageBrowserItemPtr item = columnViewLoadedChildAtRow(parent, row);
        if (item && item->isFileURLCurrentlyBeingCopied())
            allowed.removeIndex(row);
    }
    updateQuicklookPanelIfNecessary();
    return allowed;
}

// Selects as many of the items as it can find and answers true if there was at least one. It
// refuses while a name is being edited, so that the selection isn't changed under the editor.
bool LHFileManagerColumnBrowserViewController::attemptToSelectItems(
    const LHFileURLImageBrowserItemArray &items)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || items.isEmpty() || !items.first() || inEditingSession())
        return false;
    // The first item alone decides the column, so the items should share one folder. Those from
    // elsewhere are not found among the column's children and are left out below.
    const qint64 column = columns->parentColumnForItemIsEqualCompare(items.first());
    if (column == -1)
        return false;
    const LHFileURLImageBrowserItemPtr parent = columns->parentForItemsInColumn(column);
    if (!parent || !parent->hasLoadedChildren())
        return false;
    const auto children = parent->children();
    platform::IndexSet rows;
    // Null and missing items are passed over, not treated as failure: of three items with one
    // deleted meanwhile, two rows are selected and the answer is true.
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (!item || !children)
            continue;
        const qsizetype index = children->indexOf(*item);
        if (index >= 0)
            rows.addIndex(index);
    }
    if (rows.isEmpty())
        return false;
    columns->selectRowIndexes(rows, column);
    return true;
}

// ---- Navigation inside the columns -------------------------------------------------------------

namespace {

// Moves the navigation stack with `step`, then makes the open columns show the stack's new folder.
// False means either that the step failed or that the columns can't show the folder. In the second
// case the stack stays where the step took it, as nothing here steps back.
template<typename Step>
bool columnViewGoInPlace(LHFileManagerColumnBrowserViewController *controller, Step step)
{
    LHDirectoryNavigationStack *stack = controller->navigationStack();
    LHFileSystemBrowserView *columns = controller->browser();
    const LHDirectoryTree::Ptr tree = controller->fileTree();
    // The step comes last in this condition, so the stack isn't moved when there is no browser or
    // tree to follow it.
    if (!stack || !columns || !tree || !step(stack))
        return false;
    // For a folder entered through an alias, the alias's own URL is looked for first, as the alias
    // is the row the user went through; the folder's URL may lie elsewhere. If there is no such
    // URL, the stack's current folder is used.
    const bool throughAlias = stack->isCurrentAlias();
    QUrl url = throughAlias ? stack->URLForCurrentAliasUnresolvedOrNil() : QUrl();
    if (url.isEmpty())
        url = stack->currentDirectoryURL();
    // The root is no row in any column, so it is shown by emptying the selection of column 0.
    const LHFileURLImageBrowserItemPtr root = tree->rootItem();
    if (root && LHFileURLImageBrowserItem::itemWithFileURL(url)->isEqual(*root)) {
        columns->selectRowIndexes({}, 0);
        return true;
    }
    const LHFileURLImageBrowserItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url);
    // A folder outside the root is refused here, unless it was reached through an alias or the
    // stack holds one. With the root at /Data, a plain /Other stops at this line, while /Data/Sub
    // goes on to the search for its column.
    if (!throughAlias && !(root && root->isItemDescendant(*item)) && !stack->hasAliasOnStack())
        return false;
    const qint64 column = columns->parentColumnForItem(item, true);
    if (column == -1)
        return false;
    const qint64 row = columnViewRowOfChild(columns->parentForItemsInColumn(column), item);
    if (row < 0)
        return false;
    columns->scrollColumnToVisible(column);
    columns->selectRow(row, column);
    return true;
}

} // namespace

bool LHFileManagerColumnBrowserViewController::goBackInPlace()
{
    // When goBackward answers false the columns are left untouched.
    return columnViewGoInPlace(
        this, [](LHDirectoryNavigationStack *stack) { return stack->goBackward(); });
}

bool LHFileManagerColumnBrowserViewController::goForwardInPlace()
{
    return columnViewGoInPlace(
        this, [](LHDirectoryNavigationStack *stack) { return stack->goForward(); });
}

// Selects the row of a given item without moving the navigation stack, unlike goBackInPlace. The
// item must already be listed in an open column, otherwise the answer is false; the root is again
// shown by an empty selection in column 0.
bool LHFileManagerColumnBrowserViewController::performGoBackSelectingColumnWithParentItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    LHFileSystemBrowserView *columns = browser();
    if (!columns || !item || !_fileTree)
        return false;
    if (const LHFileURLImageBrowserItemPtr root = _fileTree->rootItem();
        root && item->isEqual(*root)) {
        columns->selectRowIndexes({}, 0);
        return true;
    }
    const qint64 column = columns->parentColumnForItemIsEqualCompare(item);
    if (column == -1)
        return false;
    const qint64 row = columnViewRowOfChild(columns->parentForItemsInColumn(column), item);
    if (row < 0)
        return false;
    columns->selectRow(row, column);
    return true;
}

// ---- Column widths -----------------------------------------------------------------------------

std::optional<qreal> LHFileManagerColumnBrowserViewController::shouldSizeColumn(
    LHFileSystemBrowserView *columns, qint64 column, bool forUserResize, qreal suggestedWidth)
{
    // The width is chosen in this order: a saved width if restoring is on and the user isn't
    // resizing, the user's own width, the room left over for a preview, the default width. Without
    // a browser or tree no width is given.
    if (!columns || !_fileTree)
        return std::nullopt;
    const LHFileURLImageBrowserItemPtr parent = columns->parentForItemsInColumn(column);
    if (!forUserResize && shouldRestoreColumnWidthsBetweenApplicationLaunches() && parent) {
        // Widths are kept by the URL of the folder a column lists, not by the column's number.
        // Zero or less counts as nothing saved.
        const double saved = _fileTree->persistedColumnViewWidthForColumnAtURL(parent->fileURL());
        if (saved > 0)
            return saved;
    }
    // The user's width is taken as it is unless it falls below the minimum: were the minimum 100,
    // a drag to 60 would give 100 and one to 180 would give 180.
    if (forUserResize)
        return std::max(suggestedWidth, qreal(LHColumnBrowserViewWidthRestore::minColumnWidth()));
    const bool leaf = parent &&
        LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree)->isLeafItem(columns, parent);
    // A preview column fills what the other columns leave free: in a browser 1000 wide with 700
    // taken it gets 300. If they leave less than MinimumPreviewColumnWidth, or the difference is
    // negative because they are wider than the browser, the minimum is used.
    if (leaf)
        return std::max(qreal(columns->width()) - columns->totalWidthOfVisibleColumns(),
                        MinimumPreviewColumnWidth);
    return qreal(LHColumnBrowserViewWidthRestore::defaultColumnWidth());
}

// Writes the widths of all columns at each change, not just the changed one. shouldSizeColumn
// reads them back, and both check the same setting.
void LHFileManagerColumnBrowserViewController::browserColumnConfigurationDidChange(
    LHFileSystemBrowserView *columns)
{
    if (!columns || !_fileTree || !shouldRestoreColumnWidthsBetweenApplicationLaunches())
        return;
    for (const LHColumnBrowserViewWidthRestore &width : columns->allColumnWidths())
        _fileTree->persistColumnViewWidthForRestorableColumnViewWidthObject(width);
}

double LHFileManagerColumnBrowserViewController::defaultColumnWidth()
{
    return LHColumnBrowserViewWidthRestore::defaultColumnWidth();
}

// The value is held by LHColumnBrowserViewWidthRestore and not by this controller, so it isn't
// tied to one column view. Open columns are not resized here; shouldSizeColumn uses the new value
// when it is next asked.
void LHFileManagerColumnBrowserViewController::setDefaultColumnWidth(double width)
{
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(width);
}

// ---- Preview column and panel ------------------------------------------------------------------

QWidget *LHFileManagerColumnBrowserViewController::previewViewControllerForLeafItem(
    LHFileSystemBrowserView *, const LHFileURLImageBrowserItemPtr &item)
{
    // One pane serves all previews: it is made at the first leaf and then just given another item.
    // It starts with the present dark mode setting, and applyDarkMode passes on later changes.
    if (!m_previewViewController) {
        m_previewViewController = new LHFilePreviewViewController(this);
        m_previewViewController->setDelegate(this);
        m_previewViewController->setDarkModeEnabled(darkModeEnabled());
    }
    // The browser owns the column the pane's view sits in; a view it deleted is made again.
    m_previewViewController->setRepresentedObject(item);
    return m_previewViewController->view();
}

void LHFileManagerColumnBrowserViewController::filePreviewViewControllerRequestedOpenFileForURL(
    LHFilePreviewViewController *, const QUrl &url)
{
    // Takes the same road as a double click: the host does the opening, here with an item made
    // from the pane's URL.
    if (LHFileManagerColumnBrowserViewControllerDelegate *host = columnDelegate())
        host->openSelectedItemsForColumnBrowserViewController(
            {LHFileURLImageBrowserItem::itemWithFileURL(url)}, this);
}

void LHFileManagerColumnBrowserViewController::updateQuicklookPanelIfNecessary()
{
    // Whether a panel exists is asked before the panel itself, so that a mere change of selection
    // need not bring one into being.
    if (!browser() || browser()->isHidden() || !platform::PreviewPanel::sharedPreviewPanelExists())
        return;
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    if (!panel->isVisible())
        return;
    // The data source is set again each time, as the panel is shared and may have been serving
    // another view.
    panel->setDataSource(this);
    panel->reloadData();
}

namespace {

// The items of the browser's selection, the rows of its last branch column.
LHFileURLImageBrowserItemArray columnViewSelectedPathItems(LHFileSystemBrowserView *columns)
{
    // Rows whose item is gone from the tree are skipped, so the list can be shorter than the
    // selection. The panel's count and its items are both taken from this list, which keeps their
    // indexes in step.
    LHFileURLImageBrowserItemArray items;
    if (!columns)
        return items;
    const qint64 column = columns->selectedColumn();
    if (column < 0)
        return items;
    const LHFileURLImageBrowserItemPtr parent = columns->parentForItemsInColumn(column);
    for (const qint64 row : columns->selectedRowIndexesInColumn(column))
        if (const LHFileURLImageBrowserItemPtr item = columnViewLoadedChildAtRow(parent, row))
            items.append(item);
    return items;
}

} // namespace

std::optional<bool>
LHFileManagerColumnBrowserViewController::swallowBrowserKeyDownEvent(LHFileSystemBrowserView *,
                                                                     QKeyEvent *event)
{
    // False leaves the key to the browser. While a name is being edited, a space belongs to the
    // text.
    if (!event || event->key() != Qt::Key_Space || inEditingSession() ||
        !canShowQuicklookPreviewPanel())
        return false;
    // Space works as a switch. Closing is tried before the selection is looked at, so an open
    // panel can be closed with nothing selected; opening needs at least one item.
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return true;
    }
    if (columnViewSelectedPathItems(browser()).isEmpty())
        return false;
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    panel->makeKeyAndOrderFront();
    panel->reloadData();
    return true;
}

qint64 LHFileManagerColumnBrowserViewController::numberOfPreviewItemsInPreviewPanel(
    platform::PreviewPanel *)
{
    return columnViewSelectedPathItems(browser()).size();
}

platform::PreviewItemPtr
LHFileManagerColumnBrowserViewController::previewPanelPreviewItemAtIndex(platform::PreviewPanel *,
                                                                         qint64 index)
{
    // The list is built afresh at each call, so the selection may have shrunk since the panel
    // asked for the count; an index beyond it gives null.
    const LHFileURLImageBrowserItemArray items = columnViewSelectedPathItems(browser());
    if (index < 0 || index >= items.size())
        return nullptr;
    const QUrl url = items.at(index)->fileURL();
    // Preview items are kept by URL, so that asking again for the same file gives the same entry.
    // They last until endPreviewPanelControl empties the store.
    auto entry = m_currentQuicklookPreviewItems.value(url);
    if (!entry) {
        entry = LHFileURLQuicklookPreviewItem::initWithFileURL(url, true);
        m_currentQuicklookPreviewItems.insert(url, entry);
    }
    return entry->quicklookPreviewItemValue();
}

bool LHFileManagerColumnBrowserViewController::previewPanelHandleEvent(platform::PreviewPanel *,
                                                                       QEvent *event)
{
    // The check for KeyPress also makes the cast to QKeyEvent below valid.
    if (!event || event->type() != QEvent::KeyPress || !browser())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!columnViewIsArrowKey(key->key()))
        return false;
    // The browser handles the arrow as if it had been typed there. Other keys get false and stay
    // with the panel.
    browser()->interpretKeyEvents({key});
    return true;
}

void LHFileManagerColumnBrowserViewController::endPreviewPanelControl(platform::PreviewPanel *panel)
{
    LHNSBrowserEditingSessionHandlerBaseClassViewController::endPreviewPanelControl(panel);
    // The stored entries are of use only while this controller feeds the panel; dropping them
    // means that the next session makes new ones.
    m_currentQuicklookPreviewItems.clear();
}

// The same switch as the space key: an open panel is closed whatever is selected, and a new one is
// opened only if the browser is visible and has a selected item.
void LHFileManagerColumnBrowserViewController::quicklookTouchbarItemAction(QObject *)
{
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return;
    }
    if (!browser() || browser()->isHidden() || columnViewSelectedPathItems(browser()).isEmpty())
        return;
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    panel->makeKeyAndOrderFront();
    panel->reloadData();
}

// ---- Menus, touch bar, copies ------------------------------------------------------------------

void LHFileManagerColumnBrowserViewController::syncContextMenuForCurrentViewerMode(bool viewOnly)
{
    // There are two menus to keep in step: the browser's own, for clicks that hit no item, and the
    // one for items, held on the tree's side. In view-only mode both are the same menu. Without a
    // browser nothing is set, and viewDidLoad calls this again.
    LHFileSystemBrowserView *columns = browser();
    if (!columns)
        return;
    columns->setMenu(viewOnly ? contextMenuForViewOnlyMode()
                              : static_cast<QMenu *>(noSelectionRightClickMenu()));
    if (_fileTree)
        LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(_fileTree)->setRightClickMenuForItems(
            viewOnly ? contextMenuForViewOnlyMode() : static_cast<QMenu *>(rightClickMenu()));
}

void LHFileManagerColumnBrowserViewController::setIsInViewOnlyMode(bool viewOnly)
{
    // The base class must take the new mode first, because the menus are then chosen by what
    // isInViewOnlyMode answers.
    LHNSBrowserEditingSessionHandlerBaseClassViewController::setIsInViewOnlyMode(viewOnly);
    syncContextMenuForCurrentViewerMode(isInViewOnlyMode());
}

void LHFileManagerColumnBrowserViewController::setContextMenuForViewOnlyMode(QMenu *menu)
{
    // The menu may be in use at this moment, so it is stored and then set again on the browser and
    // the tree. Outside view-only mode this merely sets the normal menus once more.
    LHNSBrowserEditingSessionHandlerBaseClassViewController::setContextMenuForViewOnlyMode(menu);
    syncContextMenuForCurrentViewerMode(isInViewOnlyMode());
}

void LHFileManagerColumnBrowserViewController::validateTouchbarItems()
{
    // Requests that arrive while checking is suspended are dropped, not kept for later, so whoever
    // lifts the suspension has to ask for a check if one is needed.
    if (m_suspendTouchBarValidation)
        return;
    LHNSBrowserEditingSessionHandlerBaseClassViewController::validateTouchbarItems();
}

void LHFileManagerColumnBrowserViewController::
    imageBrowserItemDetectectedCopyOperationDidBeginNotification(
        const platform::Notification &notification)
{
    LHFileSystemBrowserView *columns = browser();
    // The cast isn't checked at run time: the sender must post the notification with an
    // LHFileURLImageBrowserItem as its object.
    const auto *copied = static_cast<const LHFileURLImageBrowserItem *>(notification.object);
    if (!columns || !copied)
        return;
    // The lookup takes a shared pointer and the notification brings a plain one, so an item is
    // made from the same URL. Only the column that lists the file is reloaded; if no open column
    // does, nothing happens.
    const LHFileURLImageBrowserItemPtr item =
        LHFileURLImageBrowserItem::itemWithFileURL(copied->fileURL());
    const qint64 column = columns->parentColumnForItemIsEqualCompare(item);
    if (column != -1)
        columns->reloadColumn(column);
}

// ---- Dark mode ---------------------------------------------------------------------------------

bool LHFileManagerColumnBrowserViewController::darkModeEnabled() const
{
    std::lock_guard guard(m_darkModeLock);
    return _darkModeEnabled;
}

// The lock covers just the comparison and the change of the flag; it is released before the
// widgets are touched. Before the view is loaded only the flag is stored, and viewDidLoad applies
// it.
void LHFileManagerColumnBrowserViewController::setDarkModeEnabled(bool enabled)
{
    {
        std::lock_guard guard(m_darkModeLock);
        if (enabled == _darkModeEnabled)
            return;
        _darkModeEnabled = enabled;
    }
    if (isViewLoaded())
        applyDarkMode(enabled);
}

void LHFileManagerColumnBrowserViewController::applyDarkMode(bool dark)
{
    QWidget *container = viewIfLoaded();
    LHFileSystemBrowserView *columns = browser();
    if (!container || !columns)
        return;
    // The preview pane takes its label backgrounds from the palette set here, so it comes last.
    if (!dark) {
        // Setting an invalid QVariant removes a dynamic property in Qt, so the container is left
        // without an "appearance" and not with an empty one.
        container->setProperty("appearance", QVariant());
        container->setPalette(QApplication::palette());
        // The columns get a white base whatever the application's palette says, while the
        // container follows that palette as it is.
        QPalette light = QApplication::palette();
        light.setColor(QPalette::Base, Qt::white);
        columns->setPalette(light);
        // The lines are hidden and not deleted, so the next change to dark mode can show them
        // again.
        if (m_coverBorderDarkModeBottomView)
            m_coverBorderDarkModeBottomView->hide();
        if (m_coverBorderDarkModeTopView)
            m_coverBorderDarkModeTopView->hide();
        if (m_previewViewController)
            m_previewViewController->setDarkModeEnabled(false);
        return;
    }
    container->setProperty("appearance", QStringLiteral("NSAppearanceNameVibrantDark"));
    container->setPalette(columnViewDarkPalette());
    columns->setPalette(columnViewDarkPalette());
    // The member itself is passed by reference, so a line made here is remembered and used again
    // next time. The browser is its parent; should the line be deleted, the QPointer is null and a
    // new one is made.
    const auto coverLine = [columns](QPointer<QWidget> &line) {
        if (!line) {
            line = new QWidget(columns);
            // A plain QWidget inside another doesn't paint its background by itself; without this
            // the black set below would not show.
            line->setAutoFillBackground(true);
            QPalette black = line->palette();
            black.setColor(QPalette::Window, Qt::black);
            line->setPalette(black);
        }
        line->show();
        // Brings the line in front of the browser's other child widgets, which could otherwise
        // cover it.
        line->raise();
    };
    coverLine(m_coverBorderDarkModeBottomView);
    coverLine(m_coverBorderDarkModeTopView);
    // New lines have no position yet, so this has to follow their making; relayoutInterface skips
    // lines that don't exist.
    relayoutInterface();
    if (m_previewViewController)
        m_previewViewController->setDarkModeEnabled(true);
}

// ---- Drags: the handler's answers --------------------------------------------------------------

std::optional<bool>
LHFileManagerColumnBrowserViewController::writeRowsWithIndexes(LHFileSystemBrowserView *columns,
                                                               const platform::IndexSet &rows,
                                                               qint64 column, QMimeData *pasteboard)
{
    // In this and the following drag methods nullopt is not the same as false: it says that there
    // is no handler to decide, where false would be a refusal.
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->writeRowsWithIndexes(columns, rows, column, pasteboard);
}

std::optional<Qt::DropActions>
LHFileManagerColumnBrowserViewController::sourceOperationMaskForDraggingContext(
    LHFileSystemBrowserView *columns, Qt::DropActions proposed)
{
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->sourceOperationMaskForDraggingContext(columns, proposed);
}

std::optional<bool> LHFileManagerColumnBrowserViewController::ignoreModifierKeysForDraggingSession(
    LHFileSystemBrowserView *columns)
{
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->ignoreModifierKeysForDraggingSession(columns);
}

std::optional<bool> LHFileManagerColumnBrowserViewController::canDragRowsWithIndexes(
    LHFileSystemBrowserView *columns, const platform::IndexSet &rows, qint64 column)
{
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->canDragRowsWithIndexes(columns, rows, column);
}

std::optional<QImage> LHFileManagerColumnBrowserViewController::draggingImageForRowsWithIndexes(
    LHFileSystemBrowserView *columns, const platform::IndexSet &rows, qint64 column, QPoint *offset)
{
    // Without a handler `offset` is left as the caller set it.
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->draggingImageForRowsWithIndexes(columns, rows, column, offset);
}

std::optional<Qt::DropAction>
LHFileManagerColumnBrowserViewController::validateDrop(LHFileSystemBrowserView *columns,
                                                       const QMimeData *info, qint64 *row,
                                                       qint64 *column, int *dropOperation)
{
    // The row, column and drop operation go on as pointers, so a change of target made by the
    // handler reaches the browser directly.
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->validateDrop(columns, info, row, column, dropOperation);
}

std::optional<bool>
LHFileManagerColumnBrowserViewController::acceptDrop(LHFileSystemBrowserView *columns,
                                                     const QMimeData *info, qint64 row,
                                                     qint64 column, int dropOperation)
{
    if (!m_dragAndDropHandler)
        return std::nullopt;
    return m_dragAndDropHandler->acceptDrop(columns, info, row, column, dropOperation);
}

void LHFileManagerColumnBrowserViewController::draggingSessionEnded(
    LHFileSystemBrowserView *columns, const QPoint &screenPoint, Qt::DropAction operation)
{
    if (m_dragAndDropHandler)
        m_dragAndDropHandler->draggingSessionEnded(columns, screenPoint, operation);
}
