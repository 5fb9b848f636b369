// Renames typed into the column browser and their undo, and the undo and redo of new folders, on
// real files in a scanned tree shown by the browser, with the tree as the browser's delegate and
// the column controller behind it, in a pane window that owns the undo manager.
#include "kits/filemanager/display/PaneHost.h"

#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

using namespace fixtures;
using Controller = LHNSBrowserEditingSessionHandlerBaseClassViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Empty overrides let the fixture give the tree a delegate without adding any behaviour of its
// own, so what the tests see comes from the tree, the browser and the controller.
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// The pane, told of every undo or redo the controller performed.
struct ReportingPane : LHBaseDirectoryDisplayViewControllerDelegate
{
    // Kept in the order of the reports, so an undo followed by a redo is at(0) and then at(1). A
    // step that fails must leave the list as it was.
    QList<LHFileManagementUndoActionPtr> performed;
    void directoryDisplayViewControllerDidPerformUndoAction(
        LHBaseDirectoryDisplayViewController *,
        const LHFileManagementUndoActionPtr &action) override
    {
        performed.append(action);
    }
};

// Sets the access time along with the modification time, in whole seconds, and returns false if
// the system call fails. The new-folder test uses it to put a folder's date back after the
// folder's contents have changed.
bool setModificationTime(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Asks about the file on disk rather than the item in the browser, so a flag that was merely shown
// but not written would not pass.
bool hidesExtension(const QString &path)
{
    return platform::FileFacts::hasHiddenExtension(path);
}

// A scanned tree on "root" shown by a browser inside the controller's view, in the pane window.
struct Fixture : TestFolder
{
    explicit Fixture(Host *host)
    {
        // The && chain stops at the first failure. inner.pdf is needed as more than a rename
        // target: openFolder() waits for a row in column 1, which an empty docs would not give.
        const bool made = folder(QStringLiteral("root/docs")) &&
            file(QStringLiteral("root/docs/inner.pdf")) &&
            file(QStringLiteral("root/Report.pdf")) && file(QStringLiteral("root/Other.pdf")) &&
            file(QStringLiteral("root/notes.txt"));
        if (!made)
            qWarning("No folder for the tree");
        // The delegate is set before the scan starts, so it is in place for callbacks sent while
        // scanning.
        tree = LHDirectoryTree::initWithRootURL(folderURL(QStringLiteral("root")));
        tree->setDelegate(&treeDelegate);
        tree->startScanning();
        // Both conditions must clear before the browser is built, as the tests look up rows by
        // name straight after construction. A timeout merely warns, and the test then fails at its
        // own checks.
        if (!waitUntil([this] { return !tree->isDoingHardScan() && !tree->isProcessing(); }))
            qWarning("The tree did not finish scanning");
        browser = new LHFileSystemBrowserView;
        controller = std::make_unique<Controller>();
        controller->setBrowser(browser);
        // Adding a widget to a layout gives it the layout's widget as parent, so the browser
        // belongs to the controller's view from here on, and the view in turn to the host window.
        controller->view()->layout()->addWidget(browser);
        host->layout()->addWidget(controller->view());
        controller->setFileTree(tree);
        controller->setDelegate(&pane);
        controller->setIsActiveViewController(true);
        side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
        side->registerTreeAsDelegateOfBrowser(browser);
        side->setBrowserDelegate(controller.get());
        // Comes last, when the tree, the controller and the browser's delegate are all connected,
        // so that the first column can be filled from the scanned tree.
        browser->loadColumnZero();
    }
    ~Fixture()
    {
        // Lets a watcher that is still starting get its stream running before it is invalidated. A
        // tree without a watcher passes at once, and the result is ignored so that a timeout
        // cannot block the teardown.
        waitUntil([this] { return !tree->dirWatcher() || tree->dirWatcher()->isStreamRunning(); });
        tree->invalidateFolderWatch();
        // Reset by hand so that the controller goes while the tree, the pane and the tree
        // delegate, which are members too, still exist.
        controller.reset();
    }

    // Compares the full title in a linear search and returns the first match, or -1 when the
    // column has no such row. Tests use the -1 as proof that an old name has left the column.
    qint64 rowOf(const QString &name, qint64 column = 0) const
    {
        for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row) {
            if (browser->itemAtRow(row, column)->fileTitle() == name)
                return row;
        }
        return -1;
    }
    // A negative row means that nothing is selected and gives a null item, so callers check the
    // pointer before they read its URL.
    ItemPtr selectedItem(qint64 column) const
    {
        const qint64 row = browser->selectedRowInColumn(column);
        return row >= 0 ? browser->itemAtRow(row, column) : nullptr;
    }
    // Types `typed` over the name of `name` in `column` and presses Return.
    bool rename(const QString &name, const QString &typed, qint64 column = 0)
    {
        // The name has to be in the column already. A missing row returns false here, before any
        // selection or editing takes place.
        const qint64 row = rowOf(name, column);
        if (row < 0)
            return false;
        browser->selectRow(row, column);
        browser->editItemAtIndexPath(row, column, true);
        QLineEdit *editor = browser->fieldEditor();
        // No field editor means that the browser did not begin editing, so there is nothing to
        // type into.
        if (!editor)
            return false;
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // True says that the editing session ended, not that the file was renamed: a name that is
        // already taken gives true as well. Callers must check the disk for the outcome.
        return waitUntil([this] { return !browser->inEditingSession(); });
    }
    // Shows the folder `name` of column 0 as column 1, its children loaded.
    bool openFolder(const QString &name)
    {
        browser->selectRow(rowOf(name), 0);
        // Waits for at least one row, so this works for folders with children; an empty folder
        // would run into the timeout and return false.
        return waitUntil([this] { return browser->numberOfRowsInColumn(1) > 0; });
    }

    // The tree and the controller hold pointers to this delegate and to the pane. Members are
    // destroyed in reverse order, so declaring these two first keeps them alive longer than their
    // users.
    QuietTreeDelegate treeDelegate;
    ReportingPane pane;
    LHDirectoryTree::Ptr tree;
    // A plain pointer, because the controller's view owns the widget through Qt's parent relation;
    // the fixture must not delete it.
    LHFileSystemBrowserView *browser = nullptr;
    std::unique_ptr<Controller> controller;
    LHDirectoryTreeAsFileSystemBrowserDelegate::Ptr side;
};

// Copies of an alert's texts, taken while the responder runs, so that a test can read them after
// the alert itself is gone.
struct Alerted
{
    QString title;
    QString informative;
};

} // namespace

class TestLHNSBrowserEditingSessionRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once, but init() and cleanup() around every test function and
    // every data row, so each row starts with a new window and empty counters.
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with the slot of the same name plus _data, so the two names have to
    // change together.
    void renameRules_data();
    void renameRules();
    void nameWithoutExtensionStaysShown_data();
    void nameWithoutExtensionStaysShown();
    void folderKeepsItsTrailingSlash();
    void takenNameAlertsWithTheTypedName();
    void undoAndRedoOfARenameInItsColumn();
    void undoOfARenameWhoseColumnClosed();
    void renameWithoutItsColumnReloadsAndRegistersNothing();
    void undoingANewFolder_data();
    void undoingANewFolder();
    void redoMakesTheFolderAgainInItsColumn();

private:
    // Stricter than canUndo() and canRedo() both being false: a step can be registered without
    // being offered, as for a folder that has changed since it was made. Here no step may remain
    // at all.
    bool historyIsEmpty() const
    {
        return m_host->manager.undoCount() == 0 && m_host->manager.redoCount() == 0;
    }
    // Returns false if the window is not exposed in time. The tests type into the browser's field
    // editor, so they show the window before they rename.
    bool showHost()
    {
        m_host->show();
        return QTest::qWaitForWindowExposed(m_host.get());
    }

    std::unique_ptr<Host> m_host;
    QList<Alerted> m_alerts;
    // Read when an alert comes up, not when the responder is installed, so a test can choose its
    // button at any point before the rename.
    int m_answer = platform::Alert::FirstButtonReturn;
    int m_beeps = 0;
};

void TestLHNSBrowserEditingSessionRename::initTestCase()
{
    // Sends the standard writable locations to test folders, so a run leaves the user's own
    // settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    // Both handlers capture this object and are installed once. They count or record and return at
    // once, so no sound is played and no alert waits for a click.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText()});
        return m_answer;
    });
}

void TestLHNSBrowserEditingSessionRename::init()
{
    // A new host brings its own undo manager, so steps registered by the test before cannot make
    // canUndo() true here.
    m_host = std::make_unique<Host>();
    // A layout constructed with a widget installs itself on that widget. The fixture adds the
    // controller's view through host->layout(), which would be null without this line.
    new QVBoxLayout(m_host.get());
    m_host->resize(900, 400);
    m_alerts.clear();
    m_beeps = 0;
    m_answer = platform::Alert::FirstButtonReturn;
}

void TestLHNSBrowserEditingSessionRename::cleanup()
{
    // The fixture is a local of the test function and is already destroyed, so the controller goes
    // before the window that shows its view and owns the undo manager.
    m_host.reset();
}

void TestLHNSBrowserEditingSessionRename::renameRules_data()
{
    // Each row renames Report.pdf. For example, typing Summary gives Summary.pdf on disk with the
    // extension hidden, so the user still sees the name as typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("hiddenBefore");
    // 0: no question expected; else the button pressed (1 keep, 2 use the new extension).
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hiddenAfter");

    QTest::newRow("no extension keeps the type, hidden")
        << "Summary" << false << 0 << "Summary.pdf" << true;
    // Extensions are compared without regard to case, so PDF for pdf raises no question, yet the
    // typed capitals are kept in the file name.
    QTest::newRow("same extension in capitals")
        << "Summary.PDF" << false << 0 << "Summary.PDF" << false;
    QTest::newRow("new extension used") << "Summary.txt" << false << 2 << "Summary.txt" << false;
    // A refusal keeps the typed base name and puts the old extension back: Summary.txt becomes
    // Summary.pdf. This row and the next differ in the flag alone, which has to come out as it
    // went in.
    QTest::newRow("new extension refused, shown before")
        << "Summary.txt" << false << 1 << "Summary.pdf" << false;
    QTest::newRow("new extension refused, hidden before")
        << "Summary.txt" << true << 1 << "Summary.pdf" << true;
    // In a URL, % starts an escape and # a fragment. A name pasted into a URL string unescaped
    // would be cut or misread, so the expected file has to carry both characters.
    QTest::newRow("characters a URL escapes")
        << "Q1 50% #2" << false << 0 << "Q1 50% #2.pdf" << true;
    // The typed suffix is taken as part of the base name, so .pdf is added after it. Unlike the
    // first row, the extension stays visible.
    QTest::newRow("unknown extension counts as none")
        << "Summary.zzqq" << false << 0 << "Summary.zzqq.pdf" << false;
}

void TestLHNSBrowserEditingSessionRename::renameRules()
{
    QFETCH(QString, typed);
    QFETCH(bool, hiddenBefore);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    QFETCH(bool, hiddenAfter);

    Fixture f(m_host.get());
    QVERIFY(showHost());
    const QString report = f.path(QStringLiteral("root/Report.pdf"));
    if (hiddenBefore)
        QVERIFY(platform::ExtendedAttributes::setValue(
            report, QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"));
    // Rows with answer 0 keep the default button. A question they did not expect is still caught,
    // by the alert count below.
    if (answer)
        m_answer =
            answer == 1 ? platform::Alert::FirstButtonReturn : platform::Alert::SecondButtonReturn;

    QVERIFY(f.rename(QStringLiteral("Report.pdf"), typed));
    const QString renamed = f.path(QStringLiteral("root/") + expected);
    QVERIFY(QFileInfo::exists(renamed));
    QVERIFY(!QFileInfo::exists(report));
    QCOMPARE(hidesExtension(renamed), hiddenAfter);
    // The question comes with one beep, so both counts are 1 when it was asked and 0 when it was
    // not.
    QCOMPARE(m_alerts.size(), answer ? 1 : 0);
    QCOMPARE(m_beeps, answer ? 1 : 0);
    // The column shows the new name selected, and the rename can be undone.
    QVERIFY(f.selectedItem(0));
    // The selection has to follow the file to its new row, as the new name may sort elsewhere in
    // the column.
    QCOMPARE(f.selectedItem(0)->fileURL(), f.url(QStringLiteral("root/") + expected));
    QCOMPARE(f.rowOf(QStringLiteral("Report.pdf")), -1);
    QVERIFY(m_host->manager.canUndo());
    QCOMPARE(m_host->manager.undoActionName(), LHFileManagementUndoActionRename::classActionName());
}

// A file that never had an extension has none to hide: a new name without one shows as typed.
void TestLHNSBrowserEditingSessionRename::nameWithoutExtensionStaysShown_data()
{
    // Both rows expect the same result, so a flag set before the rename must be gone after it
    // rather than be carried over.
    QTest::addColumn<bool>("hiddenBefore");
    QTest::newRow("shown before") << false;
    QTest::newRow("flag set before") << true;
}

void TestLHNSBrowserEditingSessionRename::nameWithoutExtensionStaysShown()
{
    QFETCH(bool, hiddenBefore);
    Fixture f(m_host.get());
    QVERIFY(showHost());
    const QString readme = f.path(QStringLiteral("root/docs/README"));
    // Written before docs is opened, so that the file is there when column 1 loads; rename()
    // returns false if the column has no such row.
    QVERIFY(f.file(QStringLiteral("root/docs/README"), "r"));
    if (hiddenBefore)
        QVERIFY(platform::ExtendedAttributes::setValue(
            readme, QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"));
    QVERIFY(f.openFolder(QStringLiteral("docs")));
    QVERIFY(f.rename(QStringLiteral("README"), QStringLiteral("README2"), 1));
    const QString renamed = f.path(QStringLiteral("root/docs/README2"));
    QVERIFY(QFileInfo::exists(renamed));
    QVERIFY(!QFileInfo::exists(readme));
    QVERIFY(!hidesExtension(renamed));
    QCOMPARE(m_alerts.size(), 0);
    QVERIFY(f.selectedItem(1));
    QCOMPARE(f.selectedItem(1)->fileURL(), f.url(QStringLiteral("root/docs/README2")));
}

void TestLHNSBrowserEditingSessionRename::folderKeepsItsTrailingSlash()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    QVERIFY(f.rename(QStringLiteral("docs"), QStringLiteral("papers")));
    // Looks for the child under the new path, which shows that the folder was moved with its
    // contents and not made anew.
    QVERIFY(QFileInfo(f.path(QStringLiteral("root/papers/inner.pdf"))).isFile());
    const ItemPtr selected = f.selectedItem(0);
    QVERIFY(selected);
    // A folder URL ends in a slash and the comparison is exact, so an item that came back as
    // papers without its slash would fail here.
    QCOMPARE(selected->fileURL(), f.folderURL(QStringLiteral("root/papers")));
    QVERIFY(selected->doesFileURLRepresentDirectory());
    // Undo finds the folder by its folder URL and moves it back.
    m_host->manager.undo();
    QVERIFY(QFileInfo(f.path(QStringLiteral("root/docs/inner.pdf"))).isFile());
    QCOMPARE(f.selectedItem(0)->fileURL(), f.folderURL(QStringLiteral("root/docs")));
}

void TestLHNSBrowserEditingSessionRename::takenNameAlertsWithTheTypedName()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    // True although the rename is refused, since it reports the end of the editing session; the
    // checks that follow establish the refusal.
    QVERIFY(f.rename(QStringLiteral("Report.pdf"), QStringLiteral("Other.pdf")));
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.at(0).title, QStringLiteral("The file could not be renamed."));
    QVERIFY2(m_alerts.at(0).informative.contains(QLatin1String("Other.pdf")),
             qPrintable(m_alerts.at(0).informative));
    // A %@ left in the text would mean that the message was shown without the name being put in
    // its place.
    QVERIFY(!m_alerts.at(0).informative.contains(QLatin1String("%@")));
    // Nothing moved, nothing replaced, nothing to undo.
    QVERIFY(QFileInfo::exists(f.path(QStringLiteral("root/Report.pdf"))));
    QVERIFY(QFileInfo::exists(f.path(QStringLiteral("root/Other.pdf"))));
    QVERIFY(f.rowOf(QStringLiteral("Report.pdf")) >= 0);
    QVERIFY(!m_host->manager.canUndo());
}

void TestLHNSBrowserEditingSessionRename::undoAndRedoOfARenameInItsColumn()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    QVERIFY(f.openFolder(QStringLiteral("docs")));
    // What the other views hear, sent as this tree so that it can tell its own changes.
    QList<QUrl> heard;
    auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
    const platform::ObserverToken observer =
        center.addObserver([&](const platform::Notification &notification) {
            const auto *token =
                LHSimulatedFSEventDirectoryChangeNotificationCenter::tokenOfNotification(
                    notification);
            // Drops notifications that carry no token or come from another sender, so the URLs
            // collected below are those this tree announced itself.
            if (!token || token->senderUniqueKey() != f.tree->simEventUniqueKey())
                return;
            for (const auto &change :
                 LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
                     notification))
                heard.append(change->URL());
        });
    QVERIFY(f.rename(QStringLiteral("inner.pdf"), QStringLiteral("outer"), 1));
    const QString before = f.path(QStringLiteral("root/docs/inner.pdf"));
    const QString after = f.path(QStringLiteral("root/docs/outer.pdf"));
    QVERIFY(QFileInfo::exists(after));
    QVERIFY(hidesExtension(after));
    // Both URLs must be announced: the old one so that other views drop the file, the new one so
    // that they add it. The wait allows for delivery after the rename has returned.
    QVERIFY(waitUntil([&] {
        return heard.contains(QUrl::fromLocalFile(before)) &&
            heard.contains(QUrl::fromLocalFile(after));
    }));
    center.removeObserver(observer);

    LHFileManagementUndoManager &manager = m_host->manager;
    QVERIFY(manager.canUndo());
    manager.undo();
    // Moved back at once, selected in its own column, Redo offered.
    QVERIFY(QFileInfo::exists(before));
    QVERIFY(!QFileInfo::exists(after));
    QCOMPARE(f.browser->lastColumn(), 1);
    QVERIFY(f.selectedItem(1));
    QCOMPARE(f.selectedItem(1)->fileURL(), QUrl::fromLocalFile(before));
    QVERIFY(manager.canRedo());
    QCOMPARE(manager.redoActionName(), LHFileManagementUndoActionRename::classActionName());
    QCOMPARE(f.pane.performed.size(), 1);
    // The reported action describes the step just performed, not the original rename. That went
    // from inner.pdf to outer.pdf, so the undo has inner.pdf as its destination.
    QCOMPARE(f.pane.performed.at(0)->destinationURL(), QUrl::fromLocalFile(before));

    manager.redo();
    QVERIFY(QFileInfo::exists(after));
    QVERIFY(!QFileInfo::exists(before));
    QCOMPARE(f.selectedItem(1)->fileURL(), QUrl::fromLocalFile(after));
    QVERIFY(manager.canUndo());
    // The redo used up its step and registered the opposite one, which leaves one direction open
    // at a time.
    QVERIFY(!manager.canRedo());
    QCOMPARE(m_beeps, 0);
}

void TestLHNSBrowserEditingSessionRename::undoOfARenameWhoseColumnClosed()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    QVERIFY(f.openFolder(QStringLiteral("docs")));
    QVERIFY(f.rename(QStringLiteral("inner.pdf"), QStringLiteral("outer.pdf"), 1));
    // Another selection in the first column closes the folder's column.
    f.browser->selectRow(f.rowOf(QStringLiteral("notes.txt")), 0);
    // The item is made here and is not the browser's own object, so the lookup has to compare by
    // equality. A result of -1 confirms that no column shows docs, the precondition of this test.
    QCOMPARE(
        f.browser->columnIndexForParentItemIsEqualCompare(
            LHFileURLImageBrowserItem::itemWithFileURL(f.folderURL(QStringLiteral("root/docs")))),
        -1);
    // With no column to work in, the undo takes another route and may finish later, which is why
    // the checks wait here and do not in the test with the open column.
    m_host->manager.undo();
    // The move window carries the step out, in the direction of the undo.
    QVERIFY(waitUntil(
        [&] { return QFileInfo::exists(f.path(QStringLiteral("root/docs/inner.pdf"))); }));
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("root/docs/outer.pdf"))));
    QCOMPARE(m_beeps, 0);
}

void TestLHNSBrowserEditingSessionRename::renameWithoutItsColumnReloadsAndRegistersNothing()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    // An item of a folder the browser does not show.
    const ItemPtr inner =
        LHFileURLImageBrowserItem::itemWithFileURL(f.url(QStringLiteral("root/docs/inner.pdf")));
    // Calls the commit step directly, as no editor can be opened on an item without a row. The
    // file still has to move, but no undo step may be left behind.
    f.controller->commitRenamingItemWithNewTitleDestinationURL(
        inner, QStringLiteral("moved.pdf"), f.url(QStringLiteral("root/docs/moved.pdf")));
    QVERIFY(QFileInfo::exists(f.path(QStringLiteral("root/docs/moved.pdf"))));
    QVERIFY(!m_host->manager.canUndo());
    // The reload goes back to the first column alone and must not open docs on its own.
    QCOMPARE(f.browser->lastColumn(), 0);
    QVERIFY(f.rowOf(QStringLiteral("docs")) >= 0);
}

void TestLHNSBrowserEditingSessionRename::undoingANewFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("still empty") << QString();
    QTest::newRow("a file added into it") << QStringLiteral("file");
    QTest::newRow("a file in a subfolder, its date set back") << QStringLiteral("deep file");
}

void TestLHNSBrowserEditingSessionRename::undoingANewFolder()
{
    QFETCH(QString, change);
    Fixture f(m_host.get());
    QVERIFY(showHost());
    QVERIFY(f.openFolder(QStringLiteral("docs")));
    // A folder made in column 1, as the new-folder action leaves it.
    const QString path = f.path(QStringLiteral("root/docs/untitled folder"));
    QVERIFY(QDir().mkdir(path));
    // Set before the undo action is made. With a date this far back, a later write into the folder
    // changes it plainly, even when the test finishes within a second.
    QVERIFY(setModificationTime(path, 1'000'000'000));
    const QUrl folder = f.folderURL(QStringLiteral("root/docs/untitled folder"));
    // The folder was made behind the tree's back, so its item is added by hand under the parent of
    // column 1; the undo then has a row to remove.
    f.tree->addItemAsChildInColumnItem(LHFileURLImageBrowserItem::itemWithFileURL(folder),
                                       f.browser->parentForItemsInColumn(1));
    QVERIFY(f.rowOf(QStringLiteral("untitled folder"), 1) >= 0);
    QVERIFY(f.controller->registerFileManagementUndoActionCreateNewFolder(
        LHFileManagementUndoActionCreateNewFolder::newFolderActionWithDestinationURL(folder,
                                                                                     false)));
    QString kept;
    if (change == QLatin1String("file")) {
        kept = path + QStringLiteral("/notes.txt");
        QVERIFY(writeFile(kept, "mine"));
    } else if (change == QLatin1String("deep file")) {
        QVERIFY(QDir().mkdir(path + QStringLiteral("/inner")));
        kept = path + QStringLiteral("/inner/notes.txt");
        QVERIFY(writeFile(kept, "mine"));
        // Making inner changed this folder's date, while writing notes.txt changed the date of
        // inner. Putting the date back hides the change, so Undo is still offered and has to find
        // out for itself that the folder is not empty.
        QVERIFY(setModificationTime(path, 1'000'000'000));
    }

    LHFileManagementUndoManager &manager = m_host->manager;
    if (change == QLatin1String("file")) {
        // Changed since it was made: Undo is not offered.
        QVERIFY(!manager.canUndo());
        return;
    }
    QVERIFY(manager.canUndo());
    manager.undo();
    if (change.isEmpty()) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(f.rowOf(QStringLiteral("untitled folder"), 1), -1);
        QVERIFY(manager.canRedo());
        QCOMPARE(f.pane.performed.size(), 1);
        QCOMPARE(m_beeps, 0);
        return;
    }
    // Only an empty folder goes: the file stays, the failure is shown, and neither Undo nor Redo
    // is left to run into it.
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_alerts.size(), 1);
    // Waits because the history may be cleared after undo() has returned. The check covers the
    // counts and not just what is offered.
    QVERIFY(waitUntil([this] { return historyIsEmpty(); }));
    // A failed undo must not be reported to the pane as performed.
    QVERIFY(f.pane.performed.isEmpty());
}

void TestLHNSBrowserEditingSessionRename::redoMakesTheFolderAgainInItsColumn()
{
    Fixture f(m_host.get());
    QVERIFY(showHost());
    QVERIFY(f.openFolder(QStringLiteral("docs")));
    const QString path = f.path(QStringLiteral("root/docs/untitled folder"));
    QVERIFY(QDir().mkdir(path));
    const QUrl folder = f.folderURL(QStringLiteral("root/docs/untitled folder"));
    f.tree->addItemAsChildInColumnItem(LHFileURLImageBrowserItem::itemWithFileURL(folder),
                                       f.browser->parentForItemsInColumn(1));
    QVERIFY(f.controller->registerFileManagementUndoActionCreateNewFolder(
        LHFileManagementUndoActionCreateNewFolder::newFolderActionWithDestinationURL(folder,
                                                                                     false)));
    LHFileManagementUndoManager &manager = m_host->manager;
    manager.undo();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(manager.canRedo());

    manager.redo();
    // The step that undoes the redo is there at once; it is offered once the folder exists.
    QCOMPARE(manager.undoCount(), 1);
    // Two reports are expected, one for the undo and one for the redo. The second arrives when the
    // folder has been made, so the checks on disk and selection have to come after this wait.
    QVERIFY(waitUntil([&] { return f.pane.performed.size() == 2; }));
    QVERIFY(QFileInfo(path).isDir());
    const ItemPtr selected = f.selectedItem(1);
    QVERIFY(selected);
    QCOMPARE(selected->fileTitle(), QStringLiteral("untitled folder"));
    QVERIFY(manager.canUndo());
    QVERIFY(!manager.canRedo());
    QCOMPARE(f.pane.performed.at(1)->destinationURL(), folder);

    // And it can be undone again.
    manager.undo();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(manager.canRedo());
    QCOMPARE(m_beeps, 0);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it or its meta-object would not link.
QTEST_MAIN(TestLHNSBrowserEditingSessionRename)
#include "tst_lhnsbrowsereditingsessionrename.moc"
