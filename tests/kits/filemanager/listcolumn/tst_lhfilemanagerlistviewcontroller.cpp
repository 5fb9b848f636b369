// The list view controller over real folders in a pane window that owns the undo manager:
// column widths and hidden columns kept per folder, sorting by header and by the arrange actions,
// double clicks, selecting by items, the tree's processing flag, in-place rename with its name
// rules and undo, the context menus, the Space key, rows being copied, the font size setting, the
// cover-flow divider, dark mode and sharing.

#include "../operations/CopyJobFixtures.h"
#include "ListPane.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineViewRowDataLoader.h"
#include "filemanager/listcolumn/LHFileManagerListViewCellDelegate.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/Sound.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace fixtures;
using Controller = LHFileManagerListViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

namespace {

// A pane showing one folder through a list view controller.
struct Pane : listfixtures::ListPane
{
    // Switches on arranging, the preview panel and sharing for the controller. The tests about
    // refusal switch one of them off again on a working pane.
    explicit Pane(const QString &folder, bool show = true)
        : ListPane(folder, show, [](Controller &controller) {
            controller.setCanArrangeFilesUsingArrangeFilesByPolicy(true);
            controller.setCanShowQuicklookPreviewPanel(true);
            controller.setCanShareFiles(true);
        })
    { }

    int sectionOf(const QString &identifier) const
    {
        return outline()->columnIndexForColumnWithIdentifier(identifier);
    }
    bool isColumnHidden(const QString &identifier) const
    {
        return outline()->header()->isSectionHidden(sectionOf(identifier));
    }
    // Gives null when the menu has no entry of that title. One test relies on this to show that
    // the Name column cannot be hidden.
    QAction *headerItem(const QString &title) const
    {
        for (QAction *item : controller->headerMenu()->actions()) {
            if (item->text() == title)
                return item;
        }
        return nullptr;
    }
    // Clicks the middle of the section, away from the edges where a press would start a resize. A
    // section that begins at 200 and is 80 wide is clicked at 200 + 80 / 2 = 240, in the
    // coordinates of the header's viewport.
    void clickHeader(const QString &identifier)
    {
        QHeaderView *header = outline()->header();
        const int section = sectionOf(identifier);
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                   header->height() / 2));
    }
    // The centre of the title and not of the row, since a click on the title is what can start a
    // rename.
    QPoint rowPoint(const QString &name) const
    {
        return outline()->titleRectForRow(rowOf(name)).center();
    }
    // Renames a row the way the user does: the title editor, the typed name, Return.
    bool rename(const QString &name, const QString &typed)
    {
        // False means that no editor opened or that it is still open after Return. True says only
        // that the session has ended, not that the name was taken: a refused name closes the
        // editor as well, so callers look at the folder to learn the outcome.
        if (!outline()->startTitleEditingSessionForRow(rowOf(name)) || !outline()->titleEditor())
            return false;
        outline()->titleEditor()->setText(typed);
        QTest::keyClick(outline()->titleEditor(), Qt::Key_Return);
        return !outline()->inEditingSession();
    }
};

// As the copy engine tells a file item how far its copy is.
void sendCopyProgress(const ItemPtr &item, double progress, bool finished)
{
    item->copyingURLOperationInProgressNotification(
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          item->fileURL()},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          progress},
         {QLatin1String(
              CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey),
          finished}});
}

// Returns once the double-click interval has passed: a timer started now for longer than it
// fires after any timer the list started for that interval before.
bool doubleClickIntervalPassed()
{
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy fired(&later, &QTimer::timeout);
    // The margin of 50 ms puts this timer behind one started earlier for the plain interval: with
    // an interval of 400 ms it fires at 450. The wait runs the event loop, so the list's own timer
    // gets its turn, and it allows five seconds more for a slow machine.
    later.start(QApplication::doubleClickInterval() + 50);
    return fired.wait(QApplication::doubleClickInterval() + 5000);
}

} // namespace

class TestLHFileManagerListViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void savedWidthsSizeTheColumns_data();
    void savedWidthsSizeTheColumns();
    void resizesAreSavedOnlyAfterTheFirstAppearance();
    void hiddenColumnsBelongToTheirFolder();
    void headerClickSorts_data();
    void headerClickSorts();
    void headerClickDoesNothingWhileTheBaseRefuses();
    void arrangeActionsMoveTheIndicator_data();
    void arrangeActionsMoveTheIndicator();
    void doubleClick_data();
    void doubleClick();
    void selectingItemsWithoutRowsKeepsTheSelection();
    void onlyTheOwnTreesProcessingDimsTheHeader();

    void renameRules_data();
    void renameRules();
    void renameIsOneUndoStep();
    void nameWithoutExtensionStaysShown_data();
    void nameWithoutExtensionStaysShown();
    void rightClickSelection_data();
    void rightClickSelection();
    void spaceShowsAndHidesThePreviewPanel();
    void panelArrowsMoveTheSelection();
    void rowsBeingCopiedCannotBeSelectedByTheUser();

    void copyIntoTheFolderShowsProgressInTheRow();
    void nameCellLayoutAndReuse();
    void titleClickStartsARenameOnlyForOneSelectedRow_data();
    void titleClickStartsARenameOnlyForOneSelectedRow();
    void renameSelectsTheBaseName_data();
    void renameSelectsTheBaseName();

    void fontSizeSetting();
    void coverFlowDivider();
    void darkModeOffRestoresAlternatingRows();
    void sharingNeedsASelection();
    void servicesGetTheOutermostSelectedItems();
    void wheelAndHeldScrollBarAreLiveScrolls();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    QTemporaryDir m_home;
    std::optional<QTemporaryDir> m_dir;
    // The message text of each alert raised since init, in order. No alert window is waited for,
    // because the responder set in initTestCase answers at once.
    QStringList m_alerts;
    // The button that the responder presses for the next alerts. A test changes it before the
    // action that raises the alert.
    int m_alertAnswer = int(platform::Alert::FirstButtonReturn);
    int m_beeps = 0;
};

// Runs once, before the first test. The beep handler and the alert responder stay installed for
// the whole run and write into this object, which is why init clears their records before each
// test.
void TestLHFileManagerListViewController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(useAsHome(m_home));
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText();
        return m_alertAnswer;
    });
}

void TestLHFileManagerListViewController::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_alertAnswer = int(platform::Alert::FirstButtonReturn);
    m_beeps = 0;
    // The font size is a setting shared by all lists and outlives a pane. Without this reset, the
    // 16 set by the font size test would carry over and upset later row heights.
    LHUserDefaults::standardUserDefaults()->setIntegerForKey(13, LHFMAKFontSizeToUseForListViewKey);
}

// Runs after each test, also after a failed one, so an open preview panel cannot take the keys
// meant for the next pane. It asks first whether there is a panel, so that none is made merely to
// be hidden.
void TestLHFileManagerListViewController::cleanup()
{
    if (platform::PreviewPanel::sharedPreviewPanelExists())
        platform::PreviewPanel::sharedPreviewPanel()->orderOut();
}

// ---- columns ----

void TestLHFileManagerListViewController::savedWidthsSizeTheColumns_data()
{
    // A record with no width set makes the columns fit the view. A single width is enough for the
    // whole record to count as saved, so the other columns then take their zeros.
    QTest::addColumn<LHDirectoryTreeListViewColumnWidths>("saved");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("nothing saved") << LHDirectoryTreeListViewColumnWidths() << true;
    LHDirectoryTreeListViewColumnWidths one;
    one.fileSizeColumnWidth = 91;
    QTest::newRow("one width saved") << one << false;
}

void TestLHFileManagerListViewController::savedWidthsSizeTheColumns()
{
    QFETCH(LHDirectoryTreeListViewColumnWidths, saved);
    QFETCH(bool, fitted);
    QVERIFY(makeFile(path(QStringLiteral("a.txt"))));
    // Not shown yet, because the saved widths have to be in the tree before the list appears for
    // the first time.
    Pane pane(m_dir->path(), false);
    pane.tree->setListViewColumnWidths(saved);
    pane.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.host));
    QHeaderView *header = pane.outline()->header();
    if (fitted) {
        int total = 0;
        // Hidden sections take no room and count as 0. Sharing out the width in whole pixels may
        // leave up to a pixel per column, so the sum may miss the viewport's width by less than
        // the number of columns.
        for (int section = 0; section < header->count(); ++section)
            total += header->isSectionHidden(section) ? 0 : header->sectionSize(section);
        QVERIFY2(
            std::abs(total - pane.outline()->viewport()->width()) < header->count(),
            qPrintable(
                QStringLiteral("%1 in %2").arg(total).arg(pane.outline()->viewport()->width())));
    } else {
        QCOMPARE(header->sectionSize(pane.sectionOf(QStringLiteral("Size"))), 91);
        // The zeros of the record are applied too, as narrow as a column gets.
        QCOMPARE(header->sectionSize(pane.sectionOf(QStringLiteral("Name"))),
                 header->minimumSectionSize());
        QCOMPARE(header->sectionSize(pane.sectionOf(QStringLiteral("Kind"))),
                 header->minimumSectionSize());
    }
}

// Layout before the list is first shown also resizes sections, and storing that would pass for
// widths chosen by the user. The resize to 150 must leave the record empty; the one to 155 is
// stored.
void TestLHFileManagerListViewController::resizesAreSavedOnlyAfterTheFirstAppearance()
{
    QVERIFY(makeFile(path(QStringLiteral("a.txt"))));
    Pane pane(m_dir->path(), false);
    QHeaderView *header = pane.outline()->header();
    header->resizeSection(pane.sectionOf(QStringLiteral("Kind")), 150);
    QCOMPARE(pane.tree->listViewColumnWidths(), LHDirectoryTreeListViewColumnWidths());

    pane.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane.host));
    header->resizeSection(pane.sectionOf(QStringLiteral("Kind")), 155);
    const LHDirectoryTreeListViewColumnWidths widths = pane.tree->listViewColumnWidths();
    QCOMPARE(widths.fileKindColumnWidth, 155.0);
    // One resize stores the widths of the other columns too, not just the one that changed.
    QCOMPARE(widths.fileNameColumnWidth,
             double(header->sectionSize(pane.sectionOf(QStringLiteral("Name")))));
    QCOMPARE(widths.dateAddedColumnWidth,
             double(header->sectionSize(pane.sectionOf(QStringLiteral("Date Added")))));
}

// Hiding a column is noted in the tree of the folder shown. The test hides Size in one folder,
// moves to another where it must be back, and then returns, checking the header and the tick in
// its menu at each stop.
void TestLHFileManagerListViewController::hiddenColumnsBelongToTheirFolder()
{
    QVERIFY(makeFolder(path(QStringLiteral("one"))) && makeFolder(path(QStringLiteral("two"))));
    QVERIFY(makeFile(path(QStringLiteral("one/a"))) && makeFile(path(QStringLiteral("two/b"))));
    Pane pane(path(QStringLiteral("one")));
    QVERIFY(pane.load(1));
    QVERIFY(!pane.headerItem(QStringLiteral("Name")));
    QAction *size = pane.headerItem(QStringLiteral("Size"));
    QVERIFY(size && size->isChecked());
    size->trigger();
    QVERIFY(pane.isColumnHidden(QStringLiteral("Size")));
    QVERIFY(pane.tree->hideFileSizeListViewColumn());

    // Keeps the first tree so that the controller can be given the very same one again further
    // down.
    const LHDirectoryTree::Ptr one = pane.tree;
    const LHDirectoryTree::Ptr two = LHDirectoryTree::initWithRootURL(folderURL(path("two")));
    two->restoreState();
    pane.controller->setFileTree(two);
    QVERIFY(!pane.isColumnHidden(QStringLiteral("Size")));
    QVERIFY(pane.headerItem(QStringLiteral("Size"))->isChecked());
    QVERIFY(!two->hideFileSizeListViewColumn());
    QVERIFY(!pane.isColumnHidden(QStringLiteral("Name")));

    pane.controller->setFileTree(one);
    QVERIFY(pane.isColumnHidden(QStringLiteral("Size")));
    QVERIFY(!pane.headerItem(QStringLiteral("Size"))->isChecked());
    // This tree was made by the test and not by the pane, so the test ends its folder watch
    // itself.
    two->invalidateFolderWatch();
}

// ---- sorting ----

void TestLHFileManagerListViewController::headerClickSorts_data()
{
    // The policy numbers pair up: a column's descending order is its ascending number plus 20.
    // Name is 1 and 21, size 6 and 26. Clicking the column already sorted by switches within the
    // pair; clicking another starts with its ascending number, even if the last order was
    // descending.
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QString>("column");
    QTest::addColumn<qint64>("after");
    QTest::newRow("sort column reverses") << qint64(1) << QStringLiteral("Name") << qint64(21);
    QTest::newRow("and back") << qint64(21) << QStringLiteral("Name") << qint64(1);
    QTest::newRow("descending size reverses") << qint64(26) << QStringLiteral("Size") << qint64(6);
    QTest::newRow("another column ascends") << qint64(21) << QStringLiteral("Size") << qint64(6);
    QTest::newRow("no policy ascends") << qint64(0) << QStringLiteral("Kind") << qint64(5);
}

void TestLHFileManagerListViewController::headerClickSorts()
{
    QFETCH(qint64, before);
    QFETCH(QString, column);
    QFETCH(qint64, after);
    QVERIFY(makeFile(path(QStringLiteral("a")), "12345") && makeFile(path(QStringLiteral("b"))));
    Pane pane(m_dir->path());
    pane.tree->setArrangeFilesPolicy(before);
    QVERIFY(pane.load(2));
    // Sorting through the controller also places the header's arrow, so the click starts from a
    // header that agrees with the tree's policy.
    pane.controller->arrangeFilesByPolicy(before);
    pane.clickHeader(column);
    QCOMPARE(pane.tree->arrangeFilesPolicy(), after);
    QHeaderView *header = pane.outline()->header();
    QCOMPARE(header->sortIndicatorSection(), pane.sectionOf(column));
    // Policies above 20 are the descending ones, so 21 expects a descending arrow and 6 an
    // ascending one.
    QCOMPARE(header->sortIndicatorOrder(), after > 20 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Qt's header can move its arrow on a click by itself, before the controller has a say. It is
// therefore not enough that the policy stays at 1: the arrow must also be on Name and ascending
// after the refused click.
void TestLHFileManagerListViewController::headerClickDoesNothingWhileTheBaseRefuses()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.controller->arrangeFilesByName(nullptr);
    pane.controller->setCanArrangeFilesUsingArrangeFilesByPolicy(false);
    pane.clickHeader(QStringLiteral("Size"));
    QCOMPARE(pane.tree->arrangeFilesPolicy(), qint64(1));
    QCOMPARE(pane.outline()->header()->sortIndicatorSection(), pane.sectionOf("Name"));
    QCOMPARE(pane.outline()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

void TestLHFileManagerListViewController::arrangeActionsMoveTheIndicator_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<QString>("column");
    QTest::newRow("size descending") << qint64(26) << QStringLiteral("Size");
    QTest::newRow("date added") << qint64(7) << QStringLiteral("Date Added");
    // With no policy there is no sorted column, and the header reports section -1. The empty
    // column name stands for that.
    QTest::newRow("none") << qint64(0) << QString();
}

void TestLHFileManagerListViewController::arrangeActionsMoveTheIndicator()
{
    QFETCH(qint64, policy);
    QFETCH(QString, column);
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    // Puts the arrow on Name first, so that each policy tested has to move it or take it away.
    pane.controller->arrangeFilesByName(nullptr);
    pane.controller->arrangeFilesByPolicy(policy);
    QCOMPARE(pane.tree->arrangeFilesPolicy(), policy);
    QCOMPARE(pane.outline()->header()->sortIndicatorSection(),
             column.isEmpty() ? -1 : pane.sectionOf(column));
}

// ---- double clicks and selection ----

void TestLHFileManagerListViewController::doubleClick_data()
{
    // An empty target means a click below the rows. The last two rows name a state in which the
    // double click must neither open nor enter anything.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("entered");
    QTest::newRow("file opens") << "b.txt"
                                << "" << QStringList {"b.txt"} << QStringList();
    QTest::newRow("folder is entered") << "a"
                                       << "" << QStringList() << QStringList {"a"};
    QTest::newRow("empty space") << ""
                                 << "" << QStringList() << QStringList();
    QTest::newRow("during a rename") << "b.txt"
                                     << "renaming" << QStringList() << QStringList();
    QTest::newRow("being copied") << "b.txt"
                                  << "copying" << QStringList() << QStringList();
}

void TestLHFileManagerListViewController::doubleClick()
{
    QFETCH(QString, target);
    QFETCH(QString, state);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, entered);
    QVERIFY(makeFolder(path(QStringLiteral("a"))) && makeFile(path(QStringLiteral("b.txt"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    if (state == QLatin1String("renaming"))
        QVERIFY(pane.outline()->startTitleEditingSessionForRow(pane.rowOf(target)));
    if (state == QLatin1String("copying"))
        sendCopyProgress(pane.item(target), 0.5, false);
    // Five pixels above the bottom edge lies well below the two rows, so it is empty space.
    const QPoint at = target.isEmpty() ? QPoint(40, pane.outline()->viewport()->height() - 5)
                                       : pane.rowPoint(target);
    if (state == QLatin1String("renaming")) {
        // The second click of a double click on the row being renamed.
        QMouseEvent second(QEvent::MouseButtonDblClick, at,
                           pane.outline()->viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.outline()->viewport(), &second);
        QVERIFY(pane.outline()->inEditingSession());
    } else {
        QTest::mouseDClick(pane.outline()->viewport(), Qt::LeftButton, {}, at);
    }
    QCOMPARE(pane.opened, opened);
    QCOMPARE(pane.entered, entered);
}

// A request in which no item has a row is refused and leaves the selection alone; an empty request
// counts as one. If at least one item has a row, the request succeeds, the others are passed over
// and the old selection is replaced, so a gives way to b.
void TestLHFileManagerListViewController::selectingItemsWithoutRowsKeepsTheSelection()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))) && makeFile(path(QStringLiteral("b"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    pane.select({QStringLiteral("a")});
    const ItemPtr elsewhere =
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(m_home.filePath("x")));
    QVERIFY(!pane.controller->attemptToSelectItems({elsewhere}));
    QVERIFY(!pane.controller->attemptToSelectItems({}));
    QCOMPARE(pane.selectedNames(), QStringList {QStringLiteral("a")});
    QVERIFY(pane.controller->attemptToSelectItems({elsewhere, pane.item(QStringLiteral("b"))}));
    QCOMPARE(pane.selectedNames(), QStringList {QStringLiteral("b")});
}

// The processing of another folder's tree must not reach this header. The own tree dims it to an
// opacity of 0.2 through a graphics effect, and the effect is removed afterwards, not just set
// back to full opacity.
void TestLHFileManagerListViewController::onlyTheOwnTreesProcessingDimsTheHeader()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    const auto other = LHDirectoryTree::initWithRootURL(folderURL(m_home.path()));
    other->setIsProcessing(true);
    QVERIFY(!pane.outline()->lowerTableHeaderViewOpacity());
    QVERIFY(!pane.outline()->header()->graphicsEffect());
    pane.tree->setIsProcessing(true);
    auto *effect =
        qobject_cast<QGraphicsOpacityEffect *>(pane.outline()->header()->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.2);
    pane.tree->setIsProcessing(false);
    QVERIFY(!pane.outline()->header()->graphicsEffect());
    other->invalidateFolderWatch();
}

// ---- renaming ----

void TestLHFileManagerListViewController::renameRules_data()
{
    // The result is the name under which the contents of a.txt are found afterwards, so a.txt
    // there means that nothing was renamed. The alert is a part of the message expected, and an
    // empty one stands for no alert and no beep.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("extensionHidden");
    QTest::addColumn<QString>("alert");
    const int first = int(platform::Alert::FirstButtonReturn);
    QTest::newRow("same extension") << "b.txt" << first << "b.txt" << false << "";
    // A name typed without an extension does not lose it: the file becomes b.txt on disk and its
    // extension is marked as hidden, so the list can show b.
    QTest::newRow("no extension hides it") << "b" << first << "b.txt" << true << "";
    // A different extension raises a question. The first button keeps the old one, giving b.txt,
    // and the second takes the one typed, giving b.rtf. A change of case alone, as in b.TXT below,
    // is taken without asking.
    QTest::newRow("new extension kept old") << "b.rtf" << first << "b.txt" << false << "extension";
    QTest::newRow("new extension used")
        << "b.rtf" << int(platform::Alert::SecondButtonReturn) << "b.rtf" << false << "extension";
    QTest::newRow("case of the extension") << "b.TXT" << first << "b.TXT" << false << "";
    QTest::newRow("colon accepted") << "a:b.txt" << first << "a:b.txt" << false << "";
    QTest::newRow("leading dot") << ".x" << first << "a.txt" << false << "begin with a period";
    QTest::newRow("slash") << "a/b.txt" << first << "a.txt" << false << "Invalid Filename";
    QTest::newRow("parent entry") << ".." << first << "a.txt" << false << "Invalid Filename";
    QTest::newRow("taken name") << "c.txt" << first << "a.txt" << false << "rename";
    QTest::newRow("same name") << "a.txt" << first << "a.txt" << false << "";
    QTest::newRow("spaces") << "   " << first << "a.txt" << false << "";
}

void TestLHFileManagerListViewController::renameRules()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, result);
    QFETCH(bool, extensionHidden);
    QFETCH(QString, alert);
    // The two files hold different bytes, so the checks can tell a moved file from an overwritten
    // one. For the taken name, c.txt must still hold its own c.
    QVERIFY(makeFile(path(QStringLiteral("a.txt")), "a") &&
            makeFile(path(QStringLiteral("c.txt")), "c"));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    m_alertAnswer = answer;
    QVERIFY(pane.rename(QStringLiteral("a.txt"), typed));
    QVERIFY2(QFileInfo::exists(path(result)), qPrintable(result));
    QCOMPARE(readFile(path(result)), QByteArray("a"));
    QCOMPARE(readFile(path(QStringLiteral("c.txt"))), QByteArray("c"));
    QCOMPARE(hasHiddenFileExtension(QUrl::fromLocalFile(path(result))), extensionHidden);
    if (alert.isEmpty()) {
        QCOMPARE(m_alerts, QStringList());
    } else {
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts.first().contains(alert, Qt::CaseInsensitive),
                 qPrintable(m_alerts.first()));
    }
    const bool renamed = result != QLatin1String("a.txt");
    QCOMPARE(QFileInfo::exists(path(QStringLiteral("a.txt"))), !renamed);
    QCOMPARE(m_beeps, alert.isEmpty() ? 0 : 1);
    if (renamed) {
        // The undo step and the new selection may come after the rename itself, so both are waited
        // for.
        QVERIFY(waitUntil([&] { return pane.host.manager.undoCount() == 1; }));
        QVERIFY(waitUntil([&] { return pane.selectedNames() == QStringList {result}; }));
    } else {
        // Nothing should happen here, and that cannot be waited for. Running the main queue empty
        // first gives an undo step registered late the chance to show up before the count is
        // checked.
        QVERIFY(drainMainQueue());
        QCOMPARE(pane.host.manager.undoCount(), 0);
    }
}

void TestLHFileManagerListViewController::renameIsOneUndoStep()
{
    QVERIFY(makeFile(path(QStringLiteral("a.txt")), "a"));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    QVERIFY(pane.rename(QStringLiteral("a.txt"), QStringLiteral("b.txt")));
    QVERIFY(waitUntil([&] { return pane.selectedNames() == QStringList {"b.txt"}; }));
    QVERIFY(waitUntil([&] { return pane.host.manager.undoCount() == 1; }));

    // The file is back under its old name when undo returns, so that is checked at once. The
    // selection and the redo step follow later and are waited for. Redo is tested the same way.
    pane.host.manager.undo();
    QVERIFY(QFileInfo::exists(path(QStringLiteral("a.txt"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("b.txt"))));
    QVERIFY(waitUntil([&] { return pane.selectedNames() == QStringList {"a.txt"}; }));
    QVERIFY(waitUntil([&] { return pane.host.manager.redoCount() == 1; }));

    pane.host.manager.redo();
    QVERIFY(QFileInfo::exists(path(QStringLiteral("b.txt"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.txt"))));
    QVERIFY(waitUntil([&] { return pane.selectedNames() == QStringList {"b.txt"}; }));
    QCOMPARE(m_beeps, 0);
}

// A file that never had an extension has none to hide: a new name without one shows as typed.
void TestLHFileManagerListViewController::nameWithoutExtensionStaysShown_data()
{
    // The second row sets the hidden flag on the file beforehand, to show that a flag left over
    // from earlier does not survive the rename.
    QTest::addColumn<bool>("hiddenBefore");
    QTest::newRow("shown before") << false;
    QTest::newRow("flag set before") << true;
}

void TestLHFileManagerListViewController::nameWithoutExtensionStaysShown()
{
    QFETCH(bool, hiddenBefore);
    const QString readme = path(QStringLiteral("README"));
    QVERIFY(makeFile(readme, "r"));
    if (hiddenBefore)
        QVERIFY(platform::ExtendedAttributes::setValue(
            readme, QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    QVERIFY(pane.rename(QStringLiteral("README"), QStringLiteral("README2")));
    const QString renamed = path(QStringLiteral("README2"));
    QCOMPARE(readFile(renamed), QByteArray("r"));
    QVERIFY(!QFileInfo::exists(readme));
    // Unlike a.txt renamed to b, which keeps .txt and hides it, README has nothing to hide, so the
    // flag must be off in both rows.
    QVERIFY(!hasHiddenFileExtension(QUrl::fromLocalFile(renamed)));
    QCOMPARE(m_alerts, QStringList());
    QVERIFY(waitUntil([&] { return pane.selectedNames() == QStringList {"README2"}; }));
}

// ---- menus, keys and selection ----

void TestLHFileManagerListViewController::rightClickSelection_data()
{
    // A right click on an unselected row selects that row alone; on a selected row it keeps the
    // whole selection, so the menu acts on all of it. Empty space keeps the selection too, but
    // brings up the menu meant for no selection.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("itemMenu");
    QTest::newRow("unselected row") << QStringList {"a", "b"} << "c" << QStringList {"c"} << true;
    QTest::newRow("selected row") << QStringList {"a", "b"} << "b" << QStringList {"a", "b"}
                                  << true;
    QTest::newRow("empty space") << QStringList {"a"} << "" << QStringList {"a"} << false;
}

void TestLHFileManagerListViewController::rightClickSelection()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, clicked);
    QFETCH(QStringList, after);
    QFETCH(bool, itemMenu);
    for (const char *name : {"a", "b", "c"})
        QVERIFY(makeFile(path(QLatin1String(name))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    pane.select(selected);
    const QPoint at = clicked.isEmpty() ? QPoint(40, pane.outline()->viewport()->height() - 5)
                                        : pane.rowPoint(clicked);
    QTest::mousePress(pane.outline()->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(pane.outline()->viewport(), Qt::RightButton, {}, at);
    // The menu request is an event of its own, sent after the press and release, so that a change
    // of selection made by the press is in place when the menu is chosen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            pane.outline()->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(pane.outline()->viewport(), &event);
    QVERIFY(waitUntil([&] { return pane.controller->lastContextMenu(); }));
    QMenu *menu = pane.controller->lastContextMenu();
    QCOMPARE(menu == pane.controller->rightClickMenu(), itemMenu);
    if (!itemMenu)
        QCOMPARE(menu, pane.controller->noSelectionRightClickMenu());
    // Closes the popup before the checks that follow, so it is not left open if one of them fails.
    menu->hide();
    QCOMPARE(pane.selectedNames(), after);
}

void TestLHFileManagerListViewController::spaceShowsAndHidesThePreviewPanel()
{
    QVERIFY(makeFile(path(QStringLiteral("a.txt")), "hello"));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.host.activateWindow();
    pane.outline()->setFocus();
    QTest::keyClick(pane.outline(), Qt::Key_Space);
    // Space without a selection must show nothing. Asking first whether a panel exists keeps the
    // check from creating one.
    QVERIFY(!platform::PreviewPanel::sharedPreviewPanelExists() ||
            !platform::PreviewPanel::sharedPreviewPanel()->isVisible());

    pane.select({QStringLiteral("a.txt")});
    QTest::keyClick(pane.outline(), Qt::Key_Space);
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    QVERIFY(waitUntil([&] { return panel->isVisible(); }));
    // The panel may have become the active window when it opened, so the list is activated again
    // before the key that closes the panel.
    pane.outline()->activateWindow();
    QTest::keyClick(pane.outline(), Qt::Key_Space);
    QVERIFY(waitUntil([&] { return !panel->isVisible(); }));
}

void TestLHFileManagerListViewController::panelArrowsMoveTheSelection()
{
    for (const char *name : {"a", "b", "c"})
        QVERIFY(makeFile(path(QLatin1String(name))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    // Down has to start from a known row. The name expected is read from row 1 of the list, so the
    // test does not depend on how the files are sorted.
    pane.outline()->setCurrentIndex(pane.outline()->indexForRow(0));
    const QString second = pane.outline()->itemAtRow(1)->fileTitle();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QVERIFY(pane.controller->previewPanelHandleEvent(nullptr, &down));
    QCOMPARE(pane.selectedNames(), QStringList {second});
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // False tells the panel that the key was not used here; only then can it be handled elsewhere.
    QVERIFY(!pane.controller->previewPanelHandleEvent(nullptr, &letter));
}

void TestLHFileManagerListViewController::rowsBeingCopiedCannotBeSelectedByTheUser()
{
    for (const char *name : {"a", "b", "c"})
        QVERIFY(makeFile(path(QLatin1String(name))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(3));
    // From here on b counts as being copied. A click on it selects nothing, and selecting
    // everything picks a and c but leaves b out.
    sendCopyProgress(pane.item(QStringLiteral("b")), 0.3, false);
    QTest::mouseClick(pane.outline()->viewport(), Qt::LeftButton, {},
                      pane.rowPoint(QStringLiteral("b")));
    QCOMPARE(pane.selectedNames(), QStringList());
    pane.outline()->selectAll();
    QStringList all = pane.selectedNames();
    all.sort();
    QCOMPARE(all, (QStringList {QStringLiteral("a"), QStringLiteral("c")}));
    // The program's own selection is not filtered.
    QVERIFY(pane.controller->attemptToSelectItems({pane.item(QStringLiteral("b"))}));
    QCOMPARE(pane.selectedNames(), QStringList {QStringLiteral("b")});
}

// ---- the Name cell ----

void TestLHFileManagerListViewController::copyIntoTheFolderShowsProgressInTheRow()
{
    QVERIFY(makeFolder(path(QStringLiteral("source"))) &&
            makeFolder(path(QStringLiteral("shown"))));
    // One file to begin with, so that the pane has a row to load before the copy adds its own.
    QVERIFY(makeFile(path(QStringLiteral("shown/other"))));
    // 4 << 20 is 4,194,304 bytes. The gate stops the copy after half of them, 2,097,152, so the
    // progress must lie strictly between 0 and 1 while the row is checked.
    const QByteArray contents(4 << 20, 'q');
    QVERIFY(makeFile(path(QStringLiteral("source/big.bin")), contents));
    Pane pane(path(QStringLiteral("shown")));
    QVERIFY(pane.load(1));
    auto *cells = qobject_cast<LHFileManagerListViewCellDelegate *>(pane.outline()->itemDelegate());
    QVERIFY(cells);

    // The copy is held half-way, so that its progress shows.
    copyfixtures::CopyGate gate;
    LHCopyFilesProgressWindowController *window =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    window->beginToCopyItemsAtURLs({QUrl::fromLocalFile(path(QStringLiteral("source/big.bin")))},
                                   folderURL(path(QStringLiteral("shown"))), &pane.host.manager,
                                   QStringLiteral("pane"));
    QVERIFY(!window->filesCopyingProgressViewControllers().isEmpty());
    // The last progress controller is the one of the copy just begun. The gate is put on its file
    // manager, so other copies would not be held.
    gate.holdAfter(window->filesCopyingProgressViewControllers().last()->fileManager(),
                   contents.size() / 2);
    // Looks up the row and its cell afresh on each call. The row exists only once the copied file
    // has appeared in the folder, and until then the result is null, which the waits below take as
    // not yet.
    const auto nameCell = [&]() -> std::shared_ptr<LHFileManagerListViewRow> {
        const qint64 row = pane.rowOf(QStringLiteral("big.bin"));
        return row < 0 ? nullptr : cells->cellForIndex(pane.outline()->indexForRow(row));
    };
    QVERIFY(waitUntil(
        [&] {
            const auto cell = nameCell();
            return cell && !cell->progressHidden();
        },
        std::chrono::seconds(30)));
    const auto cell = nameCell();
    const ItemPtr item = pane.item(QStringLiteral("big.bin"));
    QVERIFY(item && item->isFileURLCurrentlyBeingCopied());
    // The cell must show the item's own value. While the copy runs, the progress takes the place
    // of the icon and the title is faded to 0.4.
    QCOMPARE(cell->progressValue(), item->currentCopyOperationProgressValue());
    QVERIFY(cell->progressValue() > 0 && cell->progressValue() < 1);
    QVERIFY(cell->imageHidden());
    QCOMPARE(cell->titleLabel().alpha, 0.4);

    gate.open();
    QVERIFY(waitUntil(
        [&] {
            // Once the copy goes on and ends, the same row must return to its normal look: no
            // progress, the icon back and the title at full strength.
            const auto shown = nameCell();
            return shown && shown->progressHidden() && !shown->imageHidden() &&
                shown->titleLabel().alpha == 1.0;
        },
        std::chrono::seconds(30)));
    QCOMPARE(readFile(path(QStringLiteral("shown/big.bin"))), contents);
}

void TestLHFileManagerListViewController::nameCellLayoutAndReuse()
{
    const ItemPtr item =
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(m_home.filePath("f")));
    LHFileManagerListViewRow cell;
    cell.setRepresentedItem(item);
    cell.titleLabel().text = QStringLiteral("Report.pdf");
    cell.setFinderTagNames({QStringLiteral("Red"), QStringLiteral("Blue")});
    cell.setSize(QSizeF(300, 19));
    // The icon is a square as high as the cell, 4 from the left, and the tags end 6 before the
    // right edge, at 294. The title begins 2 after the icon, at 4 + 19 + 2 = 25, and its width
    // stops it short of the tags.
    QCOMPARE(cell.imageFrame(), QRectF(4, 0, 19, 19));
    QCOMPARE(cell.tagsFrame().right(), 300.0 - 6);
    QCOMPARE(cell.titleLabel().frame.left(), 4.0 + 19 + 2);
    QCOMPARE(cell.titleLabel().frame.width(), cell.tagsFrame().left() - (4 + 19) - 6);

    cell.copyFileProgressValueDidChange(0.5);
    QVERIFY(!cell.progressHidden() && cell.imageHidden());
    QCOMPARE(cell.progressValue(), 0.5);
    QCOMPARE(cell.titleLabel().alpha, 0.4);
    // Reuse has to clear what the last item left behind: the progress, the faded title, the tags
    // and the item itself. Otherwise the next row would show them.
    cell.prepareForReuse();
    QVERIFY(cell.progressHidden() && !cell.imageHidden());
    QCOMPARE(cell.titleLabel().alpha, 1.0);
    QVERIFY(cell.finderTagNames().isEmpty() && cell.tagsImage().isNull());
    QVERIFY(!cell.representedItem());
    cell.setSize(QSizeF(300, 20));
    // Without tags the title may use the full width: 300 - (4 + 20) - 6 = 270. The icon is 20 wide
    // now because the cell is 20 high.
    QCOMPARE(cell.titleLabel().frame.width(), 300.0 - (4 + 20) - 6);

    // A notice of an item the cell no longer shows changes nothing.
    sendCopyProgress(item, 0.2, false);
    QVERIFY(cell.progressHidden());
}

void TestLHFileManagerListViewController::titleClickStartsARenameOnlyForOneSelectedRow_data()
{
    // The modifiers travel as a plain int and are turned back into Qt's flags for the click. With
    // Ctrl or Meta held, or with a second row selected, the click is about the selection and must
    // not open an editor.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("renames");
    QTest::newRow("only selected row") << QStringList {"a.txt"} << 0 << true;
    QTest::newRow("with Ctrl") << QStringList {"a.txt"} << int(Qt::ControlModifier) << false;
    QTest::newRow("with Meta") << QStringList {"a.txt"} << int(Qt::MetaModifier) << false;
    QTest::newRow("two selected") << QStringList {"a.txt", "b.txt"} << 0 << false;
}

void TestLHFileManagerListViewController::titleClickStartsARenameOnlyForOneSelectedRow()
{
    QFETCH(QStringList, selected);
    QFETCH(int, modifiers);
    QFETCH(bool, renames);
    QVERIFY(makeFile(path(QStringLiteral("a.txt"))) && makeFile(path(QStringLiteral("b.txt"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    pane.select(selected);
    QTest::mouseClick(pane.outline()->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers),
                      pane.rowPoint(QStringLiteral("a.txt")));
    // The rename waits for the double-click interval, in case a second click follows.
    QVERIFY(doubleClickIntervalPassed());
    QCOMPARE(pane.outline()->inEditingSession(), renames);
}

void TestLHFileManagerListViewController::renameSelectsTheBaseName_data()
{
    // The extension is left out of the selected text so that typing replaces the base name alone.
    // Just the last one counts, so a.tar.gz selects a.tar. An extension that no known type
    // declares is treated as part of the name, so notes.zzqx is selected whole.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("preselected");
    QTest::newRow("Return, pdf") << "Report.pdf"
                                 << "Return"
                                 << "Report";
    QTest::newRow("Enter, two dots") << "a.tar.gz"
                                     << "Enter"
                                     << "a.tar";
    QTest::newRow("undeclared extension") << "notes.zzqx"
                                          << "Return"
                                          << "notes.zzqx";
}

void TestLHFileManagerListViewController::renameSelectsTheBaseName()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, preselected);
    QVERIFY(makeFile(path(name)));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.select({name});
    pane.outline()->setFocus();
    QTest::keyClick(pane.outline(), key == QLatin1String("Enter") ? Qt::Key_Enter : Qt::Key_Return);
    QVERIFY(pane.outline()->inEditingSession());
    QLineEdit *editor = pane.outline()->titleEditor();
    QVERIFY(editor);
    QCOMPARE(editor->selectedText(), preselected);
    // Escape must throw the typed text away: the file keeps its name and no undo step is
    // registered.
    editor->setText(QStringLiteral("changed"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!pane.outline()->inEditingSession());
    QVERIFY(QFileInfo::exists(path(name)));
    QCOMPARE(pane.host.manager.undoCount(), 0);
}

// ---- font size, divider, dark mode, sharing ----

void TestLHFileManagerListViewController::fontSizeSetting()
{
    QVERIFY(makeFile(path(QStringLiteral("a.txt"))) && makeFile(path(QStringLiteral("b.txt"))));
    // Two lists of the same folder, since the size is shared by all of them. The second is put
    // into a rename later, to show that it takes the new size when the rename ends.
    Pane first(m_dir->path());
    Pane second(m_dir->path());
    QVERIFY(first.load(2) && second.load(2));
    QCOMPARE(first.outline()->rowHeight(), 19);
    QCOMPARE(first.outline()->visualRect(first.outline()->indexForRow(0)).height(), 19);

    int posted = 0;
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHFMVKListViewFontSizeChanged), nullptr,
        [&posted](const platform::Notification &) { ++posted; });
    // 9 and 17 lie outside the sizes accepted. They are ignored, not moved to the nearest limit:
    // the size stays 13 and no notification is posted.
    Controller::setClassFontSize(9);
    Controller::setClassFontSize(17);
    QCOMPARE(posted, 0);
    QCOMPARE(Controller::classFontSize(), 13u);

    second.select({QStringLiteral("b.txt")});
    QVERIFY(second.outline()->startTitleEditingSessionForRow(second.rowOf("b.txt")));
    Controller::setClassFontSize(16);
    // One change posts one notification, however many lists take it up. The first list follows at
    // once, with rows of 16 + 6 = 22.
    QCOMPARE(posted, 1);
    QCOMPARE(first.controller->fontSize(), 16u);
    QCOMPARE(first.outline()->rowHeight(), 22);
    QCOMPARE(first.controller->rowViewDataLoader()->fontSize(), 16u);
    // The list in a rename keeps its rows until the rename ends.
    QCOMPARE(second.outline()->rowHeight(), 19);
    QTest::keyClick(second.outline()->titleEditor(), Qt::Key_Escape);
    QCOMPARE(second.outline()->rowHeight(), 22);
    QCOMPARE(second.controller->rowViewDataLoader()->fontSize(), 16u);
    // The observer writes into a local variable of this test, so it has to be removed before the
    // test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void TestLHFileManagerListViewController::coverFlowDivider()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    QSplitter *split = pane.controller->splitView();
    const int height = split->height();
    // With cover flow off the list has the full height and the upper part none, and the divider
    // cannot be seen or grabbed.
    QCOMPARE(split->sizes().value(0), 0);
    QCOMPARE(split->sizes().value(1), height);
    QVERIFY(!split->handle(1)->isVisible());

    pane.controller->setEnableCoverFlow(true);
    QVERIFY(waitUntil([&] { return split->handle(1)->isVisible(); }));
    // The list gets half the height, rounded down, and the upper part what is left after the
    // handle. With a height of 400 and a handle of 5, that is 200 below and 195 above.
    QCOMPARE(split->sizes().value(0), height - height / 2 - split->handleWidth());
    QCOMPARE(split->sizes().value(1), height / 2);
    // Dragged near an edge, the divider stays 100 points away.
    split->setSizes({20, height - 20 - split->handleWidth()});
    QCOMPARE(split->sizes().value(0), 100);
    split->setSizes({height - 30, 30 - split->handleWidth()});
    QCOMPARE(split->sizes().value(1), 100);
    pane.host.resize(pane.host.width(), pane.host.height() + 100);
    QVERIFY(waitUntil([&] { return split->height() == height + 100; }));
    // A resize shares the height out anew instead of keeping the dragged position: the list goes
    // from 100 back to half of the new height.
    QCOMPARE(split->sizes().value(1), (height + 100) / 2);

    pane.controller->setEnableCoverFlow(false);
    QVERIFY(waitUntil([&] { return split->sizes().value(1) == split->height(); }));
    QVERIFY(!split->handle(1)->isVisible());
}

void TestLHFileManagerListViewController::darkModeOffRestoresAlternatingRows()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    pane.controller->setDarkModeEnabled(true);
    QVERIFY(pane.outline()->darkModeEnabled());
    QVERIFY(!pane.outline()->alternatingRowColors());
    // A lightness below 64 on Qt's scale of 0 to 255 means a dark background, without tying the
    // test to an exact colour.
    QVERIFY(pane.controller->view()->palette().color(QPalette::Base).lightness() < 64);
    pane.controller->setDarkModeEnabled(false);
    QVERIFY(!pane.outline()->darkModeEnabled());
    QVERIFY(pane.outline()->alternatingRowColors());
    // Turning dark mode off must also bring back the application's own stripe colour, not just
    // switch the stripes on again.
    QCOMPARE(pane.outline()->palette().color(QPalette::AlternateBase),
             QApplication::palette().color(QPalette::AlternateBase));
}

void TestLHFileManagerListViewController::sharingNeedsASelection()
{
    QVERIFY(makeFile(path(QStringLiteral("a"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(1));
    QVERIFY(pane.controller->URLsForSharingServiceChooserPopUpButton(nullptr).isEmpty());
    pane.select({QStringLiteral("a")});
    QCOMPARE(pane.controller->URLsForSharingServiceChooserPopUpButton(nullptr),
             QList<QUrl> {QUrl::fromLocalFile(path(QStringLiteral("a")))});
    // The permission is looked at on each call: with the same row still selected, the list of URLs
    // is empty again.
    pane.controller->setCanShareFiles(false);
    QVERIFY(pane.controller->URLsForSharingServiceChooserPopUpButton(nullptr).isEmpty());
}

void TestLHFileManagerListViewController::servicesGetTheOutermostSelectedItems()
{
    QVERIFY(makeFolder(path(QStringLiteral("a"))) && makeFile(path(QStringLiteral("a/in"))));
    QVERIFY(makeFile(path(QStringLiteral("b"))));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(2));
    const ItemPtr folder = pane.item(QStringLiteral("a"));
    // Called for its effect: the folder starts reading its children, and the loop after it waits
    // until that is done.
    folder->children();
    QVERIFY(waitUntil([&] { return !folder->isProcessingChildren(); }));
    const QModelIndex index = pane.outline()->indexForRow(pane.rowOf(QStringLiteral("a")));
    pane.outline()->expand(index);
    QVERIFY(waitUntil([&] {
        // The outline may have expanded the folder before its children were known. While it has no
        // rows for them, the folder is reloaded with its children until the row of in appears.
        if (pane.outline()->model()->rowCount(index) == 0)
            pane.outline()->reloadItem(folder, true);
        return pane.rowOf(QStringLiteral("in")) >= 0;
    }));
    // The folder and the file inside it are both selected. Handing over both would pass the file
    // twice, once by itself and once within its folder, so just the folder is written.
    pane.select({QStringLiteral("a"), QStringLiteral("in")});
    QMimeData pasteboard;
    QVERIFY(
        !pane.controller->writeSelectionToPasteboard(&pasteboard, {QStringLiteral("text/plain")}));
    QVERIFY(pane.controller->writeSelectionToPasteboard(&pasteboard,
                                                        {QStringLiteral("text/uri-list")}));
    QCOMPARE(pasteboard.urls().size(), 1);
    // A folder's path may come with a slash at its end. At most that one character is cut off, so
    // the comparison holds in either form.
    QCOMPARE(pasteboard.urls().first().toLocalFile().chopped(
                 pasteboard.urls().first().toLocalFile().endsWith(u'/') ? 1 : 0),
             path(QStringLiteral("a")));
}

void TestLHFileManagerListViewController::wheelAndHeldScrollBarAreLiveScrolls()
{
    // Enough files to make the list longer than its viewport, so that the wheel and the scroll bar
    // have something to move.
    QVERIFY(makeFiles(m_dir->path(), 200));
    Pane pane(m_dir->path());
    QVERIFY(pane.load(200));
    LHFileManagerListOutlineViewRowDataLoader *loader = pane.controller->rowViewDataLoader();
    QWidget *viewport = pane.outline()->viewport();
    const QPoint at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A delta of 120 is one notch of a common mouse wheel. Such a wheel sends no event when
    // scrolling ends, so the live scroll has to end by itself after a while, and that is waited
    // for.
    QCoreApplication::sendEvent(viewport, &wheel);
    QVERIFY(loader->isOutlineViewInLiveScroll());
    QVERIFY(waitUntil([&] { return !loader->isOutlineViewInLiveScroll(); }));

    pane.outline()->verticalScrollBar()->setSliderDown(true);
    QVERIFY(loader->isOutlineViewInLiveScroll());
    // Letting go of the scroll bar is a clear end, so the live scroll must be over at once, with
    // no wait.
    pane.outline()->verticalScrollBar()->setSliderDown(false);
    QVERIFY(!loader->isOutlineViewInLiveScroll());
}

QTEST_MAIN(TestLHFileManagerListViewController)
#include "tst_lhfilemanagerlistviewcontroller.moc"
