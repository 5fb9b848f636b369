// The copy window with real copies: two jobs at a time, the check against items still being
// written, when the window shows, its notifications, and the undo and redo of a copy job.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

using namespace copyfixtures;

namespace {

// A copy of what one alert said, taken by the responder set in init(), since the tests look at it
// after the alert is gone. accessoryText stays empty when the alert has no plain text view as its
// accessory.
struct AskedAlert
{
    QString message;
    QString informative;
    QString accessoryText;
    QStringList buttons;
};

// A file big enough for the engine to report a chunk, so a gate can hold it.
const QByteArray Contents(256 * 1024, 'q');

} // namespace

// The tests share one copy window, so each must let its rows end before the next begins; cleanup()
// checks that. The recorded alerts, notifications and beeps belong to this object, which QTest
// keeps for the whole run, and init() empties them before each test and each data row.
class TestCopyFilesProgressWindowController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void thirdJobWaitsUntilOneOfTwoEnds();
    void quickJobNeverShowsTheWindow();
    void itemsStillBeingWrittenAreRefused();
    void notificationsCarryTheJobsFacts();
    void undoAndRedo_data();
    void undoAndRedo();

private:
    // Gives the shared controller, not a widget. That is why the tests write window()->window()
    // when they ask whether the window is on screen.
    LHCopyFilesProgressWindowController *window() const
    {
        return LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    }
    // The row the last request added, or null when it added none.
    LHCopyFilesProgressViewController *begin(const QList<QUrl> &sources, const QString &folder,
                                             LHFileManagementUndoManager *manager = nullptr,
                                             const QString &token = {});
    // A job's row leaves the list when the job ends, so an empty list is how the tests know that
    // all copying is over. Undo groups can close later than that and are waited for separately.
    bool waitForNoRows() const
    {
        return fixtures::waitUntil(
            [this] { return window()->filesCopyingProgressViewControllers().isEmpty(); });
    }
    QString src(const QString &name) const
    {
        return m_dir->filePath(QStringLiteral("src/") + name);
    }
    // Without a name this is the destination folder itself, with no slash at its end; begin()
    // passes it through folderUrl() to get a folder's URL.
    QString dst(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir->filePath(QStringLiteral("dst"))
                              : m_dir->filePath(QStringLiteral("dst/") + name);
    }

    // Stays for the whole run, unlike m_dir, which is made anew for each test. What one test puts
    // in the trash under it would therefore still be there for the next.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<AskedAlert> m_asked;
    // The answer given to alerts with exactly two buttons; others get their first button.
    int m_clashAnswer = platform::Alert::FirstButtonReturn;
    int m_beeps = 0;
    QList<platform::Notification> m_notes;
    // One token for each of the three observed notification names, kept so that cleanup() can
    // remove the observers.
    QList<platform::ObserverToken> m_tokens;
};

void TestCopyFilesProgressWindowController::initTestCase()
{
    QVERIFY(m_home.isValid());
    usePrivateHome(m_home);
}

void TestCopyFilesProgressWindowController::init()
{
    // undoAndRedo() looks for a.txt, b.txt and d in the trash by their plain names. Leftovers from
    // an earlier data row could satisfy that check, or take those names, so the trash is emptied
    // first.
    QDir(m_home.filePath(QStringLiteral("data/Trash"))).removeRecursively();
    // Replacing the pointer destroys the previous test's QTemporaryDir, which deletes its folder
    // with all copies in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("src"));
    QDir(m_dir->path()).mkpath(QStringLiteral("dst"));
    m_asked.clear();
    m_notes.clear();
    m_beeps = 0;
    m_clashAnswer = platform::Alert::FirstButtonReturn;
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Runs in place of a dialog that a person would answer, so a test goes on without one. Each
    // alert is recorded before it is answered, in the order asked.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        QString accessory;
        // qobject_cast gives null for a missing view as well as for one of another type, so both
        // leave the text empty.
        if (auto *text = qobject_cast<QPlainTextEdit *>(alert.accessoryView()))
            accessory = text->toPlainText();
        m_asked.append(
            {alert.messageText(), alert.informativeText(), accessory, alert.buttonTitles()});
        // The button count tells a two-button question, answered with m_clashAnswer, from the
        // rest, where the first button is taken.
        return alert.buttonTitles().size() == 2 ? m_clashAnswer
                                                : int(platform::Alert::FirstButtonReturn);
    });
    for (const char *name :
         {LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification,
          LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification,
          LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification}) {
        // The lambda appends to m_notes of this object. If the observers of an earlier test were
        // left in place, every notification would be recorded once more and the counts of the
        // tests would be wrong.
        m_tokens.append(platform::NotificationCenter::defaultCenter().addObserver(
            QLatin1String(name), window(),
            [this](const platform::Notification &note) { m_notes.append(note); }));
    }
}

void TestCopyFilesProgressWindowController::cleanup()
{
    // Every test leaves the shared window empty for the next.
    QVERIFY(waitForNoRows());
    // init() adds three observers each time, so they have to go here or they would pile up from
    // test to test. std::as_const keeps the loop from detaching the list.
    for (const auto &token : std::as_const(m_tokens))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    m_tokens.clear();
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
}

// Finds the new row by comparing the list before and after the request. This relies on the window
// adding its row before the call returns, and at the end of the list. A request refused as a whole
// leaves the size as it was and gives null.
LHCopyFilesProgressViewController *
TestCopyFilesProgressWindowController::begin(const QList<QUrl> &sources, const QString &folder,
                                             LHFileManagementUndoManager *manager,
                                             const QString &token)
{
    // A copy of the list, not a view of it: auto drops any reference, so the size from before the
    // request is kept while the window changes its own list.
    const auto before = window()->filesCopyingProgressViewControllers();
    window()->beginToCopyItemsAtURLs(sources, folderUrl(folder), manager, token);
    const auto after = window()->filesCopyingProgressViewControllers();
    return after.size() > before.size() ? after.last() : nullptr;
}

// Holds two real copies at their first chunk, so that both running places stay taken while a third
// and a fourth job are added. The gates are then opened one after the other to watch the waiting
// job move up.
void TestCopyFilesProgressWindowController::thirdJobWaitsUntilOneOfTwoEnds()
{
    CopyGate first, second;
    for (const char *name : {"1.bin", "2.bin", "3.bin"})
        writeFile(src(QLatin1String(name)), Contents);
    auto *row1 = begin({url(src(QStringLiteral("1.bin")))}, dst());
    auto *row2 = begin({url(src(QStringLiteral("2.bin")))}, dst());
    QVERIFY(row1 && row2);
    QVERIFY(row1->fileManager() && row2->fileManager());
    // The gates go on right after the requests, before this function lets the event loop run
    // again. Without them the two copies could end on their own and the third job would have a
    // free place at once.
    first.hold(row1->fileManager());
    second.hold(row2->fileManager());
    auto *row3 = begin({url(src(QStringLiteral("3.bin")))}, dst());
    QVERIFY(row3);
    // The waiting job has a row too, and the rows stand in the order of the requests.
    QCOMPARE(window()->filesCopyingProgressViewControllers(),
             (QList<LHCopyFilesProgressViewController *> {row1, row2, row3}));
    // Three rows but two running: the count leaves out the row that waits.
    QCOMPARE(window()->numberOfViewControllerWithRunningCopyOperations(), 2);
    QVERIFY(row3->isWaitingToStart());
    QCOMPARE(window()->firstCopyViewControllerInWaitingMode(), row3);
    QCOMPARE(row3->subtitleLabel()->text(), QStringLiteral("Preparing…"));

    // A waiting job stopped by the user goes at once and frees no running place.
    writeFile(src(QStringLiteral("4.bin")), Contents);
    auto *row4 = begin({url(src(QStringLiteral("4.bin")))}, dst());
    QVERIFY(row4 && row4->isWaitingToStart());
    // QPointer turns null when the row is deleted. After the stop row4 may dangle at any time, so
    // it is watched through this and not read again.
    QPointer<LHCopyFilesProgressViewController> watched4(row4);
    row4->stopButtonAction();
    // The row is out of the list as soon as the stop returns, while the object itself may be
    // deleted later; the wait for watched4 below covers that.
    QCOMPARE(window()->filesCopyingProgressViewControllers(),
             (QList<LHCopyFilesProgressViewController *> {row1, row2, row3}));
    QCOMPARE(window()->numberOfViewControllerWithRunningCopyOperations(), 2);
    QVERIFY(row3->isWaitingToStart());
    QVERIFY(fixtures::waitUntil([&] { return !watched4; }));

    // Work still running when the delayed check comes shows the window.
    QVERIFY(fixtures::waitUntil([&] { return first.held() > 0 && second.held() > 0; }));
    // The check that shows the window is delayed, and the macro runs the event loop until it has
    // come. Both copies are still held, so there is work to show however long that takes, up to 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(window()->window()->isVisible(), 30000);
    QVERIFY(row3->isWaitingToStart());

    // The first job's end lets the third start; the second still copies.
    QPointer<LHCopyFilesProgressViewController> watched1(row1);
    // Only the first gate opens. The second stays shut, so one running place becomes free and no
    // more.
    first.open();
    QVERIFY(fixtures::waitUntil([&] { return !watched1; }));
    QVERIFY(!row3->isWaitingToStart());
    // Still two, but other ones: the second job and the third, which took the place of the first.
    QCOMPARE(window()->numberOfViewControllerWithRunningCopyOperations(), 2);
    QVERIFY(window()->filesCopyingProgressViewControllers().contains(row2));

    // The third job has no gate, so this was the last thing that held any copy back.
    second.open();
    QVERIFY(waitForNoRows());
    // The window closes with its last row.
    QVERIFY(!window()->window()->isVisible());
    QCOMPARE(window()->numberOfViewControllerWithRunningCopyOperations(), 0);
    for (const char *name : {"1.bin", "2.bin", "3.bin"})
        QCOMPARE(readFile(dst(QLatin1String(name))), Contents);
    // The fourth job was stopped while it waited, so nothing of it may have reached the
    // destination.
    QVERIFY(!QFile::exists(dst(QStringLiteral("4.bin"))));
}

// One byte and no gate: the job is over before the delayed check for running work, so that check
// finds nothing to show the window for.
void TestCopyFilesProgressWindowController::quickJobNeverShowsTheWindow()
{
    writeFile(src(QStringLiteral("a.txt")), "a");
    QVERIFY(begin({url(src(QStringLiteral("a.txt")))}, dst()));
    QVERIFY(waitForNoRows());
    QVERIFY(!window()->window()->isVisible());
    QCOMPARE(readFile(dst(QStringLiteral("a.txt"))), QByteArray("a"));
}

// A gate keeps a.bin half written while further requests name the same item. The refusal depends
// on the copy under way, not on the file being there: once the gate is open, the same request is
// taken and leads to the ordinary question about an existing file.
void TestCopyFilesProgressWindowController::itemsStillBeingWrittenAreRefused()
{
    CopyGate gate;
    writeFile(src(QStringLiteral("a.bin")), Contents);
    writeFile(src(QStringLiteral("b.txt")), "b");
    LHFileManagementUndoManager manager;
    auto *running = begin({url(src(QStringLiteral("a.bin")))}, dst(), &manager);
    QVERIFY(running);
    gate.hold(running->fileManager());
    // The undo step is counted once its group has closed, which takes a turn of the event loop.
    // Counting earlier could miss a step still being put together.
    QTRY_VERIFY(!manager.openGroup());
    const qsizetype undoSteps = manager.undoCount();
    // The copy is still held at its gate, so the step was registered at the job's start and not at
    // its end.
    QCOMPARE(undoSteps, 1);

    // All refused: an alert, a beep, no row and no undo step.
    QVERIFY(!begin({url(src(QStringLiteral("a.bin")))}, dst(), &manager));
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().message, QStringLiteral("Not copying files"));
    // The text names the destination by its last part, “dst”, and gives each refused file its own
    // line after a space.
    QCOMPARE(m_asked.first().accessoryText,
             QStringLiteral("Not copying the following files to dst because files are currently "
                            "being copied to same location.\n a.bin\n"));
    // Waits again for any open group, so that a step wrongly registered by the refused request
    // would have arrived before the count is compared.
    QTRY_VERIFY(!manager.openGroup());
    QCOMPARE(manager.undoCount(), undoSteps);
    // The one row is the copy still held at the gate.
    QCOMPARE(window()->filesCopyingProgressViewControllers().size(), 1);

    // Only the item in the way is refused; the other goes ahead in a job of its own.
    auto *partial =
        begin({url(src(QStringLiteral("a.bin"))), url(src(QStringLiteral("b.txt")))}, dst());
    QVERIFY(partial);
    // The job is made from the filtered list: a.bin is taken out before the row is set up, and
    // b.txt stays.
    QCOMPARE(partial->waitingInfoObject()->sourceURLsToCopy(),
             QList<QUrl> {url(src(QStringLiteral("b.txt")))});
    // One alert for each request that lost an item: the first was refused whole, this one in part.
    QCOMPARE(m_asked.size(), 2);

    gate.open();
    QVERIFY(waitForNoRows());
    // Once the first copy ended, the same request is accepted and meets the finished copy.
    m_asked.clear();
    // dst/a.bin is now complete, so the request gets a row and then asks about the name clash. The
    // responder answers with the first button, which lets the job end.
    QVERIFY(begin({url(src(QStringLiteral("a.bin")))}, dst()));
    QVERIFY(waitForNoRows());
    QCOMPARE(m_asked.size(), 1);
    QVERIFY(
        m_asked.first().message.startsWith(QStringLiteral("A file named a.bin already exists")));
}

// A single file gives two notifications, one at the start and one at the end. The text “pane-7”
// stands for any token a sender might pass; it must come back unchanged with the end, so that the
// sender can tell its own copies from others.
void TestCopyFilesProgressWindowController::notificationsCarryTheJobsFacts()
{
    writeFile(src(QStringLiteral("a.txt")), "a");
    QVERIFY(begin({url(src(QStringLiteral("a.txt")))}, dst(), nullptr, QStringLiteral("pane-7")));
    QVERIFY(waitForNoRows());
    QCOMPARE(m_notes.size(), 2);
    // The names and keys are spelled out here instead of being taken from the constants, so a
    // change to the text behind a constant fails this test.
    QCOMPARE(m_notes[0].name,
             QStringLiteral(
                 "CopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification"));
    // Compares the whole map, so an extra key at the start of a copy would fail as well as a
    // missing one.
    QCOMPARE(
        m_notes[0].userInfo,
        (QVariantMap {
            {QStringLiteral(
                 "CopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey"),
             url(dst(QStringLiteral("a.txt")))}}));
    QCOMPARE(
        m_notes[1].name,
        QStringLiteral("CopyFilesProgressWindowControllerDidCopyFileToDestinationNotification"));
    // Looked up key by key, because this map also holds the time the copy took, which differs from
    // run to run.
    const QVariantMap info = m_notes[1].userInfo;
    QCOMPARE(
        info.value(QStringLiteral(
                       "CopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey"))
            .toUrl(),
        url(dst(QStringLiteral("a.txt"))));
    QCOMPARE(info.value(QStringLiteral("OldSourceURLKey")).toUrl(),
             url(src(QStringLiteral("a.txt"))));
    QCOMPARE(info.value(QStringLiteral("LHCopyFileSenderContextTokenKey")).toString(),
             QStringLiteral("pane-7"));
    QVERIFY(info.value(QStringLiteral("CopyFilesProgressWindowControllerDidCopyFileToDestinationHow"
                                      "LongDidItTakeToCompleteKey"))
                .toDouble() >= 0);
}

// Each row copies a.txt, b.txt and the folder d, then makes the change named in “change”. The
// other columns say whether Undo is offered, which copies it takes away and which stay; removed
// and stayed together make up the three items. The order in removed matters, as it is compared
// with the list in the undo notification.
void TestCopyFilesProgressWindowController::undoAndRedo_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("undoEnabled");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("stayed");
    const QStringList all {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("d")};
    QTest::newRow("copies unchanged") << QString() << true << all << QStringList();
    QTest::newRow("one copy edited by another program")
        << QStringLiteral("edit") << false << QStringList() << all;
    // Sync tools and `touch -r` put the old modification time back after an edit.
    QTest::newRow("one copy edited, its modification time put back")
        << QStringLiteral("edit, time put back") << false << QStringList() << all;
    // Written over many chunks, its times set last: still exactly what the job made.
    QTest::newRow("a large copy left as it was")
        << QStringLiteral("large") << true << all << QStringList();
    QTest::newRow("a copy replaced by a new file of that name")
        << QStringLiteral("replace") << false << QStringList() << all;
    // Undo is still offered here: the change inside d comes to light when the undo runs. Then
    // a.txt and b.txt go and d is kept for the file that was added.
    QTest::newRow("a file added deep inside a copied folder")
        << QStringLiteral("deep") << true
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}
        << QStringList {QStringLiteral("d")};
}

// Copies three items as one job, changes a copy as the data row says, and then takes one of three
// ways: Undo is refused beforehand, Undo removes a part and drops the history, or Undo removes
// everything and Redo brings it back.
void TestCopyFilesProgressWindowController::undoAndRedo()
{
    QFETCH(QString, change);
    QFETCH(bool, undoEnabled);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, stayed);

    writeFile(src(QStringLiteral("a.txt")), "a");
    // 24 << 20 is 25,165,824 bytes, or 24 MiB; the other rows need one byte.
    writeFile(src(QStringLiteral("b.txt")),
              change == QLatin1String("large") ? QByteArray(24 << 20, 'b') : QByteArray("b"));
    QDir().mkpath(src(QStringLiteral("d/sub")));
    writeFile(src(QStringLiteral("d/sub/x.txt")), "x");
    // The undo notification lists its URLs in this order, which is also the order of the removed
    // column.
    const QList<QUrl> sources {url(src(QStringLiteral("a.txt"))), url(src(QStringLiteral("b.txt"))),
                               url(src(QStringLiteral("d")))};
    LHFileManagementUndoManager manager;
    QVERIFY(begin(sources, dst(), &manager, QStringLiteral("pane-1")));
    QVERIFY(waitForNoRows());
    QTRY_VERIFY(!manager.openGroup());
    // Three items, but one job and therefore one undo step.
    QCOMPARE(manager.undoCount(), 1);
    // Named when registered, before anything was copied.
    QCOMPARE(manager.undoActionName(), QStringLiteral("Copy"));

    if (change == QLatin1String("edit")) {
        writeFile(dst(QStringLiteral("b.txt")), "edited");
        QFile edited(dst(QStringLiteral("b.txt")));
        // setFileTime needs an open file. ReadWrite keeps the contents just written, where
        // WriteOnly would cut the file to nothing.
        QVERIFY(edited.open(QIODevice::ReadWrite));
        // A minute ahead, so the modification time differs from the copy's even if the edit falls
        // into the same tick of the file system's clock.
        QVERIFY(edited.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                   QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("edit, time put back")) {
        const QString copy = dst(QStringLiteral("b.txt"));
        const auto before = platform::FileFacts::read(copy);
        // The job's own records hold the times it noted for each copy. The cast gives null if the
        // newest step is of another kind, which the next check catches.
        auto top = std::dynamic_pointer_cast<LHFileManagementUndoActionCopyFilesGroup>(
            manager.undoStackLocal().last()->undoAction());
        QVERIFY(top);
        platform::FileTime copiedStatusChange;
        for (const auto &record : top->groupCopyFileActions()) {
            if (record->destinationURL().fileName() == QLatin1String("b.txt"))
                copiedStatusChange = record->copiedItemStatusChangeTime();
        }
        // Stays invalid if no record is for b.txt. Comparing against an invalid time below would
        // let the wait end at once and prove nothing.
        QVERIFY(copiedStatusChange.isValid());
        // Same size, other contents, the old modification time put back; file times tick
        // coarser than the copy runs, so the edit is made until its status change is later.
        QVERIFY(fixtures::waitUntil([&] {
            writeFile(copy, "B");
            // The first entry, the access time, is left alone. The second is split into seconds
            // and the rest: 1,500,000,000,250,000,000 ns becomes 1,500,000,000 s and 250,000,000
            // ns.
            const struct timespec times[2] = {
                {0, UTIME_OMIT},
                {before.modificationTimeNs / 1000000000, before.modificationTimeNs % 1000000000}};
            if (utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) != 0)
                return false;
            // utimensat can set the modification time back, but the system itself moves the status
            // change time on with each such call. That time is thus the trace left of the edit.
            return platform::FileFacts::read(copy).statusChangeTime != copiedStatusChange;
        }));
        // Makes sure the row tests what it says: the same file, time and size as before, with
        // other contents.
        const auto after = platform::FileFacts::read(copy);
        QCOMPARE(after.identity, before.identity);
        QCOMPARE(after.modificationTime, before.modificationTime);
        QCOMPARE(after.size, before.size);
        QCOMPARE(readFile(copy), QByteArray("B"));
    } else if (change == QLatin1String("replace")) {
        // The new file exists before the copy goes, so it cannot take the copy's identity.
        writeFile(dst(QStringLiteral("b.txt.new")), "b");
        // rename puts the new file in place in one step. Its contents are the same single byte
        // “b”, so neither size nor contents give the replacement away.
        QVERIFY(::rename(QFile::encodeName(dst(QStringLiteral("b.txt.new"))).constData(),
                         QFile::encodeName(dst(QStringLiteral("b.txt"))).constData()) == 0);
    } else if (change == QLatin1String("deep")) {
        const QString added = writeFile(dst(QStringLiteral("d/sub/new.txt")), "new");
        auto top = std::dynamic_pointer_cast<LHFileManagementUndoActionCopyFilesGroup>(
            manager.undoStackLocal().last()->undoAction());
        QVERIFY(top);
        platform::FileTime finishedAt;
        // A folder's URL ends in a slash, for which QUrl::fileName() is empty; among the three
        // copies that picks out d.
        for (const auto &copy : top->groupCopyFileActions()) {
            if (copy->destinationURL().fileName().isEmpty())
                finishedAt = copy->copyFinishedTime();
        }
        QVERIFY(finishedAt.isValid());
        // File times tick coarser than the clock the copy's end was read from: touch the new
        // file until its status change is later than that end.
        QVERIFY(fixtures::waitUntil([&] {
            ::chmod(QFile::encodeName(added).constData(), 0644);
            // chmod moves the status change time on even when the mode stays the same, so
            // repeating it needs no change to the file's contents.
            return platform::FileFacts::read(added).statusChangeTime.sinceEpoch() >
                finishedAt.sinceEpoch();
        }));
    }
    // Read after the change and before any undo, to show below that a refused undo leaves b.txt as
    // the change left it.
    const QByteArray bBefore = readFile(dst(QStringLiteral("b.txt")));

    QCOMPARE(manager.canUndo(), undoEnabled);
    if (!undoEnabled) {
        // Refused with the reason the Edit menu gives; nothing is touched.
        QVERIFY2(
            manager.refusal(false).reason.contains(QStringLiteral("changed by another program")),
            qPrintable(manager.refusal(false).reason));
        for (const QString &name : stayed)
            QVERIFY(QFileInfo::exists(dst(name)));
        QCOMPARE(readFile(dst(QStringLiteral("b.txt"))), bBefore);
        // The refusal is known from the manager alone, so nobody is asked anything.
        QVERIFY(m_asked.isEmpty());
        return;
    }

    // Drops the notifications of the copying itself, so that those counted from here on come from
    // the undo.
    m_notes.clear();
    manager.undo();
    // The undo ends later than the call to it, and its two outcomes show differently: a complete
    // one by its notification, a partial one by an alert.
    if (stayed.isEmpty()) {
        QVERIFY(fixtures::waitUntil([&] { return !m_notes.isEmpty(); }));
    } else {
        QVERIFY(fixtures::waitUntil([&] { return !m_asked.isEmpty(); }));
    }
    QVERIFY(fixtures::waitUntil([&] { return m_notes.size() == (removed.isEmpty() ? 0 : 1); }));
    QList<QUrl> removedURLs;
    for (const QString &name : removed) {
        QVERIFY2(!QFileInfo::exists(dst(name)), qPrintable(name));
        QVERIFY2(QFileInfo::exists(m_home.filePath(QStringLiteral("data/Trash/files/") + name)),
                 qPrintable(name));
        // A folder's URL carries a slash at its end and a file's does not, and QUrl treats the two
        // as different.
        removedURLs.append(name == QLatin1String("d") ? folderUrl(dst(name)) : url(dst(name)));
    }
    for (const QString &name : stayed)
        QVERIFY2(QFileInfo::exists(dst(name)), qPrintable(name));
    QCOMPARE(m_notes.first().name,
             QStringLiteral(
                 "LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification"));
    // A value of another type would come out of the QVariant as an empty list and fail the
    // comparison.
    QCOMPARE(m_notes.first()
                 .userInfo
                 .value(QStringLiteral("LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestina"
                                       "tionURLsUndoneUserInfoKey"))
                 .value<QList<QUrl>>(),
             removedURLs);

    if (!stayed.isEmpty()) {
        // The copy that stayed is named with why; no redo, and the history goes.
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(
            m_asked.first().informative.contains(QStringLiteral("d: changed since it was copied")),
            qPrintable(m_asked.first().informative));
        QVERIFY(m_beeps >= 1);
        // Neither count can be below zero, so a sum of 0 means that both stacks are empty.
        QTRY_COMPARE(manager.undoCount() + manager.redoCount(), 0);
        QVERIFY(QFileInfo::exists(dst(QStringLiteral("d/sub/new.txt"))));
        return;
    }

    // Redo copies again through an ordinary job, which offers Undo once more.
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(manager.redoCount(), 1);
    QVERIFY(manager.canRedo());
    // The redo name counts the items, while the undo step was named plain “Copy” when the job was
    // registered.
    QCOMPARE(manager.redoActionName(), QStringLiteral("Copy 3 Items"));
    manager.redo();
    QVERIFY(waitForNoRows());
    for (const QString &name : removed)
        QVERIFY2(QFileInfo::exists(dst(name)), qPrintable(name));
    // The file two levels down shows that the redo copied the folder's contents and not just the
    // folder.
    QCOMPARE(readFile(dst(QStringLiteral("d/sub/x.txt"))), QByteArray("x"));
    QTRY_VERIFY(!manager.openGroup());
    // The redo leaves the redo stack and comes back as one undo step, the same state as after the
    // first copy.
    QCOMPARE(manager.undoCount(), 1);
    QCOMPARE(manager.redoCount(), 0);
    QVERIFY(manager.canUndo());
    // The first copies are in the trash, so the second round meets no clash and has nothing to
    // ask.
    QVERIFY(m_asked.isEmpty());
}

QTEST_MAIN(TestCopyFilesProgressWindowController)
#include "tst_lhcopyfilesprogresswindowcontroller.moc"
