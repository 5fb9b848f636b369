// The column view controller over real folders, offscreen: column widths, clicks, the last
// column, going back in place, the selection filter, Space, dark mode, the view-only menus and
// the pane's first switch to columns.
#include "ColumnPane.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHDirectoryNavigationStack.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"

#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/PreviewView.h"
#include "platform/files/Paths.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>

using namespace columnfixtures;

namespace {

// Checks the column view controller by loading it in a window over folders on disk, selecting rows
// by name and comparing its answers with what the browser shows and what the pane's recorder
// heard. The tests build a pane of their own, make the files, and then load it; settings that
// affect a column are made before the selection that opens it. Rows, previews and status texts may
// arrive later and are then polled for. The default column width is shared by the whole process,
// so init() sets it before each test. This helper reports copy progress to an item without copying
// a file.
void sendCopyProgress(const ItemPtr &item, double progress)
{
    item->copyingURLOperationInProgressNotification(
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          item->fileURL()},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          progress},
         {QLatin1String(
              CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey),
          false}});
}

// root/A/B/C/deep.txt, root/A/a.txt, root/docs/, root/b.txt, root/c.txt
bool makeTree(ColumnPane &pane)
{
    // The counts matter to the tests: root has four entries (A, docs, b.txt, c.txt) and A has two
    // (B and a.txt). Adding a file here changes the status texts and row numbers expected below. A
    // false result can leave the tree partly made.
    return pane.folder(QStringLiteral("root/A/B/C")) && pane.folder(QStringLiteral("root/docs")) &&
        pane.file(QStringLiteral("root/A/B/C/deep.txt")) &&
        pane.file(QStringLiteral("root/A/a.txt")) && pane.file(QStringLiteral("root/b.txt")) &&
        pane.file(QStringLiteral("root/c.txt"));
}

// Drops the last child of `parent` without reloading its column, as the tree does before the
// reload it schedules.
void dropLastChildUnseen(const ItemPtr &parent)
{
    // Changes the set that the parent itself uses, so the tree sees the loss while the browser
    // goes on showing the old rows. The parent needs at least one child, or the index would be -1.
    const auto children = parent->children();
    children->removeAt(children->count() - 1);
}

} // namespace

// Holds no members: what a test needs lives in its local pane. What outlasts a test is
// process-wide, namely the default column width and the shared preview panel.
class TestLHFileManagerColumnViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void columnWidths_data();
    void columnWidths();
    void widthsAreSavedOnlyWithTheSwitchOn_data();
    void widthsAreSavedOnlyWithTheSwitchOn();
    void previewColumnTakesTheRest_data();
    void previewColumnTakesTheRest();
    void aScrollingColumnKeepsItsRowsWide();
    void theEmptyFilesPreviewShowsItsIconAndFacts();
    void doubleClick_data();
    void doubleClick();
    void rowsTakenFromTheBrowserAreChecked();
    void parentForLastColumn_data();
    void parentForLastColumn();
    void goingBackInPlace();
    void rowsBeingCopiedDropOutOfAProposedSelection();
    void spaceTogglesThePreviewPanel();
    void darkModeSetBeforeLoadingApplies();
    void viewOnlyModeShowsItsMenuOnRowsAndEmptySpace();
    void theStatusTextCountsTheLastColumn();
    void thePaneMakesTheColumnViewOnItsFirstSwitch();
};

void TestLHFileManagerColumnViewController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileManagerColumnViewController::init()
{
    // aScrollingColumnKeepsItsRowsWide lowers this default, and it would stay lowered for the
    // tests after it. The rows of columnWidths that expect 200 depend on this value.
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(200);
}

void TestLHFileManagerColumnViewController::columnWidths_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<double>("saved");
    QTest::addColumn<bool>("userResize");
    QTest::addColumn<double>("proposed");
    QTest::addColumn<double>("expected");
    QTest::newRow("saved width, switch on") << true << 300.0 << false << 0.0 << 300.0;
    QTest::newRow("saved width, switch off") << false << 300.0 << false << 0.0 << 200.0;
    // A saved width of 0 stands for nothing saved, so the default of 200 applies even with the
    // switch on.
    QTest::newRow("saved 0 gives the default") << true << 0.0 << false << 0.0 << 200.0;
    // A drag to 100 is below the least width of 130 and is raised to it. The saved 300 plays no
    // part once the user resizes, and the next row shows that a large width is not cut down.
    QTest::newRow("user resize to 100") << true << 300.0 << true << 100.0 << 130.0;
    QTest::newRow("user resize to 700 is kept") << true << 300.0 << true << 700.0 << 700.0;
}

void TestLHFileManagerColumnViewController::columnWidths()
{
    QFETCH(bool, restore);
    QFETCH(double, saved);
    QFETCH(bool, userResize);
    QFETCH(double, proposed);
    QFETCH(double, expected);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The switch and the saved width have to be set before A is selected, because column 1 is
    // sized when it opens.
    pane.controller->setShouldRestoreColumnWidthsBetweenApplicationLaunches(restore);
    const QUrl folderA = pane.item(QStringLiteral("A"))->fileURL();
    // The widths live in the root folder's saved view state, which the pane's icon view loads.
    QVERIFY(pane.tree->stateRestore());
    // Widths are stored by folder and not by column number. Column 1 will show A, so the width is
    // saved under A's URL.
    pane.tree->persistColumnViewWidthForRestorableColumnViewWidthObject(
        LHColumnBrowserViewWidthRestore(saved, folderA));
    QVERIFY(pane.select(QStringLiteral("A")));

    // The column opened with the answer, and the answer stands when asked again.
    QCOMPARE(pane.controller->shouldSizeColumn(pane.browser(), 1, userResize, proposed),
             std::optional<qreal>(expected));
    // Not checked for a user resize: there the column opened at the saved 300, while the expected
    // value, such as 130, is the answer to a drag that is only asked about and not carried out.
    if (!userResize)
        QCOMPARE(pane.browser()->widthOfColumn(1), expected);
}

void TestLHFileManagerColumnViewController::widthsAreSavedOnlyWithTheSwitchOn_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<double>("saved");
    QTest::newRow("switch on: kept for the folder") << true << 250.0;
    // Reading a folder that has no stored width gives 0, so that is the value expected with the
    // switch off.
    QTest::newRow("switch off: nothing kept") << false << 0.0;
}

void TestLHFileManagerColumnViewController::widthsAreSavedOnlyWithTheSwitchOn()
{
    QFETCH(bool, restore);
    QFETCH(double, saved);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The widths are kept in this restored state, so without it the test could not tell a width
    // that was not saved from one that had nowhere to go.
    QVERIFY(pane.tree->stateRestore());
    pane.controller->setShouldRestoreColumnWidthsBetweenApplicationLaunches(restore);
    QVERIFY(pane.select(QStringLiteral("A")));
    pane.browser()->setWidthOfColumn(250, 1);
    // Called directly, in the browser's place, so the test does not depend on when the browser
    // reports the new width.
    pane.controller->browserColumnConfigurationDidChange(pane.browser());
    // Asks by the URL of the folder shown in column 1, which is the key the width must have been
    // stored under.
    QCOMPARE(pane.tree->persistedColumnViewWidthForColumnAtURL(
                 pane.browser()->parentForItemsInColumn(1)->fileURL()),
             saved);
}

void TestLHFileManagerColumnViewController::previewColumnTakesTheRest_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::newRow("wide window: the rest") << 1200;
    QTest::newRow("narrow window: at least 260") << 300;
}

void TestLHFileManagerColumnViewController::previewColumnTakesTheRest()
{
    QFETCH(int, windowWidth);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load(QStringLiteral("root"), windowWidth));
    // With the switch off, saved widths cannot shift the room that is left for the preview.
    pane.controller->setShouldRestoreColumnWidthsBetweenApplicationLaunches(false);
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.select(QStringLiteral("a.txt"), 1));
    // Selecting a file adds a preview column after the folder columns: root is 0, A is 1 and the
    // preview is 2. It may open with a delay, so it is polled for.
    QTRY_COMPARE(pane.browser()->lastColumn(), 2);
    QVERIFY(pane.browser()->previewWidget());
    const qreal rest =
        qreal(pane.browser()->width()) - pane.browser()->totalWidthOfVisibleColumns();
    // The preview gets the room the visible columns leave, but no less than 260: a rest of 700
    // would stay 700, while a rest of 100 or a negative one would give 260.
    const qreal expected = std::max<qreal>(rest, 260);
    QCOMPARE(pane.controller->shouldSizeColumn(pane.browser(), 2, false, 0),
             std::optional<qreal>(expected));
    // Makes sure that each data row reaches its own branch. Without this both windows could end up
    // on the same side of the limit and the comparison above would still pass.
    if (windowWidth < 400)
        QCOMPARE(expected, 260.0);
    else
        QVERIFY(expected > 260);
}

// A column with more rows than fit its height scrolls; its scroll bar is added beside the rows,
// so that at the default width a name such as "file00001.txt" is not cut short.
void TestLHFileManagerColumnViewController::aScrollingColumnKeepsItsRowsWide()
{
    // The narrowest default, 130, is where a scroll bar taking its width from the rows would hurt
    // the most. It must be set before the pane loads and opens its columns.
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(
        LHColumnBrowserViewWidthRestore::minColumnWidth());
    ColumnPane pane;
    QVERIFY(pane.file(QStringLiteral("root/b.txt")));
    // The number is padded to five digits, so 1 becomes "00001" and the order by name is the order
    // by number. That puts file00001.txt in row 0. Sixty rows are more than the column can show at
    // once.
    for (int i = 1; i <= 60; ++i)
        QVERIFY(pane.file(QStringLiteral("root/many/file%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
    QVERIFY(pane.load());
    pane.controller->setShouldRestoreColumnWidthsBetweenApplicationLaunches(false);
    QVERIFY(pane.select(QStringLiteral("many")));
    LHFileSystemBrowserView *browser = pane.browser();
    QCOMPARE(browser->widthOfColumn(0), 130.0);
    QCOMPARE(browser->widthOfColumn(1), 130.0);
    auto *scrolling = qobject_cast<QAbstractScrollArea *>(browser->columnListView(1));
    QVERIFY(scrolling);
    // The bar appears once the rows are laid out, so the measurements below have to wait for it.
    QTRY_VERIFY(scrolling->verticalScrollBar()->isVisible());

    const qint64 first = pane.rowOf(QStringLiteral("file00001.txt"), 1);
    QCOMPARE(first, 0);
    // Column 0 holds two entries and has no need to scroll, so its row width is the measure for
    // the rows beside the scroll bar.
    QTRY_COMPARE(browser->frameOfRow(first, 1).width(), browser->frameOfRow(0, 0).width());
    // Allows five pixels for the edges: in a column of 130 the row must be at least 125 wide. The
    // message prints the width found.
    QVERIFY2(browser->frameOfRow(0, 0).width() >= 130 - 5,
             qPrintable(QString::number(browser->frameOfRow(0, 0).width())));
    // No expansion tip: the whole name is drawn.
    QCOMPARE(browser->expansionToolTipForRow(first, 1), QString());
    // The bar lies right of the rows, inside the column's frame.
    QVERIFY(browser->frameOfColumn(1).width() >=
            browser->frameOfRow(first, 1).width() + scrolling->verticalScrollBar()->width());
}

// An empty text file has no contents to show: its preview shows the type icon, the name, the
// kind, the size and the dates instead of a blank page.
void TestLHFileManagerColumnViewController::theEmptyFilesPreviewShowsItsIconAndFacts()
{
    ColumnPane pane;
    QVERIFY(pane.file(QStringLiteral("root/file00001.txt")));
    // The second file has text, to show at the end that the icon page is a matter of the empty
    // contents and not of the file type.
    QVERIFY(pane.file(QStringLiteral("root/notes.txt"), "Quillbox"));
    QVERIFY(pane.load());
    QVERIFY(pane.select(QStringLiteral("file00001.txt")));
    QTRY_COMPARE(pane.browser()->lastColumn(), 1);
    QWidget *preview = pane.browser()->previewWidget();
    QVERIFY(preview);
    auto *contents = preview->findChild<platform::PreviewView *>();
    QVERIFY(contents);
    // The kind of contents is settled after the preview appears, so it is polled for before the
    // labels are read.
    QTRY_COMPARE(contents->contentKind(), platform::PreviewView::ContentKind::Icon);
    auto *icon = contents->findChild<QLabel *>(QStringLiteral("iconLabel"));
    QVERIFY(icon && !icon->pixmap().isNull() && icon->isVisible());
    // The labels are found by object name, so renaming one in the preview view breaks this loop.
    // The name is passed as the failure message to tell which label was missing, empty or hidden.
    for (const char *name : {"nameLabel", "kindLabel", "sizeLabel", "modifiedLabel"}) {
        auto *label = contents->findChild<QLabel *>(QString::fromLatin1(name));
        QVERIFY2(label && !label->text().isEmpty() && label->isVisible(), name);
    }
    QCOMPARE(contents->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(),
             QStringLiteral("file00001.txt"));
    // The icon lies inside the part of the pane that is shown.
    QVERIFY(contents->rect().contains(
        icon->geometry().translated(icon->parentWidget()->mapTo(contents, QPoint(0, 0)))));

    // A file with text shows its text.
    QVERIFY(pane.select(QStringLiteral("notes.txt")));
    // Read through the pointer fetched for the first file, so the preview view has to be kept and
    // refilled when the selection moves to another file.
    QTRY_COMPARE(contents->contentKind(), platform::PreviewView::ContentKind::Text);
}

void TestLHFileManagerColumnViewController::doubleClick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("opened");
    // Zero means that the host hears of nothing at all, as opposed to an open request with an
    // empty list.
    QTest::newRow("a folder opens nothing") << "A" << 0;
    QTest::newRow("a file sends one item") << "b.txt" << 1;
}

void TestLHFileManagerColumnViewController::doubleClick()
{
    QFETCH(QString, name);
    QFETCH(int, opened);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    QVERIFY(pane.select(name));
    QWidget *list = pane.browser()->columnListView(0);
    // The row's frame is in the browser's coordinates, so its centre is mapped to the list and
    // then, in the click below, to the list's viewport. The viewport is the widget that gets mouse
    // events in a scroll area, so a click sent to the list itself would not land on the row.
    const QPoint at =
        list->mapFrom(pane.browser(), pane.browser()->frameOfRow(pane.rowOf(name), 0).center());
    QTest::mouseDClick(static_cast<QAbstractScrollArea *>(list)->viewport(), Qt::LeftButton, {},
                       static_cast<QAbstractScrollArea *>(list)->viewport()->mapFrom(list, at));
    QCOMPARE(pane.recorder.opened.size(), opened);
    // The inner checks read the first request, which exists only when one was expected.
    if (opened) {
        QCOMPARE(pane.recorder.opened.first().size(), 1);
        QCOMPARE(pane.recorder.opened.first().first()->fileTitle(), name);
    }
}

void TestLHFileManagerColumnViewController::rowsTakenFromTheBrowserAreChecked()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The last row is selected, then leaves the folder's children before the column reloads.
    const qint64 last = pane.browser()->numberOfRowsInColumn(0) - 1;
    // Of the four rows this selects row 3. After the drop below the root has three children, 0 to
    // 2, so the selected row no longer has an item behind it.
    pane.browser()->selectRow(last, 0);
    dropLastChildUnseen(pane.tree->rootItem());

    // Both actions take their row from the browser, which still has the stale one. They must
    // notice that there is no item for it and open nothing, and not read past the end of the
    // children.
    pane.controller->doubleClickAction();
    pane.controller->clickAction();
    QCOMPARE(pane.recorder.opened.size(), 0);
    const auto kept = pane.controller->selectionIndexesForProposedSelection(
        pane.browser(), platform::IndexSet(last), 0);
    // A row without an item stays in the proposal: the filter takes out rows known to be in the
    // middle of a copy, and nothing is known about this one.
    QCOMPARE(kept, std::optional<platform::IndexSet>(platform::IndexSet(last)));
    // The menu actions work on items and not on rows, so the stale row adds nothing to them.
    QVERIFY(pane.controller->itemsToPerformMenuActionsForCurrentState().isEmpty());
}

void TestLHFileManagerColumnViewController::parentForLastColumn_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("expected");
    // The column in which the expected folder's contents are listed, counted from the root's
    // column 0.
    QTest::addColumn<qint64>("column");
    QTest::newRow("file in the root: the root") << QStringList {"b.txt"} << "root" << qint64(0);
    // Selecting the file opens a preview column at index 2, but the last parent is still the
    // folder A, listed in column 1.
    QTest::newRow("file in A: A, not the file") << QStringList {"A", "a.txt"} << "A" << qint64(1);
    // A is selected in column 0, B in column 1 and C in column 2, so the contents of C are listed
    // in column 3.
    QTest::newRow("folder three deep") << QStringList {"A", "B", "C"} << "C" << qint64(3);
}

void TestLHFileManagerColumnViewController::parentForLastColumn()
{
    QFETCH(QStringList, path);
    QFETCH(QString, expected);
    QFETCH(qint64, column);
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The index serves twice: the name at position i is selected in column i, each selection
    // opening the column that the next one needs.
    for (qsizetype i = 0; i < path.size(); ++i)
        QVERIFY(pane.select(path.at(i), i));
    // There may be no parent until the last column has opened, and the lines below use the pointer
    // unchecked.
    QTRY_VERIFY(pane.controller->parentForLastColumn());
    QCOMPARE(pane.controller->parentForLastColumn()->fileTitle(), expected);
    QCOMPARE(pane.controller->columnIndexForLastParent(), column);
    // Files are pasted into the folder of the last column. Both paths are stripped of trailing
    // slashes, since the URLs of one folder may differ in that alone.
    QCOMPARE(platform::localPathWithoutTrailingSlashes(pane.controller->directoryToPasteFilesIn()),
             platform::localPathWithoutTrailingSlashes(
                 pane.controller->parentForLastColumn()->fileURL()));
    // The host heard of the change with the same folder.
    QVERIFY(!pane.recorder.lastColumnParents.isEmpty());
    // Just the last report is compared, because the selections on the way there may have been
    // reported too.
    QCOMPARE(pane.recorder.lastColumnParents.last()->fileTitle(), expected);
}

void TestLHFileManagerColumnViewController::goingBackInPlace()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    // Lies beside root and not in it, so the pane's tree has no item for it. The last part of this
    // test needs such a place.
    QVERIFY(pane.folder(QStringLiteral("elsewhere")));
    QVERIFY(pane.load());
    LHDirectoryNavigationStack stack(pane.folderURL(QStringLiteral("root")));
    pane.controller->setNavigationStack(&stack);

    // Back to the root: column 0 loses its selection.
    QVERIFY(stack.changeCurrentDirectory(pane.folderURL(QStringLiteral("root/A"))));
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(pane.controller->goBackInPlace());
    QVERIFY(pane.browser()->selectedRowIndexesInColumn(0).isEmpty());

    // Forward to A selects it again.
    QVERIFY(pane.controller->goForwardInPlace());
    QCOMPARE(pane.selectedNames(0), QStringList {QStringLiteral("A")});

    // Back to a folder outside the root, no alias on the stack: NO, the stack moved anyway.
    stack.clearNavigationStackAndSetNewRoot(pane.folderURL(QStringLiteral("elsewhere")));
    QVERIFY(stack.changeCurrentDirectory(pane.folderURL(QStringLiteral("root/A"))));
    QVERIFY(!pane.controller->goBackInPlace());
    QCOMPARE(platform::localPathWithoutTrailingSlashes(stack.currentDirectoryURL()),
             pane.path(QStringLiteral("elsewhere")));
    // The stack is already at its root, so there is nothing left to go back to and the answer is
    // false again.
    QVERIFY(!pane.controller->goBackInPlace());
}

void TestLHFileManagerColumnViewController::rowsBeingCopiedDropOutOfAProposedSelection()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    const qint64 b = pane.rowOf(QStringLiteral("b.txt"));
    const qint64 c = pane.rowOf(QStringLiteral("c.txt"));
    const qint64 docs = pane.rowOf(QStringLiteral("docs"));
    sendCopyProgress(pane.item(QStringLiteral("b.txt")), 0.3);
    // The item takes up the progress report with a possible delay, and until it has done so the
    // filter would let the row through.
    QTRY_VERIFY(pane.item(QStringLiteral("b.txt"))->isFileURLCurrentlyBeingCopied());

    platform::IndexSet proposed;
    for (const qint64 row : {b, c, docs})
        proposed.addIndex(row);
    // Of the three proposed rows b.txt is dropped and the other two stay, so one file being copied
    // does not spoil a larger selection.
    platform::IndexSet expected;
    expected.addIndex(c);
    expected.addIndex(docs);
    QCOMPARE(pane.controller->selectionIndexesForProposedSelection(pane.browser(), proposed, 0),
             std::optional<platform::IndexSet>(expected));
    // When the one proposed row is being copied, the answer is an empty set and not a missing
    // answer, which would leave the decision to someone else.
    QCOMPARE(pane.controller->selectionIndexesForProposedSelection(pane.browser(),
                                                                   platform::IndexSet(b), 0),
             std::optional<platform::IndexSet>(platform::IndexSet()));
}

void TestLHFileManagerColumnViewController::spaceTogglesThePreviewPanel()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    pane.controller->setCanShowQuicklookPreviewPanel(true);
    // The event is passed straight to the controller, so the test needs no keyboard focus. The
    // same event serves for the three calls.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));

    // Nothing selected and no panel: the key is left to the browser.
    QCOMPARE(pane.controller->swallowBrowserKeyDownEvent(pane.browser(), &space),
             std::optional<bool>(false));
    QVERIFY(pane.select(QStringLiteral("b.txt")));
    QCOMPARE(pane.controller->swallowBrowserKeyDownEvent(pane.browser(), &space),
             std::optional<bool>(true));
    // There is one panel for the whole process. The test ends with it closed again, so it does not
    // stay open for the tests that follow.
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(pane.controller->numberOfPreviewItemsInPreviewPanel(panel), 1);

    // With the panel open, Space closes it even with nothing selected.
    pane.browser()->selectRowIndexes({}, 0);
    QCOMPARE(pane.controller->swallowBrowserKeyDownEvent(pane.browser(), &space),
             std::optional<bool>(true));
    QTRY_VERIFY(!panel->isVisible());
}

void TestLHFileManagerColumnViewController::darkModeSetBeforeLoadingApplies()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    // The last argument turns dark mode on before the view is loaded, so the controller has to
    // remember the setting and apply it once its views exist.
    QVERIFY(pane.load(QStringLiteral("root"), 1000, true));
    QWidget *top = pane.controller->coverBorderDarkModeTopView();
    QWidget *bottom = pane.controller->coverBorderDarkModeBottomView();
    QVERIFY(top && bottom);
    QVERIFY(top->isVisible() && bottom->isVisible());
    // Going by its geometry, this line is one pixel high, spans the full width and starts at y 0,
    // which in Qt is the upper edge of the view.
    QCOMPARE(bottom->geometry(), QRect(0, 0, pane.controller->view()->width(), 1));
    QCOMPARE(top->height(), 1);
    QCOMPARE(pane.controller->view()->property("appearance").toString(),
             QStringLiteral("NSAppearanceNameVibrantDark"));
    // Lightness runs from 0 to 255, so below 80 is clearly dark without tying the test to one
    // exact colour.
    QVERIFY(pane.browser()->palette().color(QPalette::Base).lightness() < 80);

    // Light again: the lines hide and stay.
    pane.controller->setDarkModeEnabled(false);
    // Leaving dark mode hides the two lines but does not delete them, so the pointers taken above
    // stay valid.
    QCOMPARE(pane.controller->coverBorderDarkModeTopView(), top);
    QVERIFY(!top->isVisible() && !bottom->isVisible());
    QCOMPARE(pane.browser()->palette().color(QPalette::Base), QColor(Qt::white));
    // In light mode the property is taken away altogether and not set to the name of a light
    // appearance.
    QVERIFY(!pane.controller->view()->property("appearance").isValid());
}

void TestLHFileManagerColumnViewController::viewOnlyModeShowsItsMenuOnRowsAndEmptySpace()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // Gives the delegate belonging to the pane's tree, the one the controller hands its row menu
    // to. The browser's own menu serves the empty space, so the two are checked apart.
    const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(pane.tree);
    QCOMPARE(pane.browser()->menu(),
             static_cast<QMenu *>(pane.controller->noSelectionRightClickMenu()));
    QCOMPARE(side->rightClickMenuForItems(),
             static_cast<QMenu *>(pane.controller->rightClickMenu()));

    QMenu viewOnly;
    // The menu is set before the mode is turned on, so the switch finds it and can put it in place
    // on both the browser and the delegate.
    pane.controller->setContextMenuForViewOnlyMode(&viewOnly);
    pane.controller->setIsInViewOnlyMode(true);
    QCOMPARE(pane.browser()->menu(), &viewOnly);
    QCOMPARE(side->rightClickMenuForItems(), &viewOnly);
    // The rows' cells carry it once drawn again.
    pane.browser()->reloadColumn(0);
    // Read after the reload because a cell drawn earlier may still carry the former menu.
    QCOMPARE(pane.browser()->cellForRow(0, 0)->menu(), &viewOnly);

    // Leaving the mode has to bring the ordinary row menu back, so the controller must not lose it
    // while the other one is shown.
    pane.controller->setIsInViewOnlyMode(false);
    QCOMPARE(side->rightClickMenuForItems(),
             static_cast<QMenu *>(pane.controller->rightClickMenu()));
}

void TestLHFileManagerColumnViewController::theStatusTextCountsTheLastColumn()
{
    ColumnPane pane;
    QVERIFY(makeTree(pane));
    QVERIFY(pane.load());
    // The four are A, docs, b.txt and c.txt; the contents of A are not counted until its own
    // column is the last one.
    QTRY_COMPARE(pane.controller->selectionStatusDisplayString(), QStringLiteral("4 items"));
    QVERIFY(pane.select(QStringLiteral("A")));
    // A's column has two items, none selected.
    QTRY_COMPARE(pane.controller->selectionStatusDisplayString(), QStringLiteral("2 items"));
    QVERIFY(pane.select(QStringLiteral("a.txt"), 1));
    // The file's preview opens as a further column, but the text goes on counting the column of A,
    // where one of B and a.txt is selected.
    QTRY_COMPARE(pane.controller->selectionStatusDisplayString(),
                 QStringLiteral("1 of 2 selected"));
}

void TestLHFileManagerColumnViewController::thePaneMakesTheColumnViewOnItsFirstSwitch()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("A")) && folder.file(QStringLiteral("b.txt")));
    // Declared before the pane, so it is destroyed after it.
    Host window;
    new QVBoxLayout(&window);
    LHFileManagerViewController pane(folder.folderURL());
    window.layout()->addWidget(pane.view());
    window.resize(900, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The column view is not made along with the pane; until the first switch there is none, and
    // callers have to expect null.
    QVERIFY(!pane.columnViewController());

    // View type 2 is the column view. The switch must make it, bring it to the front and show it
    // in one go, as the checks below do not wait.
    pane.setViewType(2);
    QCOMPARE(pane.viewType(), 2);
    auto *columns =
        qobject_cast<LHFileManagerColumnBrowserViewController *>(pane.columnViewController());
    QVERIFY(columns);
    QCOMPARE(pane.currentVisibleChildViewController(),
             static_cast<LHBaseDirectoryDisplayViewController *>(columns));
    QVERIFY(columns->view()->isVisible());
    // Both views use one tree object, so the column view shows the folder already scanned for the
    // icon view.
    QCOMPARE(columns->fileTree(), pane.iconViewController()->fileTree());
    QTRY_COMPARE(columns->browser()->numberOfRowsInColumn(0), 2);

    // Kept for the pane's lifetime.
    pane.setViewType(0);
    pane.setViewType(2);
    // The same object must come back after a switch away and back; a second one would lose the
    // open columns and selection of the first.
    QCOMPARE(pane.columnViewController(), columns);
}

QTEST_MAIN(TestLHFileManagerColumnViewController)
#include "tst_lhfilemanagercolumnviewcontroller.moc"
