/*
 * Checks how a grid, its display controller and a directory tree hand one selection between them,
 * plus the count text the base controller writes. The grid holds its controller weakly, and the
 * tree reaches the controller through the grid attached to it. A sync or a reveal on the root item
 * then decides whether the tree keeps its own selection, clears it or takes the grid's. The
 * selection has to be set and the grid attached before that root item call, and invalidating the
 * folder watch detaches the grid again.
 */
#include "DirectoryTreeTestViews.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem_RootTreeItem.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include "support/FolderFixtures.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestLHDirectoryDisplayServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statusDisplayString_data();
    void statusDisplayString();
    void gridKeepsItsControllerWeakly();
    void syncClearsTheSelectionOnlyWhenTheGridIsNotOnShow_data();
    void syncClearsTheSelectionOnlyWhenTheGridIsNotOnShow();
    void revealTakesTheGridsSelectionWhenItsControllerSelected();

private:
    // Removed from disk when the test object is destroyed, so the home directory exists for as
    // long as the tests run.
    QTemporaryDir m_home;
};

void TestLHDirectoryDisplayServices::initTestCase()
{
    // Qt Test runs this first and skips the tests if it fails, so none of them runs against the
    // real home.
    QVERIFY(fixtures::useAsHome(m_home));
}

void TestLHDirectoryDisplayServices::statusDisplayString_data()
{
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QString>("expected");
    // A negative count means unknown. Either count being -1 gives an empty text, even when the
    // other is valid, as with 4 items below.
    QTest::newRow("no item count") << qint64(-1) << qint64(0) << QString();
    QTest::newRow("no selection count") << qint64(4) << qint64(-1) << QString();
    QTest::newRow("some selected") << qint64(12) << qint64(3) << QStringLiteral("3 of 12 selected");
    QTest::newRow("one item") << qint64(1) << qint64(0) << QStringLiteral("1 item");
    // With a selection the total is shown without a noun, so the singular form matters only when
    // nothing is selected.
    QTest::newRow("one item selected")
        << qint64(1) << qint64(1) << QStringLiteral("1 of 1 selected");
    QTest::newRow("several items") << qint64(7) << qint64(0) << QStringLiteral("7 items");
    QTest::newRow("empty") << qint64(0) << qint64(0) << QStringLiteral("0 items");
}

void TestLHDirectoryDisplayServices::statusDisplayString()
{
    QFETCH(qint64, items);
    QFETCH(qint64, selected);
    QFETCH(QString, expected);
    LHBaseDirectoryDisplayViewController controller;
    // Preset text shows that the rows expecting an empty string really clear the old one.
    controller.setSelectionStatusDisplayString(QStringLiteral("stale"));
    controller._updateStatusDisplayStringWithNumberOfItems(items, selected);
    QCOMPARE(controller.selectionStatusDisplayString(), expected);
    // The base shows nothing, so it selects nothing.
    QVERIFY(!controller.attemptToSelectItems({}));
}

void TestLHDirectoryDisplayServices::gridKeepsItsControllerWeakly()
{
    LHImageBrowserCollectionView grid;
    QVERIFY(!lhfmk_directoryViewController(&grid));
    auto controller = std::make_unique<LHBaseDirectoryDisplayViewController>();
    lhfmk_setDirectoryViewController(&grid, controller.get());
    QCOMPARE(lhfmk_directoryViewController(&grid), controller.get());
    // Destroys the controller while the grid lives on. The lookup must then give null and not a
    // dangling pointer.
    controller.reset();
    QVERIFY(!lhfmk_directoryViewController(&grid));

    // This controller stays alive, so the null result below comes from the explicit detach and not
    // from its destruction.
    LHBaseDirectoryDisplayViewController other;
    lhfmk_setDirectoryViewController(&grid, &other);
    lhfmk_setDirectoryViewController(&grid, nullptr);
    QVERIFY(!lhfmk_directoryViewController(&grid));
    QVERIFY(!lhfmk_directoryViewController(nullptr));
}

void TestLHDirectoryDisplayServices::syncClearsTheSelectionOnlyWhenTheGridIsNotOnShow_data()
{
    QTest::addColumn<bool>("hasController");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("keepsSelection");
    QTest::newRow("icon view on show") << true << true << true;
    QTest::newRow("icon view not on show") << true << false << false;
    // Without a controller the grid counts as not on show, so the selection is cleared here too.
    QTest::newRow("grid without controller") << false << false << false;
}

void TestLHDirectoryDisplayServices::syncClearsTheSelectionOnlyWhenTheGridIsNotOnShow()
{
    QFETCH(bool, hasController);
    QFETCH(bool, active);
    QFETCH(bool, keepsSelection);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One file gives the index path (0, 0) used below a real item to point at.
    QFile file(dir.filePath(QStringLiteral("a")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + u'/'));
    tree->startScanning();
    // The scan finishes through the event loop. Before both flags drop, the item count could still
    // change.
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isDoingHardScan() && !tree->isProcessing(), 30000);
    QCOMPARE(tree->allItemsInRootUnfiltered()->count(), 1);

    LHImageBrowserCollectionView grid;
    TestDisplayViewController controller(QStringLiteral("icon"));
    controller.setIsActiveViewController(active);
    if (hasController)
        lhfmk_setDirectoryViewController(&grid, &controller);
    tree->setAttachedCollectionViewForOffscreenUpdates(&grid);
    QCOMPARE(tree->attachedCollectionViewForOffscreenUpdates(), &grid);

    const platform::IndexPathSet selection {platform::IndexPath(0, 0)};
    tree->setSelectedIndexPaths(selection);
    // The sync makes the decision, so the selection must already be set and the grid attached.
    tree->rootTreeItem()->syncChildren();
    QCOMPARE(tree->selectedIndexPaths(), keepsSelection ? selection : platform::IndexPathSet());
    // The items must agree with the index paths: one kept path gives a non-empty list, and a
    // cleared selection gives none.
    QCOMPARE(tree->selectedItems().isEmpty(), !keepsSelection);

    // Invalidation lets the grid go.
    tree->invalidateFolderWatch();
    QVERIFY(!tree->attachedCollectionViewForOffscreenUpdates());
}

void TestLHDirectoryDisplayServices::revealTakesTheGridsSelectionWhenItsControllerSelected()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + u'/'));
    const LHFileURLImageBrowserItemPtr noted = LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("x"))));
    tree->setNotedItemsForPerformingShowInFileViewer({noted});
    // The folder is empty and never scanned, so (0, 3) is only a marker that shows whether the
    // selection was replaced.
    tree->setSelectedIndexPaths({platform::IndexPath(0, 3)});

    LHImageBrowserCollectionView grid;
    TestDisplayViewController controller(QStringLiteral("icon"));
    lhfmk_setDirectoryViewController(&grid, &controller);
    tree->setAttachedCollectionViewForOffscreenUpdates(&grid);

    // The grid's controller selects nothing: the tree's selection stays.
    tree->rootTreeItem()->attemptToPerformShowInFileViewerFunctionalityForAttachedControls();
    QCOMPARE(controller.attemptedSelections.size(), 1);
    QCOMPARE(controller.attemptedSelections.first(), LHFileURLImageBrowserItemArray {noted});
    QCOMPARE(tree->selectedIndexPaths(), platform::IndexPathSet {platform::IndexPath(0, 3)});

    // It selects: the tree takes the grid's selection (here none, the grid shows no item).
    controller.answerToAttemptToSelect = true;
    // The noted items are not set again: the failed first attempt must leave them available for
    // this one.
    tree->rootTreeItem()->attemptToPerformShowInFileViewerFunctionalityForAttachedControls();
    QCOMPARE(tree->selectedIndexPaths(), grid.selectionIndexPaths());
    tree->invalidateFolderWatch();
}

QTEST_MAIN(TestLHDirectoryDisplayServices)
#include "tst_lhdirectorydisplayservices.moc"
