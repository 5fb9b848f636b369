// The column browser over a small real folder hierarchy, with a recording test delegate whose
// folders list their children at once (no background loading).
#include "filemanager/listcolumn/LHFileSystemBrowser.h"

#include "platform/desktop/Sound.h"

#include "support/TestFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>

namespace {

// A slash cannot be part of a file name, so the closing tag becomes "<|b>". What is left still has
// "<b>" and "&", which change when read as markup, and is too long for a column of the usual
// width.
const QString LongMarkupName =
    QStringLiteral("<b>Quarterly numbers & the partner review, second draft</b>.txt")
        .replace(QLatin1Char('/'), QLatin1Char('|'));

using ItemPtr = LHFileURLImageBrowserItemPtr;
using Item = LHFileURLImageBrowserItem;

// Folder items get their children from the disk, sorted by name, when made.
ItemPtr makeItem(const QString &path)
{
    // Calls itself for each entry, so the whole hierarchy below the path is loaded before the
    // browser asks for anything. The disk is read only here: a file made later does not show up in
    // the items.
    const QFileInfo info(path);
    if (!info.isDir())
        return Item::itemWithFileURL(QUrl::fromLocalFile(path));
    ItemPtr item = Item::itemWithFileURL(fixtures::folderURL(path));
    QList<ItemPtr> children;
    // Leaving out "." and ".." is essential, as the recursion would otherwise never end.
    for (const QFileInfo &each :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        children.append(makeItem(each.filePath()));
    // Set for an empty folder too, so that no children can be told from children never loaded,
    // where the cache is null.
    item->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));
    return item;
}

// Serves the browser from the ready-made caches and writes down what the browser asks and reports,
// so that tests can check order and number of calls as well as the visible result.
class TestDelegate : public LHFileSystemBrowserDelegate
{
public:
    ItemPtr root;
    // One entry for each time the browser asks for a child count, in order, which shows the
    // columns it loaded and in what sequence.
    QList<ItemPtr> countedParents;
    int reloads = 0;
    QList<QPair<qint64, qint64>> lastColumnChanges;
    QStringList renames;
    bool abortFlagAtRename = false;

    ItemPtr rootItemForBrowser(LHFileSystemBrowserView *) override { return root; }
    qint64 numberOfChildrenOfItem(LHFileSystemBrowserView *, const ItemPtr &item) override
    {
        countedParents.append(item);
        // A missing item and a folder whose children were never loaded both count as having no
        // children.
        const auto children = item ? item->childrenCache() : nullptr;
        return children ? children->count() : 0;
    }
    ItemPtr child(LHFileSystemBrowserView *, qint64 index, const ItemPtr &item) override
    {
        // There is no range or null check: the browser has to stay within the count given by
        // numberOfChildrenOfItem.
        return item->childrenCache()->at(index);
    }
    bool isLeafItem(LHFileSystemBrowserView *, const ItemPtr &item) override
    {
        return !item->doesFileURLRepresentDirectory();
    }
    std::optional<bool> shouldEditItem(LHFileSystemBrowserView *, const ItemPtr &) override
    {
        return true;
    }
    bool respondsToSetObjectValue() const override { return true; }
    void setObjectValue(LHFileSystemBrowserView *browser, const QString &name,
                        const ItemPtr &) override
    {
        renames.append(name);
        // Read before the session is ended, because setInEditingSession(false) clears this flag as
        // well. The other way round it would be false every time.
        abortFlagAtRename =
            browser
                ->controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs();
        browser->setInEditingSession(false);
    }
    QWidget *previewViewControllerForLeafItem(LHFileSystemBrowserView *,
                                              const ItemPtr &item) override
    {
        return new QLabel(item->fileTitle());
    }
    void didChangeLastColumn(LHFileSystemBrowserView *, qint64 oldLast, qint64 newLast) override
    {
        lastColumnChanges.append({oldLast, newLast});
    }
    void fileSystemBrowserDidReload(LHFileSystemBrowserView *) override { ++reloads; }
};

} // namespace

// Every test gets its own folder, delegate and browser from init, so a test may change items or
// selections without affecting the next one. The beep handler is set once and serves them all.
class TestLHFileSystemBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void forcedReloadGoesRightToLeftAndNotifiesOnce();
    void forcedReloadOfAnEmptyBrowserLoadsColumnZero();
    void visibleWidthsAndPoints();
    void allColumnWidthsNameEachColumnsFolder();
    void arrowKeys_data();
    void arrowKeys();
    void arrowsWithoutSelectionAreThePlatforms();
    void leftRightAndTypingMoveTheSelection();
    void escapeWithoutRenameDoesNothing();
    void reloadDuringRenameMarksItForAbort();
    void itemsAtRowsAreTheRowsThatExistInOrder();
    void exposingAnItemSelectsItsAncestors();
    void exposingPastAnUnloadedFolderAnswersMinusOne();
    void previewFollowsTheLastBranchColumn();
    void cutNamesGetAPlainTextTip();

private:
    // Shows columns 0-2: root, "a", "a/b".
    void openThreeColumns();
    qint64 rowOf(qint64 column, const QString &name) const;

    std::unique_ptr<fixtures::TestFolder> m_folder;
    std::shared_ptr<TestDelegate> m_delegate;
    std::unique_ptr<LHFileSystemBrowserView> m_browser;
    // Counts the beeps since the end of init; the arrow key tests expect none.
    int m_beeps = 0;
};

void TestLHFileSystemBrowser::initTestCase()
{
    // Sends QStandardPaths to separate test locations, so the user's own settings and data are
    // left alone.
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

// Runs before each test and each data row. Root lists a, f1.txt and f2.txt; "a" lists b, u and
// x.txt; "b" lists c.txt, d.txt and the long name; "u" lists z.txt. No column is loaded yet, so a
// test starts with loadColumnZero or a reload.
void TestLHFileSystemBrowser::init()
{
    m_folder = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_folder->folder(QStringLiteral("root/a/b")) &&
            m_folder->folder(QStringLiteral("root/a/u")));
    for (const QString &name : {QStringLiteral("root/a/b/c.txt"), QStringLiteral("root/a/b/d.txt"),
                                QStringLiteral("root/a/x.txt"), QStringLiteral("root/f1.txt"),
                                QStringLiteral("root/f2.txt"), QStringLiteral("root/a/u/z.txt"),
                                QStringLiteral("root/a/b/") + LongMarkupName})
        QVERIFY(m_folder->file(name));
    m_delegate = std::make_shared<TestDelegate>();
    // Has to come after the files are written, since makeItem reads the disk just once.
    m_delegate->root = makeItem(m_folder->path(QStringLiteral("root")));
    m_browser = std::make_unique<LHFileSystemBrowserView>();
    // Wide enough for two columns with free space to their right, which visibleWidthsAndPoints
    // relies on.
    m_browser->resize(1200, 400);
    m_browser->setDelegate(m_delegate);
    m_browser->show();
    // Focus, column frames and key events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_browser.get()));
    m_beeps = 0;
}

// The browser goes first, while the delegate and the folder it shows still exist.
void TestLHFileSystemBrowser::cleanup()
{
    m_browser.reset();
    m_delegate.reset();
    m_folder.reset();
}

// Finds rows by name so that tests do not depend on the sort order. The answer is -1 when the name
// is not listed or the column is not loaded.
qint64 TestLHFileSystemBrowser::rowOf(qint64 column, const QString &name) const
{
    for (qint64 row = 0; row < m_browser->numberOfRowsInColumn(column); ++row) {
        if (m_browser->itemAtRow(row, column)->fileTitle() == name)
            return row;
    }
    return -1;
}

// Selecting a folder opens its children in the next column, so "b" can only be looked up once "a"
// is selected. A failed check here leaves this helper but not the calling test, which runs on.
void TestLHFileSystemBrowser::openThreeColumns()
{
    m_browser->loadColumnZero();
    m_browser->selectRow(rowOf(0, QStringLiteral("a")), 0);
    m_browser->selectRow(rowOf(1, QStringLiteral("b")), 1);
    QCOMPARE(m_browser->lastColumn(), 2);
}

// The count requests give the order away: b's column first, then a's, then the root's. Three
// columns are loaded, but the delegate hears of only one reload.
void TestLHFileSystemBrowser::forcedReloadGoesRightToLeftAndNotifiesOnce()
{
    openThreeColumns();
    const ItemPtr b = m_browser->parentForItemsInColumn(2);
    // Opening the columns asked for counts too, so both records are emptied just before the
    // reload.
    m_delegate->countedParents.clear();
    m_delegate->reloads = 0;
    m_browser->forceReloadEveryColumnAndInvalidateChildrenCache(false);
    QCOMPARE(m_delegate->reloads, 1);
    QCOMPARE(m_delegate->countedParents.size(), 3);
    QCOMPARE(m_delegate->countedParents.at(0), b);
    QCOMPARE(m_delegate->countedParents.at(1), m_browser->parentForItemsInColumn(1));
    QCOMPARE(m_delegate->countedParents.at(2), m_delegate->root);
    // The selections survive, so the three columns stay open.
    QCOMPARE(m_browser->lastColumn(), 2);
    QCOMPARE(m_browser->parentForItemsInColumn(2), b);

    // A plain reload of one column notifies by itself.
    m_browser->reloadColumn(1);
    QCOMPARE(m_delegate->reloads, 2);
}

void TestLHFileSystemBrowser::forcedReloadOfAnEmptyBrowserLoadsColumnZero()
{
    // Showing the browser does not load anything by itself; -1 means that there are no columns.
    QCOMPARE(m_browser->lastColumn(), -1);
    m_browser->forceReloadEveryColumnAndInvalidateChildrenCache(true);
    QCOMPARE(m_browser->lastColumn(), 0);
    QCOMPARE(m_browser->parentForItemsInColumn(0), m_delegate->root);
    QCOMPARE(m_delegate->reloads, 1);
    QCOMPARE(m_browser->numberOfRowsInColumn(0), 3);
}

// The total leaves out the last visible column: with one column it is 0, and with two it is the
// width of column 0. The comparisons that wait are there because the visible columns settle in the
// event loop.
void TestLHFileSystemBrowser::visibleWidthsAndPoints()
{
    m_browser->loadColumnZero();
    QTRY_COMPARE(m_browser->lastVisibleColumn(), 0);
    QCOMPARE(m_browser->totalWidthOfVisibleColumns(), 0.0);

    m_browser->selectRow(rowOf(0, QStringLiteral("a")), 0);
    QTRY_COMPARE(m_browser->lastVisibleColumn(), 1);
    QCOMPARE(m_browser->totalWidthOfVisibleColumns(), qreal(m_browser->frameOfColumn(0).width()));

    const QRect second = m_browser->frameOfColumn(1);
    QCOMPARE(m_browser->columnIndexForPoint(second.center()), 1);
    QCOMPARE(m_browser->columnIndexForPoint(m_browser->frameOfColumn(0).center()), 0);
    // Right of the last visible column, inside the browser.
    const QPoint beyond(second.right() + 20, second.center().y());
    // Makes sure the point is still inside the browser, so that -1 can only mean that no column
    // lies there.
    QVERIFY(beyond.x() < m_browser->width());
    QCOMPARE(m_browser->columnIndexForPoint(beyond), -1);
}

// Each width is stored with the URL of the folder its column shows. Widening column 1 to 300 must
// change that entry alone, so column 0 still reports the default.
void TestLHFileSystemBrowser::allColumnWidthsNameEachColumnsFolder()
{
    QVERIFY(m_browser->allColumnWidths().isEmpty());
    openThreeColumns();
    m_browser->setWidthOfColumn(300, 1);
    const QList<LHColumnBrowserViewWidthRestore> widths = m_browser->allColumnWidths();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(0).urlForColumn(), m_folder->folderURL(QStringLiteral("root")));
    QCOMPARE(widths.at(1).urlForColumn(), m_folder->folderURL(QStringLiteral("root/a")));
    QCOMPARE(widths.at(2).urlForColumn(), m_folder->folderURL(QStringLiteral("root/a/b")));
    QCOMPARE(widths.at(1).columnWidth(), 300.0);
    QCOMPARE(widths.at(0).columnWidth(), LHColumnBrowserViewWidthRestore::defaultColumnWidth());
}

// The ends of the list are covered as well: moving past the last row or above row 0 keeps the
// selection and does not wrap round.
void TestLHFileSystemBrowser::arrowKeys_data()
{
    // The rows below may pass plain literals, since Qt Test stores a const char pointer as a
    // QString.
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    // Root rows: a, f1.txt, f2.txt.
    QTest::newRow("down moves one row") << "a" << int(Qt::Key_Down) << 0 << "f1.txt";
    QTest::newRow("up moves one row") << "f2.txt" << int(Qt::Key_Up) << 0 << "f1.txt";
    QTest::newRow("down on the last row stays") << "f2.txt" << int(Qt::Key_Down) << 0 << "f2.txt";
    QTest::newRow("up on row 0 stays") << "a" << int(Qt::Key_Up) << 0 << "a";
    QTest::newRow("shift down moves, not extends")
        << "a" << int(Qt::Key_Down) << int(Qt::ShiftModifier) << "f1.txt";
}

void TestLHFileSystemBrowser::arrowKeys()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    m_browser->loadColumnZero();
    m_browser->selectRow(rowOf(0, start), 0);
    QWidget *list = m_browser->columnListView(0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    const platform::IndexSet rows = m_browser->selectedRowIndexesInColumn(0);
    // Exactly one selected row is what shows that Shift did not extend the selection.
    QCOMPARE(rows.count(), 1);
    QCOMPARE(m_browser->itemAtRow(rows.firstIndex(), 0)->fileTitle(), expected);
    QCOMPARE(m_beeps, 0);
    // Selecting a file in column 0 leaves only its preview beside it; a folder opens.
    QCOMPARE(m_browser->lastColumn(), 1);
}

void TestLHFileSystemBrowser::arrowsWithoutSelectionAreThePlatforms()
{
    m_browser->loadColumnZero();
    QCOMPARE(m_browser->selectedColumn(), -1);
    // The event is made by hand and passed in directly, because the returned false, meaning that
    // the browser leaves the key alone, could not be seen through keyClick.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QVERIFY(!m_browser->interpretKeyEvents({&down}));
    // The list view then moves on from its current row, as it always does.
    auto *list = qobject_cast<QListView *>(m_browser->columnListView(0));
    list->setFocus();
    // The list may have a current row although nothing is selected. Without one (-1) Down selects
    // row 0; with current row 0 it selects row 1.
    const int before = list->currentIndex().row();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(m_browser->selectedRowInColumn(0), before < 0 ? 0 : before + 1);
    QCOMPARE(m_beeps, 0);
}

// Right selects the first row of the next column and takes the focus there. Left comes back to
// "a", which was still selected, and keeps column 1 open but without a selection.
void TestLHFileSystemBrowser::leftRightAndTypingMoveTheSelection()
{
    m_browser->loadColumnZero();
    m_browser->selectRow(rowOf(0, QStringLiteral("a")), 0);
    QWidget *root = m_browser->columnListView(0);
    root->setFocus();
    QTest::keyClick(root, Qt::Key_Right);
    QCOMPARE(m_browser->selectedColumn(), 1);
    QCOMPARE(m_browser->selectedRowInColumn(1), 0);
    QVERIFY(m_browser->columnListView(1)->hasFocus());

    QTest::keyClick(m_browser->columnListView(1), Qt::Key_Left);
    QCOMPARE(m_browser->selectedColumn(), 0);
    QCOMPARE(m_browser->selectedRowInColumn(0), rowOf(0, QStringLiteral("a")));
    QCOMPARE(m_browser->lastColumn(), 1);
    QVERIFY(root->hasFocus());

    // Typing a name's beginning selects it, and a file opens its preview.
    QTest::keyClicks(root, QStringLiteral("f2"));
    QCOMPARE(m_browser->selectedRowInColumn(0), rowOf(0, QStringLiteral("f2.txt")));
    // The preview takes up a column of its own, whose parent is the previewed file itself.
    QCOMPARE(m_browser->parentForItemsInColumn(1)->fileTitle(), QStringLiteral("f2.txt"));
    QVERIFY(m_browser->previewWidget());
}

// With no editor open, Escape must not close a column, drop the selection or reach the delegate as
// a rename.
void TestLHFileSystemBrowser::escapeWithoutRenameDoesNothing()
{
    openThreeColumns();
    QWidget *list = m_browser->columnListView(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    QCOMPARE(m_browser->lastColumn(), 2);
    QCOMPARE(m_browser->selectedRowInColumn(1), rowOf(1, QStringLiteral("b")));
    QVERIFY(!m_browser->inEditingSession());
    QVERIFY(
        !m_browser
             ->controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs());
    QVERIFY(m_delegate->renames.isEmpty());
}

// The reload sets the abort mark and then closes the editor, which hands the typed name to the
// delegate's setObjectValue. There the mark is read and the session ended, so by the time
// reloadColumn returns both flags are down again.
void TestLHFileSystemBrowser::reloadDuringRenameMarksItForAbort()
{
    m_browser->loadColumnZero();
    m_browser->editItemAtIndexPath(rowOf(0, QStringLiteral("f1.txt")), 0, true);
    QVERIFY(m_browser->fieldEditor());
    // The test starts the session itself, so that the reload finds a rename in progress.
    m_browser->setInEditingSession(true);
    m_browser->fieldEditor()->setText(QStringLiteral("valid.txt"));
    m_browser->reloadColumn(0);
    // The editor ended with the typed name, marked to be dropped; ending clears both flags.
    QCOMPARE(m_delegate->renames, QStringList {QStringLiteral("valid.txt")});
    QVERIFY(m_delegate->abortFlagAtRename);
    QVERIFY(!m_browser->inEditingSession());
    QVERIFY(
        !m_browser
             ->controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs());
}

// Rows are added as 2, 0 and 3, but the set is walked in ascending order, so "a" comes before
// f2.txt. Root has three rows, 0 to 2, so row 3 is passed over without leaving a null item.
void TestLHFileSystemBrowser::itemsAtRowsAreTheRowsThatExistInOrder()
{
    openThreeColumns();
    platform::IndexSet rows;
    rows.addIndex(rowOf(0, QStringLiteral("f2.txt")));
    rows.addIndex(rowOf(0, QStringLiteral("a")));
    rows.addIndex(m_browser->numberOfRowsInColumn(0));
    QStringList names;
    for (const ItemPtr &item : m_browser->itemsAtRowIndexes(rows, 0))
        names.append(item->fileTitle());
    QCOMPARE(names, (QStringList {QStringLiteral("a"), QStringLiteral("f2.txt")}));
    // A column that does not exist has no rows.
    QVERIFY(m_browser->itemsAtRowIndexes(rows, 7).isEmpty());
    QVERIFY(m_browser->itemsAtRowIndexes(rows, -1).isEmpty());
}

void TestLHFileSystemBrowser::exposingAnItemSelectsItsAncestors()
{
    m_browser->loadColumnZero();
    // A new item for the same file, not the one in b's cache, so it can only be found by comparing
    // what the items stand for and not their pointers.
    const ItemPtr d = Item::itemWithFileURL(m_folder->url(QStringLiteral("root/a/b/d.txt")));
    // Without exposing, only the open columns are searched, and d.txt is not listed yet. With it,
    // the browser selects "a" and then "b", and answers 2, the column that now lists d.txt.
    QCOMPARE(m_browser->parentColumnForItem(d, false), -1);
    QCOMPARE(m_browser->parentColumnForItem(d, true), 2);
    QCOMPARE(m_browser->itemAtRow(m_browser->selectedRowInColumn(0), 0)->fileTitle(),
             QStringLiteral("a"));
    QCOMPARE(m_browser->itemAtRow(m_browser->selectedRowInColumn(1), 1)->fileTitle(),
             QStringLiteral("b"));
    // Listed now: found without opening anything.
    QCOMPARE(m_browser->parentColumnForItemIsEqualCompare(d), 2);
    QCOMPARE(m_browser->parentColumnForItemIsEqualCompare(d, true), 2);
}

void TestLHFileSystemBrowser::exposingPastAnUnloadedFolderAnswersMinusOne()
{
    m_browser->loadColumnZero();
    // "u" is listed in "a" but its own children were never loaded.
    const ItemPtr a = m_browser->itemAtRow(rowOf(0, QStringLiteral("a")), 0);
    // The children are shown in the order of this cache, so the index also serves as the row of
    // "u" in column 1 further down.
    const qint64 uIndex =
        a->childrenCache()->indexOfURL(m_folder->folderURL(QStringLiteral("root/a/u")));
    QVERIFY(uIndex >= 0);
    // The replacement has no children cache, so the delegate counts no children for it. It is put
    // in before "a" is opened, so column 1 is filled with the new item.
    a->childrenCache()->replaceAt(
        uIndex, Item::itemWithFileURL(m_folder->folderURL(QStringLiteral("root/a/u"))));
    const ItemPtr z = Item::itemWithFileURL(m_folder->url(QStringLiteral("root/a/u/z.txt")));
    QCOMPARE(m_browser->parentColumnForItem(z, true), -1);
    // It followed "a" and "u" as far as they were loaded.
    QCOMPARE(m_browser->selectedRowInColumn(0), rowOf(0, QStringLiteral("a")));
    QCOMPARE(m_browser->selectedRowInColumn(1), uIndex);
    // Nothing is selected below "u", as z.txt could not be found there.
    QCOMPARE(m_browser->selectedRowInColumn(2), -1);
}

// With x.txt selected, column 2 holds the preview and is the last column, while the last branch
// column is still column 1. Clearing the selection there takes the preview away and leaves "a"
// open.
void TestLHFileSystemBrowser::previewFollowsTheLastBranchColumn()
{
    m_browser->loadColumnZero();
    m_browser->selectRow(rowOf(0, QStringLiteral("a")), 0);
    const qint64 x = rowOf(1, QStringLiteral("x.txt"));
    m_browser->selectRow(x, 1);
    QCOMPARE(m_browser->lastColumn(), 2);
    QVERIFY(m_browser->previewWidget());
    QCOMPARE(m_browser->parentForItemsInColumn(2)->fileTitle(), QStringLiteral("x.txt"));
    QCOMPARE(m_browser->getSelectedRowsForIndexesInLastBranchColumn(), platform::IndexSet(x));
    // Only the latest change is checked, as opening "a" was reported before it.
    QCOMPARE(m_delegate->lastColumnChanges.constLast(), (QPair<qint64, qint64>(1, 2)));

    m_browser->clearBrowserSelectionInLastBranchColumn();
    QCOMPARE(m_browser->selectedRowInColumn(1), -1);
    QCOMPARE(m_browser->lastColumn(), 1);
    QVERIFY(!m_browser->previewWidget());
}

void TestLHFileSystemBrowser::cutNamesGetAPlainTextTip()
{
    openThreeColumns();
    // The tip exists only for a name too long for its column; c.txt fits and gets an empty string.
    const QString tip = m_browser->expansionToolTipForRow(rowOf(2, LongMarkupName), 2);
    QVERIFY(!tip.isEmpty());
    // Shown as markup, the tip reads exactly as the name.
    QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), LongMarkupName);
    // If the name were put into the tip unescaped, "<b>" would be taken as formatting and be
    // missing from the plain text compared above.
    QVERIFY(m_browser->expansionToolTipForRow(rowOf(2, QStringLiteral("c.txt")), 2).isEmpty());
}

QTEST_MAIN(TestLHFileSystemBrowser)
#include "tst_lhfilesystembrowser.moc"
