/*
 * Drives undo and redo of folder creation and of renaming through a shown folder view controller
 * and its host window's undo manager, on real files in temporary folders. A test starts from a
 * fresh root folder, host, controller and tree, registers a step through the controller, then
 * calls the manager and looks at the disk. Beeps and alerts go to handlers that record them, so a
 * refused step shows as a count and never stops the run with a dialog. Part of the work ends after
 * the manager's call has returned, so those results are polled for instead of compared at once.
 */
#include "PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/UndoMenuValidation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class ShownController : public LHBaseDirectoryDisplayViewController
{
public:
    // The whole view serves as the main control, as there is no list or grid inside it.
    QWidget *mainControlView() const override { return viewIfLoaded(); }
    // As the list view does when it has no row for the item: the base carries out the reverse.
    void performFileManagementUndoActionRename(
        const LHFileManagementUndoActionRenamePtr &action) override
    {
        // The qualified call goes past virtual dispatch; a plain call would land in this override
        // again and never end. The record is turned round first: one that says draft.txt became
        // final.txt is carried out as final.txt to draft.txt.
        LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(
            std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(action->reverseAction()));
    }
};

// Sets the date in whole seconds since 1970 and returns false if the system refuses, for instance
// when the path does not exist.
bool setModificationTime(const QString &path, qint64 seconds)
{
    // utimensat() takes the access time first and the modification time second; both get the same
    // value.
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

// The pane, told of every undo or redo its views performed.
struct UndoReportingDelegate : LHBaseDirectoryDisplayViewControllerDelegate
{
    // Kept in the order of the calls, so a test can look at a record again after the callback has
    // ended.
    QList<LHFileManagementUndoActionPtr> reported;
    // Counted inside the callback, because the hint it looks for is gone from the record
    // afterwards.
    int renamedItemsSeen = 0;
    void directoryDisplayViewControllerDidPerformUndoAction(
        LHBaseDirectoryDisplayViewController *,
        const LHFileManagementUndoActionPtr &action) override
    {
        reported.append(action);
        // The cast gives null for other kinds of action, which are then listed but not counted.
        // For a rename group isValid() adds 1 or 0.
        if (const auto group =
                std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(action))
            renamedItemsSeen +=
                group
                    ->getContextHintValueForKey(
                        LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey)
                    .isValid();
    }
};

class TestLHBaseDisplayUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void undoingANewFolder_data();
    void undoingANewFolder();
    void redoMakesTheFolderAgain();
    void redoOfATakenNameClearsTheHistory();
    void hiddenActiveControllerVetoesUndo();
    void renameIsUndoneThroughTheMoveWindow();
    void batchRenameIsUndoneAndRedone();
    void batchRenameWithoutItsFolderCannotBeUndone();

private:
    // Makes the folder and registers the step that removes it, as a new-folder action does.
    QUrl makeNewFolder(const QString &name);
    // Reads the bare counts instead of canUndo() and canRedo(), because asking those can itself
    // drop the history while a promise is unfilled.
    bool historyIsEmpty() const
    {
        return m_host->manager.undoCount() == 0 && m_host->manager.redoCount() == 0;
    }

    // Lives for the whole run; the root folder of each test is made inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_root;
    // Holds the undo manager, and its layout holds the controller's view, so it has to outlive the
    // controller.
    std::unique_ptr<Host> m_host;
    std::unique_ptr<ShownController> m_controller;
    LHDirectoryTree::Ptr m_tree;
    // Raised by the handler set in initTestCase() and put back to zero by init(), so a test
    // compares against its own beeps.
    int m_beeps = 0;
    QStringList m_alerts;
};

void TestLHBaseDisplayUndo::initTestCase()
{
    // Sends the standard paths to Qt's test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answering with the first button at once keeps an alert from waiting for a click nobody will
    // make.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestLHBaseDisplayUndo::init()
{
    // The X's are replaced to give a unique name. cleanup() leaves the root alone: the previous
    // test's folder is deleted when this assignment replaces its owner.
    m_root = std::make_unique<QTemporaryDir>(m_dir.filePath(QStringLiteral("pane-XXXXXX")));
    QVERIFY(m_root->isValid());
    m_host = std::make_unique<Host>();
    m_controller = std::make_unique<ShownController>();
    // The layout belongs to the host, and adding the view makes it a child of the host.
    auto *layout = new QVBoxLayout(m_host.get());
    layout->addWidget(m_controller->view());
    m_tree = LHDirectoryTree::initWithRootURL(
        URLByAppendingTrailingSlash(QUrl::fromLocalFile(m_root->path())));
    m_controller->setFileTree(m_tree);
    // An active controller whose view is hidden blocks undo, so the window must also be shown and
    // exposed before a test begins.
    m_controller->setIsActiveViewController(true);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // Cleared last, so nothing heard during the set-up counts against the test.
    m_beeps = 0;
    m_alerts.clear();
}

void TestLHBaseDisplayUndo::cleanup()
{
    // The watch is stopped while tree, controller and host all still exist. The controller then
    // goes before the host that holds its view.
    m_tree->invalidateFolderWatch();
    m_controller.reset();
    m_host.reset();
    m_tree.reset();
}

// Returns an empty URL when any step fails, including a name already in use, so callers test
// isEmpty() before going on.
QUrl TestLHBaseDisplayUndo::makeNewFolder(const QString &name)
{
    const QString path = m_root->filePath(name);
    // Dating the folder back to 2001 makes a later change to its contents stand out. With its
    // fresh date, a file added within the same clock tick could leave the date looking unchanged.
    if (!QDir().mkdir(path) || !setModificationTime(path, 1'000'000'000))
        return {};
    const QUrl url = QUrl::fromLocalFile(path);
    if (!m_controller->registerFileManagementUndoActionCreateNewFolder(
            LHFileManagementUndoActionCreateNewFolder::newFolderActionWithDestinationURL(url,
                                                                                         false)))
        return {};
    return url;
}

void TestLHBaseDisplayUndo::undoingANewFolder_data()
{
    QTest::addColumn<QString>("change");
    // The empty string marks the untouched folder; the test branches on isEmpty() for it.
    QTest::newRow("still empty") << QString();
    QTest::newRow("a file added into it") << QStringLiteral("file");
    // Gets past the date check on purpose: the date matches but the folder is not empty, so the
    // step is offered and has to stop at the removal itself.
    QTest::newRow("a file in a subfolder, its date set back") << QStringLiteral("deep file");
}

void TestLHBaseDisplayUndo::undoingANewFolder()
{
    QFETCH(QString, change);
    const QUrl folder = makeNewFolder(QStringLiteral("untitled folder"));
    QVERIFY(!folder.isEmpty());
    const QString path = folder.toLocalFile();
    QString kept;
    if (change == QLatin1String("file")) {
        kept = path + QStringLiteral("/notes.txt");
        // A new entry directly in the folder moves its modification date from 2001 to now, which
        // is what withdraws the offer to undo.
        QVERIFY(fixtures::writeFile(kept, "mine"));
    } else if (change == QLatin1String("deep file")) {
        QVERIFY(QDir().mkdir(path + QStringLiteral("/inner")));
        kept = path + QStringLiteral("/inner/notes.txt");
        QVERIFY(fixtures::writeFile(kept, "mine"));
        // Must follow the creation of the subfolder, which changes the folder's date too. Writing
        // notes.txt afterwards touches only the date of the inner folder.
        QVERIFY(setModificationTime(path, 1'000'000'000));
    }

    LHFileManagementUndoManager &manager = m_host->manager;
    if (change == QLatin1String("file")) {
        // The folder changed since it was made: Undo is not offered.
        QVERIFY(!manager.canUndo());
        QVERIFY(QFileInfo::exists(kept));
        return;
    }
    QVERIFY(manager.canUndo());
    QCOMPARE(manager.undoActionName(),
             LHFileManagementUndoActionCreateNewFolder::classActionName());
    manager.undo();
    if (change.isEmpty()) {
        // No wait is needed: the removal is finished when undo() returns.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(manager.canRedo());
        QCOMPARE(m_beeps, 0);
        return;
    }
    // Only an empty folder goes: the user's file stays, and the history is dropped.
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_alerts.size(), 1);
    // The beep and the alert are there at once, but the history may be emptied a little later.
    QVERIFY(fixtures::waitUntil([this] { return historyIsEmpty(); }));
}

void TestLHBaseDisplayUndo::redoMakesTheFolderAgain()
{
    const QUrl folder = makeNewFolder(QStringLiteral("untitled folder"));
    QVERIFY(!folder.isEmpty());
    LHFileManagementUndoManager &manager = m_host->manager;
    manager.undo();
    QVERIFY(!QFileInfo::exists(folder.toLocalFile()));
    QVERIFY(manager.canRedo());
    manager.redo();
    // The step that undoes the redo is there at once, a promise until the folder is made. Asked
    // before that, the unfilled promise counts as expired and the history goes: wait for the
    // record to be filled (the folder exists well before the main thread hears so) without
    // asking the manager.
    QCOMPARE(manager.undoCount(), 1);
    // The stack is fetched anew on each poll, and its size is tested first so that constFirst() is
    // never called on an empty list.
    QVERIFY2(fixtures::waitUntil([&] {
                 const QList<LHFileManagementUndoBagPtr> steps = manager.undoStackLocal();
                 return steps.size() == 1 && !steps.constFirst()->isPromise();
             }),
             "the new folder's promise was never filled");
    QVERIFY(QFileInfo(folder.toLocalFile()).isDir());
    QVERIFY(manager.canUndo());
    QVERIFY(!manager.canRedo());
    // A second undo shows that the filled record works like the one first registered, so the steps
    // can go round again.
    manager.undo();
    QVERIFY(!QFileInfo::exists(folder.toLocalFile()));
    QVERIFY(manager.canRedo());
    QCOMPARE(m_beeps, 0);
}

void TestLHBaseDisplayUndo::redoOfATakenNameClearsTheHistory()
{
    const QUrl folder = makeNewFolder(QStringLiteral("untitled folder"));
    QVERIFY(!folder.isEmpty());
    LHFileManagementUndoManager &manager = m_host->manager;
    manager.undo();
    // The name is still free here, so redo is offered; only then is the file put in its place.
    QVERIFY(manager.canRedo());
    // The name is taken between the menu's check and the folder's creation.
    QVERIFY(fixtures::writeFile(folder.toLocalFile(), "someone else's"));
    manager.redo();
    // The failure comes after redo() has returned, so the beep is awaited. The alert must be in by
    // the time the beep is seen.
    QVERIFY(fixtures::waitUntil([this] { return m_beeps == 1; }));
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(fixtures::waitUntil([this] { return historyIsEmpty(); }));
    QVERIFY(!manager.canUndo());
    QVERIFY(!manager.canRedo());
    // The file that took the name is still a file: redo neither replaced nor removed it.
    QVERIFY(QFileInfo(folder.toLocalFile()).isFile());
}

// Walks through three states: active and hidden blocks undo, inactive and hidden does not, active
// and shown does not. Both flags matter together.
void TestLHBaseDisplayUndo::hiddenActiveControllerVetoesUndo()
{
    const QUrl folder = makeNewFolder(QStringLiteral("untitled folder"));
    QVERIFY(!folder.isEmpty());
    LHFileManagementUndoManager &manager = m_host->manager;
    QVERIFY(manager.canUndo());
    m_controller->view()->hide();
    QVERIFY(!manager.canUndo());
    m_controller->setIsActiveViewController(false);
    QVERIFY(manager.canUndo());
    m_controller->setIsActiveViewController(true);
    m_controller->view()->show();
    QVERIFY(manager.canUndo());
}

void TestLHBaseDisplayUndo::renameIsUndoneThroughTheMoveWindow()
{
    const QString before = m_root->filePath(QStringLiteral("draft.txt"));
    const QString after = m_root->filePath(QStringLiteral("final.txt"));
    QVERIFY(fixtures::writeFile(before, "text"));
    // The rename is done by hand first; registering only records that it happened.
    QVERIFY(QFile::rename(before, after));
    QVERIFY(m_controller->registerFileManagementUndoActionRename(
        LHFileManagementUndoActionRename::renameActionWithSourceURL(QUrl::fromLocalFile(before),
                                                                    QUrl::fromLocalFile(after))));
    LHFileManagementUndoManager &manager = m_host->manager;
    QVERIFY(manager.canUndo());
    manager.undo();
    // The move back runs on after undo() returns, and the redo step is likewise awaited below.
    QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(before); }));
    QVERIFY(!QFileInfo::exists(after));
    QVERIFY(fixtures::waitUntil([&] { return manager.canRedo(); }));

    // A record without its URLs cannot run: beep, history dropped.
    m_controller->LHBaseDirectoryDisplayViewController::performFileManagementUndoActionRename(
        LHFileManagementUndoActionRename::renameActionWithSourceURL(QUrl(),
                                                                    QUrl::fromLocalFile(after)));
    // The call above names the base class, so the reversal in ShownController is skipped and the
    // empty URL stays the source. The refusal happens before that call returns, hence no wait for
    // the beep.
    QCOMPARE(m_beeps, 1);
    QVERIFY(fixtures::waitUntil([this] { return historyIsEmpty(); }));
}

void TestLHBaseDisplayUndo::batchRenameIsUndoneAndRedone()
{
    UndoReportingDelegate pane;
    m_controller->setDelegate(&pane);
    const QString one = m_root->filePath(QStringLiteral("one.txt"));
    const QString uno = m_root->filePath(QStringLiteral("uno.txt"));
    const QString two = m_root->filePath(QStringLiteral("two.txt"));
    const QString dos = m_root->filePath(QStringLiteral("dos.txt"));
    QVERIFY(fixtures::writeFile(one, "1"));
    QVERIFY(fixtures::writeFile(two, "2"));
    QVERIFY(QFile::rename(one, uno));
    QVERIFY(QFile::rename(two, dos));
    const LHFileManagementUndoActionRenameList renames {
        LHFileManagementUndoActionRename::renameActionWithSourceURL(QUrl::fromLocalFile(one),
                                                                    QUrl::fromLocalFile(uno)),
        LHFileManagementUndoActionRename::renameActionWithSourceURL(QUrl::fromLocalFile(two),
                                                                    QUrl::fromLocalFile(dos))};
    const auto record =
        std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(renames, renames, false);
    // The group is tied to the folder it was performed in. Undo is refused for a group without
    // this hint, as batchRenameWithoutItsFolderCannotBeUndone() shows.
    record->setContextHintValueForKey(
        QVariant(m_tree->rootURL()),
        LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
    QVERIFY(m_controller->registerFileManagementUndoActionGroupRename(record));

    LHFileManagementUndoManager &manager = m_host->manager;
    QVERIFY(manager.canUndo());
    manager.undo();
    // The report marks the end of the work, so the files can be checked right after it without
    // further waiting.
    QVERIFY(fixtures::waitUntil([&] { return pane.reported.size() == 1; }));
    QVERIFY(QFileInfo::exists(one) && QFileInfo::exists(two));
    QVERIFY(!QFileInfo::exists(uno) && !QFileInfo::exists(dos));
    // The pane hears of the step that redoes it, with the renamed items only while it is told.
    QCOMPARE(pane.renamedItemsSeen, 1);
    QVERIFY(!pane.reported.first()->isPromise());
    // This is the very record that was counted above, and the hint has since been taken off it.
    QVERIFY(!std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
                 pane.reported.first())
                 ->getContextHintValueForKey(
                     LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey)
                 .isValid());
    // Being reported and being offered for redo are separate events, so each gets its own wait.
    QVERIFY(fixtures::waitUntil([&] { return manager.canRedo(); }));

    manager.redo();
    QVERIFY(fixtures::waitUntil([&] { return pane.reported.size() == 2; }));
    QVERIFY(QFileInfo::exists(uno) && QFileInfo::exists(dos));
    QVERIFY(fixtures::waitUntil([&] { return manager.canUndo(); }));
    QCOMPARE(m_beeps, 0);
    // The delegate is a local of this test, while the controller lives on until cleanup(); it must
    // not keep a pointer to it.
    m_controller->setDelegate(nullptr);
}

// The record carries no root folder hint, so the undo is turned down before any file is moved.
void TestLHBaseDisplayUndo::batchRenameWithoutItsFolderCannotBeUndone()
{
    const QString a = m_root->filePath(QStringLiteral("a.txt"));
    const QString b = m_root->filePath(QStringLiteral("b.txt"));
    // Only the new name is created on disk, as it would be after a finished rename.
    QVERIFY(fixtures::writeFile(b, "b"));
    const LHFileManagementUndoActionRenameList renames {
        LHFileManagementUndoActionRename::renameActionWithSourceURL(QUrl::fromLocalFile(a),
                                                                    QUrl::fromLocalFile(b))};
    QVERIFY(m_controller->registerFileManagementUndoActionGroupRename(
        std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(renames, renames, false)));
    m_host->manager.undo();
    // The refusal is immediate; only the emptying of the history is polled for.
    QCOMPARE(m_beeps, 1);
    QVERIFY(fixtures::waitUntil([this] { return historyIsEmpty(); }));
    QVERIFY(QFileInfo::exists(b));
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestLHBaseDisplayUndo)
#include "tst_lhbasedisplayundo.moc"
