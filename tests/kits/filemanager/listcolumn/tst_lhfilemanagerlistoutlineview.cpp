// The list's outline over real folders shown through the directory tree's outline model: sort
// indicators and header clicks, context clicks on empty space, renaming by click and by Return,
// what a rename freezes and how every way out of it releases the list, the cover-flow arrows,
// the selection helpers and the reload notification.

#include "filemanager/listcolumn/LHDirectoryTreeListOutlineDataSource.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHDirectoryTreeFileManagerListOutlineViewDataEventSource.h"
#include "filemanager/model/LHDirectoryTreeOutlineDataSource.h"
#include "filemanager/model/LHFileItemOrderedSet.h"

#include "platform/runtime/NotificationCenter.h"

#include "support/FolderFixtures.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace fixtures;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using View = LHFileManagerListOutlineView;

namespace {

// Answers the view's questions about renames from two flags and writes down each call, so a test
// can compare which rows and titles came through. The responds methods all return true, which
// tells the view that every optional call is implemented here.
struct RecordingDataSource : LHFileManagerListOutlineViewDataSource
{
    bool respondsToShouldBeginEditingTitle() const override { return true; }
    bool outlineViewShouldBeginEditingTitleForRowAtIndex(View *, qint64 row) override
    {
        askedToBegin << row;
        return allowEditing;
    }
    bool respondsToCommitEditingTitle() const override { return true; }
    bool outlineViewCommitEditingTitleForRowAtIndex(View *view, const QString &title,
                                                    qint64 row) override
    {
        // The list is already out of its rename when it is asked.
        commits << qMakePair(title, row);
        editingWhenCommitted = view->inEditingSession();
        return acceptCommit;
    }
    bool respondsToFinishedEditingTitle() const override { return true; }
    void outlineViewFinishedEditingTitleForRowAtIndexDidCommit(View *, qint64 row,
                                                               bool didCommit) override
    {
        finished << qMakePair(row, didCommit);
    }
    bool respondsToIdentifierForEditableColumn() const override { return true; }
    QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(View *,
                                                                                   qint64) override
    {
        return QStringLiteral("Name");
    }

    bool allowEditing = true;
    bool acceptCommit = true;
    // Starts as true, so a later check for false can pass only if a commit was really asked for
    // while the view was out of its editing session.
    bool editingWhenCommitted = true;
    QList<qint64> askedToBegin;
    QList<QPair<QString, qint64>> commits;
    QList<QPair<qint64, bool>> finished;
};

// Counts what the view hands over and changes nothing in the view itself, so any change a test
// sees there is the view's own doing.
struct RecordingDelegate : LHFileManagerListOutlineViewDelegate
{
    bool respondsToBackgroundWasRightClicked() const override { return true; }
    void outlineViewBackgroundWasRightClickedWithEvent(View *, const QMouseEvent *) override
    {
        ++backgroundClicks;
    }
    bool respondsToSwallowKeyDown() const override { return true; }
    bool swallowOutlineViewKeyDownEvent(View *, const QKeyEvent *) override
    {
        ++keysAsked;
        // Returning false leaves the key to the view, so the count goes up and the view still acts
        // on the key.
        return false;
    }
    void outlineViewDidClickTableColumn(View *view, const QString &identifier) override
    {
        // Asks the view, during the click itself, which policy the click stands for. The answer is
        // recorded but not synced back, so a test can check that the header has not changed yet.
        clickedPolicies << view->arrangeFilesPolicyForClickedTableColumn(identifier);
    }

    int backgroundClicks = 0;
    int keysAsked = 0;
    QList<qint64> clickedPolicies;
};

// Stands in for the cover-flow strip. Only the two flags and the list of nudges matter to the
// tests; the other methods are there to satisfy the interface and do nothing or give a neutral
// answer.
struct TestBinder : LHFileManagerOutlineViewCoverFlowBinding
{
    bool isCoverFlowViewHidden() const override { return hidden; }
    bool isCoverFlowViewVertical() const override { return vertical; }
    void attemptToNudgeCoverFlowViewLeft() override { nudges << QStringLiteral("left"); }
    void attemptToNudgeCoverFlowViewRight() override { nudges << QStringLiteral("right"); }
    void forceReloadCoverFlow() override { }
    void informCoverFlowOfDirectoryChangeEvent() override { }
    void setShowCoverFlowProgress(bool) override { }
    qint64 numberOfItemsInCoverFlowView() const override { return 0; }
    bool darkModeEnabledForCoverFlow() const override { return false; }
    void setDarkModeEnabledForCoverFlow(bool) override { }

    // The defaults describe a strip that is shown and horizontal, the one combination in which the
    // left and right arrows are expected to nudge it.
    bool hidden = false;
    bool vertical = false;
    QStringList nudges;
};

// The list view controller as the tree's data event source for renames.
struct RenamingEventSource : LHDirectoryTreeFileManagerListOutlineViewDataEventSource
{
    bool respondsToOutlineViewShouldBeginEditingTitleForRowAtIndex() const override { return true; }
    bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *,
                                                         qint64) override
    {
        return true;
    }
    bool respondsToOutlineViewCommitEditingTitleForRowAtIndex() const override { return true; }
    bool outlineViewCommitEditingTitleForRowAtIndex(LHDirectoryTreeListOutlineView *,
                                                    const QString &title, qint64 row) override
    {
        commits << qMakePair(title, row);
        // The title is accepted whatever it is, so the finish that follows has to report didCommit
        // as true.
        return true;
    }
    bool respondsToOutlineViewFinishedEditingTitleForRowAtIndexDidCommit() const override
    {
        return true;
    }
    void outlineViewFinishedEditingTitleForRowAtIndexDidCommit(LHDirectoryTreeListOutlineView *,
                                                               qint64 row, bool didCommit) override
    {
        finished << qMakePair(row, didCommit);
    }
    bool respondsToOutlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress()
        const override
    {
        return true;
    }
    QString outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        LHDirectoryTreeListOutlineView *, qint64) override
    {
        return QStringLiteral("Name");
    }
    QList<QPair<QString, qint64>> commits;
    QList<QPair<qint64, bool>> finished;
};

// A tree on a folder shown by the list's outline, in a window of its own.
struct Fixture
{
    // Builds the list but does not read the folder; a test calls load() for that. The expected
    // count is of top-level rows only, so a folder made by makeSmallFolder needs 4 although it
    // holds six entries in all.
    explicit Fixture(const QString &folder, int expectedRows)
        : path(folder)
        , expected(expectedRows)
    {
        view.resize(760, 260);
        view.setListDataSource(&dataSource);
        view.setListDelegate(&delegate);
        tree = LHDirectoryTree::initWithRootURL(folderURL(folder));
        // From here on the view's model is the tree's outline model, which load() counts rows on
        // and the "row gone" case later detaches.
        tree->registerTreeAsDatasourceOfOutlineView(&view);
        view.show();
    }
    // The destructor's body runs before any member is destroyed, so the folder watch ends while
    // the view and the tree both still exist.
    ~Fixture() { tree->invalidateFolderWatch(); }

    // Scans the folder and waits until the scan is over, processing is over and the model shows
    // the expected number of rows. All three are needed, because the row lookups in the tests
    // depend on a list that is complete and settled. A wrong expected count makes this return
    // false.
    bool load()
    {
        tree->startScanning();
        return waitUntil([this] {
            return !tree->isDoingHardScan() && !tree->isProcessing() &&
                view.model()->rowCount() == expected;
        });
    }
    // Searches the rows as they are shown, including those inside an open folder, and gives -1 for
    // a name that is not shown. Row numbers shift when a folder opens or closes, so look a row up
    // again after expand() instead of keeping the old number.
    qint64 rowOf(const QString &name) const
    {
        for (qint64 row = 0; row < view.numberOfRows(); ++row) {
            if (view.indexForRow(row).data().toString() == name)
                return row;
        }
        return -1;
    }
    // The centre of the title and not of the row, because a click elsewhere on the row is not
    // taken as a request to rename.
    QPoint titlePoint(qint64 row) const { return view.titleRectForRow(row).center(); }
    // Four pixels above the bottom edge. This is empty space only while the rows do not fill the
    // window, which holds for the four rows of the small folder but not for the long lists.
    QPoint belowLastRow() const { return QPoint(40, view.viewport()->height() - 4); }
    void click(qint64 row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, titlePoint(row));
    }
    // Clicks in the middle of the section, away from the edges where a press would start resizing
    // the column. The section's viewport position allows for horizontal scrolling, and the event
    // goes to the header's viewport because that is the widget that receives the mouse.
    void clickHeader(const QString &identifier)
    {
        const int section = view.columnIndexForColumnWithIdentifier(identifier);
        QHeaderView *header = view.header();
        const QPoint point(header->sectionViewportPosition(section) +
                               header->sectionSize(section) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }
    // Opens a folder row once the tree has read the folder.
    bool expand(const QString &folderName)
    {
        const ItemPtr folder = view.itemAtRow(rowOf(folderName));
        if (!folder)
            return false;
        // Called for its effect and not its result: asking for the children gets the folder read,
        // and the wait below lasts until that is done.
        folder->children();
        if (!waitUntil([&] { return !folder->isProcessingChildren(); }))
            return false;
        // The row is looked up again because the list may have changed during the wait.
        const QModelIndex index = view.indexForRow(rowOf(folderName));
        view.expand(index);
        // The model gets one second to show the children by itself; after that the folder's item
        // is reloaded explicitly.
        if (!waitUntil([&] { return view.model()->rowCount(index) > 0; }, std::chrono::seconds(1)))
            view.reloadItem(folder, true);
        // An expanded row without children counts as a failure, so this helper works for the
        // folder a but cannot succeed for the empty folder c.
        return view.isExpanded(index) && view.model()->rowCount(index) > 0;
    }
    // Sends two wheel notches downwards, as Qt counts 120 units to a notch and a negative y
    // scrolls towards the end. The event is delivered directly, so the scroll bar can be checked
    // as soon as this returns.
    void wheelDown()
    {
        const QPoint at = view.viewport()->rect().center();
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &wheel);
    }

    QString path;
    int expected;
    RecordingDataSource dataSource;
    RecordingDelegate delegate;
    std::shared_ptr<LHDirectoryTree> tree;
    // Declared last and therefore destroyed first, while the data source, the delegate and the
    // tree that it was given are still alive. Keep it below them.
    View view;
};

// Two folders (one with two files inside) and two files.
bool makeSmallFolder(const QString &folder)
{
    // The chain stops at the first failure, and the folder a is made before the two files that go
    // into it.
    return makeFolder(folder + QStringLiteral("/a")) &&
        makeFile(folder + QStringLiteral("/a/a1")) && makeFile(folder + QStringLiteral("/a/a2")) &&
        makeFolder(folder + QStringLiteral("/c")) && makeFile(folder + QStringLiteral("/b.txt")) &&
        makeFile(folder + QStringLiteral("/d.txt"));
}

// Returns once the double-click interval has passed: a timer started now for longer than it
// fires after any timer the view started for that interval before.
bool passDoubleClickInterval()
{
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(QApplication::doubleClickInterval() + 50);
    // The wait runs the event loop, which is what lets the view's own timers fire. With an
    // interval of 400 ms the timer is due after 450 ms and the wait gives up only after 5400 ms,
    // so a slow machine does not fail the test.
    return fired.wait(QApplication::doubleClickInterval() + 5000);
}

} // namespace

// Each test fills a fresh directory, loads it into a Fixture, drives the view with synthetic
// events and compares the state of the view with what the recorders wrote down.
class TestLHFileManagerListOutlineView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void sortIndicatorFollowsThePolicy_data();
    void sortIndicatorFollowsThePolicy();
    void sortArrowPointsTowardsTheLargest_data();
    void sortArrowPointsTowardsTheLargest();
    void headerClickAsksForAPolicy_data();
    void headerClickAsksForAPolicy();
    void contextClickBelowTheRowsGoesToTheDelegate_data();
    void contextClickBelowTheRowsGoesToTheDelegate();
    void clickOnTheSelectedRowRenames();
    void doubleClickOnTheSelectedRowOpensIt();
    void doubleClickDuringARenameDoesNothing();
    void returnRenamesOneSelectedRow();
    void arrowsNudgeAShownHorizontalStrip_data();
    void arrowsNudgeAShownHorizontalStrip();
    void everyWayOutOfARenameReleasesTheList_data();
    void everyWayOutOfARenameReleasesTheList();
    void renamesGoThroughTheTreeToItsEventSource();
    void trashingAFolderWithSomethingInsideTakesTheFolderOnly();
    void reloadKeepsUpTo5000SelectedRows_data();
    void reloadKeepsUpTo5000SelectedRows();
    void everyReloadIsAnnounced();
    void rowNumbersFollowOpeningAndClosingAFolder();
    void selectingRunsAcrossAnOpenFolderSelectsExactlyThem_data();
    void selectingRunsAcrossAnOpenFolderSelectsExactlyThem();

private:
    // Lives as long as the test object, so the home folder set up in initTestCase() stays in place
    // for the whole run.
    QTemporaryDir m_home;
    // Optional so that init() can replace it before every test and every data row.
    std::optional<QTemporaryDir> m_dir;
};

void TestLHFileManagerListOutlineView::initTestCase()
{
    QVERIFY(useAsHome(m_home));
    // Policy 0 has no column. The sort tests rely on this when they use 0 to clear the indicator.
    QCOMPARE(LHTableColumnIdentifierForArrangePolicy(0), QString());
}

void TestLHFileManagerListOutlineView::init()
{
    // Emplacing destroys the previous directory and its files before creating the new one, so no
    // test sees what an earlier one left behind.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestLHFileManagerListOutlineView::sortIndicatorFollowsThePolicy_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("ascending");
    const QStringList byKey = {QStringLiteral("Name"),         QStringLiteral("Date Modified"),
                               QStringLiteral("Date Created"), QStringLiteral("Date Last Opened"),
                               QStringLiteral("Kind"),         QStringLiteral("Size"),
                               QStringLiteral("Date Added")};
    // Policies 1 to 7 sort upwards by the seven keys, and adding 20 gives the same key downwards.
    // Size is the sixth entry, so it is 6 ascending and 26 descending.
    for (qint64 key = 1; key <= 7; ++key) {
        QTest::addRow("%lld", key) << key << byKey[key - 1] << true;
        QTest::addRow("%lld", key + 20) << key + 20 << byKey[key - 1] << false;
    }
    // One value below the keys, one just past the last key and one far off. The column has to be a
    // null string, because the test uses isNull() to tell that no indicator is expected.
    for (qint64 none : {0, 8, 99})
        QTest::addRow("%lld shows none", none) << none << QString() << true;
}

void TestLHFileManagerListOutlineView::sortIndicatorFollowsThePolicy()
{
    QFETCH(qint64, policy);
    QFETCH(QString, column);
    QFETCH(bool, ascending);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    // An earlier indicator on another column goes away.
    f.view.syncTableHeaderStateWithArrangeFilesPolicy(policy == 26 ? 1 : 26);
    // The sync before this one set a different policy, so there is always something to change. For
    // policy 6 the column was already Size and only the order turns round; for 26 the earlier
    // policy is 1, on Name.
    f.view.syncTableHeaderStateWithArrangeFilesPolicy(policy);

    QHeaderView *header = f.view.header();
    QCOMPARE(header->sortIndicatorSection(),
             column.isNull() ? -1 : f.view.columnIndexForColumnWithIdentifier(column));
    // The two queries are not opposites: without a sort column both must be false.
    QCOMPARE(f.view.isCurrentArrangeInAscendingOrder(), !column.isNull() && ascending);
    QCOMPARE(f.view.isCurrentArrangeInDescendingOrder(), !column.isNull() && !ascending);
    // With no section marked, the header's order says nothing, so it is compared only when a
    // column is expected.
    if (!column.isNull()) {
        QCOMPARE(header->sortIndicatorOrder(),
                 ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

void TestLHFileManagerListOutlineView::sortArrowPointsTowardsTheLargest_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("pointsUp");
    QTest::newRow("by name, a to z") << qint64(1) << true;
    QTest::newRow("by name, z to a") << qint64(21) << false;
}

// The arrow in the header reads as the list does: pointing up over a list that grows downwards.
void TestLHFileManagerListOutlineView::sortArrowPointsTowardsTheLargest()
{
    QFETCH(qint64, policy);
    QFETCH(bool, pointsUp);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    f.view.resize(600, 300);
    f.view.syncTableHeaderStateWithArrangeFilesPolicy(policy);
    QHeaderView *header = f.view.header();
    // Taken before the header is grabbed without its arrow, because syncing policy 0 leaves no
    // section marked.
    const int section = header->sortIndicatorSection();
    QVERIFY(section >= 0);
    // Clears the indicator, grabs the header and puts the policy back, so the two images should
    // differ only by what the indicator draws.
    const QImage empty = [&] {
        f.view.syncTableHeaderStateWithArrangeFilesPolicy(0);
        const QImage image = header->grab().toImage();
        f.view.syncTableHeaderStateWithArrangeFilesPolicy(policy);
        return image;
    }();
    const QImage shown = header->grab().toImage();
    // The images are compared pixel by pixel below, which needs equal sizes.
    QCOMPARE(shown.size(), empty.size());
    // The arrow is what the indicator adds: the rows it covers, and how wide it is in each.
    const qreal ratio = shown.devicePixelRatio();
    // The header gives its positions in logical pixels while the grabbed image is in device
    // pixels. With a ratio of 2, a section starting at 100 begins at image column 200.
    const int left = int(header->sectionViewportPosition(section) * ratio);
    const int right = left + int(header->sectionSize(section) * ratio);
    QList<int> widths;
    // Counts the changed pixels in each line of the section and leaves out lines with none, so the
    // first and last entries are the top and bottom of the arrow.
    for (int y = 0; y < shown.height(); ++y) {
        int width = 0;
        // Both bounds are clamped to the image, because a section can reach beyond the visible
        // part of the header.
        for (int x = std::max(0, left); x < std::min(right, shown.width()); ++x)
            width += shown.pixel(x, y) != empty.pixel(x, y);
        if (width > 0)
            widths.append(width);
    }
    // With fewer than three lines there is either no arrow or too little of one to tell which way
    // it points.
    QVERIFY2(widths.size() >= 3, "no arrow drawn");
    // Widths such as 1, 3, 5 from top to bottom mean an arrow pointing up, and 5, 3, 1 one
    // pointing down. Equal widths fail in both cases.
    QVERIFY2(pointsUp ? widths.first() < widths.last() : widths.first() > widths.last(),
             qPrintable(QStringLiteral("%1 rows, first %2, last %3")
                            .arg(widths.size())
                            .arg(widths.first())
                            .arg(widths.last())));
}

void TestLHFileManagerListOutlineView::headerClickAsksForAPolicy_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<qint64>("asked");
    // A click on the column already sorted by turns its order round, so 24 asks for 4 and 5 asks
    // for 25. A click on another column starts ascending whatever the old order was: from 24, a
    // click on Size asks for 6 and not 26.
    QTest::newRow("24, its column")
        << qint64(24) << QStringLiteral("Date Last Opened") << qint64(4);
    QTest::newRow("24, Size") << qint64(24) << QStringLiteral("Size") << qint64(6);
    QTest::newRow("5, its column") << qint64(5) << QStringLiteral("Kind") << qint64(25);
    QTest::newRow("none, Date Added") << qint64(0) << QStringLiteral("Date Added") << qint64(7);
}

void TestLHFileManagerListOutlineView::headerClickAsksForAPolicy()
{
    QFETCH(qint64, policy);
    QFETCH(QString, clicked);
    QFETCH(qint64, asked);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    f.view.syncTableHeaderStateWithArrangeFilesPolicy(policy);
    const int shownBefore = f.view.header()->sortIndicatorSection();
    const Qt::SortOrder orderBefore = f.view.header()->sortIndicatorOrder();

    f.clickHeader(clicked);
    // Comparing the whole list also proves that one click is reported exactly once.
    QCOMPARE(f.delegate.clickedPolicies, QList<qint64> {asked});
    // The indicator moves only when the controller syncs the new policy.
    QCOMPARE(f.view.header()->sortIndicatorSection(), shownBefore);
    if (shownBefore >= 0)
        QCOMPARE(f.view.header()->sortIndicatorOrder(), orderBefore);
    // The test plays the controller's part here by syncing the policy that the click asked for.
    f.view.syncTableHeaderStateWithArrangeFilesPolicy(asked);
    QCOMPARE(f.view.header()->sortIndicatorSection(),
             f.view.columnIndexForColumnWithIdentifier(clicked));
}

void TestLHFileManagerListOutlineView::contextClickBelowTheRowsGoesToTheDelegate_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("right click") << Qt::RightButton << Qt::KeyboardModifiers();
    // A left click with Meta held counts as a context click, so it has to pass the same checks as
    // the right button.
    QTest::newRow("Meta-click") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::MetaModifier);
}

void TestLHFileManagerListOutlineView::contextClickBelowTheRowsGoesToTheDelegate()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    // Something is selected beforehand so the test can see that a click on empty space leaves the
    // selection alone.
    f.view.selectRowIndexes(platform::IndexSet(f.rowOf(QStringLiteral("b.txt"))));

    QTest::mousePress(f.view.viewport(), button, modifiers, f.belowLastRow());
    QTest::mouseRelease(f.view.viewport(), button, modifiers, f.belowLastRow());
    // A press and a release together make one report, not two.
    QCOMPARE(f.delegate.backgroundClicks, 1);
    QCOMPARE(f.view.selectedRowIndexes(), platform::IndexSet(f.rowOf(QStringLiteral("b.txt"))));

    // On a row the click is the tree view's: it selects that row.
    const qint64 d = f.rowOf(QStringLiteral("d.txt"));
    QTest::mousePress(f.view.viewport(), button, modifiers, f.titlePoint(d));
    QTest::mouseRelease(f.view.viewport(), button, modifiers, f.titlePoint(d));
    QCOMPARE(f.delegate.backgroundClicks, 1);
    // Asks only that the row is part of the selection, not that it is the only one, since a
    // modifier may add to a selection instead of replacing it.
    QVERIFY(f.view.selectedRowIndexes().containsIndex(d));
}

void TestLHFileManagerListOutlineView::clickOnTheSelectedRowRenames()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));

    // The click that selects the row does not rename it.
    f.click(b);
    QCOMPARE(f.view.selectedRowIndexes(), platform::IndexSet(b));
    // A rename begins only after the double-click interval, so checking right after the click
    // would pass even with a rename still pending.
    QVERIFY(passDoubleClickInterval());
    QVERIFY(!f.view.inEditingSession());
    QVERIFY(!f.view.titleEditor());

    // Outside the title, or with Ctrl held, a click on the selected row does not rename either.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {},
                      QPoint(f.view.titleRectForRow(b).right() + 60, f.titlePoint(b).y()));
    f.click(b, Qt::ControlModifier);
    // Ctrl-click can take the row out of the selection. Selecting it again makes sure that a
    // missing rename is due to the kind of click and not to an empty selection.
    f.view.selectRowIndexes(platform::IndexSet(b));
    QVERIFY(passDoubleClickInterval());
    QVERIFY(!f.view.inEditingSession());

    // The next click on the sole selected row does, once no second click followed within the
    // double-click interval, with the name selected without its extension.
    f.click(b);
    // The start is delayed by the double-click interval, so the test polls for it instead of
    // checking at once.
    QTRY_VERIFY(f.view.inEditingSession());
    QLineEdit *editor = f.view.titleEditor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("b.txt"));
    QCOMPARE(editor->selectedText(), QStringLiteral("b"));
    QCOMPARE(f.dataSource.askedToBegin.last(), b);

    // Typing replaces the selected part of the name only: with "b" selected in "b.txt", the letter
    // e gives "e.txt".
    QTest::keyClicks(editor, QStringLiteral("e"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.dataSource.commits, (QList<QPair<QString, qint64>> {{QStringLiteral("e.txt"), b}}));
    QVERIFY(!f.dataSource.editingWhenCommitted);
    QCOMPARE(f.dataSource.finished, (QList<QPair<qint64, bool>> {{b, true}}));
    QVERIFY(!f.view.inEditingSession());

    // With two rows selected a click on one of them selects it alone and renames nothing.
    const qint64 d = f.rowOf(QStringLiteral("d.txt"));
    f.view.selectRowIndexes(platform::IndexSet {b, d});
    f.click(d);
    QVERIFY(passDoubleClickInterval());
    QVERIFY(!f.view.inEditingSession());
}

void TestLHFileManagerListOutlineView::doubleClickOnTheSelectedRowOpensIt()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QSignalSpy opened(&f.view, &LHFileManagerListOutlineView::doubleAction);
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));
    // With the row selected beforehand, the first click on its own would lead to a rename, and
    // that is the rename the second press has to call off.
    f.view.selectRowIndexes(platform::IndexSet(b));

    // Both clicks on the title of the row selected before: the first one's release, then the
    // second press, which the window system delivers as a double click.
    const QPoint at = f.titlePoint(b);
    f.click(b);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, f.view.viewport()->mapToGlobal(at),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.view.viewport(), &second);
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(f.view.clickedRow(), b);

    // No rename follows, however long the wait.
    QVERIFY(passDoubleClickInterval());
    // The first wait outlasts any timer started by the clicks; the second covers one that might
    // have been started during the first wait.
    QVERIFY(passDoubleClickInterval());
    QVERIFY(!f.view.inEditingSession());
    // Stronger than finding no editor: the data source was not even asked whether a rename may
    // begin.
    QVERIFY(f.dataSource.askedToBegin.isEmpty());
}

void TestLHFileManagerListOutlineView::doubleClickDuringARenameDoesNothing()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QSignalSpy doubleClicks(&f.view, &QAbstractItemView::doubleClicked);
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));
    // The double click is aimed at a closed folder other than the row being renamed. If the tree
    // view got it, the folder would open or the selection would move, and the checks below would
    // notice.
    const qint64 a = f.rowOf(QStringLiteral("a"));
    f.view.selectRowIndexes(platform::IndexSet(b));
    QVERIFY(f.view.startTitleEditingSessionForRow(b));

    // The second press of a double click reaches neither the tree view nor the rename.
    const QPoint at = f.titlePoint(a);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, f.view.viewport()->mapToGlobal(at),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.view.viewport(), &second);
    QCOMPARE(doubleClicks.count(), 0);
    QVERIFY(!f.view.isExpanded(f.view.indexForRow(a)));
    QVERIFY(f.view.inEditingSession());
    QCOMPARE(f.view.selectedRowIndexes(), platform::IndexSet(b));
    QVERIFY(f.dataSource.finished.isEmpty());
}

void TestLHFileManagerListOutlineView::returnRenamesOneSelectedRow()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QSignalSpy activated(&f.view, &QAbstractItemView::activated);
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));
    const qint64 d = f.rowOf(QStringLiteral("d.txt"));
    f.view.setFocus();

    // Two rows: the key is the tree view's.
    f.view.selectRowIndexes(platform::IndexSet {b, d});
    // Return in a tree view activates the current index, so one has to be set. Setting it also
    // selects that row alone, which is why both rows are selected again afterwards.
    f.view.setCurrentIndex(f.view.indexForRow(d));
    f.view.selectRowIndexes(platform::IndexSet {b, d});
    QTest::keyClick(&f.view, Qt::Key_Return);
    QVERIFY(!f.view.inEditingSession());
    QCOMPARE(activated.count(), 1);

    // One row: Return and keypad Enter rename it.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        f.view.selectRowIndexes(platform::IndexSet(b));
        QTest::keyClick(&f.view, key);
        QVERIFY(f.view.inEditingSession());
        QCOMPARE(f.view.titleEditor()->text(), QStringLiteral("b.txt"));
        // Sent to the editor and not to the view, because the editor is what handles keys during a
        // rename.
        QTest::keyClick(f.view.titleEditor(), Qt::Key_Escape);
        QVERIFY(!f.view.inEditingSession());
    }
    // Still the one activation from the two-row case, so neither key was passed on to the tree
    // view when it began a rename.
    QCOMPARE(activated.count(), 1);
    // Escape put the name back: nothing was committed.
    QVERIFY(f.dataSource.commits.isEmpty());
    // One entry for each of the two keys, both with false: a cancelled rename is reported as
    // finished too.
    QCOMPARE(f.dataSource.finished, (QList<QPair<qint64, bool>> {{b, false}, {b, false}}));
}

void TestLHFileManagerListOutlineView::arrowsNudgeAShownHorizontalStrip_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("nudged");
    QTest::newRow("shown, horizontal") << false << false << true;
    QTest::newRow("hidden") << true << false << false;
    QTest::newRow("shown, vertical") << false << true << false;
}

void TestLHFileManagerListOutlineView::arrowsNudgeAShownHorizontalStrip()
{
    QFETCH(bool, hidden);
    QFETCH(bool, vertical);
    QFETCH(bool, nudged);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    TestBinder binder;
    binder.hidden = hidden;
    binder.vertical = vertical;
    f.view.setCoverFlowDataBinder(&binder);
    // The current row is a closed folder, so an arrow key that reaches the tree view leaves a
    // visible trace.
    const QModelIndex folder = f.view.indexForRow(f.rowOf(QStringLiteral("a")));
    f.view.setCurrentIndex(folder);
    f.view.setFocus();

    // For the tree view the sequence means open, close, open, so the folder ends up open. Stopping
    // after Left would leave it closed and look the same as if the keys had never arrived.
    QTest::keyClick(&f.view, Qt::Key_Right);
    QTest::keyClick(&f.view, Qt::Key_Left);
    QTest::keyClick(&f.view, Qt::Key_Right);
    QCOMPARE(binder.nudges,
             nudged ? (QStringList {QStringLiteral("right"), QStringLiteral("left"),
                                    QStringLiteral("right")})
                    : QStringList());
    // Arrows that reach the tree view open the folder; nudges never touch the outline.
    QCOMPARE(f.view.isExpanded(folder), !nudged);
    // Up and Down are always the tree view's, and the controller saw every key first.
    f.view.setCurrentIndex(f.view.indexForRow(0));
    QTest::keyClick(&f.view, Qt::Key_Down);
    QCOMPARE(f.view.currentIndex(), f.view.indexForRow(1));
    // Three horizontal arrows and one Down. The count is the same in every data row, so the
    // delegate is asked even about keys that end up as nudges.
    QCOMPARE(f.delegate.keysAsked, 4);
}

void TestLHFileManagerListOutlineView::everyWayOutOfARenameReleasesTheList_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("committed");
    QTest::newRow("Return commits") << QStringLiteral("return") << true;
    QTest::newRow("Escape") << QStringLiteral("escape") << false;
    // Leaving the editor accepts the name just as Return does; only Escape and the loss of the row
    // drop it.
    QTest::newRow("focus lost") << QStringLiteral("focus") << true;
    QTest::newRow("row gone") << QStringLiteral("removed") << false;
}

void TestLHFileManagerListOutlineView::everyWayOutOfARenameReleasesTheList()
{
    QFETCH(QString, way);
    QFETCH(bool, committed);
    // Eighty files make the list taller than its window, without which there would be no scrolling
    // to hold back.
    QVERIFY(makeFiles(m_dir->path(), 80));
    Fixture f(m_dir->path(), 80);
    QVERIFY(f.load());
    QScrollBar *bar = f.view.verticalScrollBar();
    // The scroll bar gets its range only once the rows are laid out, and scrolling to a row before
    // that would have no effect.
    QVERIFY(waitUntil([&] { return bar->maximum() > 0; }));
    const qint64 row = 10;
    f.view.scrollTo(f.view.indexForRow(row), QAbstractItemView::PositionAtTop);
    f.view.selectRowIndexes(platform::IndexSet(row));
    const int held = bar->value();
    // The held position must lie away from the top, or the later attempt to set the bar to 0 would
    // prove nothing.
    QVERIFY(held > 0);
    QVERIFY(f.view.startTitleEditingSessionForRow(row));
    QVERIFY(f.view.inEditingSession());

    // Wheel, code and keys leave the list where it is.
    f.wheelDown();
    // The attempts go both ways, to the top here and to the end below, so a lock that worked in
    // one direction only would be noticed.
    bar->setValue(0);
    f.view.scrollToBottom();
    f.view.scrollTo(f.view.indexForRow(79));
    QTest::keyClick(&f.view, Qt::Key_End);
    QCOMPARE(bar->value(), held);
    QCOMPARE(f.view.selectedRowIndexes(), platform::IndexSet(row));
    // The End key went to the view itself, yet the delegate was not asked: during a rename keys
    // are stopped before they get that far.
    QCOMPARE(f.delegate.keysAsked, 0);

    QLineEdit *editor = f.view.titleEditor();
    QVERIFY(editor);
    if (way == QLatin1String("return")) {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (way == QLatin1String("escape")) {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else if (way == QLatin1String("focus")) {
        QLineEdit elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        elsewhere.setFocus();
        // Showing another window may not take the focus on every platform, so the editor is also
        // sent the event by hand. It may then lose focus twice, and the later count of finishes
        // checks that the rename still ends only once.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(editor, &out);
    } else {
        // The tree lets go of its rows (as when it stops being the list's data source); they
        // come back once it shows them again.
        auto *model = qobject_cast<LHDirectoryTreeOutlineDataSource *>(f.view.model());
        model->setAttached(false);
        // Checked before the rows come back, so it is losing them that ends the rename and not the
        // reload.
        QVERIFY(!f.view.inEditingSession());
        model->setAttached(true);
        f.view.reloadData();
        QVERIFY(waitUntil([&] { return f.view.numberOfRows() == 80 && bar->maximum() > 0; }));
        // Returns to the held position, so that the wheel check below starts from the same place
        // whichever way the rename ended.
        bar->setValue(held);
    }
    QVERIFY(!f.view.inEditingSession());
    QCOMPARE(f.dataSource.commits.size(), committed ? 1 : 0);
    // Every way out reports the end exactly once, including those that commit nothing.
    QCOMPARE(f.dataSource.finished.size(), 1);
    // The editor may outlive the session for a moment, so its removal is waited for.
    QVERIFY(waitUntil([&] { return !f.view.titleEditor(); }));

    // The list scrolls and takes keys again.
    f.wheelDown();
    QVERIFY(bar->value() != held);
    bar->setValue(0);
    QCOMPARE(bar->value(), 0);
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Down);
    // This is the first key the delegate hears of, since the keys sent during the rename were
    // never counted.
    QCOMPARE(f.delegate.keysAsked, 1);
}

void TestLHFileManagerListOutlineView::renamesGoThroughTheTreeToItsEventSource()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    RenamingEventSource source;
    LHDirectoryTreeListOutlineDataSource bridge(f.tree);
    f.tree->setOutlineViewDataEventSource(&source);
    // Replaces the fixture's recorder, so the view's questions now go through the bridge to the
    // tree and from there to the source. The title and the row number must arrive unchanged at the
    // far end.
    f.view.setListDataSource(&bridge);
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));
    f.view.selectRowIndexes(platform::IndexSet(b));
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_Return);
    QVERIFY(f.view.inEditingSession());
    f.view.titleEditor()->setText(QStringLiteral("renamed.txt"));
    QTest::keyClick(f.view.titleEditor(), Qt::Key_Return);
    QCOMPARE(source.commits, (QList<QPair<QString, qint64>> {{QStringLiteral("renamed.txt"), b}}));
    QCOMPARE(source.finished, (QList<QPair<qint64, bool>> {{b, true}}));
    QVERIFY(!f.view.inEditingSession());
    // The source is a local that is destroyed before the fixture, so the tree has to let go of it
    // first.
    f.tree->setOutlineViewDataEventSource(nullptr);
}

void TestLHFileManagerListOutlineView::trashingAFolderWithSomethingInsideTakesTheFolderOnly()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QVERIFY(f.expand(QStringLiteral("a")));
    // All rows are looked up after the folder was opened, because its two files push down whatever
    // follows it.
    const qint64 a = f.rowOf(QStringLiteral("a"));
    const qint64 a1 = f.rowOf(QStringLiteral("a1"));
    const qint64 b = f.rowOf(QStringLiteral("b.txt"));
    QVERIFY(a >= 0 && a1 > a && b >= 0);

    // Three rows are selected but two items are expected: a1 lies inside a and goes to the trash
    // along with it, so listing it as well would ask for the same file twice.
    f.view.selectRowIndexes(platform::IndexSet {a, a1, b});
    QStringList titles;
    for (const ItemPtr &item : f.view.selectedItemsForTrashing())
        titles << item->fileTitle();
    // Sorted because the order of the top-level rows is not fixed.
    titles.sort();
    QCOMPARE(titles, (QStringList {QStringLiteral("a"), QStringLiteral("b.txt")}));
    // The child alone is trashed as itself.
    f.view.selectRowIndexes(platform::IndexSet(a1));
    QCOMPARE(f.view.selectedItemsForTrashing().size(), 1);
    QCOMPARE(f.view.selectedItemsForTrashing().first()->fileTitle(), QStringLiteral("a1"));
    f.view.selectRowIndexes({});
    QVERIFY(f.view.selectedItemsForTrashing().isEmpty());
}

void TestLHFileManagerListOutlineView::reloadKeepsUpTo5000SelectedRows_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("kept");
    // The limit includes 5000 itself; one row more and the selection is given up.
    QTest::newRow("5000") << 5000 << true;
    QTest::newRow("5001") << 5001 << false;
}

void TestLHFileManagerListOutlineView::reloadKeepsUpTo5000SelectedRows()
{
    QFETCH(int, selected);
    QFETCH(bool, kept);
    QVERIFY(makeFiles(m_dir->path(), 5002));
    Fixture f(m_dir->path(), 5002);
    QVERIFY(f.load());
    // The selection starts at row 1 and runs for the given count. With 5001 it covers rows 1 to
    // 5001, the last of the 5002 files, and row 0 stays unselected in both cases.
    f.view.selectRowIndexes(platform::IndexSet(platform::IndexRange {1, selected}));
    const LHFileURLImageBrowserItemArray before = f.view.selectedItems();
    QCOMPARE(before.size(), selected);

    // The reload itself loses the selection here; the outline must bring it back.
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Clearing the selection when the reload is announced means that only a restore made after the
    // announcement can pass, and that the larger case cannot keep its rows merely because nothing
    // disturbed them.
    const auto token = center.addObserver(
        QString::fromLatin1(LHFileManagerListOutlineViewDidReloadDataNotification), nullptr,
        [&](const platform::Notification &) { f.view.selectionModel()->clearSelection(); });
    f.view.reloadDataAndAttemptToPreserveSelectedItems();
    // The observer refers to the local fixture, so it must be gone before the test returns.
    center.removeObserver(token);

    if (kept)
        QCOMPARE(f.view.selectedItems(), before);
    else
        QVERIFY(f.view.selectedRowIndexes().isEmpty());
}

void TestLHFileManagerListOutlineView::everyReloadIsAnnounced()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QList<const void *> objects;
    int selectedWhenPosted = -1;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        QString::fromLatin1(LHFileManagerListOutlineViewDidReloadDataNotification), nullptr,
        [&](const platform::Notification &note) {
            objects << note.object;
            // Overwritten by each notification, so the check at the end is about the last reload,
            // and -1 would mean that none was posted.
            selectedWhenPosted = int(f.view.selectedRowIndexes().count());
        });
    f.view.selectRowIndexes(platform::IndexSet(f.rowOf(QStringLiteral("b.txt"))));
    f.view.reloadData();
    // Reloading a single item is announced in the same way as reloading the whole list.
    f.view.reloadItem(f.tree->allItemsInRootUnfiltered()->itemForURL(
                          QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/b.txt"))),
                      false);
    f.view.reloadDataAndAttemptToPreserveSelectedItems();
    center.removeObserver(token);
    // Three calls, three notifications: the reload that preserves the selection must not announce
    // itself twice.
    QCOMPARE(objects.size(), 3);
    for (const void *object : objects)
        QCOMPARE(object, static_cast<const void *>(static_cast<View *>(&f.view)));
    QCOMPARE(selectedWhenPosted, 1);
}

void TestLHFileManagerListOutlineView::rowNumbersFollowOpeningAndClosingAFolder()
{
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    // Every way of naming a row agrees on its number: by point, by item and by selection.
    const auto rowsAgree = [&f]() -> bool {
        // Goes through every shown row and checks it by each route. It selects the rows one after
        // another, so the selection from before the call is lost.
        for (qint64 row = 0; row < f.view.numberOfRows(); ++row) {
            const QModelIndex index = f.view.indexForRow(row);
            const ItemPtr item = f.view.itemAtRow(row);
            if (!index.isValid() || !item)
                return false;
            // Needs every row to be visible, since a point is turned back into a row; the four to
            // six rows here fit the window.
            if (f.view.rowAtPoint(f.view.visualRect(index).center()) != row ||
                f.view.rowForItem(item) != row)
                return false;
            f.view.selectRowIndexes(platform::IndexSet(row));
            if (f.view.selectedRowIndexes() != platform::IndexSet(row))
                return false;
        }
        // The ends are checked too: the row just past the last has no index, and row -1 has no
        // item.
        return !f.view.indexForRow(f.view.numberOfRows()).isValid() && !f.view.itemAtRow(-1);
    };
    QCOMPARE(f.view.numberOfRows(), 4);
    QVERIFY(rowsAgree());

    QVERIFY(f.expand(QStringLiteral("a")));
    QCOMPARE(f.view.numberOfRows(), 6);
    const qint64 a = f.rowOf(QStringLiteral("a"));
    const qint64 a1 = f.rowOf(QStringLiteral("a1"));
    QVERIFY(a >= 0);
    // The two files come directly below their folder, but their order is left open, so a1 may be
    // at a + 1 or a + 2.
    QVERIFY(a1 > a && a1 <= a + 2);
    // Kept across the collapse, so the item can be looked up when it no longer has a row; the
    // answer then must be -1.
    const ItemPtr a1Item = f.view.itemAtRow(a1);
    QCOMPARE(f.view.parentForItem(a1Item), f.view.itemAtRow(a));
    QVERIFY(rowsAgree());

    f.view.collapse(f.view.indexForRow(a));
    QCOMPARE(f.view.numberOfRows(), 4);
    QCOMPARE(f.view.rowForItem(a1Item), -1);
    // The children open below the folder, so its own number is the same before and after.
    QCOMPARE(f.rowOf(QStringLiteral("a")), a);
    QVERIFY(rowsAgree());
}

void TestLHFileManagerListOutlineView::selectingRunsAcrossAnOpenFolderSelectsExactlyThem_data()
{
    QTest::addColumn<QStringList>("names");
    // Selection ranges are per parent, so runs split where they step into or out of the open
    // folder, and nowhere else (the row order of the top level may vary).
    QTest::addColumn<int>("mostRanges");
    // With the folder first the ranges are a, then a1 to a2, then b.txt to d.txt, which makes
    // three. If the folder came last there would be only two, so the number is an upper bound.
    QTest::newRow("every row") << QStringList {QStringLiteral("a"),  QStringLiteral("a1"),
                                               QStringLiteral("a2"), QStringLiteral("b.txt"),
                                               QStringLiteral("c"),  QStringLiteral("d.txt")}
                               << 3;
    QTest::newRow("the folder and its files")
        << QStringList {QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("a2")} << 2;
    QTest::newRow("its files") << QStringList {QStringLiteral("a1"), QStringLiteral("a2")} << 1;
    // The rows of a1 and a2 are left out and interrupt the run, so a stands apart from b.txt to
    // d.txt and two ranges are needed.
    QTest::newRow("the top level") << QStringList {QStringLiteral("a"), QStringLiteral("b.txt"),
                                                   QStringLiteral("c"), QStringLiteral("d.txt")}
                                   << 2;
    QTest::newRow("one file inside, one outside")
        << QStringList {QStringLiteral("a2"), QStringLiteral("d.txt")} << 2;
}

void TestLHFileManagerListOutlineView::selectingRunsAcrossAnOpenFolderSelectsExactlyThem()
{
    QFETCH(QStringList, names);
    QFETCH(int, mostRanges);
    QVERIFY(makeSmallFolder(m_dir->path()));
    Fixture f(m_dir->path(), 4);
    QVERIFY(f.load());
    QVERIFY(f.expand(QStringLiteral("a")));
    platform::IndexSet rows;
    for (const QString &name : names) {
        const qint64 row = f.rowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        // Rows are collected by name, because the numbers depend on the order in which the list
        // shows them.
        rows.addIndex(row);
    }
    f.view.selectRowIndexes(rows);
    QCOMPARE(f.view.selectedRowIndexes(), rows);
    QStringList titles;
    for (const ItemPtr &item : f.view.selectedItems())
        titles << item->fileTitle();
    titles.sort();
    // The names in the data table must be in alphabetical order, since the sorted titles are
    // compared with them as they stand.
    QCOMPARE(titles, names);
    // The cost is checked as well as the result: selecting each row as a range of its own would
    // select the same rows but exceed the limit.
    QVERIFY(f.view.selectionModel()->selection().size() <= mostRanges);
}

// Creates the QApplication that the view, its header and its editor need as widgets. The moc
// output is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestLHFileManagerListOutlineView)
#include "tst_lhfilemanagerlistoutlineview.moc"
