// The column view's file actions over real folders, offscreen: which items an action applies
// to, where new folders and documents land and what is selected after, duplicates, the results
// of background jobs, and the copied paths.
#include "ColumnPane.h"

#include "filemanager/display/LHFileMenu.h"
#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Paths.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>

using namespace columnfixtures;

namespace {

// root/A/B/inner.txt, root/A/a1.txt, root/A/a2.txt, root/docs/readme.txt, root/b.txt, root/c.txt
bool makeTree(ColumnPane &pane)
{
    // The chain stops at the first step that fails, so a caller sees one false for the whole tree.
    // Several tests lean on these exact contents: column 0 lists A, docs, b.txt and c.txt, and A's
    // column lists B, a1.txt and a2.txt. A new entry here changes the entry count checked for the
    // duplicates.
    return pane.folder(QStringLiteral("root/A/B")) && pane.folder(QStringLiteral("root/docs")) &&
        pane.file(QStringLiteral("root/A/B/inner.txt")) &&
        pane.file(QStringLiteral("root/docs/readme.txt")) &&
        pane.file(QStringLiteral("root/A/a1.txt")) && pane.file(QStringLiteral("root/A/a2.txt")) &&
        pane.file(QStringLiteral("root/b.txt")) && pane.file(QStringLiteral("root/c.txt"));
}

// A right click on `row` of `column` (no row: -1, on the column's empty space); the menu that
// opens is closed again.
void rightClick(ColumnPane &pane, qint64 row, qint64 column)
{
    // A failing QVERIFY returns from this helper only; the calling test is marked as failed but
    // carries on with its next statement.
    auto *list = static_cast<QAbstractScrollArea *>(pane.browser()->columnListView(column));
    QVERIFY(list);
    // Row frames are in the browser's coordinates while the event goes to the list's viewport, so
    // the centre is mapped across. The other point, five pixels above the viewport's bottom edge,
    // is blank only while the rows do not fill the column, which holds for the short lists used
    // here.
    const QPoint at = row >= 0
        ? list->viewport()->mapFrom(pane.browser(),
                                    pane.browser()->frameOfRow(row, column).center())
        : QPoint(10, list->viewport()->height() - 5);
    // The event carries both the local and the global position. sendEvent delivers it before
    // returning, so a menu that it opened can be looked for straight away.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Sorted, so that comparisons do not depend on the order in which the controller hands over its
// items. Expected lists must therefore be written in sorted order too.
QStringList titles(const LHFileURLImageBrowserItemArray &items)
{
    QStringList names;
    for (const ItemPtr &item : items)
        names.append(item->fileTitle());
    names.sort();
    return names;
}

// Reads the disk, not the browser, and returns bare names. The wildcard also matches a numbered
// name such as "untitled folder 2", so a size of 1 shows that exactly one such folder is there.
QStringList untitledFolders(const QString &path)
{
    return QDir(path).entryList({QStringLiteral("untitled folder*")}, QDir::Dirs);
}

} // namespace

// QtTest runs the private slots in declaration order and pairs each test with the `_data` slot of
// the same name. Each test builds its own ColumnPane, so folders and selections are not carried
// over; the alert and beep records are members and are cleared by `init()`.
class TestLHFileManagerColumnViewControllerActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void itemsRule_data();
    void itemsRule();
    void openIsHiddenForOneFolder_data();
    void openIsHiddenForOneFolder();
    void newFolder_data();
    void newFolder();
    void newFolderOverAPreviewColumnGoesOneColumnLeft();
    void newFolderWithTheRootChangedMeanwhile();
    void aFolderThatCannotBeMadeBeepsAndShowsTheError();
    void aDocumentLandsOpensAndIsSelectedInItsColumn();
    void aDocumentFromTheMenuGoesToTheColumnUnderThePointer();
    void documentsAreAnnouncedAsFoldersOnlyForRTFD_data();
    void documentsAreAnnouncedAsFoldersOnlyForRTFD();
    void duplicatesAreSeparateCopiesSelectedTogether();
    void movedFilesAreSelectedUpToALimit_data();
    void movedFilesAreSelectedUpToALimit();
    void aResultWhileAMenuIsOpenSelectsNothing();
    void aResultInAColumnThatWentSelectsNothing();
    void underRootComparesWholeComponents_data();
    void underRootComparesWholeComponents();
    void copiedPathsRoundTrip();
    void openWithAFailingApplicationBeepsAndShowsTheError();

private:
    // Message texts of the alerts shown since the last `init()`, oldest first.
    QStringList m_alerts;
    int m_beeps = 0;
};

// Runs once before the tests. The handlers capture `this` and stay installed for the whole run, so
// the tests only read the two members that the handlers fill.
void TestLHFileManagerColumnViewControllerActions::initTestCase()
{
    // Sends the standard locations to test directories, away from the user's own settings and
    // data.
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers an alert with its first button, so a test that provokes an error does not need
    // anybody to click.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
}

// Runs before each test function and again before each data row, so beeps and alerts can be
// compared with absolute counts.
void TestLHFileManagerColumnViewControllerActions::init()
{
    m_alerts.clear();
    m_beeps = 0;
    // A static setting that outlives a single pane, hence set again here, before the test builds
    // its own.
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(200);
}

void TestLHFileManagerColumnViewControllerActions::itemsRule_data()
{
    // The path opened (A, then B inside it), the rows selected in the last opened folder's
    // column, the right click, and the items acted on.
    QTest::addColumn<QStringList>("selected");
    // An empty name together with a column of 0 or more stands for a click on empty space; a
    // column of -1 means no click at all, and the name is then ignored.
    QTest::addColumn<QString>("clickedName");
    QTest::addColumn<qint64>("clickedColumn");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("selection, no right click") << QStringList {"a1.txt", "a2.txt"} << QString()
                                               << qint64(-1) << QStringList {"a1.txt", "a2.txt"};
    QTest::newRow("an unselected row of the selected column: that row")
        << QStringList {"a1.txt", "a2.txt"} << "B" << qint64(1) << QStringList {"B"};
    QTest::newRow("a selected row: the whole selection")
        << QStringList {"a1.txt", "a2.txt"} << "a2.txt" << qint64(1)
        << QStringList {"a1.txt", "a2.txt"};
    // A is itself selected in column 0, because that is how column 1 was opened, yet the current
    // selection is a1.txt in column 1. Clicking A must give A, not a1.txt and not both.
    QTest::newRow("a row left of the selected column: that row alone")
        << QStringList {"a1.txt"} << "A" << qint64(0) << QStringList {"A"};
    QTest::newRow("empty space of the selected column: the selection")
        << QStringList {"a1.txt"} << "" << qint64(1) << QStringList {"a1.txt"};
}

void TestLHFileManagerColumnViewControllerActions::itemsRule()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, clickedName);
    QFETCH(qint64, clickedColumn);
    QFETCH(QStringList, expected);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // Selecting A opens its folder as column 1, which the row lookups below need.
    QVERIFY(pane.select(QStringLiteral("A")));
    platform::IndexSet rows;
    for (const QString &name : selected)
        rows.addIndex(pane.rowOf(name, 1));
    // Both rows go in with one call, as one multiple selection in column 1. A stays selected in
    // column 0, but the selected column is now 1.
    pane.browser()->selectRowIndexes(rows, 1);
    QCOMPARE(pane.browser()->selectedColumn(), 1);
    if (clickedColumn >= 0)
        rightClick(pane, clickedName.isEmpty() ? -1 : pane.rowOf(clickedName, clickedColumn),
                   clickedColumn);
    // The menu has already been closed by now, so this also checks that the clicked row still
    // counts after closing, when a chosen action would run.
    QCOMPARE(titles(pane.controller->itemsToPerformMenuActionsForCurrentState()), expected);
    // The count follows the click as well: with a1.txt and a2.txt selected and B clicked, it is 1,
    // not 2.
    QCOMPARE(pane.controller->numberOfSelectedItems(), quint64(expected.size()));
}

void TestLHFileManagerColumnViewControllerActions::openIsHiddenForOneFolder_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<bool>("shown");
    QTest::newRow("one folder") << QStringList {"docs"} << false;
    QTest::newRow("one file") << QStringList {"b.txt"} << true;
    QTest::newRow("a folder and a file") << QStringList {"docs", "b.txt"} << true;
}

void TestLHFileManagerColumnViewControllerActions::openIsHiddenForOneFolder()
{
    QFETCH(QStringList, selected);
    QFETCH(bool, shown);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The loop below turns names into row numbers, so the rows must be listed first.
    QTRY_VERIFY(pane.rowOf(QStringLiteral("docs")) >= 0);
    platform::IndexSet rows;
    for (const QString &name : selected)
        rows.addIndex(pane.rowOf(name));
    pane.browser()->selectRowIndexes(rows, 0);
    const auto answer = pane.controller->shouldDisplayMenuItemForActionType(
        LHFileMenuActionTypeOpen, pane.controller->rightClickMenu());
    // The controller may give no answer for an action, which counts as showing the item; only an
    // explicit false hides it.
    QCOMPARE(answer.value_or(true), shown);
}

void TestLHFileManagerColumnViewControllerActions::newFolder_data()
{
    // The rows selected in column 0 (a folder's column opens), where the folder is made and the
    // column whose editor opens.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("madeIn");
    QTest::addColumn<qint64>("editedColumn");
    QTest::newRow("nothing selected: the root") << ""
                                                << "root" << qint64(0);
    QTest::newRow("a folder selected: inside it, next column") << "A"
                                                               << "root/A" << qint64(1);
    // A selected file has no folder to make things in, so the new folder goes into the folder that
    // lists the file: b.txt is in column 0, hence root and an editor in column 0.
    QTest::newRow("a file selected: beside it") << "b.txt"
                                                << "root" << qint64(0);
}

void TestLHFileManagerColumnViewControllerActions::newFolder()
{
    QFETCH(QString, selected);
    QFETCH(QString, madeIn);
    QFETCH(qint64, editedColumn);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    if (!selected.isEmpty())
        QVERIFY(pane.select(selected));

    // No action is passed, so there is no menu click to go by and the selection decides the place.
    pane.controller->createNewUntitledDirectory(nullptr);
    // The folder is made in the background and the editor opens later still, so the two are
    // awaited in turn. Looking up the row before the editor is open could miss it.
    QVERIFY(fixtures::waitUntil([&] { return untitledFolders(pane.path(madeIn)).size() == 1; }));
    QVERIFY(fixtures::waitUntil([&] { return pane.browser()->inEditingSession(); }));
    const qint64 row = pane.rowOf(untitledFolders(pane.path(madeIn)).first(), editedColumn);
    QVERIFY(row >= 0);
    // Compares the whole set: the new row must be the only one selected in that column, with no
    // earlier selection left beside it.
    QCOMPARE(pane.browser()->selectedRowIndexesInColumn(editedColumn), platform::IndexSet(row));
    QVERIFY(pane.browser()->fieldEditor());
    QCOMPARE(pane.browser()->fieldEditor()->text(), untitledFolders(pane.path(madeIn)).first());
    // One undo step, real now.
    QCOMPARE(pane.host.manager.undoCount(), 1);
    QCOMPARE(pane.recorder.performed.size(), 1);
}

void TestLHFileManagerColumnViewControllerActions::newFolderOverAPreviewColumnGoesOneColumnLeft()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.select(QStringLiteral("a1.txt"), 1));
    // A is listed in column 0, a1.txt in column 1, and the preview of a1.txt takes column 2. The
    // last column has to be there before its preview widget is used.
    QTRY_COMPARE(pane.browser()->lastColumn(), 2);
    QVERIFY(pane.browser()->previewWidget());

    // The menu over the preview column, whose folder is the previewed file.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                            pane.browser()->previewWidget()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(pane.browser()->previewWidget(), &event);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Confirms the starting point: the click was registered on column 2, where there is no folder
    // to create anything in.
    QCOMPARE(pane.browser()->clickedColumn(), 2);
    QAction *newFolder = pane.controller->noSelectionRightClickMenu()->menuItemForActionType(
        LHFileMenuActionTypeNewFolder);
    QVERIFY(newFolder);
    // Here the menu's own action is passed, unlike in `newFolder()`. One column left of the
    // preview is column 1, which shows root/A.
    pane.controller->createNewUntitledDirectory(newFolder);
    QVERIFY(fixtures::waitUntil(
        [&] { return untitledFolders(pane.path(QStringLiteral("root/A"))).size() == 1; }));
    // Going two columns left would have ended in column 0, that is in root.
    QVERIFY(untitledFolders(pane.path(QStringLiteral("root"))).isEmpty());
}

void TestLHFileManagerColumnViewControllerActions::newFolderWithTheRootChangedMeanwhile()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.folder(QStringLiteral("other")) && pane.file(QStringLiteral("other/x.txt")));
    QVERIFY(pane.load());
    // Scanned beforehand, so that the switch of roots below can follow the creation call directly.
    const auto otherTree = pane.scannedTree(QStringLiteral("other"));
    QVERIFY(otherTree);

    // The root changes before the main queue hears that the folder was made.
    pane.controller->createNewUntitledDirectory(nullptr);
    // No event loop runs between the two calls, so the completion reaches the controller when the
    // other tree is already shown.
    pane.controller->setFileTree(otherTree);
    QVERIFY(fixtures::waitUntil(
        [&] { return untitledFolders(pane.path(QStringLiteral("root"))).size() == 1; }));
    QVERIFY(fixtures::waitUntil([&] { return pane.recorder.performed.size() == 1; }));
    // By now the operation has been recorded, so the completion had its chance to start an editor
    // or select a row in the wrong tree. The other root lists just x.txt, hence one row.
    QVERIFY(!pane.browser()->inEditingSession());
    QVERIFY(pane.browser()->selectedRowIndexesInColumn(0).isEmpty());
    QTRY_COMPARE(pane.browser()->numberOfRowsInColumn(0), 1);

    // The folder was made, so Undo removes it.
    QCOMPARE(pane.host.manager.undoCount(), 1);
    pane.host.manager.undo();
    QVERIFY(fixtures::waitUntil(
        [&] { return untitledFolders(pane.path(QStringLiteral("root"))).isEmpty(); }));
    // The pane gets its own tree back before the other one's watch is ended, so the browser is not
    // left showing a tree that is no longer watched.
    pane.controller->setFileTree(pane.tree);
    // Invalidating comes after the watch stream has started, or at once if the tree has no
    // watcher.
    fixtures::waitUntil(
        [&] { return !otherTree->dirWatcher() || otherTree->dirWatcher()->isStreamRunning(); });
    otherTree->invalidateFolderWatch();
}

void TestLHFileManagerColumnViewControllerActions::aFolderThatCannotBeMadeBeepsAndShowsTheError()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("docs")));
    // The selected folder goes before the new folder is made in it.
    QVERIFY(QDir(pane.path(QStringLiteral("root/docs"))).removeRecursively());
    pane.controller->createNewUntitledDirectory(nullptr);
    // Beep and alert are awaited together, so their order does not matter, and exactly one of each
    // is expected.
    QVERIFY(fixtures::waitUntil([&] { return m_beeps == 1 && m_alerts.size() == 1; }));
    QVERIFY(!m_alerts.first().isEmpty());
}

void TestLHFileManagerColumnViewControllerActions::aDocumentLandsOpensAndIsSelectedInItsColumn()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.select(QStringLiteral("B"), 1));

    // The column is given outright: 2 is the one showing B, although the selected row, B itself,
    // is in column 1.
    pane.controller->createNewTextDocumentOfTypeAndOpenIt(QStringLiteral("txt"), 2);
    QVERIFY(fixtures::waitUntil([&] { return pane.recorder.opened.size() == 1; }));
    // `opened` holds one list of items per open request, so this is the first item of the first
    // request.
    const ItemPtr made = pane.recorder.opened.first().first();
    QCOMPARE(QFileInfo(made->fileURL().toLocalFile()).absolutePath(),
             pane.path(QStringLiteral("root/A/B")));
    QVERIFY(QFileInfo::exists(made->fileURL().toLocalFile()));
    QCOMPARE(pane.selectedNames(2), QStringList {made->fileTitle()});
}

void TestLHFileManagerColumnViewControllerActions::
    aDocumentFromTheMenuGoesToTheColumnUnderThePointer()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.select(QStringLiteral("B"), 1));
    // Column 0 is selected further than column 2: the pointer decides, not the selection.
    QCursor::setPos(pane.browser()->mapToGlobal(pane.browser()->frameOfColumn(2).center()));
    LHFileMenu *menu = pane.controller->rightClickMenu();
    // Calls the menu's open and close hooks directly, with no popup shown. The pointer must be
    // placed before the first one, and the column must still be known after the second, because an
    // action is handled once its menu has closed.
    menu->menuWillOpen();
    menu->menuDidClose();
    // The document types hang in a submenu of the file menu.
    auto *documents = new QMenu(menu);
    QAction *text = documents->addAction(QStringLiteral("Text Document"));

    pane.controller->createNewTXTDocument(text);
    QVERIFY(fixtures::waitUntil([&] { return pane.recorder.opened.size() == 1; }));
    const ItemPtr made = pane.recorder.opened.first().first();
    QCOMPARE(QFileInfo(made->fileURL().toLocalFile()).absolutePath(),
             pane.path(QStringLiteral("root/A/B")));
    QCOMPARE(pane.selectedNames(2), QStringList {made->fileTitle()});
}

void TestLHFileManagerColumnViewControllerActions::documentsAreAnnouncedAsFoldersOnlyForRTFD_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("folder");
    QTest::newRow("rtfd") << "rtfd" << true;
    QTest::newRow("txt") << "txt" << false;
}

void TestLHFileManagerColumnViewControllerActions::documentsAreAnnouncedAsFoldersOnlyForRTFD()
{
    QFETCH(QString, type);
    QFETCH(bool, folder);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    QList<std::pair<QString, bool>> announced;
    QObject owner;
    // The callback writes into `announced` by reference. `owner`, passed as the observer's owner,
    // is declared after the list and so is destroyed before it.
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().addObserver(
        [&](const platform::Notification &notification) {
            for (const auto &change :
                 LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
                     notification))
                announced.append(
                    {QFileInfo(platform::localPathWithoutTrailingSlashes(change->URL())).fileName(),
                     change->isItemDirectory()});
        },
        &owner);

    pane.controller->createNewTextDocumentOfTypeAndOpenIt(type, 1);
    QVERIFY(fixtures::waitUntil([&] { return !pane.recorder.opened.isEmpty(); }));
    // `QFileInfo::fileName()` is empty for a path ending in a slash, as a folder's URL may:
    // "x.rtfd/" would give "". The slashes are dropped here and in the observer, so both names
    // compare alike.
    const QString name = QFileInfo(platform::localPathWithoutTrailingSlashes(
                                       pane.recorder.opened.first().first()->fileURL()))
                             .fileName();
    // Opening and announcing are separate events, so the announcement is awaited too. Without this
    // the loop below could find no entry and pass without checking anything.
    QVERIFY(fixtures::waitUntil([&] {
        return std::any_of(announced.begin(), announced.end(),
                           [&](const auto &entry) { return entry.first == name; });
    }));
    // A document may be announced more than once; the entries with its name must agree on the
    // flag, and other names are ignored.
    for (const auto &[announcedName, isFolder] : std::as_const(announced))
        if (announcedName == name)
            QCOMPARE(isFolder, folder);
}

void TestLHFileManagerColumnViewControllerActions::duplicatesAreSeparateCopiesSelectedTogether()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    platform::IndexSet rows;
    for (const QString &name :
         {QStringLiteral("a1.txt"), QStringLiteral("a2.txt"), QStringLiteral("B")})
        rows.addIndex(pane.rowOf(name, 1));
    pane.browser()->selectRowIndexes(rows, 1);
    LHCopyFilesProgressWindowController *window =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    // The progress window is shared, so the test counts what is added to it instead of expecting
    // it to be empty.
    const qsizetype before = window->filesCopyingProgressViewControllers().size();

    pane.controller->duplicateSelectedItems(nullptr);
    // Three selected items give three progress entries, one per copy, and they are there as soon
    // as the call returns.
    QCOMPARE(window->filesCopyingProgressViewControllers().size() - before, 3);
    QVERIFY(fixtures::waitUntil([&] { return pane.selectedNames(1).size() == 3; },
                                std::chrono::seconds(30)));
    for (const QString &name : pane.selectedNames(1))
        QVERIFY2(name.contains(QStringLiteral("copy")), qPrintable(name));
    // `QDir::count()` includes "." and "..", which are the 2. The 6 are B, a1.txt and a2.txt plus
    // one copy of each.
    QCOMPARE(QDir(pane.path(QStringLiteral("root/A"))).count(), 2u + 6u);
}

void TestLHFileManagerColumnViewControllerActions::movedFilesAreSelectedUpToALimit_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<int>("selected");
    // The two rows sit on either side of the limit. Beyond it the selection is dropped whole, not
    // cut down to the first 5000.
    QTest::newRow("5000 moved: all selected") << 5000 << 5000;
    QTest::newRow("5001 moved: none") << 5001 << 0;
}

void TestLHFileManagerColumnViewControllerActions::movedFilesAreSelectedUpToALimit()
{
    QFETCH(int, moved);
    QFETCH(int, selected);
    ColumnPane pane;
    QVERIFY(pane.folder(QStringLiteral("root/many")));
    QList<QUrl> urls;
    for (int i = 0; i < moved; ++i) {
        // Padded to five digits, so 42 becomes f00042 and sorting by name gives the numeric order.
        const QString name = QStringLiteral("root/many/f%1").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(pane.file(name));
        urls.append(pane.url(name));
    }
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("many")));
    // Files are selected through their rows, so the column must have listed them first.
    QTRY_COMPARE(pane.browser()->numberOfRowsInColumn(1), qint64(moved));

    pane.controller->filesWereMovedToURLs(urls, PaneToken);
    // Checked without waiting: the selection is made within the call.
    QCOMPARE(pane.browser()->selectedRowIndexesInColumn(1).count(), qint64(selected));
}

void TestLHFileManagerColumnViewControllerActions::aResultWhileAMenuIsOpenSelectsNothing()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    const QList<QUrl> moved {pane.url(QStringLiteral("root/A/a1.txt"))};

    // Marks the menu as open without showing a popup. Selecting rows now would change what the
    // open menu acts on.
    pane.controller->rightClickMenu()->menuWillOpen();
    pane.controller->filesWereMovedToURLs(moved, PaneToken);
    // Moves and copies report through different calls, so each is tried while the menu is open.
    pane.controller->copyingFileAtURLDidFinishCopying(moved.first(), 0, true, PaneToken);
    QVERIFY(pane.browser()->selectedRowIndexesInColumn(1).isEmpty());
    // Closing does not bring back the two earlier results: the next check still finds nothing
    // selected.
    pane.controller->rightClickMenu()->menuDidClose();

    // Another pane's result selects nothing either; this pane's does.
    pane.controller->filesWereMovedToURLs(moved, QStringLiteral("another pane"));
    QVERIFY(pane.browser()->selectedRowIndexesInColumn(1).isEmpty());
    // The same call as the one made under the open menu. That it selects a1.txt now shows that the
    // menu, not the URL or the token, held it back.
    pane.controller->filesWereMovedToURLs(moved, PaneToken);
    QCOMPARE(pane.selectedNames(1), QStringList {QStringLiteral("a1.txt")});
}

void TestLHFileManagerColumnViewControllerActions::aResultInAColumnThatWentSelectsNothing()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.select(QStringLiteral("B"), 1));
    const QUrl copied = pane.url(QStringLiteral("root/A/B/inner.txt"));
    // B's column closes before its copy finishes.
    QVERIFY(pane.select(QStringLiteral("docs")));
    // Selecting docs replaces the columns of A and B with that of docs, leaving columns 0 and 1.
    QTRY_COMPARE(pane.browser()->lastColumn(), 1);

    pane.controller->copyingFileAtURLDidFinishCopying(copied, 0, true, PaneToken);
    // Goes through the remaining columns, since the result must neither select a row in docs'
    // column nor disturb docs in column 0.
    for (qint64 column = 0; column <= pane.browser()->lastColumn(); ++column)
        QCOMPARE(pane.selectedNames(column),
                 column == 0 ? QStringList {QStringLiteral("docs")} : QStringList());
}

void TestLHFileManagerColumnViewControllerActions::underRootComparesWholeComponents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("under");
    // A plain prefix test would accept this one, as "/x/abc/file" begins with "/x/ab". The match
    // has to end at a slash or at the end of the path, and the root counts as under itself.
    QTest::newRow("/x/abc is not under /x/ab") << "abc/file" << false;
    QTest::newRow("/x/abc itself") << "abc" << false;
    QTest::newRow("/x/ab/file") << "ab/file" << true;
    QTest::newRow("/x/ab itself") << "ab" << true;
}

void TestLHFileManagerColumnViewControllerActions::underRootComparesWholeComponents()
{
    QFETCH(QString, path);
    QFETCH(bool, under);
    ColumnPane pane;
    QVERIFY(pane.folder(QStringLiteral("ab")) && pane.folder(QStringLiteral("abc")) &&
            pane.file(QStringLiteral("ab/file")) && pane.file(QStringLiteral("abc/file")));
    // Loads "ab" as the root, so its sibling "abc" lies outside the shown tree.
    QVERIFY(pane.load(QStringLiteral("ab")));
    QCOMPARE(pane.controller->isURLUnderRoot(pane.url(path)), under);
}

void TestLHFileManagerColumnViewControllerActions::copiedPathsRoundTrip()
{
    ColumnPane pane;
    // A leading blank, a trailing blank and a trailing line break: names that trimming the text or
    // the single paths would damage.
    QVERIFY(pane.file(QStringLiteral("root/ a")) && pane.file(QStringLiteral("root/b ")) &&
            pane.file(QStringLiteral("root/c\n")));
    QVERIFY(pane.load());
    QTRY_COMPARE(pane.browser()->numberOfRowsInColumn(0), 3);
    // Rows 0 to 2, that is the three files.
    pane.browser()->selectRowIndexes(platform::IndexSet(platform::IndexRange {0, 3}), 0);

    pane.controller->copySelectedItemsAsFilePathsToClipboard(nullptr);
    const QString text = QGuiApplication::clipboard()->text();
    // A final line break is allowed only as part of the name "c\n", not as a terminator after the
    // last path.
    QVERIFY(!text.endsWith(QLatin1Char('\n')) || text.endsWith(QStringLiteral("c\n")));
    QStringList expected;
    for (const QString &name : {QStringLiteral(" a"), QStringLiteral("b "), QStringLiteral("c\n")})
        expected.append(pane.path(QStringLiteral("root/") + name));
    expected.sort();
    QStringList copied;
    // Each path is a whole line, but the name with a line break in it spans two.
    for (const QString &path : expected)
        if (text.contains(path))
            copied.append(path);
    QCOMPARE(copied, expected);
    // With the three paths found in the text, the length rules out anything extra. It must be the
    // three paths plus two separators, with no quotes, blanks or closing line break.
    QCOMPARE(text.size(), expected.join(QLatin1Char('\n')).size());
}

void TestLHFileManagerColumnViewControllerActions::
    openWithAFailingApplicationBeepsAndShowsTheError()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("b.txt")));
    // Only the desktop id is filled in, and it names no installed program, so the launch has to
    // fail.
    platform::ApplicationInfo missing;
    missing.desktopId = QStringLiteral("no-such-program-here.desktop");
    pane.controller->openSelectedItemsWithSpecificApplicationAtURL(missing);
    // The beep comes within the call and is checked at once, while the alert may follow later and
    // is awaited.
    QCOMPARE(m_beeps, 1);
    QTRY_COMPARE(m_alerts.size(), 1);
    // The message must name the application that could not be started.
    QVERIFY(m_alerts.first().contains(QStringLiteral("no-such-program-here")));
}

// Supplies `main()` with the application object and runs the slots. As the Q_OBJECT class is
// defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestLHFileManagerColumnViewControllerActions)
#include "tst_lhfilemanagercolumnviewcontrolleractions.moc"
