// Undo and redo through the move window with real files: moves of several items and of one, a
// group whose items sit at different depths (deferred items found where a moved folder took
// them), a new folder with selection that received another file, and moves to the trash put back
// over a newcomer and trashed again. The undo manager is driven as the Edit menu drives it.
#include "AnnouncementLog.h"
#include "MoveJobFixtures.h"

#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Trash.h"
#include "support/OrdinaryUser.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace copyfixtures;
using namespace movefixtures;

using operationfixtures::AnnouncementLog;

namespace {

using Rename = LHFileManagementUndoActionRename;
using RenameGroup = LHFileManagementUndoActionRenameFilesGroup;
using TrashRecord = LHFileManagementUndoActionMoveToTrash;
using TrashGroup = LHFileManagementUndoActionMoveToTrashGroup;

QString trashFilesPath()
{
    return platform::Trash::homeTrashPath() + QStringLiteral("/files");
}

// The contents of every file in the trash.
QList<QByteArray> trashedContents()
{
    QList<QByteArray> contents;
    QDirIterator it(trashFilesPath(), QDir::Files);
    while (it.hasNext())
        contents << readFile(it.next());
    return contents;
}

} // namespace

class TestMoveUndo : public QObject, private MoveWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void undoAndRedoMoveOfThreeItems();
    void oneItemStepsCarryItsName();
    void deferredItemsMoveFromWhereTheyAreNow();
    void undoneNewFolderThatGotAnotherFileStays();
    void putBackOntoATakenNameAndTrashAgain();
    void putBackUnderTheNameItHadBeforeTheTrash_data();
    void putBackUnderTheNameItHadBeforeTheTrash();

private:
    LHFileManagementUndoActionPtr top(const QList<LHFileManagementUndoBagPtr> &stack) const
    {
        return stack.isEmpty() ? nullptr : stack.last()->undoAction();
    }

    // The answer to a replace prompt: "Replace" when set, else "Stop".
    bool m_replace = false;
};

void TestMoveUndo::initTestCase()
{
    setUpProgram([this](const platform::Alert &alert) {
        if (m_replace && alert.buttonTitles().contains(QStringLiteral("Replace")))
            return int(platform::Alert::FirstButtonReturn +
                       alert.buttonTitles().indexOf(QStringLiteral("Replace")));
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestMoveUndo::init()
{
    setUpTest();
    m_replace = false;
}

void TestMoveUndo::cleanup()
{
    tearDownTest();
}

void TestMoveUndo::undoAndRedoMoveOfThreeItems()
{
    const QStringList names {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("dst"))));
    QList<QUrl> items;
    for (const QString &name : names) {
        QVERIFY(!writeFile(path(QStringLiteral("src/") + name), name.toUtf8()).isEmpty());
        items << url(path(QStringLiteral("src/") + name));
    }
    window()->moveFilesAtURLsToDirectory(items, folder(QStringLiteral("dst")), m_undo.get(),
                                         QStringLiteral("pane"));
    QVERIFY(waitForNoRows());
    QVERIFY(QFileInfo::exists(path(QStringLiteral("dst/c"))));
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("Move 3 Items..."));

    AnnouncementLog log(AnnouncementLog::WithoutTrailingSlash);
    {
        MoveGate gate(MoveGate::everyItem);
        QVERIFY(m_undo->canUndo());
        m_undo->undo();
        // The redo step is there at once, as a promise the running row will fill.
        const auto redo = top(m_undo->redoStackLocal());
        QVERIFY(redo);
        QVERIFY(redo->isPromise());
        QCOMPARE(m_undo->redoCount(), 1);
        QCOMPARE(m_undo->redoActionName(), QStringLiteral("Move 3 Items..."));
        QVERIFY(fixtures::waitUntil([&] { return gate.held() == 1; }));
        QCOMPARE(window()->moveFilesProgressViewControllers().size(), 1);
    }
    QVERIFY(waitForNoRows());
    for (const QString &name : names) {
        QCOMPARE(readFile(path(QStringLiteral("src/") + name)), name.toUtf8());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("dst/") + name)));
        QVERIFY(log.has(QStringLiteral("created ") + path(QStringLiteral("src/") + name)));
        QVERIFY(log.has(QStringLiteral("removed ") + path(QStringLiteral("dst/") + name)));
    }
    QVERIFY(!top(m_undo->redoStackLocal())->isPromise());
    QVERIFY(m_undo->canRedo());

    m_undo->redo();
    QVERIFY(waitForNoRows());
    for (const QString &name : names)
        QCOMPARE(readFile(path(QStringLiteral("dst/") + name)), name.toUtf8());
    QVERIFY(m_undo->canUndo());
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("Move 3 Items..."));
}

// One-item steps name their item: the move's, its undo's redo step, and a single rename handed
// over by a view, whose redo reverses it.
void TestMoveUndo::oneItemStepsCarryItsName()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("dst"))));
    QVERIFY(!writeFile(path(QStringLiteral("x.txt")), "x").isEmpty());
    window()->moveFilesAtURLsToDirectory({url(path(QStringLiteral("x.txt")))},
                                         folder(QStringLiteral("dst")), m_undo.get(), {});
    QVERIFY(waitForNoRows());
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("Move x.txt"));
    m_undo->undo();
    QCOMPARE(m_undo->redoActionName(), QStringLiteral("Move x.txt"));
    QVERIFY(waitForNoRows());
    QVERIFY(QFileInfo::exists(path(QStringLiteral("x.txt"))));
    QCOMPARE(top(m_undo->redoStackLocal())->actionName(), QStringLiteral("Move x.txt"));

    m_undo->removeAllActions();
    QVERIFY(!writeFile(path(QStringLiteral("old name")), "r").isEmpty());
    window()->performSingleFileRenameAction(
        Rename::renameActionWithSourceURL(url(path(QStringLiteral("old name"))),
                                          url(path(QStringLiteral("new name")))),
        m_undo.get(), QStringLiteral("pane"));
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("Rename"));
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("new name"))), QByteArray("r"));
    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("old name"))), QByteArray("r"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new name"))));
}

// A group that is not all top level: items whose destination folder comes back only later, or
// whose folder went elsewhere with a parent, are moved after the others, shallowest destination
// first and from where they are now. One that still cannot move is told in the end alert.
void TestMoveUndo::deferredItemsMoveFromWhereTheyAreNow()
{
    for (const QString &dir : {QStringLiteral("Q/n"), QStringLiteral("Q/n2"),
                               QStringLiteral("Q/sub"), QStringLiteral("a/b/c/W")})
        QVERIFY(QDir().mkpath(path(dir)));
    for (const QString &file : {QStringLiteral("Q/n/k"), QStringLiteral("a/b/c/x"),
                                QStringLiteral("a/b/c/z"), QStringLiteral("a/b/c/stuck.txt")})
        QVERIFY(!writeFile(path(file), file.toUtf8()).isEmpty());

    // The step as the undo will perform it: (from, to).
    const QList<std::pair<QUrl, QUrl>> performed {
        {url(path(QStringLiteral("a/b/c/x"))), url(path(QStringLiteral("P/x")))},
        {folder(QStringLiteral("Q")), folder(QStringLiteral("P"))},
        {folder(QStringLiteral("a/b/c/W")), folder(QStringLiteral("P/sub2"))},
        {url(path(QStringLiteral("a/b/c/z"))), url(path(QStringLiteral("P/sub2/z")))},
        {url(path(QStringLiteral("Q/n/k"))), url(path(QStringLiteral("P/n2/k")))},
        {url(path(QStringLiteral("a/b/c/stuck.txt"))), url(path(QStringLiteral("none/stuck.txt")))},
    };
    // Registered as the move the user made, the other way round; only the folder is top level.
    LHFileManagementUndoActionRenameList records;
    LHFileManagementUndoActionRenameList topLevel;
    for (const auto &[from, to] : performed) {
        records << Rename::renameActionWithSourceURL(to, from);
        if (from == folder(QStringLiteral("Q")))
            topLevel << records.last();
    }
    window()->registerUndoMoveFilesGroupAction(
        std::make_shared<RenameGroup>(records, topLevel, true), m_undo.get(),
        QStringLiteral("pane"));
    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QVERIFY(waitForNoRows());

    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Q"))));
    QCOMPARE(readFile(path(QStringLiteral("P/x"))), QByteArray("a/b/c/x"));
    QVERIFY(QFileInfo(path(QStringLiteral("P/sub2"))).isDir());
    QCOMPARE(readFile(path(QStringLiteral("P/sub2/z"))), QByteArray("a/b/c/z"));
    QCOMPARE(readFile(path(QStringLiteral("P/n2/k"))), QByteArray("Q/n/k"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("P/n/k"))));
    QCOMPARE(readFile(path(QStringLiteral("a/b/c/stuck.txt"))), QByteArray("a/b/c/stuck.txt"));

    // The one that stayed behind is told, not only logged.
    QVERIFY(fixtures::waitUntil([&] {
        return std::any_of(m_alerts.cbegin(), m_alerts.cend(),
                           [](const QString &alert) { return alert.contains(u"stuck.txt"); });
    }));
    // The redo step holds what came back.
    const auto redo = std::dynamic_pointer_cast<RenameGroup>(top(m_undo->redoStackLocal()));
    QVERIFY(redo);
    QVERIFY(!redo->isPromise());
    QCOMPARE(redo->groupRenameFileActions().size(), 5);
}

// The items go back, but the folder that meanwhile got another file stays, and nobody is told it
// went.
void TestMoveUndo::undoneNewFolderThatGotAnotherFileStays()
{
    QVERIFY(!writeFile(path(QStringLiteral("a")), "a").isEmpty());
    QVERIFY(!writeFile(path(QStringLiteral("b")), "b").isEmpty());
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folderUrl(m_dir->path()), {url(path(QStringLiteral("a"))), url(path(QStringLiteral("b")))},
        m_undo.get(), QStringLiteral("pane"));
    QVERIFY(waitForNoRows());
    const QString created = path(QStringLiteral("New Folder With Items"));
    QVERIFY(!writeFile(created + QStringLiteral("/other"), "o").isEmpty());

    AnnouncementLog log(AnnouncementLog::WithoutTrailingSlash);
    m_undo->undo();
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("a"))), QByteArray("a"));
    QCOMPARE(readFile(path(QStringLiteral("b"))), QByteArray("b"));
    QCOMPARE(readFile(created + QStringLiteral("/other")), QByteArray("o"));
    QVERIFY(log.has(QStringLiteral("created ") + path(QStringLiteral("a"))));
    QVERIFY(!log.has(QStringLiteral("removed ") + created));
    const auto redo = std::dynamic_pointer_cast<LHFileManagementUndoActionNewFolderWithSelection>(
        top(m_undo->redoStackLocal()));
    QVERIFY(redo);
    QVERIFY(redo->isCreateAction());
    QCOMPARE(redo->moveFilesInNewFolderAction()->groupRenameFileActions().size(), 2);
}

// Undo of a move to the trash whose place a newcomer took: "Replace" puts the item back over it
// (the newcomer goes to the trash) and the redo step holds it with the others. Redo trashes them
// again, with one alert for the item that cannot be trashed.
void TestMoveUndo::putBackOntoATakenNameAndTrashAgain()
{
    QVERIFY(!writeFile(path(QStringLiteral("doc")), "old").isEmpty());
    QVERIFY(!writeFile(path(QStringLiteral("ok")), "ok").isEmpty());
    LHFileManagementUndoActionMoveToTrashList records;
    for (const QString &name : {QStringLiteral("doc"), QStringLiteral("ok")}) {
        const QString trashed = platform::Trash::trashItem(path(name));
        QVERIFY(!trashed.isEmpty());
        records << TrashRecord::moveToTrashActionWithSourceURL(url(path(name)), url(trashed), true);
    }
    window()->registerUndoMoveFilesToTrashGroupAction(std::make_shared<TrashGroup>(records),
                                                      m_undo.get(), QStringLiteral("pane"));
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("Move to Trash"));
    QVERIFY(!writeFile(path(QStringLiteral("doc")), "new").isEmpty());

    m_replace = true;
    m_undo->undo();
    QVERIFY(waitForNoRows());
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(m_alerts.first().contains(u"A file named doc already exists"));
    QCOMPARE(readFile(path(QStringLiteral("doc"))), QByteArray("old"));
    QCOMPARE(readFile(path(QStringLiteral("ok"))), QByteArray("ok"));
    QCOMPARE(trashedContents(), QList<QByteArray> {"new"});
    // Both items left the trash for good: no info file speaks for them any more.
    QCOMPARE(QDir(platform::Trash::homeTrashPath() + QStringLiteral("/info"))
                 .entryList(QDir::Files)
                 .size(),
             1);
    const auto redo = std::dynamic_pointer_cast<TrashGroup>(top(m_undo->redoStackLocal()));
    QVERIFY(redo);
    QVERIFY(!redo->isPromise());
    QCOMPARE(redo->moveToTrashActions().size(), 2);
    QCOMPARE(m_undo->redoActionName(), QStringLiteral("Move to Trash"));

    m_alerts.clear();
    QVERIFY(QFile::remove(path(QStringLiteral("ok"))));
    m_undo->redo();
    QVERIFY(waitForNoRows());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("doc"))));
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(m_alerts.first().startsWith(
        QStringLiteral("Encountered error when attempting to remove the file:|")));
    QList<QByteArray> inTrash = trashedContents();
    std::sort(inTrash.begin(), inTrash.end());
    QCOMPARE(inTrash, (QList<QByteArray> {"new", "old"}));
    // The undo step puts back what went.
    const auto undo = std::dynamic_pointer_cast<TrashGroup>(top(m_undo->undoStackLocal()));
    QVERIFY(undo);
    QCOMPARE(undo->moveToTrashActions().size(), 1);
    QVERIFY(undo->isMoveToTrash());
    m_undo->undo();
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("doc"))), QByteArray("old"));
}

void TestMoveUndo::putBackUnderTheNameItHadBeforeTheTrash_data()
{
    // What became of the place the item left by the time the move to the trash is undone.
    QTest::addColumn<QString>("place");
    QTest::newRow("free") << "free";
    QTest::newRow("taken by a newcomer, replaced") << "taken";
    QTest::newRow("its folder gone") << "folder gone";
    QTest::newRow("its folder read-only") << "folder read-only";
}

// The second of two items trashed from the same place under the same name is kept apart in the
// trash under another name; undoing its move puts it back under the name it had, asks about that
// name when the place is taken, and says so when it cannot go back, leaving it in the trash.
void TestMoveUndo::putBackUnderTheNameItHadBeforeTheTrash()
{
    QFETCH(QString, place);
    const bool keptInTrash = place.startsWith(QLatin1String("folder "));
    if (place == QLatin1String("folder read-only") && ::geteuid() == 0 &&
        support::ordinaryUserFolder().isEmpty()) {
        // Root changes any folder: the row runs again as an ordinary user.
        if (!support::canRunAsOrdinaryUser())
            QSKIP("needs setpriv to run as an ordinary user");
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        QVERIFY(support::handToOrdinaryUser(fixture.path()));
        QString log;
        QVERIFY2(support::runAsOrdinaryUser("putBackUnderTheNameItHadBeforeTheTrash",
                                            fixture.path(), &log),
                 qPrintable(log));
        return;
    }
    QVERIFY(QDir(platform::Trash::homeTrashPath()).removeRecursively());
    QVERIFY(QDir().mkpath(path(QStringLiteral("sub"))));
    const QString doc = path(QStringLiteral("sub/doc"));
    QString trashed;
    for (const char *contents : {"first", "second"}) {
        QVERIFY(!writeFile(doc, contents).isEmpty());
        trashed = platform::Trash::trashItem(doc);
        QVERIFY(!trashed.isEmpty());
        // Two moves to the trash, two undo steps.
        m_undo->beginUndoGrouping();
        window()->registerUndoMoveFilesToTrashGroupAction(
            std::make_shared<TrashGroup>(LHFileManagementUndoActionMoveToTrashList {
                TrashRecord::moveToTrashActionWithSourceURL(url(doc), url(trashed), true)}),
            m_undo.get(), QStringLiteral("pane"));
        m_undo->endUndoGrouping();
    }
    QVERIFY(QFileInfo(trashed).fileName() != QLatin1String("doc"));
    QCOMPARE(platform::Trash::originalPath(trashed), doc);

    if (place == QLatin1String("taken"))
        QVERIFY(!writeFile(doc, "newcomer").isEmpty());
    else if (place == QLatin1String("folder gone"))
        QVERIFY(QDir(path(QStringLiteral("sub"))).removeRecursively());
    else if (place == QLatin1String("folder read-only"))
        QVERIFY(
            QFile::setPermissions(path(QStringLiteral("sub")), QFile::ReadOwner | QFile::ExeOwner));
    const auto writable = qScopeGuard([this] {
        QFile::setPermissions(path(QStringLiteral("sub")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    m_replace = true;
    // A newcomer at the place makes the step invalid for the Edit menu; it can still come in
    // while the put-back is under way, as it does here.
    if (place != QLatin1String("taken"))
        QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QVERIFY(waitForNoRows());

    QList<QByteArray> inTrash = trashedContents();
    std::sort(inTrash.begin(), inTrash.end());
    if (keptInTrash) {
        // Told (the alert at the job's end comes a turn later), and still safe in the trash with
        // its record.
        QVERIFY(fixtures::waitUntil([this] { return !m_alerts.isEmpty(); }));
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts.first().contains(u"doc: "), qPrintable(m_alerts.first()));
        QVERIFY2(!m_alerts.first().contains(QFileInfo(trashed).fileName()),
                 qPrintable(m_alerts.first()));
        QCOMPARE(readFile(trashed), QByteArray("second"));
        QCOMPARE(platform::Trash::originalPath(trashed), doc);
        QCOMPARE(inTrash, (QList<QByteArray> {"first", "second"}));
        return;
    }
    if (place == QLatin1String("taken")) {
        QCOMPARE(m_alerts.size(), 1);
        QVERIFY2(m_alerts.first().contains(u"A file named doc already exists"),
                 qPrintable(m_alerts.first()));
        QCOMPARE(inTrash, (QList<QByteArray> {"first", "newcomer"}));
    } else {
        QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.join(u'\n')));
        QCOMPARE(inTrash, QList<QByteArray> {"first"});
    }
    QCOMPARE(readFile(doc), QByteArray("second"));
    QVERIFY(!QFileInfo::exists(trashed));
    // Its record in the trash went with it.
    QVERIFY(platform::Trash::originalPath(trashed).isEmpty());
}

QTEST_MAIN(TestMoveUndo)
#include "tst_moveundo.moc"
