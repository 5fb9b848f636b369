/*
 * Runs the list view of a folder: it builds a splitter with a cover-flow pane above the outline,
 * binds the current tree to the outline, and carries the user's actions back to the tree, the
 * delegate or the rename code. loadView makes the widgets, viewDidLoad wires them, and
 * viewWillAppear restores the folder's columns the first time. m_firstTimeViewWillAppear keeps
 * column resizes made by the code from being saved as the user's, and m_markCoverFlowDirty
 * remembers changes the hidden strip has missed. Font size, dark mode and the cover-flow switch
 * can be set before the view exists and are applied once it loads.
 */
#include "LHFileManagerListViewController.h"

#include "LHDirectoryTreeListOutlineDataSource.h"
#include "LHFileManagerListOutlineViewRowDataLoader.h"
#include "LHFileManagerListViewControllerDragAndDropHandler.h"

#include "filemanager/display/LHFileRenameRules.h"
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/display/LHStoredFontSize.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"
#include "platform/runtime/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The columns as the per-folder view state knows them, in the order of its width record.
struct ListColumn
{
    // The one key for a column: the header's sections are looked up by it, and the header menu
    // uses it as the item's title.
    const char *identifier;
    // Pointers to members let one loop read or write every column's width and hidden flag in the
    // tree's record, without a branch per column.
    double LHDirectoryTreeListViewColumnWidths::*width;
    // Null together with setHidden for Name, the column that cannot be hidden; test it before
    // calling through it.
    bool (LHDirectoryTree::*isHidden)();
    void (LHDirectoryTree::*setHidden)(bool);
    // The width of a column sized to fit, before it is scaled to the list's width.
    int naturalWidth;
};

const ListColumn ListColumns[] = {
    {"Name", &LHDirectoryTreeListViewColumnWidths::fileNameColumnWidth, nullptr, nullptr, 260},
    {"Date Modified", &LHDirectoryTreeListViewColumnWidths::dateModifiedColumnWidth,
     &LHDirectoryTree::hideDateModifiedListViewColumn,
     &LHDirectoryTree::setHideDateModifiedListViewColumn, 170},
    {"Size", &LHDirectoryTreeListViewColumnWidths::fileSizeColumnWidth,
     &LHDirectoryTree::hideFileSizeListViewColumn, &LHDirectoryTree::setHideFileSizeListViewColumn,
     80},
    {"Kind", &LHDirectoryTreeListViewColumnWidths::fileKindColumnWidth,
     &LHDirectoryTree::hideFileKindListViewColumn, &LHDirectoryTree::setHideFileKindListViewColumn,
     130},
    {"Date Created", &LHDirectoryTreeListViewColumnWidths::dateCreatedColumnWidth,
     &LHDirectoryTree::hideDateCreatedListViewColumn,
     &LHDirectoryTree::setHideDateCreatedListViewColumn, 170},
    {"Date Last Opened", &LHDirectoryTreeListViewColumnWidths::dateLastOpenedColumnWidth,
     &LHDirectoryTree::hideDateLastOpenedListViewColumn,
     &LHDirectoryTree::setHideDateLastOpenedListViewColumn, 170},
    {"Date Added", &LHDirectoryTreeListViewColumnWidths::dateAddedColumnWidth,
     &LHDirectoryTree::hideDateAddedListViewColumn,
     &LHDirectoryTree::setHideDateAddedListViewColumn, 170},
};

// Null for an identifier that is not in the table, so callers must test the result.
const ListColumn *listColumn(const QString &identifier)
{
    for (const ListColumn &column : ListColumns) {
        if (identifier == QLatin1String(column.identifier))
            return &column;
    }
    return nullptr;
}

// Applies where columns are sized to fit; a saved width is restored without this floor.
constexpr int MinimumColumnWidth = 40;

QUrl folderOf(const QUrl &url)
{
    // Trailing slashes go first, so that the folder's own name is what gets cut off: "/a/b/"
    // becomes "/a/b", its parent "/a", and the result "/a/".
    return URLByAppendingTrailingSlash(
        QUrl::fromLocalFile(platform::parentPath(platform::localPathWithoutTrailingSlashes(url))));
}

// What the platform's alternating rows are painted with.
QList<QColor> alternatingRowColours()
{
    const QPalette palette = QApplication::palette();
    return {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)};
}

} // namespace

LHFileManagerListViewController::LHFileManagerListViewController(const LHDirectoryTree::Ptr &tree,
                                                                 QObject *parent)
    : LHBaseDirectoryDisplayViewController(parent)
{
    _fileTree = tree;
}

// The widgets and the tree can outlive this controller, so every link back to it is cut here. The
// observers go first, since their callbacks capture this object.
LHFileManagerListViewController::~LHFileManagerListViewController()
{
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    for (const platform::ObserverToken &token : std::as_const(m_observers))
        center.removeObserver(token);
    if (m_outlineView) {
        m_outlineView->viewport()->removeEventFilter(this);
        // The outline's data source is owned by this controller and dies with it, so the outline
        // has to let go of it now.
        m_outlineView->setListDelegate(nullptr);
        m_outlineView->setListDataSource(nullptr);
    }
    if (_fileTree) {
        // Another controller may have taken the tree over by now; its event source and its outline
        // registration are cleared only while they are still this controller's.
        if (_fileTree->outlineViewDataEventSource() == this)
            _fileTree->setOutlineViewDataEventSource(nullptr);
        if (m_outlineView && _fileTree->outlineView() == m_outlineView.data())
            _fileTree->unregisterTreeAsDatasourceOfOutlineView(m_outlineView);
    }
}

// Null when there is no delegate or when it does not implement the list's own interface, so
// callers test it before each use.
LHFileManagerListViewControllerDelegate *LHFileManagerListViewController::listDelegate() const
{
    return dynamic_cast<LHFileManagerListViewControllerDelegate *>(delegate());
}

// View loading

QWidget *LHFileManagerListViewController::loadView()
{
    QWidget *view = LHBaseDirectoryDisplayViewController::loadView();
    m_splitView = new QSplitter(Qt::Vertical, view);
    m_splitView->setObjectName(QStringLiteral("LHListViewCoverFlowSplitView"));
    m_splitView->setChildrenCollapsible(true);
    m_coverFlowPane = new QWidget(m_splitView);
    m_coverFlowPane->setObjectName(QStringLiteral("LHListViewCoverFlowPane"));
    m_listPane = new QWidget(m_splitView);
    m_listPane->setObjectName(QStringLiteral("LHListViewListPane"));
    auto *listLayout = new QVBoxLayout(m_listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    m_outlineView = new LHFileManagerListOutlineView(m_listPane);
    listLayout->addWidget(m_outlineView);
    m_splitView->addWidget(m_coverFlowPane);
    m_splitView->addWidget(m_listPane);
    view->layout()->addWidget(m_splitView);
    // The installer gets the pane and the finished outline, so the outline has to exist first.
    // With no installer set the pane stays empty.
    if (const CoverFlowInstaller &install = coverFlowInstaller())
        install(m_coverFlowPane, m_outlineView);
    // A child of this controller, which therefore deletes it; it needs the outline made above in
    // order to follow its scrolling and renaming.
    m_rowViewDataLoader = new LHFileManagerListOutlineViewRowDataLoader(this);
    m_rowViewDataLoader->setOutlineView(m_outlineView);
    return view;
}

void LHFileManagerListViewController::viewDidLoad()
{
    LHBaseDirectoryDisplayViewController::viewDidLoad();
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    LHFileManagerListOutlineView *outline = m_outlineView;
    // Bound to this outline as the sender, so reloads of other lists do not reach this controller.
    m_observers << center.addObserver(
        QString::fromLatin1(LHFileManagerListOutlineViewDidReloadDataNotification), outline,
        [this](const platform::Notification &) { outlineViewDidReloadDataNotification(); }, this);

    outline->setDirectoryViewController(this);
    outline->setDragEnabled(true);
    outline->setDragEnabled(true);
    outline->setAcceptDrops(true);
    outline->setDragDropMode(QAbstractItemView::DragDrop);
    outline->setListDelegate(this);
    outline->setExpandsOnDoubleClick(false);
    outline->setAlternatingRowColors(true);
    connect(outline, &LHFileManagerListOutlineView::doubleAction, this,
            [this] { doubleClickAction(); });
    outline->header()->setStretchLastSection(false);
    bindTree();

    // Up to the first viewWillAppear the header has its default widths; while this flag is true,
    // outlineViewColumnDidResize does not save them over the folder's own.
    m_firstTimeViewWillAppear = true;
    if (!m_enableCoverFlow)
        m_splitView->setSizes({0, std::max(1, m_splitView->height())});
    m_coverFlowPane->setVisible(m_enableCoverFlow);
    // Observed for any sender, because the tree can be replaced later without registering again;
    // the handler compares the sender with the current tree.
    m_observers << center.addObserver(
        QString::fromLatin1(LHDirectoryTreeProcessingPropertyValueDidChangeNotification), nullptr,
        [this](const platform::Notification &notification) {
            fileTreeProcessingFlagDidChangeNotification(notification);
        },
        this);

    {
        std::lock_guard guard(m_lock);
        // The stored size is read when the view loads, so a new list starts at the size last
        // chosen. The loader and the row height have to change together, or the text would no
        // longer match its rows.
        m_fontSize = classFontSize();
        if (m_fontSize != m_rowViewDataLoader->fontSize())
            m_rowViewDataLoader->setFontSize(m_fontSize);
        outline->setRowHeight(int(
            LHFileManagerListOutlineViewRowDataLoader::preferredRowHeightForFontSize(m_fontSize)));
    }
    // One stored size serves all lists, so the change is listened for from any sender.
    m_observers << center.addObserver(
        QString::fromLatin1(LHFMVKListViewFontSizeChanged), nullptr,
        [this](const platform::Notification &notification) {
            listViewFontSizeDidChangeNotification(notification);
        },
        this);

    QHeaderView *header = outline->header();
    m_headerMenu = new QMenu(header);
    // Items follow the columns' order on screen. Name is left out, so the menu offers no way to
    // hide it.
    for (int section = 0; section < header->count(); ++section) {
        const QString identifier = outline->identifierOfColumn(header->logicalIndex(section));
        if (identifier.isEmpty() || identifier == QLatin1String("Name"))
            continue;
        QAction *item = m_headerMenu->addAction(identifier);
        item->setCheckable(true);
        // Just a starting value: doRestoreColumnsStates sets each tick again from the columns
        // really shown.
        item->setChecked(true);
        item->setProperty("action", QStringLiteral("toggleColumnVisibilityMenuItemAction:"));
        connect(item, &QAction::triggered, this,
                [this, item] { toggleColumnVisibilityMenuItemAction(item); });
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint &at) {
                if (m_headerMenu)
                    m_headerMenu->popup(header->mapToGlobal(at));
            });
    // Qt sends this signal for resizes made by code as well as for those made by dragging, which
    // is why the handler needs the first-time flag.
    connect(header, &QHeaderView::sectionResized, this, [this] { outlineViewColumnDidResize(); });
    m_splitView->installEventFilter(this);
    m_dragAndDropHandler =
        std::make_unique<LHFileManagerListViewControllerDragAndDropHandler>(this);
    outline->setAcceptDrops(true);
    outline->viewport()->setAcceptDrops(true);
    // The filter goes in after the handler exists, since eventFilter passes the viewport's events
    // on to it.
    outline->viewport()->installEventFilter(this);

    m_currentQuicklookPreviewItems.clear();
    outline->setLowerTableHeaderViewOpacity(_fileTree && _fileTree->isProcessing());
    if (m_darkModeEnabled)
        applyDarkModeLocked();
    layoutSplitViewPanes();
}

void LHFileManagerListViewController::bindTree()
{
    // Called when the view loads and again for each new tree; it does nothing until there are both
    // an outline and a tree.
    if (!m_outlineView || !_fileTree)
        return;
    m_listDataSource = std::make_unique<LHDirectoryTreeListOutlineDataSource>(_fileTree);
    m_outlineView->setListDataSource(m_listDataSource.get());
    _fileTree->registerTreeAsDatasourceOfOutlineView(m_outlineView);
    _fileTree->setOutlineViewDataEventSource(this);
    // A Qt view gets a new selection model whenever its model is set, so the connection is made
    // after the data source is in place. Dropping the earlier one keeps a change from being
    // handled twice.
    disconnect(m_selectionConnection);
    if (QItemSelectionModel *selection = m_outlineView->selectionModel())
        m_selectionConnection = connect(selection, &QItemSelectionModel::selectionChanged, this,
                                        [this] { outlineViewSelectionDidChange(); });
    // A tree that listed its folder before this view was made sends no reload to count by.
    updateStatus();
}

void LHFileManagerListViewController::viewWillAppear()
{
    LHBaseDirectoryDisplayViewController::viewWillAppear();
    // The first appearance restores the columns and clears the flag only afterwards, so the
    // restore's own resizes are not saved. Later appearances keep the columns as the user left
    // them and just bring the sort mark up to date.
    if (m_firstTimeViewWillAppear) {
        doRestoreColumnsStates();
        m_firstTimeViewWillAppear = false;
    } else {
        syncHeaderWithTreePolicy();
    }
    // The outline's own note of a missed change is merged into the flag; it is never cleared here,
    // so an earlier mark stays.
    if (m_outlineView && m_outlineView->didCoverFlowGetDirtied())
        m_markCoverFlowDirty = true;
}

// Tree

void LHFileManagerListViewController::setFileTree(const LHDirectoryTree::Ptr &tree)
{
    if (tree == _fileTree)
        return;
    // This has to happen before the base class replaces _fileTree, while the old tree can still be
    // reached to unregister the outline from it.
    if (_fileTree && m_outlineView) {
        _fileTree->unregisterTreeAsDatasourceOfOutlineView(m_outlineView);
        if (_fileTree->outlineViewDataEventSource() == this)
            _fileTree->setOutlineViewDataEventSource(nullptr);
    }
    // The loader hears of the change while the old tree is still the current one.
    if (m_rowViewDataLoader)
        m_rowViewDataLoader->noteRootDirectoryWillChangeEvent();
    LHBaseDirectoryDisplayViewController::setFileTree(tree);
    // Without a view the tree is only stored; viewDidLoad binds it later and viewWillAppear
    // restores its columns.
    if (!isViewLoaded())
        return;
    bindTree();
    // The restore resizes columns; those are the new folder's saved widths, not changes.
    const bool wasFirst = std::exchange(m_firstTimeViewWillAppear, true);
    doRestoreColumnsStates();
    // The earlier value is put back rather than false: a tree set between loading and the first
    // appearance still gets its restore in viewWillAppear.
    m_firstTimeViewWillAppear = wasFirst;
    const bool processing = tree && tree->isProcessing();
    // A visible strip is told of the new folder at once; a hidden one is only marked, and
    // setEnableCoverFlow brings it up to date when it is shown.
    if (m_enableCoverFlow) {
        m_outlineView->setShowCoverFlowProgress(processing);
        m_outlineView->informCoverFlowOfDirectoryChangeEvent();
    } else {
        m_markCoverFlowDirty = true;
    }
    m_outlineView->setLowerTableHeaderViewOpacity(processing);
}

void LHFileManagerListViewController::fileTreeProcessingFlagDidChangeNotification(
    const platform::Notification &notification)
{
    // Trees of other windows send this notification too; only the current tree's processing state
    // may move this list's progress display.
    if (!_fileTree || notification.object != _fileTree.get() || !m_outlineView)
        return;
    const bool processing = _fileTree->isProcessing();
    m_outlineView->setShowCoverFlowProgress(processing);
    m_outlineView->setLowerTableHeaderViewOpacity(processing);
}

// Base hooks

QWidget *LHFileManagerListViewController::mainControlView() const
{
    return m_outlineView;
}

bool LHFileManagerListViewController::hasSelectedItems() const
{
    return m_outlineView && !m_outlineView->selectedRowIndexes().isEmpty();
}

quint64 LHFileManagerListViewController::numberOfSelectedItems() const
{
    return m_outlineView ? quint64(m_outlineView->selectedRowIndexes().count()) : 0;
}

bool LHFileManagerListViewController::inEditingSession() const
{
    return m_outlineView && m_outlineView->inEditingSession();
}

std::optional<QList<QUrl>>
LHFileManagerListViewController::updateFileURLsForOpenWithContext(LHFileMenu *)
{
    // With nothing selected or no outline the result holds an empty list; it is never an empty
    // optional.
    QList<QUrl> urls;
    if (m_outlineView) {
        for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItems())
            urls.append(item->fileURL());
    }
    return urls;
}

bool LHFileManagerListViewController::attemptToSelectItems(
    const LHFileURLImageBrowserItemArray &items)
{
    // A rename in progress keeps its selection; the caller learns from false that nothing was
    // selected.
    if (items.isEmpty() || !m_outlineView || m_outlineView->inEditingSession())
        return false;
    platform::IndexSet rows;
    // Items without a row in the outline are skipped. One found row is enough for true, so true
    // does not mean that every item was selected.
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        const qint64 row = m_outlineView->rowForItem(item);
        if (row >= 0)
            rows.addIndex(row);
    }
    if (rows.isEmpty())
        return false;
    // The found rows replace the selection, and the list scrolls to the last of them.
    m_outlineView->selectRowIndexes(rows);
    m_outlineView->scrollTo(m_outlineView->indexForRow(rows.lastIndex()));
    return true;
}

// Columns

void LHFileManagerListViewController::doRestoreColumnsStates()
{
    if (!m_outlineView)
        return;
    QHeaderView *header = m_outlineView->header();
    const LHDirectoryTreeListViewColumnWidths widths =
        _fileTree ? _fileTree->listViewColumnWidths() : LHDirectoryTreeListViewColumnWidths();
    bool anySaved = false;
    // One width other than 0 marks a folder with saved columns; a record of nothing but zeros
    // counts as none and leads to sizing to fit.
    for (const ListColumn &column : ListColumns)
        anySaved = anySaved || widths.*column.width != 0;

    // Hiding comes before sizing, because the fit below shares the list's width among the shown
    // columns only. Without a tree every column is shown.
    for (const ListColumn &column : ListColumns) {
        if (!column.isHidden)
            continue;
        const int section = m_outlineView->columnIndexForColumnWithIdentifier(
            QString::fromLatin1(column.identifier));
        if (section >= 0)
            header->setSectionHidden(section, _fileTree && ((*_fileTree).*column.isHidden)());
    }
    if (anySaved) {
        for (const ListColumn &column : ListColumns) {
            const int section = m_outlineView->columnIndexForColumnWithIdentifier(
                QString::fromLatin1(column.identifier));
            if (section < 0)
                continue;
            // A zero-wide section would vanish: a saved 0 is the narrowest the column gets.
            const double width = widths.*column.width;
            // Saved widths are fractional while the header takes whole pixels: 169.6 becomes 170.
            header->resizeSection(
                section, width > 0 ? int(std::lround(width)) : header->minimumSectionSize());
        }
    } else {
        // Sized to fit: the natural widths of the shown columns, scaled to the list's width.
        int natural = 0;
        for (const ListColumn &column : ListColumns) {
            const int section = m_outlineView->columnIndexForColumnWithIdentifier(
                QString::fromLatin1(column.identifier));
            if (section >= 0 && !header->isSectionHidden(section))
                natural += column.naturalWidth;
        }
        // With all seven columns shown the natural widths add up to 1150. A list 1725 wide gives a
        // scale of 1.5, so Name becomes 390 and Size 120. A viewport without a width yet, or no
        // shown column, keeps the scale at 1 and avoids a division by zero.
        const int available = m_outlineView->viewport()->width();
        const double scale = natural > 0 && available > 0 ? double(available) / natural : 1.0;
        // Rounding down keeps the sum within the list's width. In a narrow list the minimum can
        // push it over: at 300 wide Size would get 20 and is raised to 40.
        for (const ListColumn &column : ListColumns) {
            const int section = m_outlineView->columnIndexForColumnWithIdentifier(
                QString::fromLatin1(column.identifier));
            if (section >= 0 && !header->isSectionHidden(section))
                header->resizeSection(
                    section,
                    std::max(MinimumColumnWidth, int(std::floor(column.naturalWidth * scale))));
        }
    }
    // The ticks follow the header after hiding. setChecked does not emit triggered, so this does
    // not run the toggle action and writes nothing back to the tree.
    if (m_headerMenu) {
        for (QAction *item : m_headerMenu->actions()) {
            const int section = m_outlineView->columnIndexForColumnWithIdentifier(item->text());
            item->setChecked(section >= 0 && !header->isSectionHidden(section));
        }
    }
    syncHeaderWithTreePolicy();
}

void LHFileManagerListViewController::toggleColumnVisibilityMenuItemAction(QAction *item)
{
    if (!item || !m_outlineView)
        return;
    // The title doubles as the column identifier, so giving the menu items other titles would
    // break this lookup and the one that restores the ticks.
    const QString title = item->text();
    const int section = m_outlineView->columnIndexForColumnWithIdentifier(title);
    if (section < 0)
        return;
    // Triggering a checkable item has already flipped it; the column follows its state.
    const bool visible = item->isChecked();
    m_outlineView->header()->setSectionHidden(section, !visible);
    // Saved in the tree so that the folder opens with the same columns next time; the null test
    // covers Name, which has no setter.
    const ListColumn *column = listColumn(title);
    if (column && column->setHidden && _fileTree)
        ((*_fileTree).*column->setHidden)(!visible);
}

void LHFileManagerListViewController::outlineViewColumnDidResize()
{
    // Resizes before and during a restore are not the user's; saving them would overwrite the
    // folder's widths half way through applying them.
    if (m_firstTimeViewWillAppear || !m_outlineView || !_fileTree)
        return;
    QHeaderView *header = m_outlineView->header();
    LHDirectoryTreeListViewColumnWidths widths;
    for (const ListColumn &column : ListColumns) {
        // All widths are written on each resize, since the record is stored as a whole. Qt reports
        // 0 for a hidden section, so a hidden column is saved as 0, which a restore turns into the
        // header's minimum width.
        const int section = m_outlineView->columnIndexForColumnWithIdentifier(
            QString::fromLatin1(column.identifier));
        if (section >= 0)
            widths.*column.width = header->sectionSize(section);
    }
    _fileTree->setListViewColumnWidths(widths);
}

void LHFileManagerListViewController::syncHeaderWithTreePolicy()
{
    if (m_outlineView && _fileTree)
        m_outlineView->syncTableHeaderStateWithArrangeFilesPolicy(_fileTree->arrangeFilesPolicy());
}

void LHFileManagerListViewController::outlineViewDidClickTableColumn(
    LHFileManagerListOutlineView *view, const QString &identifier)
{
    // A refused click leaves both the tree's order and the header's sort mark as they were.
    if (!canChangeArrangeFilesPolicyInCurrentState() || !_fileTree || !view)
        return;
    // The outline works out the policy from the clicked column; the tree and the header are then
    // given the same number, so that the mark matches the real order.
    const qint64 policy = view->arrangeFilesPolicyForClickedTableColumn(identifier);
    _fileTree->setArrangeFilesPolicy(policy);
    view->syncTableHeaderStateWithArrangeFilesPolicy(policy);
}

// Each generated method lets the base class change the order first and then sets the header's mark
// to the same policy, so that sorting from a menu shows in the header just as a click on it does.
#define LH_LIST_ARRANGE_ACTION(name, policy)                                                       \
    void LHFileManagerListViewController::name(QObject *sender)                                    \
    {                                                                                              \
        LHBaseDirectoryDisplayViewController::name(sender);                                        \
        if (m_outlineView)                                                                         \
            m_outlineView->syncTableHeaderStateWithArrangeFilesPolicy(policy);                     \
    }
// The number must be the policy the base action applies, or the header would mark the wrong
// column. A descending order is its ascending number plus 20: name is 1 and 21, size 6 and 26. No
// order, 0, has no descending form.
LH_LIST_ARRANGE_ACTION(arrangeFilesByNoPolicy, 0)
LH_LIST_ARRANGE_ACTION(arrangeFilesByName, 1)
LH_LIST_ARRANGE_ACTION(arrangeFilesByModifiedDate, 2)
LH_LIST_ARRANGE_ACTION(arrangeFilesByCreatedDate, 3)
LH_LIST_ARRANGE_ACTION(arrangeFilesByLastOpenedDate, 4)
LH_LIST_ARRANGE_ACTION(arrangeFilesByFileKind, 5)
LH_LIST_ARRANGE_ACTION(arrangeFilesBySize, 6)
LH_LIST_ARRANGE_ACTION(arrangeFilesByDateAdded, 7)
LH_LIST_ARRANGE_ACTION(arrangeFilesByNameDescending, 21)
LH_LIST_ARRANGE_ACTION(arrangeFilesByModifiedDateDescending, 22)
LH_LIST_ARRANGE_ACTION(arrangeFilesByCreatedDateDescending, 23)
LH_LIST_ARRANGE_ACTION(arrangeFilesByLastOpenedDateDescending, 24)
LH_LIST_ARRANGE_ACTION(arrangeFilesByFileKindDescending, 25)
LH_LIST_ARRANGE_ACTION(arrangeFilesBySizeDescending, 26)
LH_LIST_ARRANGE_ACTION(arrangeFilesByDateAddedDescending, 27)
#undef LH_LIST_ARRANGE_ACTION

// Double clicks

void LHFileManagerListViewController::doubleClickAction(QObject *)
{
    if (!m_outlineView || m_outlineView->inEditingSession())
        return;
    // Negative for a double click outside the rows, which opens nothing.
    const qint64 row = m_outlineView->clickedRow();
    if (row < 0)
        return;
    doPerformDoubleClickOnItem(m_outlineView->itemAtRow(row));
}

void LHFileManagerListViewController::outlineViewCoverFlowDidDoubleClickItemAtRowIndex(
    LHFileManagerListOutlineView *view, qint64 row)
{
    // The strip passes the row itself, because no row of the outline was clicked.
    if (!view || view->inEditingSession())
        return;
    doPerformDoubleClickOnItem(view->itemAtRow(row));
}

void LHFileManagerListViewController::doPerformDoubleClickOnItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    // A file still being copied is incomplete, so it is neither opened nor entered.
    if (!item || item->isFileURLCurrentlyBeingCopied())
        return;
    // Packages count as files and are opened. An alias to a folder is entered like a folder only
    // where that is allowed; otherwise it is opened as a file.
    const bool folder = item->doesFileURLRepresentDirectoryButNotPackage() ||
        (canOpenAliasFolderDirectly() && item->isURLResolvedFromAliasFileDirectoryButNotPackage());
    LHFileManagerListViewControllerDelegate *host = listDelegate();
    if (folder) {
        if (host)
            host->fileManagerListViewControllerDidSelectDirectoryItem(this, item);
        validateTouchbarItems();
        return;
    }
    // Just the double-clicked item is passed on, even when more rows are selected.
    if (host)
        host->openSelectedItemsForFileManagerListViewController({item}, this);
}

// Outline delegate

bool LHFileManagerListViewController::outlineViewShouldExpandItem(
    LHFileManagerListOutlineView *view, const LHFileURLImageBrowserItemPtr &item)
{
    // The check matters only while something is dragged; at other times every item may expand.
    if (!view || !item || !view->hasDraggingSession() || !view->draggingPasteboard())
        return true;
    // A folder that is itself being dragged does not open under the pointer. Paths are compared
    // without trailing slashes, since one URL of a folder may end in a slash and the other not.
    const QString itemPath = platform::localPathWithoutTrailingSlashes(item->fileURL());
    for (const QUrl &url : view->draggingPasteboard()->urls()) {
        if (url.isLocalFile() && platform::localPathWithoutTrailingSlashes(url) == itemPath)
            return false;
    }
    return true;
}

void LHFileManagerListViewController::updateStatus()
{
    // Counting the rows walks the whole outline: a burst of reloads while a folder loads counts
    // once, on the next turn.
    if (!m_outlineView || m_statusUpdatePending)
        return;
    m_statusUpdatePending = true;
    // Having this object as the timer's context drops the call if the controller is deleted first.
    // The flag is cleared before counting, so a change from then on schedules a new count.
    QTimer::singleShot(0, this, [this] {
        m_statusUpdatePending = false;
        if (m_outlineView)
            _updateStatusDisplayStringWithNumberOfItems(
                m_outlineView->numberOfRows(),
                m_outlineView->selectionModel()
                    ? m_outlineView->selectionModel()->selectedRows().count()
                    : 0);
    });
}

void LHFileManagerListViewController::outlineViewItemDidExpandOrCollapse(
    LHFileManagerListOutlineView *)
{
    updateStatus();
}

void LHFileManagerListViewController::outlineViewDidReloadDataNotification()
{
    // The visible strip needs no mark here; only changes that arrive while it is off are
    // remembered for later.
    updateStatus();
    if (!m_enableCoverFlow)
        m_markCoverFlowDirty = true;
}

void LHFileManagerListViewController::outlineViewSelectionDidChange()
{
    // A hidden list leaves the panel alone, so that its selection changes do not take the panel
    // over from the list on screen. A panel that is not visible is not touched either.
    if (m_outlineView && !m_outlineView->isHiddenOrHasHiddenAncestor() &&
        platform::PreviewPanel::sharedPreviewPanelExists()) {
        platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
        if (panel->isVisible()) {
            panel->setDataSource(this);
            panel->reloadData();
        }
    }
    validateTouchbarItems();
    updateStatus();
    if (!m_enableCoverFlow)
        m_markCoverFlowDirty = true;
}

platform::IndexSet LHFileManagerListViewController::outlineViewSelectionIndexesForProposedSelection(
    LHFileManagerListOutlineView *view, const platform::IndexSet &proposed)
{
    if (!view || proposed.isEmpty())
        return proposed;
    platform::IndexSet allowed;
    // Files still being copied cannot be selected: if 3, 4 and 5 are proposed and 4 is being
    // copied, 3 and 5 remain. A row without an item is let through.
    for (const qint64 row : proposed) {
        const LHFileURLImageBrowserItemPtr item = view->itemAtRow(row);
        if (!item || !item->isFileURLCurrentlyBeingCopied())
            allowed.addIndex(row);
    }
    return allowed;
}

QMenu *
LHFileManagerListViewController::menuForEventListOutlineView(const QContextMenuEvent *event,
                                                             LHFileManagerListOutlineView *view)
{
    // View-only mode comes before all else: its menu is shown without changing the selection.
    if (isInViewOnlyMode())
        return m_lastContextMenu = contextMenuForViewOnlyMode();
    if (!view)
        return nullptr;
    const qint64 row = view->rowAtPoint(event->pos());
    // A click outside the selection moves the selection to that row, so the menu acts on what was
    // clicked; a click inside a multiple selection keeps all of it.
    if (row >= 0 && !view->selectedRowIndexes().containsIndex(row)) {
        platform::IndexSet only;
        only.addIndex(row);
        view->selectRowIndexes(only);
    }
    // Read after the change above, so that the menu's tags and title describe the new selection.
    const LHFileURLImageBrowserItemArray selected = view->selectedItems();
    if (selected.isEmpty())
        return m_lastContextMenu = noSelectionRightClickMenu();
    LHFileMenu *menu = rightClickMenu();
    if (!menu)
        return nullptr;
    if (LHFinderTagMenuItem *tags = menu->tagChooserControlMenuItem()) {
        // The chooser shows tags only when all selected files have the same ones; for a mixed
        // selection it starts empty rather than showing the first file's tags as everyone's.
        tags->setSelectedTags(LHFileURLImageBrowserItem::doItemsHaveTheSameFileTagNames(selected)
                                  ? selected.first()->fileTagNames()
                                  : QStringList());
    }
    bool allFolders = true;
    // A single file or package among the folders is enough to switch the title to "Show in File
    // Manager".
    for (const LHFileURLImageBrowserItemPtr &item : selected)
        allFolders = allFolders && item->doesFileURLRepresentDirectoryButNotPackage();
    menu->setTitleForItemActionType(
        LHFMAK_LocalizedString(allFolders ? QStringLiteral("Open in File Manager Window")
                                          : QStringLiteral("Show in File Manager")),
        LHFileMenuActionTypeShowInFinder);
    return m_lastContextMenu = menu;
}

void LHFileManagerListViewController::outlineViewBackgroundWasRightClickedWithEvent(
    LHFileManagerListOutlineView *view, const QMouseEvent *event)
{
    if (!view || !event)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // This path opens the menu itself, at the click's global position, and leaves the selection
    // alone. Either menu can be missing, and then nothing opens.
    if (isInViewOnlyMode()) {
        if (QMenu *menu = contextMenuForViewOnlyMode()) {
            m_lastContextMenu = menu;
            menu->popup(global);
        }
        return;
    }
    if (LHFileMenu *menu = noSelectionRightClickMenu()) {
        m_lastContextMenu = menu;
        menu->showInPopoverContextWithEventForView(global, view);
    }
}

bool LHFileManagerListViewController::swallowOutlineViewKeyDownEvent(
    LHFileManagerListOutlineView *view, const QKeyEvent *event)
{
    // True means the key was used up here. During a rename the space bar has to reach the editor
    // as a character, so false is returned.
    if (!view || !event || event->key() != Qt::Key_Space || view->inEditingSession() ||
        !canShowQuicklookPreviewPanel())
        return false;
    // An open panel closes even when nothing is selected; only opening one needs a selection.
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return true;
    }
    if (view->selectedRowIndexes().isEmpty())
        return false;
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    panel->makeKeyAndOrderFront();
    panel->reloadData();
    return true;
}

// Renaming

bool LHFileManagerListViewController::outlineViewCommitEditingTitleForRowAtIndex(
    LHDirectoryTreeListOutlineView *, const QString &title, qint64 row)
{
    // The row is turned into its item at once, because the answer to the extension question can
    // come after the rows have moved.
    const LHFileURLImageBrowserItemPtr item =
        m_outlineView ? m_outlineView->itemAtRow(row) : nullptr;
    if (!item)
        return false;
    // Names are stored as typed.
    const LHFileRenamePlan plan = lhfm_planRenameOfItemToTitle(item, title);
    // A refused name is explained by the alert call, and an unchanged one ends silently. The
    // method returns false on every path, also after a successful rename.
    if (lhfm_alertForRefusedRenamePlan(plan, this) || plan.kind == LHFileRenamePlan::Kind::Nothing)
        return false;
    if (plan.kind == LHFileRenamePlan::Kind::RenameNow) {
        commitRenamingItem(item, title, plan.choice());
        return false;
    }
    // The dialog may be answered after this controller is gone, so the callback holds a guarded
    // pointer and its own copies of the item, title and plan.
    QPointer<LHFileManagerListViewController> self = this;
    showFileExtensionChangeWarningDialogWithOldExtension(
        plan.oldExtension, plan.newExtension, [self, item, title, plan](bool useNewExtension) {
            if (!self)
                return;
            if (useNewExtension) {
                self->commitRenamingItem(item, title, plan.choice(true));
                return;
            }
            // A taken name is named as the title reads with the kept extension.
            const QString base = title.left(title.size() - plan.newExtension.size() - 1);
            // Typing "notes.md" over a .txt file: 8 characters less 2 and the dot leave "notes",
            // and the title passed on is "notes.txt", or "notes" if the extension stays hidden.
            // This title serves the name-taken alert only; the rename itself follows
            // plan.choice(false).
            self->commitRenamingItem(
                item, plan.keepHideExtension ? base : base + QLatin1Char('.') + plan.oldExtension,
                plan.choice(false));
        });
    return false;
}

void LHFileManagerListViewController::outlineViewFinishedEditingTitleForRowAtIndexDidCommit(
    LHDirectoryTreeListOutlineView *, qint64, bool)
{
    // setFontSize only stores a size that arrives during a rename. A difference from the loader's
    // size shows that one is waiting, and it is applied now.
    std::lock_guard guard(m_lock);
    if (m_rowViewDataLoader && m_fontSize != m_rowViewDataLoader->fontSize())
        applyFontSizeLocked();
}

LHFileRenameResult LHFileManagerListViewController::renameItemAndSelectIt(
    const LHFileURLImageBrowserItemPtr &item, const LHFileRenamePlan::Choice &choice,
    const LHFileURLImageBrowserItemPtr &parentRow)
{
    // The tree goes along with the parent row and its event key; a null parent row is also what
    // performFileManagementUndoActionRename passes for a file directly in the root folder.
    const LHFileRenameResult result = LHFileRenameOperation::renameItem(
        item, choice, {_fileTree, parentRow, _fileTree ? _fileTree->simEventUniqueKey() : nullptr});
    // A failed rename leaves the selection as it was. Without a tree or an outline a successful
    // one is returned with nothing selected.
    if (result.error || !_fileTree || !m_outlineView)
        return result;
    // The row is looked up by the new URL, since the item passed in was made for the old name. A
    // file with no row now is renamed all the same, just not selected.
    const qint64 row =
        m_outlineView->rowForItem(LHFileURLImageBrowserItem::itemWithFileURL(result.renamedURL));
    if (row >= 0) {
        platform::IndexSet only;
        only.addIndex(row);
        m_outlineView->selectRowIndexes(only);
        m_outlineView->scrollTo(m_outlineView->indexForRow(row));
    }
    return result;
}

void LHFileManagerListViewController::commitRenamingItem(const LHFileURLImageBrowserItemPtr &item,
                                                         const QString &newTitle,
                                                         const LHFileRenamePlan::Choice &choice)
{
    if (!item)
        return;
    // Looked up before the rename, while the outline still knows the item under its old name.
    const LHFileURLImageBrowserItemPtr parent =
        m_outlineView ? m_outlineView->parentForItem(item) : nullptr;
    const LHFileRenameResult result = renameItemAndSelectIt(item, choice, parent);
    if (result.error) {
        platform::beep();
        // A taken name gets its own message with the title the user typed; other errors are shown
        // as they come.
        if (result.error.code() == platform::FileWriteFileExistsError) {
            lhfm_alertRenameNameTaken(newTitle, this);
        } else {
            platform::Alert::presentError(result.error);
        }
        return;
    }
    // Reached only after a successful rename, so a failed one leaves nothing to undo.
    registerFileManagementUndoActionRename(result.undoAction);
}

void LHFileManagerListViewController::performFileManagementUndoActionRename(
    const LHFileManagementUndoActionRenamePtr &action)
{
    // The reversed action runs from the current name back to the earlier one: after "a" was
    // renamed to "b", its source is "b" and its destination "a".
    const auto reversed = action
        ? std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(action->reverseAction())
        : nullptr;
    // If this step cannot be reversed, the steps below it in the undo stack can no longer be
    // relied on, so all of them are dropped.
    if (!reversed || reversed->sourceURL().isEmpty() || reversed->destinationURL().isEmpty()) {
        platform::beep();
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    const QUrl source = reversed->sourceURL();
    LHFileURLImageBrowserItemPtr parentRow;
    // Needed beside the pointer, because a null parentRow has two meanings: the file lies directly
    // in the root folder, or its parent was not found in the outline.
    bool hasParentRow = false;
    if (_fileTree &&
        platform::localPathWithoutTrailingSlashes(folderOf(source)) ==
            platform::localPathWithoutTrailingSlashes(_fileTree->rootURL())) {
        parentRow = nullptr;
        hasParentRow = true;
    } else if (m_outlineView) {
        parentRow =
            m_outlineView->parentForItem(LHFileURLImageBrowserItem::itemWithFileURL(source));
        hasParentRow = parentRow != nullptr;
    }
    // A file whose parent is not in the outline cannot be renamed through its rows, so the base
    // class takes over.
    if (!hasParentRow) {
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(reversed);
        return;
    }
    const platform::Error error =
        renameItemAndSelectIt(LHFileURLImageBrowserItem::itemWithFileURL(source),
                              {reversed->destinationURL(), reversed->shouldHideFileExtension()},
                              parentRow)
            .error;
    if (error) {
        platform::beep();
        platform::Alert::presentError(error);
        removeAllUndoActionsAfterZeroDelay();
        return;
    }
    // Registering the reversed action makes the next step its opposite again, which is how undo
    // and redo alternate.
    registerFileManagementUndoActionRename(reversed);
    if (LHBaseDirectoryDisplayViewControllerDelegate *host = delegate())
        host->directoryDisplayViewControllerDidPerformUndoAction(this, reversed);
}

void LHFileManagerListViewController::performFileManagementUndoActionCreateNewFolder(
    const LHFileManagementUndoActionCreateNewFolderPtr &action)
{
    // Making the folder again: directly in the root this goes through the ordinary new-folder
    // command, while a folder elsewhere is left to the base class.
    if (action && action->isCreateAction()) {
        const QUrl folder = action->destinationURL();
        if (_fileTree &&
            platform::localPathWithoutTrailingSlashes(folderOf(folder)) ==
                platform::localPathWithoutTrailingSlashes(_fileTree->rootURL())) {
            createNewUntitledDirectory(nullptr);
            return;
        }
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionCreateNewFolder(
            action);
        return;
    }
    // Taking the folder away again needs a known place. A promise, or an empty URL, names no
    // folder yet and ends in the beep below.
    if (action && !action->isPromise() && !action->destinationURL().isEmpty()) {
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionCreateNewFolder(
            action);
        return;
    }
    platform::beep();
    removeAllUndoActionsAfterZeroDelay();
}

std::optional<bool>
LHFileManagerListViewController::shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *menu)
{
    // One hidden file in the selection is enough to remove Copy when operations on hidden files
    // are not allowed. hasSelectedItems also ensures that the outline exists before its items are
    // read.
    if (type == LHFileMenuActionTypeCopy && isShowingHiddenFiles() &&
        !allowFileOperationsOnHiddenItems() && hasSelectedItems() &&
        canCopySelectedItemsToClipboard()) {
        for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItems()) {
            if (item->isHiddenFile())
                return false;
        }
    }
    return LHBaseDirectoryDisplayViewController::shouldDisplayMenuItemForActionType(type, menu);
}

bool LHFileManagerListViewController::writeSelectionToPasteboard(QMimeData *pasteboard,
                                                                 const QStringList &types)
{
    // Files are offered as URLs only; a request without that type, or with nothing to write,
    // returns false and leaves the pasteboard as it was.
    if (!pasteboard || !m_outlineView || !types.contains(QLatin1String("text/uri-list")))
        return false;
    QList<QUrl> urls;
    for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItemsForTrashing())
        urls.append(item->fileURL());
    if (urls.isEmpty())
        return false;
    pasteboard->setUrls(urls);
    return true;
}

// Preview panel

qint64 LHFileManagerListViewController::numberOfPreviewItemsInPreviewPanel(platform::PreviewPanel *)
{
    return m_outlineView ? m_outlineView->selectedRowIndexes().count() : 0;
}

platform::PreviewItemPtr
LHFileManagerListViewController::previewPanelPreviewItemAtIndex(platform::PreviewPanel *,
                                                                qint64 index)
{
    if (!m_outlineView)
        return nullptr;
    const LHFileURLImageBrowserItemArray selected = m_outlineView->selectedItems();
    // The panel asks for the count and the items in separate calls, and the selection can shrink
    // in between, so an index past its end gives null.
    if (index < 0 || index >= selected.size())
        return nullptr;
    const QUrl url = selected.at(index)->fileURL();
    // Kept by URL, so a file gets the same preview item for as long as the panel is controlled
    // from here; endPreviewPanelControl empties the table.
    LHFileURLQuicklookPreviewItemPtr item = m_currentQuicklookPreviewItems.value(url);
    if (!item) {
        item = LHFileURLQuicklookPreviewItem::initWithFileURL(url, true);
        m_currentQuicklookPreviewItems.insert(url, item);
    }
    return item ? item->quicklookPreviewItemValue() : nullptr;
}

bool LHFileManagerListViewController::previewPanelHandleEvent(platform::PreviewPanel *,
                                                              QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress || !m_outlineView)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Arrow keys pressed in the panel move the list's selection, and
        // outlineViewSelectionDidChange then reloads the panel. The list gets a copy, as the
        // original event belongs to the panel; sendEvent returns only after delivery, so the copy
        // can live on the stack.
        QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
        QApplication::sendEvent(m_outlineView, &copy);
        return true;
    }
    default:
        return false;
    }
}

void LHFileManagerListViewController::endPreviewPanelControl(platform::PreviewPanel *panel)
{
    LHBaseDirectoryDisplayViewController::endPreviewPanelControl(panel);
    m_currentQuicklookPreviewItems.clear();
}

void LHFileManagerListViewController::quicklookTouchbarItemAction(QObject *)
{
    // Works as a switch, like the space bar: a visible panel is closed whatever is selected, and
    // opening one needs a selection in a visible list.
    if (platform::PreviewPanel::sharedPreviewPanelExists() &&
        platform::PreviewPanel::sharedPreviewPanel()->isVisible()) {
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
        return;
    }
    if (hasSelectedItems() && m_outlineView && !m_outlineView->isHiddenOrHasHiddenAncestor()) {
        platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        panel->reloadData();
    }
}

// Cover-flow strip

LHFileManagerListViewController::CoverFlowInstaller &
LHFileManagerListViewController::coverFlowInstaller()
{
    // One installer for the whole process. It is consulted once per controller, in loadView, so
    // setting it later does not change views already made.
    static CoverFlowInstaller installer;
    return installer;
}

void LHFileManagerListViewController::setCoverFlowInstaller(CoverFlowInstaller installer)
{
    coverFlowInstaller() = std::move(installer);
}

bool LHFileManagerListViewController::enableCoverFlow() const
{
    std::lock_guard guard(m_lock);
    return m_enableCoverFlow;
}

void LHFileManagerListViewController::setEnableCoverFlow(bool enable)
{
    std::lock_guard guard(m_lock);
    if (enable == m_enableCoverFlow)
        return;
    m_enableCoverFlow = enable;
    // Before the view is loaded only the flag changes; viewDidLoad arranges the panes by it.
    if (!isViewLoaded() || !m_splitView)
        return;
    const int height = m_splitView->height();
    const int divider = m_splitView->handleWidth();
    int position = 0;
    if (enable) {
        // An existing top height is kept, otherwise the strip takes half: a view 600 high with a
        // divider of 5 gives 295 above and 300 below. A view too low for that falls back to the
        // edge distance.
        const int top = m_splitView->sizes().value(0);
        position = top > 0 ? top : height / 2 - divider;
        if (position <= 0)
            position = DividerEdgeDistance;
    }
    m_splitView->setSizes({position, std::max(0, height - position - divider)});
    const bool processing = _fileTree && _fileTree->isProcessing();
    m_outlineView->setShowCoverFlowProgress(processing);
    layoutSplitViewPanes();
    // Changes missed while the strip was off are caught up with here, unless the tree is still
    // processing.
    if (!processing && m_markCoverFlowDirty)
        m_outlineView->forceReloadCoverFlow();
    m_markCoverFlowDirty = false;
}

void LHFileManagerListViewController::layoutSplitViewPanes()
{
    if (!m_splitView)
        return;
    // Qt numbers the handle left of or above each pane, so the one between the two panes is handle
    // 1; handle 0 is always hidden.
    QSplitterHandle *handle = m_splitView->handle(1);
    const int height = m_splitView->height();
    // Dragged, the divider keeps its distance from both edges.
    const int edge = m_enableCoverFlow ? DividerEdgeDistance : 0;
    m_coverFlowPane->setMinimumHeight(edge);
    m_listPane->setMinimumHeight(edge);
    // Off, the strip's pane is hidden, and its divider with it: the list fills the view.
    m_coverFlowPane->setVisible(m_enableCoverFlow);
    if (handle)
        handle->setEnabled(m_enableCoverFlow);
    if (!m_enableCoverFlow) {
        // Comes after the minimum heights are set to 0; otherwise the strip's pane could not
        // shrink to nothing.
        m_splitView->setSizes({0, height});
        return;
    }
    // The list gets half and the strip the rest less the divider: 600 high with a divider of 5
    // gives 295 and 300. In a very low view the strip stops at 0.
    const int list = height / 2;
    m_splitView->setSizes({std::max(0, height - list - m_splitView->handleWidth()), list});
}

bool LHFileManagerListViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Every resize puts the divider back in the middle.
    if (watched == m_splitView && event->type() == QEvent::Resize)
        layoutSplitViewPanes();
    // Drag enter and move events derive from QDropEvent in Qt, so one cast reads the position from
    // either.
    if (m_outlineView && watched == m_outlineView->viewport() && m_dragAndDropHandler) {
        // The handler takes drags before the outline sees them; folders still spring open.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            m_outlineView->springLoadFolderAt(
                static_cast<QDropEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Drop)
            m_outlineView->stopSpringLoading();
        // Returning true keeps the event from the outline, so spring-loading has to be handled
        // before this call.
        if (m_dragAndDropHandler->handleViewportEvent(event))
            return true;
    }
    return LHBaseDirectoryDisplayViewController::eventFilter(watched, event);
}

// Font size

quint32 LHFileManagerListViewController::classFontSize()
{
    return quint32(lhfm_storedFontSize(LHFMAKFontSizeToUseForListViewKey));
}

void LHFileManagerListViewController::setClassFontSize(quint32 size)
{
    // The stored size is shared by all lists. Each loaded controller listens for the notification
    // named here and reads the value again, so nothing has to be set on them one by one.
    lhfm_setStoredFontSize(size, LHFMAKFontSizeToUseForListViewKey,
                           QLatin1String(LHFMVKListViewFontSizeChanged),
                           LHStoredFontSizeSameAs::StoredValue);
}

quint32 LHFileManagerListViewController::fontSize() const
{
    std::lock_guard guard(m_lock);
    return m_fontSize;
}

void LHFileManagerListViewController::setFontSize(quint32 size)
{
    std::lock_guard guard(m_lock);
    if (size == m_fontSize)
        return;
    // Stored before the rename check, so that the end of the rename finds a size differing from
    // the loader's and applies it.
    m_fontSize = size;
    // A rename keeps its rows as they are; its end applies the size.
    if (m_outlineView && m_outlineView->inEditingSession())
        return;
    applyFontSizeLocked();
}

void LHFileManagerListViewController::applyFontSizeLocked()
{
    if (!m_rowViewDataLoader || !m_outlineView)
        return;
    // The loader's text size and the row height change together: at size 13 a row is 19 high. Both
    // callers hold m_lock already, so it is not taken again here.
    m_rowViewDataLoader->setFontSize(m_fontSize);
    m_outlineView->setRowHeight(
        int(LHFileManagerListOutlineViewRowDataLoader::preferredRowHeightForFontSize(m_fontSize)));
}

void LHFileManagerListViewController::listViewFontSizeDidChangeNotification(
    const platform::Notification &notification)
{
    if (notification.name == QLatin1String(LHFMVKListViewFontSizeChanged))
        setFontSize(classFontSize());
}

// Dark mode

bool LHFileManagerListViewController::darkModeEnabled() const
{
    std::lock_guard guard(m_lock);
    return m_darkModeEnabled;
}

void LHFileManagerListViewController::setDarkModeEnabled(bool enabled)
{
    std::lock_guard guard(m_lock);
    if (enabled == m_darkModeEnabled)
        return;
    m_darkModeEnabled = enabled;
    // Without a view only the flag is kept; viewDidLoad applies it when it is on.
    if (isViewLoaded())
        applyDarkModeLocked();
}

void LHFileManagerListViewController::applyDarkModeLocked()
{
    QWidget *view = viewIfLoaded();
    if (!view || !m_outlineView)
        return;
    if (m_darkModeEnabled) {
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
        view->setPalette(dark);
        m_outlineView->setPalette(dark);
        // Dark rows all share the Base colour, so alternation is switched off; the light branch
        // switches it on again.
        m_outlineView->setAlternatingRowColors(false);
        m_outlineView->setDarkModeEnabled(true);
        if (QSplitterHandle *handle = m_splitView ? m_splitView->handle(1) : nullptr) {
            QPalette divider = handle->palette();
            divider.setColor(QPalette::Window, Qt::black);
            handle->setPalette(divider);
            // A widget fills itself with its palette's window colour only when this is on, so the
            // black divider needs both settings.
            handle->setAutoFillBackground(true);
        }
    } else {
        view->setPalette(QApplication::palette());
        m_outlineView->setDarkModeEnabled(false);
        if (QSplitterHandle *handle = m_splitView ? m_splitView->handle(1) : nullptr) {
            handle->setPalette(QApplication::palette());
            handle->setAutoFillBackground(false);
        }
        // The rows shown get the platform's alternating backgrounds again.
        QPalette palette = QApplication::palette();
        const QList<QColor> colours = alternatingRowColours();
        palette.setColor(QPalette::Base, colours.value(0));
        palette.setColor(QPalette::AlternateBase, colours.value(1));
        m_outlineView->setPalette(palette);
        m_outlineView->setAlternatingRowColors(true);
    }
    if (m_splitView)
        m_splitView->update();
    // The cells take the outline's palette each time they are painted, so a repaint is enough to
    // give them the new colours.
    m_outlineView->viewport()->update();
}

// Sharing and tags

QList<QUrl> LHFileManagerListViewController::URLsForSharingServiceChooserPopUpButton(
    LHSharingServiceChooserPopUpButton *)
{
    QList<QUrl> urls;
    // Where sharing is not allowed the button gets an empty list, whatever is selected.
    if (!canShareFiles() || !m_outlineView)
        return urls;
    for (const LHFileURLImageBrowserItemPtr &item : m_outlineView->selectedItems())
        urls.append(item->fileURL());
    return urls;
}

void LHFileManagerListViewController::finderTagChooserTouchBarItemDidChangeSelectedTags(
    LHFinderTagChooserTouchBarItem *, const QStringList &tags)
{
    // The choice takes the same path as the menu: the tags are put into the menu's tag item, which
    // is then handed to tagSelectedItems. Without a menu or a tag item nothing is tagged.
    LHFileMenu *menu = rightClickMenu();
    LHFinderTagMenuItem *item = menu ? menu->tagChooserControlMenuItem() : nullptr;
    if (!item)
        return;
    item->setSelectedTags(tags);
    tagSelectedItems(item);
}

void LHFileManagerListViewController::finderTagChooserTouchBarItemDidExpand(
    LHFinderTagChooserTouchBarItem *item)
{
    if (!item || !m_outlineView)
        return;
    const LHFileURLImageBrowserItemArray selected = m_outlineView->selectedItems();
    if (selected.isEmpty())
        return;
    // As in the context menu, differing tags show as none, so the first file's tags are not
    // presented as those of the whole selection.
    item->setSelectedTagNames(LHFileURLImageBrowserItem::doItemsHaveTheSameFileTagNames(selected)
                                  ? selected.first()->fileTagNames()
                                  : QStringList());
}
