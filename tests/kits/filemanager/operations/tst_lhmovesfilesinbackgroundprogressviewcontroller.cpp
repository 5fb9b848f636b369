// A background move row: its display, the stop between items, the prompts for failed items in
// item order, the end alert for failures no prompt answers, the clipboard after a cut and paste,
// the undo promise and the announcements; across file systems on tmpfs when run as root.
#include "CopyJobFixtures.h"

#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressViewController.h"
#include "platform/desktop/Clipboard.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"
#include "support/ByteNamedFolder.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace copyfixtures;
using Row = LHMovesFilesInBackgroundProgressViewController;
using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;

namespace {

// Stands in for the owner of a row and adds up what the row reports. init() replaces it before
// each test, so the lists and the count start empty.
struct Recorder : LHMovesFilesInBackgroundProgressViewControllerDelegate
{
    QList<QUrl> moved;
    // Runs parallel to `moved`: the entry at an index is where the item in `moved` at that index
    // came from.
    QList<QUrl> movedSources;
    QList<QUrl> overwritten;
    // A count and not a flag, so that a row which reports its end twice is caught. Most tests wait
    // on it.
    int finished = 0;
    // Called inside the move report, after the lists are updated, so a test can look at the state
    // of other objects at that very moment.
    std::function<void()> whenMoved;
    // Appends rather than assigns, so nothing is lost if a row reports in several parts.
    void moveFilesProgressViewControllerDidMoveFilesToURLsSourceURLArray(
        Row *, const QList<QUrl> &urls, const QList<QUrl> &sources) override
    {
        moved += urls;
        movedSources += sources;
        if (whenMoved)
            whenMoved();
    }
    // A replaced item is reported here and not in `moved`; the clash test relies on the two
    // staying apart.
    void moveFilesProgressViewControllerDidOverwriteFileAtURL(Row *, const QUrl &url) override
    {
        overwritten.append(url);
    }
    void moveFilesProgressViewControllerDidCreateDirectoryAtURLForNewFolderWithSelectionAction(
        Row *, const QUrl &) override
    { }
    void moveFilesProgessViewControllerDidFinish(Row *) override { ++finished; }
};

// A copy of what an alert showed, taken when it was asked, so that tests can check it after the
// alert itself is gone.
struct AskedAlert
{
    QString message;
    QString informative;
    QStringList buttons;
    bool floating;
};

} // namespace

// Each test gets fresh "src" and "dst" folders and a row that moves items on another thread while
// the test turns the main event loop. Alerts are answered from m_answers and logged in m_alerts,
// and the static hooks of Row reach into the job.
class TestMoveRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void displayCountsDown_data();
    void displayCountsDown();
    void stopTakesEffectAfterTheItemInProgress_data();
    void stopTakesEffectAfterTheItemInProgress();
    void stopBeforeTheJobBeganFinishesAtOnce();
    void clashesArePromptedInItemOrder();
    void replaceOfTheFolderHoldingTheItemIsRefusedAndTold();
    void unansweredFailuresAreToldOnceAtTheEnd_data();
    void unansweredFailuresAreToldOnceAtTheEnd();
    void cutAndPasteRewritesTheClipboardOnlyWhenUnchanged_data();
    void cutAndPasteRewritesTheClipboardOnlyWhenUnchanged();
    void copyInsteadOfAMoveTheSystemRefused();
    void fullVolumeAcrossFileSystemsLosesNothing();
    void stopAcrossFileSystemsLeavesTheRestUntouched();
    void largeMoveAnnouncesItsItemsAsItGoesBeforeTellingTheDelegate();
    void undoRecordsKeepEachItemsHiddenExtension_data();
    void undoRecordsKeepEachItemsHiddenExtension();
    void byteNamedItemsMoveAsThemselves();

private:
    QString src(const QString &name) const
    {
        return m_dir->filePath(QStringLiteral("src/") + name);
    }
    QString dst(const QString &name) const
    {
        return m_dir->filePath(QStringLiteral("dst/") + name);
    }
    // Built with folderUrl() because a destination folder is passed in its trailing-slash form.
    QUrl dstFolder() const { return folderUrl(m_dir->filePath(QStringLiteral("dst"))); }
    QList<QUrl> makeItems(int count);
    // Runs a move-into-a-folder row to its end.
    Row *run(const QList<QUrl> &items, const QUrl &folder,
             const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promise = nullptr,
             bool pasteboard = false);
    void stopOnItem(Row *row, const QUrl &item);

    // One private home for the whole class, unlike m_dir, which is replaced for each test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    Recorder m_recorder;
    // The rows belong to the test and are deleted in cleanup(), so a row made by hand has to be
    // added here too.
    QList<Row *> m_rows;
    QList<AskedAlert> m_alerts;
    // Used up from the front, one per alert, in the order in which the alerts appear.
    QList<int> m_answers;
    // Removed URLs per announcement, as the watchers receive them.
    QList<QList<QUrl>> m_removals;
    // Created URLs per announcement.
    QList<QList<QUrl>> m_creations;
    platform::ObserverToken m_observer;
};

// The responder is set once for the whole class and answers in the user's place, so no alert waits
// for a click.
void TestMoveRow::initTestCase()
{
    QVERIFY(m_home.isValid());
    usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText(), alert.buttonTitles(),
                         alert.isFloating()});
        // Without a prepared answer the first button is taken. In the clash and permission prompts
        // that is "Stop" or "Cancel", so a test has to ask for "Replace" or "Copy" explicitly.
        return m_answers.isEmpty() ? int(platform::Alert::FirstButtonReturn)
                                   : m_answers.takeFirst();
    });
}

// Runs before each test and each table row.
void TestMoveRow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("src"));
    QDir(m_dir->path()).mkpath(QStringLiteral("dst"));
    // Also drops whenMoved, which may hold references to the locals of the test before.
    m_recorder = Recorder();
    m_alerts.clear();
    m_answers.clear();
    m_removals.clear();
    m_creations.clear();
    // Splits each notification into removals and arrivals and keeps one list per notification, so
    // that tests can check both the order of the items and the size of each batch.
    m_observer = Center::sharedCenter().addObserver([this](const platform::Notification &note) {
        QList<QUrl> removed;
        QList<QUrl> created;
        for (const auto &change : Center::changesOfNotification(note)) {
            if (change->changeType() == LHDirectoryWatcherChangeTypeFileRemoved)
                removed.append(change->URL());
            else if (change->changeType() == LHDirectoryWatcherChangeTypeFileAdded)
                created.append(change->URL());
        }
        // Notifications without a removal add no entry, so the number of entries is the number of
        // announcements that removed something.
        if (!removed.isEmpty())
            m_removals.append(removed);
        if (!created.isEmpty())
            m_creations.append(created);
    });
}

// Runs after failed tests too, so nothing that a test installed reaches the next one.
void TestMoveRow::cleanup()
{
    // The hooks are static, and some capture a test's locals by reference, so they must not
    // outlive that test.
    Row::setTestHookBeforeItem(nullptr);
    Row::setTestHookMoveFailure(nullptr);
    Center::sharedCenter().removeObserver(m_observer);
    qDeleteAll(m_rows);
    m_rows.clear();
}

// Names count from 1 while the list counts from 0: items.at(0) is "item1.txt". Each file holds its
// own number, so a later read shows whose contents ended up where.
QList<QUrl> TestMoveRow::makeItems(int count)
{
    QList<QUrl> items;
    for (int i = 1; i <= count; ++i)
        items.append(
            url(writeFile(src(QStringLiteral("item%1.txt").arg(i)), QByteArray::number(i))));
    return items;
}

// Adds the row to m_rows before it starts, so cleanup() deletes it even if the caller's checks
// fail.
Row *TestMoveRow::run(const QList<QUrl> &items, const QUrl &folder,
                      const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promise,
                      bool pasteboard)
{
    auto *row = new Row(items, folder, promise, pasteboard);
    m_rows.append(row);
    row->setDelegate(&m_recorder);
    row->view();
    row->start();
    // Waits for the first finish since init(), so a second run() within one test would return at
    // once. A timeout only prints a warning, and the caller's checks have to catch it.
    if (!fixtures::waitUntil([this] { return m_recorder.finished > 0; }))
        qWarning("the move job did not end");
    return row;
}

// Presses Stop at a known point: the hook runs before the given item is moved and returns only
// when the press has been handled on the main thread. The item in hand is still expected to move;
// the ones after it are not.
void TestMoveRow::stopOnItem(Row *row, const QUrl &item)
{
    // Becomes null if the row is deleted first. It is tested on the main thread, where the rows
    // are deleted, so the row cannot vanish between the test and the press.
    QPointer<Row> target(row);
    Row::setTestHookBeforeItem([target, item](const QUrl &current) {
        if (current == item)
            platform::syncOnMain([target] {
                if (target)
                    target->stopButtonAction();
            });
    });
}

void TestMoveRow::displayCountsDown_data()
{
    QTest::addColumn<int>("count");
    // With minimum and maximum both 0, QProgressBar shows a busy indicator, so a single item has
    // no steps to count.
    QTest::newRow("one item: indeterminate") << 1;
    QTest::newRow("five items") << 5;
}

// Builds the row by hand instead of through run(), because the texts of the waiting state must be
// read before start().
void TestMoveRow::displayCountsDown()
{
    QFETCH(int, count);
    const QList<QUrl> items = makeItems(count);
    auto *row = new Row(items, dstFolder(), nullptr, false);
    m_rows.append(row);
    row->setDelegate(&m_recorder);
    row->view();
    QCOMPARE(row->titleLabel()->text(), QStringLiteral("Preparing to move to dst"));
    QCOMPARE(row->subtitleLabel()->text(), QStringLiteral("Preparing…"));
    // Plain text keeps a file name that contains markup from being rendered as rich text.
    QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(row->progressIndicator()->maximum(), count == 1 ? 0 : count);
    QCOMPARE(row->progressIndicator()->minimum(), 0);

    row->start();
    QVERIFY(fixtures::waitUntil([this] { return m_recorder.finished == 1; }));
    QStringList expected;
    // For five items the titles are expected to count 5, 4, 3, 2, 1, one for each item as its move
    // begins.
    for (int left = count; left >= 1; --left)
        expected.append(QStringLiteral("Move %1 Items...").arg(left));
    // The label only holds the latest title, so the countdown is checked through the list of
    // titles requested.
    QCOMPARE(row->requestedTitles(), expected);
    QCOMPARE(row->titleLabel()->text(), QStringLiteral("Move 1 Items..."));
    QCOMPARE(row->subtitleLabel()->text(), QStringLiteral("Moving item%1.txt to dst").arg(count));
    // The bar for a single item has the range 0 to 0, so a final value is only compared for more.
    if (count > 1)
        QCOMPARE(row->progressIndicator()->value(), count);
    QCOMPARE(m_recorder.moved.size(), count);
    QCOMPARE(m_recorder.movedSources, items);
}

void TestMoveRow::stopTakesEffectAfterTheItemInProgress_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stopDuring");
    // Items 1 to 3 are expected in "dst", and items 4 to 10 still in "src".
    QTest::newRow("item 3 of 10") << 10 << 3;
    // The stop comes too late to hold anything back, so the result must look like a complete move.
    QTest::newRow("the last item") << 4 << 4;
}

// A stopped move has to leave a consistent account: the files on disk, the delegate's report, the
// announcements and the undo records must name the same items.
void TestMoveRow::stopTakesEffectAfterTheItemInProgress()
{
    QFETCH(int, count);
    QFETCH(int, stopDuring);
    const QList<QUrl> items = makeItems(count);
    // Made for the full count; after the stop it must still be filled, with fewer records than
    // were promised.
    auto promise = LHFileManagementUndoActionRenameFilesGroupPromise::
        makePromiseWithPromiseCountNameOfPromisedMoveFile(quint64(count), QString());
    auto *row = new Row(items, dstFolder(), promise, false);
    m_rows.append(row);
    row->setDelegate(&m_recorder);
    row->view();
    // The hook has to be set before start(), or the job might already be past the item. stopDuring
    // counts from 1, hence the minus one.
    stopOnItem(row, items.at(stopDuring - 1));
    row->start();
    QVERIFY(fixtures::waitUntil([this] { return m_recorder.finished == 1; }));

    for (int i = 1; i <= count; ++i) {
        const QString name = QStringLiteral("item%1.txt").arg(i);
        QCOMPARE(QFile::exists(dst(name)), i <= stopDuring);
        QCOMPARE(QFile::exists(src(name)), i > stopDuring);
    }
    const QList<QUrl> moved = items.mid(0, stopDuring);
    QCOMPARE(m_recorder.movedSources, moved);
    // Joined before comparing, because how the removals are divided into notifications is not what
    // this test is about.
    QList<QUrl> announced;
    for (const auto &batch : std::as_const(m_removals))
        announced += batch;
    QCOMPARE(announced, moved);
    QVERIFY(promise->hasBeenTurnedIntoReal());
    const auto records = promise->groupRenameFileActions();
    QCOMPARE(records.size(), stopDuring);
    for (int i = 0; i < stopDuring; ++i) {
        QCOMPARE(records.at(i)->sourceURL(), items.at(i));
        QCOMPARE(records.at(i)->destinationURL(),
                 url(dst(QStringLiteral("item%1.txt").arg(i + 1))));
    }
    QCOMPARE(promise->topLevelGroupRenameFileActions().size(), stopDuring);
    // The bar stays at the number of items moved and does not jump to its maximum after a stop.
    QCOMPARE(row->progressIndicator()->value(), stopDuring);
}

// Stop before start() has to report the end within the call itself, since no job exists that could
// do it later. There is no wait before the count is checked.
void TestMoveRow::stopBeforeTheJobBeganFinishesAtOnce()
{
    const QList<QUrl> items = makeItems(2);
    auto *row = new Row(items, dstFolder(), nullptr, false);
    m_rows.append(row);
    row->setDelegate(&m_recorder);
    row->stopButtonAction();
    QCOMPARE(m_recorder.finished, 1);
    // A late start and a second stop must neither move anything nor report the end again.
    row->start();
    row->stopButtonAction();
    QCOMPARE(m_recorder.finished, 1);
    QVERIFY(QFile::exists(src(QStringLiteral("item1.txt"))));
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("dst"))).isEmpty());
}

// Of three items, the first clashes and is replaced, the second disappears before its turn, and
// the third clashes and is left alone. Prompts must come for the first and third, in that order.
void TestMoveRow::clashesArePromptedInItemOrder()
{
    const QList<QUrl> items = makeItems(3);
    writeFile(dst(QStringLiteral("item1.txt")), "old1");
    writeFile(dst(QStringLiteral("item3.txt")), "old3");
    // A vanished item is no clash and asks nothing.
    Row::setTestHookBeforeItem([](const QUrl &item) {
        // Deletes the source just before its move, at a moment when the job has already taken the
        // item on.
        if (item.fileName() == QLatin1String("item2.txt"))
            QFile::remove(item.toLocalFile());
    });
    auto promise = LHFileManagementUndoActionRenameFilesGroupPromise::
        makePromiseWithPromiseCountNameOfPromisedMoveFile(3, QString());
    // The first clash is answered with the second button, "Replace", and the next one with "Stop".
    m_answers = {int(platform::Alert::SecondButtonReturn), int(platform::Alert::FirstButtonReturn)};
    run(items, dstFolder(), promise);

    QCOMPARE(m_alerts.size(), 2);
    QVERIFY(m_alerts.at(0).message.startsWith(QStringLiteral("A file named item1.txt already")));
    QVERIFY(m_alerts.at(1).message.startsWith(QStringLiteral("A file named item3.txt already")));
    QCOMPARE(m_alerts.at(0).buttons,
             (QStringList {QStringLiteral("Stop"), QStringLiteral("Replace")}));
    QVERIFY(m_alerts.at(0).floating);

    QCOMPARE(readFile(dst(QStringLiteral("item1.txt"))), QByteArray("1"));
    QVERIFY(!QFile::exists(src(QStringLiteral("item1.txt"))));
    // After "Stop" both files of the clash keep their contents: "old3" in the destination and "3"
    // in the source.
    QCOMPARE(readFile(dst(QStringLiteral("item3.txt"))), QByteArray("old3"));
    QCOMPARE(readFile(src(QStringLiteral("item3.txt"))), QByteArray("3"));
    QCOMPARE(m_recorder.overwritten, (QList<QUrl> {url(dst(QStringLiteral("item1.txt")))}));
    // Nothing moved without a clash: no move report, but the replaced item is recorded.
    QVERIFY(m_recorder.moved.isEmpty());
    const auto records = promise->groupRenameFileActions();
    // One record out of the three promised: the vanished item and the refused one must not be
    // undoable.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first()->sourceURL(), items.first());
}

// Moving "src/x/x" into "src" would put it at "src/x", which is the folder it lies in. Replacing
// that folder would take "notes.txt" and the item itself with it.
void TestMoveRow::replaceOfTheFolderHoldingTheItemIsRefusedAndTold()
{
    // x/x moved into the folder that holds x, answered Replace: x holds the user's notes.
    QVERIFY(QDir().mkpath(src(QStringLiteral("x/x"))));
    writeFile(src(QStringLiteral("x/x/inner.txt")), "inner");
    writeFile(src(QStringLiteral("x/notes.txt")), "notes");
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    // Qt Test swallows this expected warning, and it fails the test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "“x” can't replace the folder that holds it.");
    run({folderUrl(src(QStringLiteral("x/x")))}, folderUrl(m_dir->filePath(QStringLiteral("src"))));

    // The second alert is the end alert, which may appear only after the row has reported its
    // finish, so run() returning is not enough.
    QVERIFY(fixtures::waitUntil([this] { return m_alerts.size() == 2; }));
    QVERIFY(m_alerts.at(0).message.startsWith(QStringLiteral("A file named x already")));
    QCOMPARE(m_alerts.at(1).message, QStringLiteral("Some items could not be moved."));
    QVERIFY2(m_alerts.at(1).informative.startsWith(
                 QStringLiteral("x: “x” can't replace the folder that holds it.")),
             qPrintable(m_alerts.at(1).informative));
    QCOMPARE(readFile(src(QStringLiteral("x/notes.txt"))), QByteArray("notes"));
    QCOMPARE(readFile(src(QStringLiteral("x/x/inner.txt"))), QByteArray("inner"));
    QVERIFY(m_recorder.overwritten.isEmpty());
}

// "told" says whether the user should hear of the failure. An item that has vanished leaves the
// user nothing to act on and is passed over in silence.
void TestMoveRow::unansweredFailuresAreToldOnceAtTheEnd_data()
{
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("told");
    QTest::newRow("read-only volume") << qint64(platform::FileWriteVolumeReadOnlyError) << true;
    QTest::newRow("out of space") << qint64(platform::FileWriteOutOfSpaceError) << true;
    QTest::newRow("vanished") << qint64(platform::FileNoSuchFileError) << false;
}

// The failure hits the middle item, so the test also shows that the job goes on to the third after
// it.
void TestMoveRow::unansweredFailuresAreToldOnceAtTheEnd()
{
    QFETCH(qint64, code);
    QFETCH(bool, told);
    const QList<QUrl> items = makeItems(3);
    // An error returned by the hook counts as the failure of that item's move; nullopt lets the
    // move go ahead.
    Row::setTestHookMoveFailure([code](const QUrl &item) -> std::optional<platform::Error> {
        if (item.fileName() == QLatin1String("item2.txt"))
            return platform::Error(QLatin1String(platform::CocoaErrorDomain), code,
                                   QStringLiteral("it failed"));
        return std::nullopt;
    });
    run(items, dstFolder());
    QVERIFY(QFile::exists(dst(QStringLiteral("item1.txt"))));
    QVERIFY(QFile::exists(src(QStringLiteral("item2.txt"))));
    QVERIFY(QFile::exists(dst(QStringLiteral("item3.txt"))));
    // That an alert does not come can't be waited for directly, so the test queues a block behind
    // whatever the job has put on the main queue and checks once it has run.
    if (!told) {
        // A sheet would be answered on the main queue before this turn.
        bool turned = false;
        platform::mainQueue().async([&turned] { turned = true; });
        QVERIFY(fixtures::waitUntil([&turned] { return turned; }));
        QVERIFY(m_alerts.isEmpty());
        return;
    }
    // The end alert is a sheet: its answer comes in a later turn.
    QVERIFY(fixtures::waitUntil([this] { return !m_alerts.isEmpty(); }));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().message, QStringLiteral("Some items could not be moved."));
    QVERIFY2(m_alerts.first().informative.startsWith(QStringLiteral("item2.txt: it failed")),
             qPrintable(m_alerts.first().informative));
}

void TestMoveRow::cutAndPasteRewritesTheClipboardOnlyWhenUnchanged_data()
{
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::newRow("unchanged") << false;
    QTest::newRow("changed by someone else") << true;
}

// After a cut and paste the clipboard should name the files at their new places, but only if it
// still holds what the row was started from.
void TestMoveRow::cutAndPasteRewritesTheClipboardOnlyWhenUnchanged()
{
    QFETCH(bool, changedMeanwhile);
    const QList<QUrl> items = makeItems(2);
    platform::Clipboard *clipboard = platform::Clipboard::general();
    // Written before the row is built, because the row notes the clipboard's change count when it
    // is constructed.
    QVERIFY(clipboard->writeFileURLs(items, platform::Clipboard::FileAction::Cut));
    auto *row = new Row(items, dstFolder(), nullptr, true);
    m_rows.append(row);
    QCOMPARE(row->generalPboardChangeCount(), clipboard->changeCount());
    if (changedMeanwhile) {
        // Changes the clipboard after the row has noted its count but before the move starts. The
        // wait is needed because the new count may arrive only when events are processed.
        const qint64 before = clipboard->changeCount();
        QApplication::clipboard()->setText(QStringLiteral("something else"));
        QVERIFY(fixtures::waitUntil([&] { return clipboard->changeCount() != before; }));
    }
    row->setDelegate(&m_recorder);
    row->view();
    row->start();
    QVERIFY(fixtures::waitUntil([this] { return m_recorder.finished == 1; }));
    if (changedMeanwhile) {
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("something else"));
    } else {
        // The old URLs no longer lead to files, so the clipboard must now list the destinations,
        // in item order.
        QCOMPARE(QApplication::clipboard()->mimeData()->urls(),
                 (QList<QUrl> {url(dst(QStringLiteral("item1.txt"))),
                               url(dst(QStringLiteral("item2.txt")))}));
    }
}

// A move refused for lack of permission may be turned into a copy. The row then ends without a
// move, and the copy goes on by itself after run() has returned.
void TestMoveRow::copyInsteadOfAMoveTheSystemRefused()
{
    const QList<QUrl> items = makeItems(1);
    Row::setTestHookMoveFailure([](const QUrl &) -> std::optional<platform::Error> {
        return platform::Error(QLatin1String(platform::CocoaErrorDomain),
                               platform::FileWriteNoPermissionError, QStringLiteral("denied"));
    });
    // The second button is "Copy"; the default answer would have cancelled.
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    auto promise = LHFileManagementUndoActionRenameFilesGroupPromise::
        makePromiseWithPromiseCountNameOfPromisedMoveFile(1, QStringLiteral("item1.txt"));
    run(items, dstFolder(), promise);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().message, QStringLiteral("File Permissions Error"));
    QVERIFY(m_alerts.first().informative.startsWith(
        QStringLiteral("The system has denied you from moving item1.txt into the dst directory.")));
    // The system's own reason follows, for the folder it may name.
    QVERIFY(m_alerts.first().informative.endsWith(QStringLiteral("instead?\n\ndenied")));
    QCOMPARE(m_alerts.first().buttons,
             (QStringList {QStringLiteral("Cancel"), QStringLiteral("Copy")}));
    QVERIFY(m_alerts.first().floating);
    // The copy runs in the copy window, recorded by no pane; the original stays.
    QVERIFY(fixtures::waitUntil([this] {
        return readFile(dst(QStringLiteral("item1.txt"))) == "1" &&
            LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                ->filesCopyingProgressViewControllers()
                .isEmpty();
    }));
    QVERIFY(QFile::exists(src(QStringLiteral("item1.txt"))));
    // A copy leaves the original in place, so there is no move to undo and the promise stays
    // unfilled.
    QVERIFY(!promise->hasBeenTurnedIntoReal());
    QVERIFY(m_recorder.moved.isEmpty());
}

// Between file systems a move has to copy before it can delete. When the copy runs out of space,
// the source must be whole and the half-made copy gone.
void TestMoveRow::fullVolumeAcrossFileSystemsLosesNothing()
{
    TmpfsMount volume("size=16m,mode=1777");
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    const QString folder = src(QStringLiteral("big"));
    QDir().mkpath(folder);
    // 500 files of 64 KiB come to 31.25 MiB, almost twice the 16 MiB of the volume, so the space
    // is certain to run out partway through the folder.
    const QByteArray chunk(64 * 1024, 'b');
    for (int i = 0; i < 500; ++i)
        writeFile(folder + QStringLiteral("/f%1.bin").arg(i), chunk);

    run({folderUrl(folder)}, folderUrl(volume.path()));

    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 500);
    QCOMPARE(readFile(folder + QStringLiteral("/f499.bin")), chunk);
    // Hidden entries are included, so that a leftover under a temporary dot name would be found as
    // well.
    QVERIFY(QDir(volume.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(m_recorder.moved.isEmpty());
    QVERIFY(fixtures::waitUntil([this] { return !m_alerts.isEmpty(); }));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().message, QStringLiteral("Some items could not be moved."));
    QVERIFY2(m_alerts.first().informative.startsWith(QStringLiteral("big: ")),
             qPrintable(m_alerts.first().informative));
}

// Here an item is a folder that has to be copied file by file, and a stop must not leave it
// divided between the two file systems.
void TestMoveRow::stopAcrossFileSystemsLeavesTheRestUntouched()
{
    TmpfsMount volume("size=16m,mode=1777");
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    QList<QUrl> folders;
    for (const char *name : {"one", "two", "three"}) {
        const QString folder = src(QLatin1String(name));
        QDir().mkpath(folder + QStringLiteral("/inner"));
        // Each file holds the name of its folder, so a mixed-up tree would be seen in the
        // contents.
        writeFile(folder + QStringLiteral("/inner/file.txt"), name);
        folders.append(folderUrl(folder));
    }
    auto *row = new Row(folders, folderUrl(volume.path()), nullptr, false);
    m_rows.append(row);
    row->setDelegate(&m_recorder);
    row->view();
    // Stops during "two": "one" and "two" must arrive whole and leave the source, and "three" must
    // not be begun.
    stopOnItem(row, folders.at(1));
    row->start();
    QVERIFY(fixtures::waitUntil([this] { return m_recorder.finished == 1; }));

    QCOMPARE(readFile(volume.path() + QStringLiteral("/one/inner/file.txt")), QByteArray("one"));
    QCOMPARE(readFile(volume.path() + QStringLiteral("/two/inner/file.txt")), QByteArray("two"));
    QVERIFY(!QFile::exists(src(QStringLiteral("one"))));
    QVERIFY(!QFile::exists(src(QStringLiteral("two"))));
    QCOMPARE(readFile(src(QStringLiteral("three/inner/file.txt"))), QByteArray("three"));
    QVERIFY(!QFile::exists(volume.path() + QStringLiteral("/three")));
    // Folders arrive with their trailing slash.
    QCOMPARE(m_recorder.moved,
             (QList<QUrl> {folderUrl(volume.path() + QStringLiteral("/one")),
                           folderUrl(volume.path() + QStringLiteral("/two"))}));
}

// A move of thousands of items announces its removals and arrivals while it moves, so that the
// trees show the items arriving, a bounded part per turn of the main thread, so that the main
// thread stays free between turns; all of them, in order, before the delegate hears of the move
// and before the promise is filled.
void TestMoveRow::largeMoveAnnouncesItsItemsAsItGoesBeforeTellingTheDelegate()
{
    // With at most 500 items in a batch, 2500 items need at least five announcements.
    const int count = 2500;
    const QList<QUrl> items = makeItems(count);
    QList<QUrl> destinations;
    for (int i = 1; i <= count; ++i)
        destinations.append(url(dst(QStringLiteral("item%1.txt").arg(i))));
    auto promise = LHFileManagementUndoActionRenameFilesGroupPromise::
        makePromiseWithPromiseCountNameOfPromisedMoveFile(quint64(count), QString());
    // Stays at -1 if the delegate is never told, which the comparison with the full count would
    // then catch.
    qsizetype announcedWhenTold = -1;
    // Starts as true for the same reason: without the callback the check that the promise was
    // still unfilled would fail.
    bool filledWhenTold = true;
    // Captures the test's locals by reference. That holds because run() waits for the job to end
    // before it returns.
    m_recorder.whenMoved = [&] {
        announcedWhenTold = 0;
        for (const auto &batch : std::as_const(m_creations))
            announcedWhenTold += batch.size();
        filledWhenTold = promise->hasBeenTurnedIntoReal();
    };
    // Before its last item the job waits for the main thread to have announced arrivals.
    auto arrivalsSeen = std::make_shared<std::atomic<qsizetype>>(0);
    // A counter of its own, because the job's thread reads it while the main thread writes it. It
    // is atomic for that reason, and m_creations is not made for such use.
    const platform::ObserverToken counter =
        Center::sharedCenter().addObserver([arrivalsSeen](const platform::Notification &note) {
            for (const auto &change : Center::changesOfNotification(note)) {
                if (change->changeType() == LHDirectoryWatcherChangeTypeFileAdded)
                    ++*arrivalsSeen;
            }
        });
    qsizetype arrivalsBeforeLastItem = -1;
    // Keeps the last item by value and lets the others pass without waiting.
    Row::setTestHookBeforeItem([&, last = items.last()](const QUrl &item) {
        if (item != last)
            return;
        // Holds the job back while the main thread catches up. The limit turns a missing
        // announcement into a failed check below instead of a test that hangs.
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (arrivalsSeen->load() == 0 && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        arrivalsBeforeLastItem = arrivalsSeen->load();
    });
    run(items, dstFolder(), promise);
    Center::sharedCenter().removeObserver(counter);

    QCOMPARE(m_recorder.finished, 1);
    // Proves that some arrivals were announced while an item was still to be moved, and not all of
    // them at the end.
    QVERIFY(arrivalsBeforeLastItem > 0);
    QCOMPARE(announcedWhenTold, qsizetype(count));
    QVERIFY(!filledWhenTold);
    QList<QUrl> announced;
    for (const auto &batch : std::as_const(m_creations)) {
        QVERIFY(batch.size() <= 500);
        announced += batch;
    }
    // The joined batches must give the item order exactly, so a lost, doubled or swapped
    // announcement fails here.
    QCOMPARE(announced, destinations);
    // The removals from the old folder, however far the main thread fell behind, come in order
    // and a bounded part per turn.
    QList<QUrl> removed;
    for (const auto &batch : std::as_const(m_removals)) {
        QVERIFY(batch.size() <= 500);
        removed += batch;
    }
    QCOMPARE(removed, items);

    // The undo step, made on the job's queue, moves each item back.
    QVERIFY(promise->hasBeenTurnedIntoReal());
    // The reverse swaps the two ends of each record but keeps the item order: its first source is
    // the first destination, and its last destination is the last original item.
    const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
        promise->reverseAction());
    QVERIFY(reverse);
    const auto records = reverse->groupRenameFileActions();
    QCOMPARE(records.size(), count);
    QCOMPARE(reverse->topLevelGroupRenameFileActions().size(), count);
    QCOMPARE(records.first()->sourceURL(), destinations.first());
    QCOMPARE(records.last()->destinationURL(), items.last());
}

void TestMoveRow::undoRecordsKeepEachItemsHiddenExtension_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one item") << 1;
    // Read ahead with the look-ups, on the move batch's own thread.
    QTest::newRow("more items than are prepared at once") << 300;
}

// Each record of a move, and each of its reverses, keeps the item's own hidden-extension flag as
// it was before the move.
void TestMoveRow::undoRecordsKeepEachItemsHiddenExtension()
{
    QFETCH(int, count);
    const QList<QUrl> items = makeItems(count);
    // Flags the items at index 1, 4, 7 and so on, which makes 100 of 300. Mixing flagged and plain
    // items would expose a flag recorded for the wrong neighbour. With one item nothing is
    // flagged, and that row expects a plain record.
    const auto hidden = [](int i) { return i % 3 == 1; };
    for (int i = 0; i < count; ++i) {
        // Checked before anything is moved, so a file system without user attributes leads to a
        // skip and not to a misleading failure.
        if (hidden(i) &&
            !platform::ExtendedAttributes::setValue(
                items.at(i).toLocalFile(),
                QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"))
            QSKIP("The temporary folder's file system keeps no user attributes");
    }
    auto promise = LHFileManagementUndoActionRenameFilesGroupPromise::
        makePromiseWithPromiseCountNameOfPromisedMoveFile(quint64(count), QString());
    run(items, dstFolder(), promise);

    QVERIFY(promise->hasBeenTurnedIntoReal());
    const auto records = promise->groupRenameFileActions();
    QCOMPARE(records.size(), count);
    const auto reverse = std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(
        promise->reverseAction());
    QVERIFY(reverse);
    const auto reverses = reverse->groupRenameFileActions();
    QCOMPARE(reverses.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(records.at(i)->sourceURL(), items.at(i));
        // The message names the item, because the failed comparison alone would not tell which of
        // the 300 it was.
        QVERIFY2(records.at(i)->shouldHideFileExtension() == hidden(i),
                 qPrintable(items.at(i).toString()));
        QVERIFY2(reverses.at(i)->shouldHideFileExtension() == hidden(i),
                 qPrintable(items.at(i).toString()));
    }
}

// Look-alike names (one not UTF-8, one its U+FFFD twin) move as two items, and one arriving beside
// the other's twin meets no clash.
void TestMoveRow::byteNamedItemsMoveAsThemselves()
{
    // Uses its own folder rather than m_dir, since these names are bytes that a QString cannot
    // carry unchanged through ordinary UTF-8 decoding.
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.makeFolder("src"));
    QVERIFY(folder.makeFolder("dst"));
    QVERIFY(folder.makeFile("src/caf\xe9.txt"));
    QVERIFY(folder.makeFile("src/report\xff.txt"));
    // The U+FFFD twin of the first item already lies in the destination. If names were compared
    // after lossy decoding, the move would see a clash here.
    QVERIFY(folder.makeFile("dst/caf\xef\xbf\xbd.txt"));
    run({url(folder.path("src/caf\xe9.txt")), url(folder.path("src/report\xff.txt"))},
        folderUrl(folder.path("dst")));
    QCOMPARE(m_recorder.finished, 1);
    // value(0) gives a default alert when the list is empty, where at(0) would be out of range.
    QVERIFY2(m_alerts.isEmpty(), qPrintable(m_alerts.value(0).message));
    QVERIFY(fixtures::entryBytes(folder.path("src")).isEmpty());
    // Compared as raw bytes, in byte order: 0xE9 sorts before 0xEF, so the moved item comes ahead
    // of its twin.
    QCOMPARE(fixtures::entryBytes(folder.path("dst")),
             (QList<QByteArray> {"caf\xe9.txt", "caf\xef\xbf\xbd.txt", "report\xff.txt"}));
    // Each file holds the path at which it was made, so the contents show that it came from "src"
    // under its own name.
    for (const QByteArray name : {"caf\xe9.txt", "report\xff.txt"})
        QCOMPARE(fixtures::readFile(folder.path("dst/" + name)), "src/" + name);
    // The twin that was there first must still have its own contents, so it was not replaced
    // unnoticed.
    QCOMPARE(fixtures::readFile(folder.path("dst/caf\xef\xbf\xbd.txt")),
             QByteArray("dst/caf\xef\xbf\xbd.txt"));
}

// The rows are widgets and the clipboard is reached through QApplication, so this test needs the
// full application object.
QTEST_MAIN(TestMoveRow)
#include "tst_lhmovesfilesinbackgroundprogressviewcontroller.moc"
