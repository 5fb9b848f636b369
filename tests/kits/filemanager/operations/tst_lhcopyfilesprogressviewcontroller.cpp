// The copy job row driven with real files: what it reports to its window and in which order, how
// it answers clashes and failures, and what its undo promise holds at the end.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHCopyFilesProgressViewController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "support/ByteNamedFolder.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace copyfixtures;
using Promise = LHFileManagementUndoActionCopyFilesGroupPromise;

namespace {

// Records the row's reports as "begin NAME", "copy NAME" and "finish".
class RecordingDelegate : public LHCopyFilesProgressViewControllerDelegate
{
public:
    // Only the file name is recorded, which keeps the expected lists free of the temporary
    // folder's path.
    void copyFilesProgressViewControllerDidBeginCopyingFileToDestination(
        LHCopyFilesProgressViewController *, const QUrl &destination) override
    {
        events.append(QStringLiteral("begin ") + destination.fileName());
    }
    void copyFilesProgressViewControllerDidCopyFileToDestination(
        LHCopyFilesProgressViewController *, const QUrl &destination, const QUrl &source,
        double seconds) override
    {
        events.append(QStringLiteral("copy ") + destination.fileName());
        // Sources and durations grow together with the "copy" events, so entry i of each belongs
        // to the i-th copy reported.
        sources.append(source);
        durations.append(seconds);
    }
    void copyFilesProgessViewControllerDidFinish(LHCopyFilesProgressViewController *) override
    {
        events.append(QStringLiteral("finish"));
    }
    // The condition the tests wait on: "finish" is the row's last report, whether the job
    // succeeded, was stopped or had failures.
    bool finished() const { return events.contains(QStringLiteral("finish")); }

    QStringList events;
    QList<QUrl> sources;
    QList<double> durations;
};

// The texts of an alert, copied at the moment it is put, so that a test can check them after the
// alert is gone.
struct AskedAlert
{
    QString message;
    QString informative;
    QStringList buttons;
};

} // namespace

class TestCopyFilesProgressViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void quickItemReportsBeginThenCopy();
    void waitingRowShowsPreparing();
    void stopBeforeStartEndsAtOnceWithEmptyPromise();
    void skippedOnlyItemEndsWithoutReports();
    void duplicateIntoOwnFolderKeepsBoth();
    void clashPrompt_data();
    void clashPrompt();
    void failuresAreListedOnceAtTheEnd();
    void outOfSpaceReasonSaysSo();
    void stopEndsARunningJob_data();
    void stopEndsARunningJob();

private:
    // Runs a row over `sources` into `folder` until it reports its end.
    std::unique_ptr<LHCopyFilesProgressViewController>
    runJob(const QList<QUrl> &sources, const QString &folder,
           std::shared_ptr<Promise> promise = {});

    // Stays the same for the whole run, whereas m_dir is replaced before each test.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingDelegate m_delegate;
    QList<AskedAlert> m_asked;
    // The answer the next clash prompt gets.
    int m_clashAnswer = platform::Alert::FirstButtonReturn;
    int m_beeps = 0;
};

void TestCopyFilesProgressViewController::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Comes before any job runs, so that replaced items end up in the Trash below m_home and not
    // in the user's own.
    usePrivateHome(m_home);
}

void TestCopyFilesProgressViewController::init()
{
    // clashPrompt() looks for a.txt in this Trash. The copy left by its Replace row would
    // otherwise make the Stop row fail, which expects none.
    QDir(m_home.filePath(QStringLiteral("data/Trash"))).removeRecursively();
    // Assigning the new folder deletes the previous one with all its contents, so each test and
    // each data row starts from empty src and dst folders.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("src"));
    QDir(m_dir->path()).mkpath(QStringLiteral("dst"));
    // The recorder has to start empty: a "finish" left from the previous test would end the next
    // wait at once.
    m_delegate = RecordingDelegate();
    m_asked.clear();
    m_beeps = 0;
    m_clashAnswer = platform::Alert::FirstButtonReturn;
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers each alert in place of a user, so no test is held up by a dialog.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_asked.append({alert.messageText(), alert.informativeText(), alert.buttonTitles()});
        // Two buttons mean the clash prompt with Stop and Replace, which gets the answer the test
        // has set. Other alerts, such as the list of failures, get their first button.
        return alert.buttonTitles().size() == 2 ? m_clashAnswer
                                                : int(platform::Alert::FirstButtonReturn);
    });
}

void TestCopyFilesProgressViewController::cleanup()
{
    // Both handlers capture this test object, so they are taken out again after each test.
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
}

std::unique_ptr<LHCopyFilesProgressViewController>
TestCopyFilesProgressViewController::runJob(const QList<QUrl> &sources, const QString &folder,
                                            std::shared_ptr<Promise> promise)
{
    auto row = std::make_unique<LHCopyFilesProgressViewController>(
        LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(sources, folderUrl(folder)),
        std::move(promise));
    // Set before start() so that no report can be missed.
    row->setDelegate(&m_delegate);
    row->start();
    // On a timeout the row is destroyed and the caller gets a null pointer, which is why each
    // caller checks the row first. The recorder isn't cleared here, so run one job per test.
    if (!fixtures::waitUntil([&] { return m_delegate.finished(); }))
        return {};
    return row;
}

void TestCopyFilesProgressViewController::quickItemReportsBeginThenCopy()
{
    const QString src = m_dir->filePath(QStringLiteral("src/a.txt"));
    writeFile(src, "contents of a");
    auto promise = Promise::makePromiseWithPromiseCount(1);
    auto row = runJob({url(src)}, m_dir->filePath(QStringLiteral("dst")), promise);
    QVERIFY(row);

    // A quick item's only report is its end: begin and copy come one right after the other.
    QCOMPARE(m_delegate.events,
             (QStringList {QStringLiteral("begin a.txt"), QStringLiteral("copy a.txt"),
                           QStringLiteral("finish")}));
    QCOMPARE(m_delegate.sources, QList<QUrl> {url(src)});
    // A small copy may take no measurable time, so zero is accepted.
    QVERIFY(m_delegate.durations.first() >= 0);
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("dst/a.txt"))), QByteArray("contents of a"));
    QVERIFY(row->shouldPlayMoveFileSoundOnCompletion());
    // The list holds destinations still to be written, so it is empty once the job has ended.
    QVERIFY(row->urlsBeingCopiedInTargetDestination().isEmpty());
    QCOMPARE(m_beeps, 0);
    QVERIFY(m_asked.isEmpty());

    // The promise holds the copy as the engine left it, with the time the copy ended.
    QVERIFY(!promise->isPromise());
    const auto records = promise->groupCopyFileActions();
    QCOMPARE(records.size(), 1);
    // Read back from the file on disk. If the engine changed the copy after the record was made,
    // the identity or the time would no longer match.
    const auto facts = platform::FileFacts::read(m_dir->filePath(QStringLiteral("dst/a.txt")));
    QCOMPARE(records.first()->copiedItemIdentity(), facts.identity);
    QCOMPARE(records.first()->copiedItemModificationTime(), facts.modificationTime);
    QVERIFY(records.first()->copyFinishedTime().isValid());
    QVERIFY(records.first()->isActionValid());

    // Compared with the bar's own maximum, so the test doesn't depend on the range the row picks.
    QCOMPARE(row->progressIndicator()->value(), row->progressIndicator()->maximum());
    QVERIFY(row->subtitleLabel()->text().endsWith(QStringLiteral(" Copying a.txt")));
    // Only the locale's way of writing 100 and the ending are fixed. What stands between them,
    // such as the form of the percent sign, is left open.
    QVERIFY(row->subtitleLabel()->text().startsWith(QLocale().toString(100)));
}

void TestCopyFilesProgressViewController::waitingRowShowsPreparing()
{
    // Neither file is written: a waiting row works from the names alone.
    const QList<QUrl> two {url(m_dir->filePath(QStringLiteral("src/a.txt"))),
                           url(m_dir->filePath(QStringLiteral("src/b&<i>.txt")))};
    LHCopyFilesProgressViewController many(
        LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(
            two, folderUrl(m_dir->filePath(QStringLiteral("dst")))),
        nullptr);
    // The view is built on the first call of view(), not by the constructor.
    QVERIFY(!many.isViewLoaded());
    QWidget *view = many.view();
    QCOMPARE(view->size(), QSize(472, 69));
    QVERIFY(many.isWaitingToStart());
    QCOMPARE(many.titleLabel()->text(), QStringLiteral("Preparing to Copy 2 Files"));
    QCOMPARE(many.subtitleLabel()->text(), QStringLiteral("Preparing…"));
    // Indeterminate while waiting; stoppable.
    QCOMPARE(many.progressIndicator()->maximum(), 0);
    QVERIFY(!many.stopButton()->isHidden());
    // The bar's place is measured from the bottom edge, also after a resize.
    QCOMPARE(many.progressIndicator()->x(), 62);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a view 69 high,
    // a gap of 22 puts the bar's bottom at 46: 69 - 46 - 1 = 22.
    QCOMPARE(view->height() - many.progressIndicator()->geometry().bottom() - 1, 22);
    view->resize(600, 69);
    // Here only the width changes, so the bar must stay where it was: its top is at 47 minus its
    // own height.
    QCOMPARE(many.progressIndicator()->pos(),
             QPoint(62, 69 - 22 - many.progressIndicator()->height()));
    // Before the start, every item is listed, each as the target folder plus the source's name.
    QCOMPARE(many.urlsBeingCopiedInTargetDestination(),
             (QList<QUrl> {url(m_dir->filePath(QStringLiteral("dst/a.txt"))),
                           url(m_dir->filePath(QStringLiteral("dst/b&<i>.txt")))}));

    LHCopyFilesProgressViewController one(
        LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs({two.last()},
                                                                      folderUrl(m_dir->path())),
        nullptr);
    // Names are plain text, never markup.
    QCOMPARE(one.view() ? one.titleLabel()->textFormat() : Qt::AutoText, Qt::PlainText);
    // A single item is named in the title, while several are only counted.
    QCOMPARE(one.titleLabel()->text(), QStringLiteral("Preparing to Copy: b&<i>.txt"));
}

void TestCopyFilesProgressViewController::stopBeforeStartEndsAtOnceWithEmptyPromise()
{
    const QString src = writeFile(m_dir->filePath(QStringLiteral("src/a.txt")), "a");
    auto promise = Promise::makePromiseWithPromiseCount(1);
    LHCopyFilesProgressViewController row(
        LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs(
            {url(src)}, folderUrl(m_dir->filePath(QStringLiteral("dst")))),
        promise);
    row.setDelegate(&m_delegate);
    // Loads the view first, as for a row that is already on display when the user stops it.
    row.view();
    row.stopButtonAction();
    // Checked without a wait: a row that hasn't started reports its end from within the stop
    // itself.
    QCOMPARE(m_delegate.events, QStringList {QStringLiteral("finish")});
    // The promise is settled even though nothing was copied: it stops being a promise and holds no
    // records.
    QVERIFY(!promise->isPromise());
    QVERIFY(promise->groupCopyFileActions().isEmpty());
    // An ended row never starts.
    row.start();
    // The late start() changes nothing. The row still counts as waiting, and no file manager is
    // made for it.
    QVERIFY(row.isWaitingToStart());
    QVERIFY(!row.fileManager());
}

void TestCopyFilesProgressViewController::skippedOnlyItemEndsWithoutReports()
{
    // The only item vanished before its turn: skipped, no begin, no copy, no end sound.
    auto promise = Promise::makePromiseWithPromiseCount(1);
    // The source is never created, so the job meets a missing file as its only item.
    auto row = runJob({url(m_dir->filePath(QStringLiteral("src/gone.txt")))},
                      m_dir->filePath(QStringLiteral("dst")), promise);
    QVERIFY(row);
    QCOMPARE(m_delegate.events, QStringList {QStringLiteral("finish")});
    // The end sound is for jobs in which everything was copied, and a skipped item is enough to
    // lose it.
    QVERIFY(!row->shouldPlayMoveFileSoundOnCompletion());
    QVERIFY(!promise->isPromise());
    QVERIFY(promise->groupCopyFileActions().isEmpty());
    QVERIFY(row->urlsBeingCopiedInTargetDestination().isEmpty());
    // The reason is told after the end, with no clash prompt before it.
    QTRY_COMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().message, QStringLiteral("Some items could not be copied."));
    QCOMPARE(m_beeps, 0);
}

void TestCopyFilesProgressViewController::duplicateIntoOwnFolderKeepsBoth()
{
    const QString src = writeFile(m_dir->filePath(QStringLiteral("src/report.pdf")), "pdf");
    // The target is the source's own folder, so the name clashes with the item itself. That is
    // settled by a new name, without a prompt.
    auto row = runJob({url(src)}, m_dir->filePath(QStringLiteral("src")));
    QVERIFY(row);
    // On failure this prints the unexpected alert. value(0) gives an empty entry for an empty
    // list, where first() would not be allowed.
    QVERIFY2(m_asked.isEmpty(),
             qPrintable(m_asked.value(0).message + m_asked.value(0).informative));
    QCOMPARE(m_beeps, 0);
    // Leaves out the first report, whose name isn't fixed here, and still requires that exactly
    // one report comes before the copy.
    QCOMPARE(m_delegate.events.mid(1),
             (QStringList {QStringLiteral("copy report copy 1.pdf"), QStringLiteral("finish")}));
    // The number goes in front of the extension: report.pdf becomes "report copy 1.pdf".
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("src/report copy 1.pdf"))), QByteArray("pdf"));
    QCOMPARE(readFile(src), QByteArray("pdf"));
    QVERIFY(row->shouldPlayMoveFileSoundOnCompletion());
}

void TestCopyFilesProgressViewController::clashPrompt_data()
{
    QTest::addColumn<int>("answer");
    // What dst/a.txt must contain after the job.
    QTest::addColumn<QByteArray>("clashingAfter");
    QTest::addColumn<QStringList>("copied");
    // Tells whether the job may play its end sound. It also tells whether the old a.txt is in the
    // Trash, since both happen only with Replace.
    QTest::addColumn<bool>("sound");
    // b.txt is copied, a.txt clashes, the old one goes to the Trash, "new a" takes its place, and
    // c.txt follows.
    QTest::newRow("Replace trashes the old item and copies")
        << int(platform::Alert::SecondButtonReturn) << QByteArray("new a")
        << QStringList {QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("c.txt")}
        << true;
    // b.txt was done before the clash and stays. The old a.txt is left alone, and c.txt never gets
    // its turn.
    QTest::newRow("Stop ends the job after the items done")
        << int(platform::Alert::FirstButtonReturn) << QByteArray("old a")
        << QStringList {QStringLiteral("b.txt")} << false;
}

void TestCopyFilesProgressViewController::clashPrompt()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, clashingAfter);
    QFETCH(QStringList, copied);
    QFETCH(bool, sound);
    m_clashAnswer = answer;
    QList<QUrl> sources;
    // This order puts the clash in the middle, so Stop has one finished item before it and one
    // untouched item after it. The first letter goes into the content, giving "new b", "new a" and
    // "new c".
    for (const char *name : {"b.txt", "a.txt", "c.txt"}) {
        sources.append(url(writeFile(m_dir->filePath(QStringLiteral("src/") + QLatin1String(name)),
                                     QByteArray("new ") + name[0])));
    }
    const QString old = writeFile(m_dir->filePath(QStringLiteral("dst/a.txt")), "old a");
    // Made for three items, yet the Stop row settles it with a single record: the count does not
    // have to be reached.
    auto promise = Promise::makePromiseWithPromiseCount(3);
    auto row = runJob(sources, m_dir->filePath(QStringLiteral("dst")), promise);
    QVERIFY(row);

    QCOMPARE(m_beeps, 1);
    // The prompt is the only alert. Stopping is not reported as a failure afterwards.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().message,
             QStringLiteral("A file named a.txt already exists in this location. Do you want to "
                            "replace it with the newer file you are copying?"));
    QCOMPARE(m_asked.first().buttons,
             (QStringList {QStringLiteral("Stop"), QStringLiteral("Replace")}));
    QCOMPARE(readFile(old), clashingAfter);

    QStringList names;
    for (const auto &record : promise->groupCopyFileActions())
        names.append(record->destinationURL().fileName());
    // The records follow the order in which the items were copied, so the lists are compared in
    // order.
    QCOMPARE(names, copied);
    QVERIFY(!promise->isPromise());
    QCOMPARE(QFile::exists(m_dir->filePath(QStringLiteral("dst/c.txt"))), copied.size() == 3);
    QCOMPARE(row->shouldPlayMoveFileSoundOnCompletion(), sound);
    // Stopping at the prompt must not lead to a second report of the end.
    QCOMPARE(m_delegate.events.count(QStringLiteral("finish")), 1);
    // The replaced item went to the test's Trash, not away.
    QCOMPARE(QFile::exists(m_home.filePath(QStringLiteral("data/Trash/files/a.txt"))), sound);
}

void TestCopyFilesProgressViewController::failuresAreListedOnceAtTheEnd()
{
    const QString a = writeFile(m_dir->filePath(QStringLiteral("src/a.txt")), "a");
    const QString gone = writeFile(m_dir->filePath(QStringLiteral("src/gone.txt")), "g");
    const QString b = writeFile(m_dir->filePath(QStringLiteral("src/b.txt")), "b");
    // The file vanishes before the job starts, which puts a missing item between two good ones.
    QVERIFY(QFile::remove(gone));
    auto row = runJob({url(a), url(gone), url(b)}, m_dir->filePath(QStringLiteral("dst")));
    QVERIFY(row);
    // Nothing is reported for gone.txt, and b.txt is still copied: a failed item doesn't end the
    // job.
    QCOMPARE(m_delegate.events,
             (QStringList {QStringLiteral("begin a.txt"), QStringLiteral("copy a.txt"),
                           QStringLiteral("begin b.txt"), QStringLiteral("copy b.txt"),
                           QStringLiteral("finish")}));
    QVERIFY(!row->shouldPlayMoveFileSoundOnCompletion());
    // One alert after the end, naming the item and why; no clash prompt, no beep.
    QTRY_COMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().message, QStringLiteral("Some items could not be copied."));
    QVERIFY2(m_asked.first().informative.startsWith(QStringLiteral("gone.txt: ")),
             qPrintable(m_asked.first().informative));
    // Something has to follow the name, so an empty reason fails the test.
    QVERIFY(m_asked.first().informative.size() > QStringLiteral("gone.txt: ").size());
    // One failure takes one line, so a line break would mean that the item is listed twice or that
    // another one is listed with it.
    QVERIFY(!m_asked.first().informative.contains(QLatin1Char('\n')));
    QCOMPARE(m_beeps, 0);
}

void TestCopyFilesProgressViewController::outOfSpaceReasonSaysSo()
{
    // 256 KiB of room for a file of 1 MiB, four times as much, so the copy has to fail for lack of
    // space. Mode 1777 lets any user write there.
    TmpfsMount small("size=256k,mode=1777");
    if (!small.isMounted())
        QSKIP("needs root to mount a small file system");
    // The source lies in the ordinary temporary folder; only the target is on the small file
    // system.
    const QString big =
        writeFile(m_dir->filePath(QStringLiteral("src/big.bin")), QByteArray(1024 * 1024, 'x'));
    auto row = runJob({url(big)}, small.path());
    QVERIFY(row);
    QTRY_COMPARE(m_asked.size(), 1);
    QVERIFY2(m_asked.first().informative.startsWith(QStringLiteral("big.bin: ")),
             qPrintable(m_asked.first().informative));
    // Case is ignored, since the phrase may stand at the start of the reason or inside it.
    QVERIFY2(
        m_asked.first().informative.contains(QStringLiteral("out of space"), Qt::CaseInsensitive),
        qPrintable(m_asked.first().informative));
    // Nothing half-written is left behind.
    QVERIFY(!QFile::exists(small.path() + QStringLiteral("/big.bin")));
}

void TestCopyFilesProgressViewController::stopEndsARunningJob_data()
{
    // Names are passed as bytes because one of them can't go through a QString unchanged.
    QTest::addColumn<QByteArray>("name");
    // Empty means that the item is copied into the folder it is already in.
    QTest::addColumn<QByteArray>("into");
    // With true, the stop comes once a copy is known to be held at the gate; with false, directly
    // after start().
    QTest::addColumn<bool>("holdTheCopy");
    QTest::newRow("while an item copies") << QByteArray("big.bin") << QByteArray("dst") << true;
    // Duplicating a name that is not UTF-8 once went from clash to retry without a report, where
    // the stop was looked at.
    QTest::newRow("while duplicating a byte-named item")
        << QByteArray("caf\xe9.txt") << QByteArray() << false;
}

void TestCopyFilesProgressViewController::stopEndsARunningJob()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, into);
    QFETCH(bool, holdTheCopy);
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile(name, QByteArray(1 << 20, 'x')));
    if (!into.isEmpty())
        QVERIFY(folder.makeFolder(into));
    const QString target = into.isEmpty() ? folder.path() : folder.path(into);
    // The entries of the target before the job, as raw bytes. When duplicating, this includes the
    // source itself; otherwise the new folder is empty.
    const QList<QByteArray> before = fixtures::entryBytes(target);

    LHCopyFilesProgressViewController row(
        LHCopyFilesWaitingInfoObject::waitingInfoObjectWithSourceURLs({url(folder.path(name))},
                                                                      folderUrl(target)),
        nullptr);
    row.setDelegate(&m_delegate);
    CopyGate gate;
    row.start();
    // start() creates the file manager before it returns, and the gate needs it: a row that hasn't
    // started has none.
    QVERIFY(row.fileManager());
    if (holdTheCopy) {
        gate.holdAfter(row.fileManager(), 1);
        // Makes sure that a copy is really under way when the stop comes.
        QVERIFY(fixtures::waitUntil([&] { return gate.held() > 0; }));
    }
    row.stopButtonAction();
    // The gate is still closed during this wait, so the row must report its end without the held
    // copy being let through. The outcome is only checked after the gate has been opened, because
    // a failing QVERIFY returns at once and would leave the copy held.
    const bool finished = fixtures::waitUntil([&] { return m_delegate.finished(); });
    gate.open();
    QVERIFY(finished);
    QCOMPARE(m_delegate.events.count(QStringLiteral("finish")), 1);
    // The row may have let its file manager go or may still have it, but no group copy may be
    // running in it.
    QVERIFY(!row.fileManager() || !row.fileManager()->isGroupCopyOperationInProgress());
    QVERIFY(!row.shouldPlayMoveFileSoundOnCompletion());
    // What was under way is taken back; the source stays.
    QVERIFY(fixtures::waitUntil([&] { return fixtures::entryBytes(target) == before; }));
    // The whole content is compared, so a source cut short or emptied by the clean-up would show.
    QCOMPARE(fixtures::readFile(folder.path(name)), QByteArray(1 << 20, 'x'));
}

QTEST_MAIN(TestCopyFilesProgressViewController)
#include "tst_lhcopyfilesprogressviewcontroller.moc"
