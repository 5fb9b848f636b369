// New folder with selection through the move window, with real files: where the items go and in
// which order, which records are top level, the numbered folder of a second run, the refusal of
// items a running job still moves, and the undo and redo of the whole step.
#include "MoveJobFixtures.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "support/ByteNamedFolder.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/Wait.h"

#include <QScopeGuard>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace copyfixtures;
using namespace movefixtures;

namespace {

// Gives the last path part of each URL, in the order of the list. A folder URL ends in a slash,
// for which QFileInfo::fileName() would be empty, so one slash is cut first: "/t/F/" becomes
// "/t/F" and gives "F".
QStringList names(const QList<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result << QFileInfo(url.toLocalFile().chopped(url.toLocalFile().endsWith(u'/') ? 1 : 0))
                      .fileName();
    return result;
}

// Keeps the order of the records, so a caller that does not care about the order has to sort the
// result.
QStringList sourceNames(const LHFileManagementUndoActionRenameList &records)
{
    QList<QUrl> urls;
    for (const auto &record : records)
        urls << record->sourceURL();
    return names(urls);
}

} // namespace

// Each test makes real files, asks the window for a new folder holding some of them, waits until
// no rows are left, and then looks at the disk and at the undo record. init() and cleanup() wrap
// the fixture's own set-up and tear-down and add an observer that collects the folders the window
// announces.
class TestNewFolderWithSelection : public QObject, private MoveWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void singleItemIsATopLevelRecord();
    void byteNamedItemMovesInAsItself();
    void itemsAtDifferentDepthsMoveDeepestFirst();
    void secondRunTakesTheNextNumberedName();
    void itemsARunningJobMovesAreRefused();
    void undoAndRedo();

private:
    // Looks at the last entry of the local undo stack without taking it off. The result is null
    // when the stack is empty or when the entry is of another type, so callers check it before
    // use.
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection> topUndoRecord() const
    {
        if (m_undo->undoStackLocal().isEmpty())
            return {};
        return std::dynamic_pointer_cast<LHFileManagementUndoActionNewFolderWithSelection>(
            m_undo->undoStackLocal().last()->undoAction());
    }

    QList<QUrl> m_createdFolders;
    platform::ObserverToken m_createdToken;
};

void TestNewFolderWithSelection::initTestCase()
{
    setUpProgram();
}

void TestNewFolderWithSelection::init()
{
    setUpTest();
    // Qt Test runs all test functions on one object, so the folders of the test before would still
    // be listed here.
    m_createdFolders.clear();
    m_createdToken = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(
            LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification),
        window(), [this](const platform::Notification &notification) {
            m_createdFolders
                << notification.userInfo
                       .value(QString::fromLatin1(
                           LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey))
                       .toUrl();
        });
}

void TestNewFolderWithSelection::cleanup()
{
    tearDownTest();
    // The handler writes to a member of this object, and the next init() overwrites the token, so
    // the observer has to be removed while its token is still at hand.
    platform::NotificationCenter::defaultCenter().removeObserver(m_createdToken);
}

void TestNewFolderWithSelection::singleItemIsATopLevelRecord()
{
    QVERIFY(!writeFile(path(QStringLiteral("a.txt")), "a").isEmpty());
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(QStringLiteral("a.txt")))}, m_undo.get(), QStringLiteral("pane"));
    // The move runs as a job with a row in the window; the files are looked at only after the row
    // is gone.
    QVERIFY(waitForNoRows());

    const QString created = path(QStringLiteral("New Folder With Items"));
    QCOMPARE(readFile(created + QStringLiteral("/a.txt")), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a.txt"))));
    QCOMPARE(m_createdFolders, QList<QUrl> {folderUrl(created)});

    const auto record = topUndoRecord();
    QVERIFY(record);
    // The record is already filled when the job ends. It stands for the undo, so it is not a
    // create action; its reverse, used for the redo, is.
    QVERIFY(!record->isPromise());
    QVERIFY(!record->isCreateAction());
    QCOMPARE(record->createNewFolderAction()->destinationURL(), folderUrl(created));
    // One item alone is at the shallowest depth by itself, so the full list and the top-level list
    // hold the same record.
    QCOMPARE(sourceNames(record->moveFilesInNewFolderAction()->groupRenameFileActions()),
             QStringList {QStringLiteral("a.txt")});
    QCOMPARE(sourceNames(record->moveFilesInNewFolderAction()->topLevelGroupRenameFileActions()),
             QStringList {QStringLiteral("a.txt")});
    QVERIFY(record->isActionValid());
    QCOMPARE(m_undo->undoActionName(), QStringLiteral("New Folder with Selection"));
}

// An item whose name is not UTF-8 goes into the new folder as itself; its U+FFFD twin stays.
void TestNewFolderWithSelection::byteNamedItemMovesInAsItself()
{
    // The byte E9 followed by a dot is not valid UTF-8, while EF BF BD is the valid UTF-8 form of
    // U+FFFD. A lossy decoding would turn the first name into the second, and the wrong file would
    // be moved; having both files in the folder makes such a mix-up show.
    const QString name = platform::decodeFileName("caf\xe9.txt");
    const QString twin = platform::decodeFileName("caf\xef\xbf\xbd.txt");
    const QString created = path(QStringLiteral("New Folder With Items"));
    // The fixture's folder is removed by Qt, which cannot name this file: it goes here.
    const auto removeByteNamed = qScopeGuard([&] {
        // The guard exists before the files do, so it also runs when a check returns early. The
        // file may be in the new folder or still at its old place, and both are handled; unlink()
        // on a missing file merely fails.
        fixtures::removeTree(created);
        ::unlink(platform::encodeFileName(path(name)).constData());
    });
    QVERIFY(fixtures::makeFile(path(name), "latin-1"));
    QVERIFY(fixtures::makeFile(path(twin), "twin"));
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(name))}, m_undo.get(), QStringLiteral("pane"));
    QVERIFY(waitForNoRows());

    // The raw bytes of the entry are compared, since decoded text could hide a changed name.
    QCOMPARE(fixtures::entryBytes(created), QList<QByteArray> {"caf\xe9.txt"});
    QCOMPARE(fixtures::readFile(created + u'/' + name), QByteArray("latin-1"));
    QCOMPARE(fixtures::readFile(path(twin)), QByteArray("twin"));
    QVERIFY(!platform::FileFacts::read(path(name)).exists());
}

// A selection spanning expanded folders: the deepest item leaves before the folder holding it,
// and only the items at the shallowest depth are top level.
void TestNewFolderWithSelection::itemsAtDifferentDepthsMoveDeepestFirst()
{
    // The selection is F, F/sub/x inside it, and y beside F. Had F moved first, the path F/sub/x
    // would no longer lead to the item.
    QVERIFY(QDir().mkpath(path(QStringLiteral("F/sub"))));
    QVERIFY(!writeFile(path(QStringLiteral("F/sub/x")), "x").isEmpty());
    QVERIFY(!writeFile(path(QStringLiteral("y")), "y").isEmpty());
    // This gate holds nothing back and is used only to note the order in which the items are
    // reached.
    MoveGate gate(MoveGate::noItem);
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(),
        {folder(QStringLiteral("F")), url(path(QStringLiteral("F/sub/x"))),
         url(path(QStringLiteral("y")))},
        m_undo.get(), {});
    QVERIFY(waitForNoRows());

    // Only the first item is fixed: x, the deepest one. The order of F and y, which are equally
    // deep, is left open.
    QCOMPARE(names(gate.reached()).first(), QStringLiteral("x"));
    const QString created = path(QStringLiteral("New Folder With Items"));
    // F arrives with its subfolder but without x, which was selected itself and so lands directly
    // in the new folder.
    QVERIFY(QFileInfo(created + QStringLiteral("/F/sub")).isDir());
    QCOMPARE(readFile(created + QStringLiteral("/x")), QByteArray("x"));
    QCOMPARE(readFile(created + QStringLiteral("/y")), QByteArray("y"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("F"))));

    const auto record = topUndoRecord();
    QVERIFY(record);
    const auto moves = record->moveFilesInNewFolderAction();
    // All three moves are recorded, but x is deeper than F and y and therefore not top level.
    QCOMPARE(moves->groupRenameFileActions().size(), 3);
    QStringList topLevel = sourceNames(moves->topLevelGroupRenameFileActions());
    topLevel.sort();
    QCOMPARE(topLevel, (QStringList {QStringLiteral("F"), QStringLiteral("y")}));
    // The folder keeps its folder form in the record.
    for (const auto &move : moves->groupRenameFileActions()) {
        if (move->sourceURL() == folder(QStringLiteral("F")))
            QCOMPARE(move->destinationURL(), folderUrl(created + QStringLiteral("/F")));
    }
    // The title counts all three records, not the two top-level ones.
    QCOMPARE(record->actionName(), QStringLiteral("New Folder with Selection (3 Items)"));
}

void TestNewFolderWithSelection::secondRunTakesTheNextNumberedName()
{
    QVERIFY(!writeFile(path(QStringLiteral("a")), "a").isEmpty());
    QVERIFY(!writeFile(path(QStringLiteral("b")), "b").isEmpty());
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(QStringLiteral("a")))}, nullptr, {});
    QVERIFY(waitForNoRows());
    // The first folder is still there, so its name is taken and the number starts at 2.
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(QStringLiteral("b")))}, nullptr, {});
    QVERIFY(waitForNoRows());

    QCOMPARE(readFile(path(QStringLiteral("New Folder With Items/a"))), QByteArray("a"));
    QCOMPARE(readFile(path(QStringLiteral("New Folder With Items 2/b"))), QByteArray("b"));
    // Without an undo manager nothing is recorded.
    QCOMPARE(m_undo->undoCount(), 0);
}

void TestNewFolderWithSelection::itemsARunningJobMovesAreRefused()
{
    QVERIFY(!writeFile(path(QStringLiteral("a")), "a").isEmpty());
    QVERIFY(!writeFile(path(QStringLiteral("b")), "b").isEmpty());
    QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    // The gate stops the job before it moves "a", so the file is still at its old place and yet
    // belongs to a running job.
    MoveGate gate(MoveGate::everyItem);
    window()->moveFilesAtURLsToDirectory({url(path(QStringLiteral("a")))},
                                         folder(QStringLiteral("elsewhere")), nullptr, {});
    // The second request must come after the job has reached its item, or there might be nothing
    // to clash with.
    QVERIFY(fixtures::waitUntil([&] { return gate.reached().size() == 1; }));

    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(QStringLiteral("b"))), url(path(QStringLiteral("a")))}, m_undo.get(),
        {});
    // No wait is needed here: the refusal is decided within the call. One busy item refuses the
    // whole request, though "b" is free, and leaves neither a second row nor an undo record.
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(m_alerts.first().startsWith(QStringLiteral("An error ocurred|")));
    QCOMPARE(window()->moveFilesProgressViewControllers().size(), 1);
    QCOMPARE(m_undo->undoCount(), 0);

    gate.open();
    QVERIFY(waitForNoRows());
    // Checked after the first job has ended, so a folder made late would be seen as well. Not even
    // an empty folder may be left, and "b" stays where it was.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("New Folder With Items"))));
    QCOMPARE(readFile(path(QStringLiteral("b"))), QByteArray("b"));
}

// Undo moves the items back and takes the folder away; redo makes a folder again (the first
// free name) and moves them in once more, and is itself undoable.
void TestNewFolderWithSelection::undoAndRedo()
{
    QVERIFY(!writeFile(path(QStringLiteral("a")), "a").isEmpty());
    QVERIFY(QDir().mkpath(path(QStringLiteral("D"))));
    QVERIFY(!writeFile(path(QStringLiteral("D/b")), "b").isEmpty());
    // A file and a folder with content are both taken, so that the way back is tested for each
    // kind.
    window()->createNewFolderInsideDirectoryMovingFilesAtURLsInside(
        folder(), {url(path(QStringLiteral("a"))), folder(QStringLiteral("D"))}, m_undo.get(),
        QStringLiteral("pane"));
    QVERIFY(waitForNoRows());
    const QString created = path(QStringLiteral("New Folder With Items"));
    QVERIFY(QFileInfo::exists(created + QStringLiteral("/D/b")));

    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    // The undo moves files too, so the disk is read only when no rows are left.
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("a"))), QByteArray("a"));
    QCOMPARE(readFile(path(QStringLiteral("D/b"))), QByteArray("b"));
    QVERIFY(!QFileInfo::exists(created));
    QVERIFY(m_undo->canRedo());
    // The redo carries the same title as the first run, with the two selected items counted; D/b
    // was not selected and does not count.
    QCOMPARE(m_undo->redoActionName(), QStringLiteral("New Folder with Selection (2 Items)"));

    // Something else took the name meanwhile: the redo takes the next one.
    QVERIFY(QDir().mkpath(created));
    m_undo->redo();
    QVERIFY(waitForNoRows());
    const QString second = path(QStringLiteral("New Folder With Items 2"));
    QCOMPARE(readFile(second + QStringLiteral("/a")), QByteArray("a"));
    QCOMPARE(readFile(second + QStringLiteral("/D/b")), QByteArray("b"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("a"))));

    // The redo has left a record of its own, which points to "New Folder With Items 2" and not to
    // the first name.
    QVERIFY(m_undo->canUndo());
    m_undo->undo();
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("a"))), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(second));
    // The folder the test put at the first name was not made by the redo, so the second undo must
    // leave it alone.
    QVERIFY(QFileInfo::exists(created));
}

// The tests drive a real window, so they need the QApplication that this macro makes.
QTEST_MAIN(TestNewFolderWithSelection)
#include "tst_newfolderwithselection.moc"
