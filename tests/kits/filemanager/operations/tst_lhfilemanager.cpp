// The group copier: the group's progress and its end reports, name clashes answered with skip,
// replace (the old item to the trash, never over the source or a folder holding it) and keep
// both (the free "copy n" name), failed items, a second start, and stops during an item and
// between items, which end the group and tell the delegate (a stopped replace puts the old item
// back).
#include "AnnouncementLog.h"

#include "filemanager/operations/CopyDuplicateFilenameHelper.h"
#include "filemanager/operations/LHFileManager.h"

#include "platform/files/FileNames.h"
#include "platform/files/Trash.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <thread>

using namespace fixtures;

namespace {

// One call of the progress block, kept for later checks. group and item are shares that end at
// 1.0. destination is empty in the final report when the last item was skipped or failed, which is
// how the tests tell “done with it” from “copied”.
struct Report
{
    qint64 filesLeft = 0;
    QUrl source;
    QUrl destination;
    double group = 0;
    double item = 0;
};

// One call of the error block. A clash with an existing name comes this way too, as
// FileWriteFileExistsError, so failures also counts the questions put to the caller.
struct Failure
{
    QUrl source;
    platform::Error error;
};

// Records a group's reports and errors; answers errors with `answers` in turn (0 when they run
// out) and stops at the report `stopAtReport` (0-based) when set.
class Caller : public LHFileManagerDelegate
{
public:
    // Counts the calls instead of setting a flag, so that a test can require exactly one even when
    // Stop is used twice.
    void fileMangerAbortedCopyOperation(LHFileManager *fileManager) override
    {
        ++aborted;
        abortedBy = fileManager;
    }

    // The block holds a pointer to this Caller, which must therefore outlive the group it is given
    // to. Each report is stored first, then shown to onReport, and the stop is answered last, so a
    // stopping report is in the list as well.
    LHFileManager::GroupProgressBlock progress()
    {
        return [this](bool *stop, qint64 filesLeft, const QUrl &source, const QUrl &destination,
                      double group, double item) {
            reports.append({filesLeft, source, destination, group, item});
            if (onReport)
                onReport(reports.constLast());
            // The report just stored has the index size - 1: with stopAtReport 0 the very first
            // one stops the group. The default -1 matches none, since the list is not empty here.
            if (stopAtReport == reports.size() - 1)
                *stop = true;
        };
    }
    // Answers within the call, taking the next entry of answers. In these tests 0 skips the item,
    // 1 replaces and 2 keeps both; when the entries run out each further error is answered with a
    // skip.
    LHFileManager::HandleErrorBlock errors()
    {
        return [this](const QUrl &source, const platform::Error &error,
                      LHFileManager::AnswerBlock answer) {
            failures.append({source, error});
            answer(answers.isEmpty() ? 0 : answers.takeFirst());
        };
    }
    // True for a group that ran to its end, including one whose last item was skipped. While the
    // last item is still copying filesLeft is 1, so a running report doesn't count. Tests that
    // stop a group wait for aborted instead.
    bool ended() const
    {
        return !reports.isEmpty() && reports.constLast().filesLeft == 0 &&
            reports.constLast().group == 1.0;
    }

    QList<Report> reports;
    QList<Failure> failures;
    QList<quint64> answers;
    qsizetype stopAtReport = -1;
    std::function<void(const Report &)> onReport;
    int aborted = 0;
    LHFileManager *abortedBy = nullptr;
};

// How a Replace copy is stopped: by the caller's answer to a progress report, by the row's Stop
// while the copy runs (with the copier then gone at once, before the copy's end is heard of), or
// by the row's Stop after the old item went to the trash but before the copy began.
enum StopAt { ByReport, ByStopButton, ByStopButtonThenGone, BeforeTheCopy };

// Sorted by name and with hidden files, so the result can be compared with a plain list and no
// hidden leftover is missed. A folder that does not exist gives an empty list, so a trash that was
// never made counts as empty.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// Each test starts a real copier and then waits for what it reports. The copying goes on beside
// the test's thread, so tests that need a certain moment hold the copy in a hook and let it go
// through an atomic flag. Source items are in “in”, copies go to “out”, and both are new for each
// test.
class TestLHFileManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void duplicateNameWords_data();
    void duplicateNameWords();
    void keepBothNames_data();
    void keepBothNames();

    void singleItemProgressIsTheItems();
    void groupCopiesEveryItemInOrder();
    void emptyItemsWeighAlike();
    void clashAnswers_data();
    void clashAnswers();
    void replaceNeverTrashesTheSourceOrAFolderHoldingIt_data();
    void replaceNeverTrashesTheSourceOrAFolderHoldingIt();
    void replaceThatCannotTrashKeepsTheOldItem();
    void replaceWhoseCopyFailsPutsTheOldItemBack_data();
    void replaceWhoseCopyFailsPutsTheOldItemBack();
    void stopDuringAReplaceCopyPutsTheOldItemBack_data();
    void stopDuringAReplaceCopyPutsTheOldItemBack();
    void sourceGoneBeforeItsTurnIsReported();
    void secondStartWhileAGroupRunsIsIgnored();
    void stopDuringAnItem();
    void stopBetweenItems();
    void byteNamesCopy_data();
    void byteNamesCopy();
    void sameErrorTwiceForAnItemStopsTheGroup();
    void abandonEndsTheGroupWhileAnItemCopies();

private:
    LHFileManager *startGroup(LHFileManager &manager, Caller &caller, const QStringList &names,
                              const QString &into);

    std::unique_ptr<TestFolder> m_dir;
    QString m_trash;
};

// Sends the locations QStandardPaths gives to its test folders for the whole run. The trash is
// handled on its own in init().
void TestLHFileManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileManager::init()
{
    m_dir = std::make_unique<TestFolder>();
    QVERIFY(m_dir->isValid());
    // Replacing trashes: into a trash of the test's own.
    const QString home = m_dir->path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    // Set anew for each test, which also undoes the unusable path that
    // replaceThatCannotTrashKeepsTheOldItem() leaves behind.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QLatin1String("/data")));
    m_trash = platform::Trash::homeTrashPath();
    // The path is asked for after the variables are set and must lie in the test's home. If it did
    // not, the tests would stop here before a Replace could put anything into the user's own
    // trash.
    QVERIFY(m_trash.startsWith(home));
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("in"))));
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("out"))));
}

// Starts copying the named items of “in” and returns while the copy is still to come, so manager
// and caller have to stay alive in the calling test until the group has ended. The caller serves
// as delegate as well as for both blocks.
LHFileManager *TestLHFileManager::startGroup(LHFileManager &manager, Caller &caller,
                                             const QStringList &names, const QString &into)
{
    QList<QUrl> sources;
    for (const QString &name : names)
        sources.append(m_dir->url(QStringLiteral("in/") + name));
    manager.setFilesCopyDelegate(&caller);
    manager.copyItemsOnBackgroundThreadAtURLs(sources, m_dir->folderURL(into), caller.progress(),
                                              caller.errors());
    return &manager;
}

// The three helpers take a name apart at its spaces, and these rows fix their edges: what counts
// as a number at the end, and what is left when the last word goes.
void TestLHFileManager::duplicateNameWords_data()
{
    QTest::addColumn<QString>("string");
    QTest::addColumn<bool>("secondToLastIsCopy");
    QTest::addColumn<bool>("hangingInteger");
    QTest::addColumn<QString>("trimmed");
    // A single word has none before it, and it is not trimmed, since that would leave an empty
    // name.
    QTest::newRow("one word") << "copy" << false << false << "copy";
    QTest::newRow("numbered") << "report copy 3" << true << true << "report copy";
    // Zero and the negative number in the next row do not count as a number at the end; the
    // numbers for copies begin at 1.
    QTest::newRow("zero") << "report copy 0" << true << false << "report copy";
    QTest::newRow("negative") << "report copy -2" << true << false << "report copy";
    // “4b” counts as a number because it begins with a digit above zero, though letters follow.
    QTest::newRow("digits then letters") << "a copy 4b" << true << true << "a copy";
    QTest::newRow("word") << "a copy b" << true << false << "a copy";
    // Two spaces in a row leave an empty piece between them. That piece is the second to last
    // word, so “copy” is not found there, and trimming “7” with its one space leaves “a copy ”
    // with a space at the end.
    QTest::newRow("empty pieces") << "a copy  7" << false << true << "a copy ";
    // “Copy” is not “copy”: the comparison minds the case.
    QTest::newRow("case") << "a Copy 2" << false << true << "a Copy";
}

void TestLHFileManager::duplicateNameWords()
{
    QFETCH(QString, string);
    QFETCH(bool, secondToLastIsCopy);
    QFETCH(bool, hangingInteger);
    QFETCH(QString, trimmed);
    QCOMPARE(lhfmakfm_isSecondToLastWordEqualToString(string, QStringLiteral("copy")),
             secondToLastIsCopy);
    QCOMPARE(lhfmakfm_isLastWordHangingInteger(string), hangingInteger);
    QCOMPARE(lhfmakfm_stringByTrimmingLastWordOffIfMoreThanOneWord(string), trimmed);
}

// Each row gives what is already in “out”, the name that clashes and the name that “keep both”
// should choose. The number goes before the extension.
void TestLHFileManager::keepBothNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("clash");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << QStringList {"report.pdf"} << "report.pdf"
                           << "report copy 1.pdf";
    // “report copy 1.pdf” is taken, so the count goes on to 2.
    QTest::newRow("next free") << QStringList {"report.pdf", "report copy 1.pdf"} << "report.pdf"
                               << "report copy 2.pdf";
    // Here “copy” is the last word, not the one before a number, so it is part of the name and a
    // further “copy 1” is added.
    QTest::newRow("copy as its own word") << QStringList {"notes copy.txt"} << "notes copy.txt"
                                          << "notes copy copy 1.txt";
    // “copy” already stands second to last, so no second one is added; “b” is no number and stays,
    // and the 1 follows it.
    QTest::newRow("copy then a word") << QStringList {"a copy b"} << "a copy b"
                                      << "a copy b 1";
    // The 3 is taken off and the search starts from 1 again. “report copy 1.pdf” is free, so it is
    // chosen, although it is lower than the number in the clashing name.
    QTest::newRow("numbered copy starts over")
        << QStringList {"report copy 3.pdf"} << "report copy 3.pdf"
        << "report copy 1.pdf";
    // The slash at the end marks a folder, both for making it on disk and for building the URL. It
    // is not part of the expected name.
    QTest::newRow("folder") << QStringList {"Photos/"} << "Photos/"
                            << "Photos copy 1";
    // Nothing is in the way any more, so the name comes back as it was.
    QTest::newRow("clash gone") << QStringList {} << "report.pdf"
                                << "report.pdf";
}

void TestLHFileManager::keepBothNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, clash);
    QFETCH(QString, expected);
    for (const QString &name : existing) {
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("out/") + name)));
        else
            QVERIFY(m_dir->file(QStringLiteral("out/") + name, "x"));
    }
    // The slash is cut off before folderURL() is called, as that function is the one for folders
    // and is given plain names throughout.
    const QUrl destination = clash.endsWith(QLatin1Char('/'))
        ? m_dir->folderURL(QStringLiteral("out/") + clash.chopped(1))
        : m_dir->url(QStringLiteral("out/") + clash);
    QCOMPARE(LHFileManager::keepBothFileNameForDestination(destination), expected);
}

// With one item the group's share must equal the item's in every running report. A small file
// could be copied before any running report came, so the hook keeps the copy waiting until one has
// been seen.
void TestLHFileManager::singleItemProgressIsTheItems()
{
    QVERIFY(m_dir->file(QStringLiteral("in/a.bin"), QByteArray(300000, 'a')));
    LHFileManager manager;
    Caller caller;
    // The copy waits after its first chunk until a running report came.
    std::atomic<bool> reported {false};
    // Runs on the copying side while this thread waits for reports, so the flag between them is
    // atomic. It spins until onReport below has set it.
    manager.setCopyProgressHookForTesting([&](qint64) {
        while (!reported)
            std::this_thread::yield();
    });
    caller.onReport = [&](const Report &) { reported = true; };
    startGroup(manager, caller, {QStringLiteral("a.bin")}, QStringLiteral("out"));
    // The group counts as running as soon as the start returns, before any report.
    QVERIFY(manager.isGroupCopyOperationInProgress());
    // The result is kept and checked two lines on. A QVERIFY that failed here would leave the
    // function while the copy still spins in its hook.
    const bool ended = waitUntil([&] { return caller.ended(); });
    reported = true; // never leave the copy held
    QVERIFY(ended);

    const QUrl source = m_dir->url(QStringLiteral("in/a.bin"));
    const QUrl destination = m_dir->url(QStringLiteral("out/a.bin"));
    // At least one report from the running copy and the final one.
    QVERIFY(caller.reports.size() >= 2);
    // Goes through all reports but the last: the final one has filesLeft 0 and item 1.0 and is
    // checked by itself below.
    for (qsizetype i = 0; i + 1 < caller.reports.size(); ++i) {
        const Report &report = caller.reports.at(i);
        QCOMPARE(report.filesLeft, 1);
        // Compared exactly, not within a tolerance: for a single item the two are to be the same
        // number.
        QCOMPARE(report.group, report.item);
        QVERIFY(report.item < 1.0);
        QCOMPARE(report.destination, destination);
    }
    const Report end = caller.reports.constLast();
    QCOMPARE(end.source, source);
    QCOMPARE(end.destination, destination);
    QCOMPARE(end.item, 1.0);
    QVERIFY(!manager.isGroupCopyOperationInProgress());
    QCOMPARE(readFile(m_dir->path(QStringLiteral("out/a.bin"))), QByteArray(300000, 'a'));
    QCOMPARE(caller.aborted, 0);
}

// Copies a file, a folder and a file of 100, 300 and 600 bytes, and checks that each finished item
// gives one report with the right share and that the order asked for is kept.
void TestLHFileManager::groupCopiesEveryItemInOrder()
{
    QVERIFY(m_dir->file(QStringLiteral("in/one"), QByteArray(100, '1')));
    QVERIFY(m_dir->file(QStringLiteral("in/folder/two"), QByteArray(300, '2')));
    QVERIFY(m_dir->file(QStringLiteral("in/three"), QByteArray(600, '3')));
    LHFileManager manager;
    // Until the sizes measured beside the first item come, items count nothing towards the
    // group; the copy waits for them here so that every share below is known.
    std::atomic<bool> sizesTaken {false};
    manager.setGroupSizesTakenHookForTesting([&sizesTaken] { sizesTaken = true; });
    // Holds every item, small as it is, until the group's total is known. Were “one” finished
    // earlier, its report would give a share without its 100 bytes.
    manager.setCopyProgressHookForTesting([&sizesTaken](qint64) {
        while (!sizesTaken)
            std::this_thread::yield();
    });
    Caller caller;
    startGroup(manager, caller,
               {QStringLiteral("one"), QStringLiteral("folder"), QStringLiteral("three")},
               QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.ended(); }));

    // One report per finished item: files left after it, the group's share so far.
    QCOMPARE(caller.reports.size(), 3);
    // Files left after each item, counting down from the three of the group; the folder counts as
    // one.
    const QList<qint64> left {2, 1, 0};
    // The bytes done so far out of 1000: 100 gives 0.1, 100 + 300 gives 0.4, and with the last 600
    // it is 1.0. The folder weighs as much as the file in it.
    const QList<double> group {0.1, 0.4, 1.0};
    const QList<QUrl> destinations {m_dir->url(QStringLiteral("out/one")),
                                    m_dir->folderURL(QStringLiteral("out/folder")),
                                    m_dir->url(QStringLiteral("out/three"))};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(caller.reports.at(i).filesLeft, left.at(i));
        // The shares are sums and quotients of doubles, so they are compared within a small
        // tolerance.
        QVERIFY(qAbs(caller.reports.at(i).group - group.at(i)) < 1e-9);
        QCOMPARE(caller.reports.at(i).item, 1.0);
        QCOMPARE(caller.reports.at(i).destination, destinations.at(i));
    }
    // The finished list keeps the order of the request and holds the folder with its folder URL.
    QCOMPARE(manager.finishedDestinationURLs(), destinations);
    QCOMPARE(readFile(m_dir->path(QStringLiteral("out/folder/two"))), QByteArray(300, '2'));
    QVERIFY(caller.failures.isEmpty());
    QVERIFY(!manager.isGroupCopyOperationInProgress());
    // The share goes back to 0 once the group is over, so the final value has to be taken from the
    // last report.
    QCOMPARE(manager.currentGroupProgress(), 0.0);
}

// Four empty files have a total of 0 bytes, which gives no shares by size. Each must then count as
// one of four: 0.25, 0.5 and 0.75 after the first three. The 1.0 of the last is already part of
// ended().
void TestLHFileManager::emptyItemsWeighAlike()
{
    for (const char *name : {"e1", "e2", "e3", "e4"})
        QVERIFY(m_dir->file(QStringLiteral("in/") + QLatin1String(name), ""));
    LHFileManager manager;
    Caller caller;
    startGroup(manager, caller, {"e1", "e2", "e3", "e4"}, QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.ended(); }));
    QCOMPARE(caller.reports.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY(qAbs(caller.reports.at(i).group - 0.25 * (i + 1)) < 1e-9);
}

// One row for each answer to a clash. reportCopy is what out/report.txt holds afterwards: still
// “old” unless it was replaced. The new text under “keep both” is checked separately, as it is in
// a file of another name.
void TestLHFileManager::clashAnswers_data()
{
    QTest::addColumn<quint64>("answer");
    QTest::addColumn<QStringList>("outAfter");
    QTest::addColumn<QByteArray>("reportCopy");
    QTest::addColumn<bool>("trashed");
    QTest::addColumn<bool>("reachesDestination");
    QTest::newRow("skip") << quint64(0) << QStringList {"report.txt", "z"} << QByteArray("old")
                          << false << false;
    QTest::newRow("replace") << quint64(1) << QStringList {"report.txt", "z"} << QByteArray("new")
                             << true << true;
    QTest::newRow("keep both") << quint64(2) << QStringList {"report copy 1.txt", "report.txt", "z"}
                               << QByteArray("old") << false << true;
}

// Puts “z”, which has no clash, before the item that has one, and compares what is left in “out”,
// in the trash and in the final report for each answer.
void TestLHFileManager::clashAnswers()
{
    QFETCH(quint64, answer);
    QFETCH(QStringList, outAfter);
    QFETCH(QByteArray, reportCopy);
    QFETCH(bool, trashed);
    QFETCH(bool, reachesDestination);
    QVERIFY(m_dir->file(QStringLiteral("in/z"), "zzz"));
    QVERIFY(m_dir->file(QStringLiteral("in/report.txt"), "new"));
    QVERIFY(m_dir->file(QStringLiteral("out/report.txt"), "old"));
    LHFileManager manager;
    Caller caller;
    caller.answers = {answer};
    // The clash is the last item: a skip still ends the group with its final report.
    startGroup(manager, caller, {QStringLiteral("z"), QStringLiteral("report.txt")},
               QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.ended(); }));

    // One question in all: “z” met nothing, and the answer settled the clash without a second
    // error.
    QCOMPARE(caller.failures.size(), 1);
    QCOMPARE(caller.failures.first().source, m_dir->url(QStringLiteral("in/report.txt")));
    QVERIFY(caller.failures.first().error.is(platform::CocoaErrorDomain,
                                             platform::FileWriteFileExistsError));
    QCOMPARE(entries(m_dir->path(QStringLiteral("out"))), outAfter);
    QCOMPARE(readFile(m_dir->path(QStringLiteral("out/report.txt"))), reportCopy);
    const Report end = caller.reports.constLast();
    QCOMPARE(end.source, m_dir->url(QStringLiteral("in/report.txt")));
    QCOMPARE(end.item, 1.0);
    // A skipped item ends with item 1.0 like a copied one; the empty destination is what sets it
    // apart.
    QCOMPARE(end.destination.isEmpty(), !reachesDestination);
    if (answer == 2) {
        QCOMPARE(end.destination, m_dir->url(QStringLiteral("out/report copy 1.txt")));
        QCOMPARE(readFile(m_dir->path(QStringLiteral("out/report copy 1.txt"))), QByteArray("new"));
    }
    const QStringList inTrash = entries(m_trash + QLatin1String("/files"));
    // Replace keeps the old item in the trash under its own name; with the other answers nothing
    // is trashed.
    QCOMPARE(inTrash, trashed ? QStringList {"report.txt"} : QStringList {});
    if (trashed)
        QCOMPARE(readFile(m_trash + QLatin1String("/files/report.txt")), QByteArray("old"));
}

// In both rows the item in the way is, or holds, the very thing to be copied, so moving it to the
// trash would take the source with it.
void TestLHFileManager::replaceNeverTrashesTheSourceOrAFolderHoldingIt_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("into");
    QTest::addColumn<QString>("message");
    // Copying p/x/x into p meets p/x, the folder that holds the source.
    QTest::newRow("its own folder") << "p/x/x"
                                    << "p"
                                    << "can't replace the folder that holds it";
    // Copying p/x into p meets the source itself.
    QTest::newRow("itself") << "p/x"
                            << "p"
                            << "can't replace itself";
}

// Answers Replace and expects a second error that refuses it, with the data still in place. The
// name x is used twice, one inside the other, so that copying the inner x to p meets the outer
// one.
void TestLHFileManager::replaceNeverTrashesTheSourceOrAFolderHoldingIt()
{
    QFETCH(QString, source);
    QFETCH(QString, into);
    QFETCH(QString, message);
    QVERIFY(m_dir->file(QStringLiteral("in/p/x/x/data.txt"), "precious"));
    LHFileManager manager;
    Caller caller;
    // The first 1 answers the clash with Replace. The second answers the refusal that follows; the
    // item is given up and the group still ends normally.
    caller.answers = {1, 1};
    manager.setFilesCopyDelegate(&caller);
    manager.copyItemsOnBackgroundThreadAtURLs({m_dir->url(QStringLiteral("in/") + source)},
                                              m_dir->folderURL(QStringLiteral("in/") + into),
                                              caller.progress(), caller.errors());
    QVERIFY(waitUntil([&] { return caller.ended(); }));
    QCOMPARE(caller.failures.size(), 2);
    QVERIFY(caller.failures.at(0).error.is(platform::CocoaErrorDomain,
                                           platform::FileWriteFileExistsError));
    const platform::Error refusal = caller.failures.at(1).error;
    QVERIFY(refusal.is(platform::CocoaErrorDomain, platform::FileWriteUnknownError));
    // The message has to say which of the two cases it was, not just that the item could not be
    // written.
    QVERIFY2(refusal.localizedDescription().contains(message),
             qPrintable(refusal.localizedDescription()));
    QVERIFY(caller.reports.constLast().destination.isEmpty());
    QCOMPARE(readFile(m_dir->path(QStringLiteral("in/p/x/x/data.txt"))), QByteArray("precious"));
    // One “x” and nothing else: no second copy under another name and no part of one.
    QCOMPARE(entries(m_dir->path(QStringLiteral("in/p"))), QStringList {"x"});
    QVERIFY(entries(m_trash + QLatin1String("/files")).isEmpty());
}

void TestLHFileManager::replaceThatCannotTrashKeepsTheOldItem()
{
    // No usable trash: the old item is never removed for good; the new one is skipped.
    QVERIFY(m_dir->file(QStringLiteral("home/not a folder"), "file"));
    // The path leads through an ordinary file, where no folder can be made, so the trash cannot be
    // set up. This comes after init(), which had set a usable path.
    qputenv("XDG_DATA_HOME",
            QFile::encodeName(m_dir->path(QStringLiteral("home/not a folder/data"))));
    QVERIFY(m_dir->file(QStringLiteral("in/report.txt"), "new"));
    QVERIFY(m_dir->file(QStringLiteral("out/report.txt"), "old"));
    LHFileManager manager;
    Caller caller;
    caller.answers = {1, 1};
    startGroup(manager, caller, {QStringLiteral("report.txt")}, QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.ended(); }));
    QCOMPARE(caller.failures.size(), 2);
    // The second error tells of the failed trashing. It must differ from the clash, or the caller
    // would be asked the same question again.
    const platform::Error trashError = caller.failures.at(1).error;
    QVERIFY(trashError);
    QVERIFY(!trashError.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError));
    QCOMPARE(caller.failures.at(1).source, m_dir->url(QStringLiteral("in/report.txt")));
    QVERIFY(caller.reports.constLast().destination.isEmpty());
    QCOMPARE(readFile(m_dir->path(QStringLiteral("out/report.txt"))), QByteArray("old"));
    // The old file is the whole content of “out”, so the new item was not put beside it either.
    QCOMPARE(entries(m_dir->path(QStringLiteral("out"))), QStringList {"report.txt"});
}

// Run for a file and for a folder, as the folder can leave a partly filled copy behind that must
// go before the old one returns.
void TestLHFileManager::replaceWhoseCopyFailsPutsTheOldItemBack_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file") << false;
    QTest::newRow("a folder") << true;
}

// The clash is answered with Replace, so the old item is already in the trash when the copy runs
// out of space. It must then be brought back from there, with nothing left of the failed copy.
void TestLHFileManager::replaceWhoseCopyFailsPutsTheOldItemBack()
{
    QFETCH(bool, folder);
    // The destination volume has room for the old item, not for the new one.
    TmpfsMount volume("size=1m,mode=1777");
    // Mounting needs rights that an ordinary test run lacks; the test is then skipped and not
    // failed.
    if (!volume.isMounted())
        QSKIP("needs root to mount a small file system");
    const QString out = volume.path() + QLatin1String("/out");
    const QString old = out + QLatin1String("/report");
    const QString oldFile = folder ? old + QLatin1String("/notes.txt") : old;
    QVERIFY(QDir().mkpath(folder ? old : out));
    QVERIFY(makeFile(oldFile, "old"));
    // 2 << 20 is 2,097,152 bytes, or 2 MiB, twice what the volume of 1 MiB can hold, so the copy
    // is sure to fail.
    const QByteArray big(2 << 20, 'n');
    QVERIFY(
        m_dir->file(folder ? QStringLiteral("in/report/big") : QStringLiteral("in/report"), big));
    const QUrl source = folder ? m_dir->folderURL(QStringLiteral("in/report"))
                               : m_dir->url(QStringLiteral("in/report"));
    const operationfixtures::AnnouncementLog log(
        operationfixtures::AnnouncementLog::WithoutTrailingSlash);
    LHFileManager manager;
    Caller caller;
    caller.answers = {1, 1}; // replace; then the failure is heard
    manager.setFilesCopyDelegate(&caller);
    manager.copyItemsOnBackgroundThreadAtURLs({source}, folderURL(out), caller.progress(),
                                              caller.errors());
    QVERIFY(waitUntil([&] { return caller.ended(); }));

    QCOMPARE(caller.failures.size(), 2);
    QVERIFY(caller.failures.at(0).error.is(platform::CocoaErrorDomain,
                                           platform::FileWriteFileExistsError));
    // The cause has to come through as “out of space”, though the old item was put back in
    // between.
    QVERIFY2(caller.failures.at(1).error.is(platform::CocoaErrorDomain,
                                            platform::FileWriteOutOfSpaceError),
             qPrintable(caller.failures.at(1).error.localizedDescription()));
    QVERIFY(caller.reports.constLast().destination.isEmpty());
    // The old item is back in its place, whole, and no trash holds anything.
    QCOMPARE(entries(out), QStringList {"report"});
    QCOMPARE(readFile(oldFile), QByteArray("old"));
    // Had the new folder been merged with the old one, “big” would be listed here too.
    if (folder)
        QCOMPARE(entries(old), QStringList {"notes.txt"});
    // The views hear that the old item is back, after the word that the failed copy went.
    QVERIFY2(waitUntil([&] {
                 // lastIndexOf gives -1 for a line that is not there, so this can't hold until the
                 // item's return has been announced, and it must come after the last removal.
                 return log.lines().lastIndexOf(QLatin1String("created ") + old) >
                     log.lines().lastIndexOf(QLatin1String("removed ") + old);
             }),
             qPrintable(log.lines().join(u'\n')));
    // An item of another volume may go to the home trash or to one at the top of its own volume,
    // so all three places are looked at. One that does not exist counts as empty.
    for (const QString &trash : {m_trash, volume.path() + QLatin1String("/.Trash"),
                                 volume.path() + QStringLiteral("/.Trash-%1").arg(getuid())}) {
        QVERIFY2(entries(trash + QLatin1String("/files")).isEmpty(), qPrintable(trash));
        QVERIFY2(entries(trash + QLatin1String("/info")).isEmpty(), qPrintable(trash));
    }
}

// Two kinds of item times four moments to stop make eight rows. The moment goes through the table
// as an int and is compared with the StopAt values in the test.
void TestLHFileManager::stopDuringAReplaceCopyPutsTheOldItemBack_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("stopAt");
    for (const bool folder : {false, true}) {
        const char *kind = folder ? "a folder" : "a file";
        QTest::addRow("%s, stopped at a progress report", kind) << folder << int(ByReport);
        QTest::addRow("%s, Stop while it copies", kind) << folder << int(ByStopButton);
        QTest::addRow("%s, Stop and the copier gone at once", kind)
            << folder << int(ByStopButtonThenGone);
        QTest::addRow("%s, Stop before the copy began", kind) << folder << int(BeforeTheCopy);
    }
}

// A stopped Replace changes nothing: the partial copy goes, the old item returns to its place
// whole, and no trash keeps anything of it.
void TestLHFileManager::stopDuringAReplaceCopyPutsTheOldItemBack()
{
    QFETCH(bool, folder);
    QFETCH(int, stopAt);
    const QString out = m_dir->path(QStringLiteral("out"));
    const QString old = out + QLatin1String("/report");
    const QString oldFile = folder ? old + QLatin1String("/notes.txt") : old;
    if (folder)
        QVERIFY(QDir().mkpath(old));
    QVERIFY(makeFile(oldFile, "old"));
    // More than one chunk: a copy held after its first one has not reached its end.
    QVERIFY(m_dir->file(folder ? QStringLiteral("in/report/big") : QStringLiteral("in/report"),
                        QByteArray(4 << 20, 'n')));
    const QUrl source = folder ? m_dir->folderURL(QStringLiteral("in/report"))
                               : m_dir->url(QStringLiteral("in/report"));

    // The replacing copy holds after its first chunk until the test lets it go on.
    std::atomic<bool> held {false};
    std::atomic<bool> release {false};
    const operationfixtures::AnnouncementLog log(
        operationfixtures::AnnouncementLog::WithoutTrailingSlash);
    Caller caller;
    auto manager = std::make_unique<LHFileManager>();
    // Locals go in reverse order, so on any way out, a failed check included, this lets the copy
    // go before the copier is destroyed, and the copier goes before the Caller and the flags that
    // its blocks and hook refer to.
    const auto letGo = qScopeGuard([&] { release = true; });
    manager->setCopyProgressHookForTesting([&](qint64 done) {
        // A call with nothing copied yet is let through. Holding there would stop the copy before
        // any partial item exists to be taken back.
        if (done == 0)
            return;
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // The first running report, which comes while the copy is held in the hook, is the one that
    // stops the group.
    if (stopAt == ByReport)
        caller.stopAtReport = 0;
    manager->setFilesCopyDelegate(&caller);
    manager->copyItemsOnBackgroundThreadAtURLs(
        {source}, m_dir->folderURL(QStringLiteral("out")), caller.progress(),
        [&](const QUrl &from, const platform::Error &error, LHFileManager::AnswerBlock answer) {
            caller.failures.append({from, error});
            answer(1);
            // The answer 1 moves the old item to the trash at once. Stopping straight after it
            // therefore falls between the trashing and the start of the copy.
            if (stopAt == BeforeTheCopy)
                manager->abandonGroupCopyOperation();
        });

    if (stopAt == ByReport) {
        QVERIFY(waitUntil([&] { return caller.aborted > 0; }));
    } else if (stopAt != BeforeTheCopy) {
        // Stops when the first chunk is written, so the old item is in the trash and a partial
        // copy is in its place.
        QVERIFY(waitUntil([&] { return held.load(); }));
        manager->abandonGroupCopyOperation();
    }
    // Waited for while the copy is still held: the end of the group must be told without waiting
    // for the copying to come to its own end.
    QVERIFY(waitUntil([&] { return caller.aborted > 0; }));
    // When Stop came before the copy began, the hook may not have been reached at all, so nothing
    // is asked of it there.
    if (stopAt != BeforeTheCopy)
        QVERIFY(held);
    release = true;
    // Destroys the copier right after the copy was let go. The old item must come back all the
    // same, so its return cannot depend on the copier still being there.
    if (stopAt == ByStopButtonThenGone)
        manager.reset();

    // The clean-up goes on after the group is reported as stopped, hence the wait. On failure the
    // message shows what is in both places.
    QVERIFY2(waitUntil([&] { return readFile(oldFile) == "old"; }),
             qPrintable(QStringLiteral("at the old place: %1; in the trash: %2")
                            .arg(entries(out).join(u','),
                                 entries(m_trash + QLatin1String("/files")).join(u','))));
    QCOMPARE(entries(out), QStringList {"report"});
    if (folder)
        QCOMPARE(entries(old), QStringList {"notes.txt"});
    QVERIFY(entries(m_trash + QLatin1String("/files")).isEmpty());
    QVERIFY(entries(m_trash + QLatin1String("/info")).isEmpty());
    // The views hear that the old item is back, after any word that the copy at its place went.
    const QString created = QLatin1String("created ") + old;
    const QString removed = QLatin1String("removed ") + old;
    QVERIFY2(waitUntil([&] {
                 // Compares the last line of each kind, because the failed copy may be announced
                 // as created and removed too. A missing line counts as -1, so the return has to
                 // be announced for this to hold.
                 return log.lines().lastIndexOf(created) > log.lines().lastIndexOf(removed);
             }),
             qPrintable(log.lines().join(u'\n')));
    QCOMPARE(caller.aborted, 1);
    QCOMPARE(caller.failures.size(), 1); // the clash, answered with Replace
    QVERIFY(caller.failures.first().error.is(platform::CocoaErrorDomain,
                                             platform::FileWriteFileExistsError));
}

// The item is there when the group starts and gone when its turn comes. Its error is answered with
// a skip, as answers is empty, and the group goes on to “c”.
void TestLHFileManager::sourceGoneBeforeItsTurnIsReported()
{
    for (const char *name : {"a", "b", "c"})
        QVERIFY(m_dir->file(QStringLiteral("in/") + QLatin1String(name), "abc"));
    LHFileManager manager;
    Caller caller;
    // "b" goes away while "a" is copied.
    caller.onReport = [&](const Report &report) {
        if (report.source == m_dir->url(QStringLiteral("in/a")))
            QFile::remove(m_dir->path(QStringLiteral("in/b")));
    };
    // Three items, so that one comes after the missing one and shows that the group went on.
    startGroup(manager, caller, {"a", "b", "c"}, QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.ended(); }));
    QCOMPARE(caller.failures.size(), 1);
    QCOMPARE(caller.failures.first().source, m_dir->url(QStringLiteral("in/b")));
    QCOMPARE(caller.failures.first().error.code(), qint64(platform::FileNoSuchFileError));
    QCOMPARE(entries(m_dir->path(QStringLiteral("out"))), QStringList({"a", "c"}));
}

// Starts a second group on a busy copier. The first must go on reporting to its own blocks, and
// the second must neither report nor leave a file in “out”.
void TestLHFileManager::secondStartWhileAGroupRunsIsIgnored()
{
    QVERIFY(m_dir->file(QStringLiteral("in/a"), "a"));
    QVERIFY(m_dir->file(QStringLiteral("in/b"), "b"));
    LHFileManager manager;
    Caller first;
    Caller second;
    startGroup(manager, first, {QStringLiteral("a")}, QStringLiteral("out"));
    startGroup(manager, second, {QStringLiteral("b")}, QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return first.ended(); }));
    QVERIFY(second.reports.isEmpty());
    QCOMPARE(entries(m_dir->path(QStringLiteral("out"))), QStringList {"a"});
}

// The first progress report answers with a stop while “big” is being written. The partial file
// must go, “next” must not start, and the delegate must hear of it once.
void TestLHFileManager::stopDuringAnItem()
{
    // 4 << 20 is 4,194,304 bytes, enough for the copy to be still under way after its first chunk.
    QVERIFY(m_dir->file(QStringLiteral("in/big"), QByteArray(4 << 20, 'b')));
    QVERIFY(m_dir->file(QStringLiteral("in/next"), "n"));
    LHFileManager manager;
    Caller caller;
    caller.stopAtReport = 0;
    std::atomic<bool> cancelled {false};
    // The notification that the copy was cancelled opens the hook below. Without waiting for it,
    // the copy could run to its end before the stop took effect.
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(CopyFileInBackgroundFileManagerCancelledCopyingURLNotification),
        &manager, [&](const platform::Notification &) { cancelled = true; });
    // The copy holds after its first chunk until the stop has reached it.
    manager.setCopyProgressHookForTesting([&](qint64 done) {
        if (done > 0)
            while (!cancelled)
                std::this_thread::yield();
    });
    startGroup(manager, caller, {QStringLiteral("big"), QStringLiteral("next")},
               QStringLiteral("out"));
    // Waits for both, as the word to the delegate and the cancelling of the copy need not come in
    // a fixed order.
    QVERIFY(waitUntil([&] { return caller.aborted > 0 && cancelled; }));
    // The observer refers to a local flag of this test, so it is removed before that flag goes out
    // of use.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    QCOMPARE(caller.aborted, 1);
    QCOMPARE(caller.abortedBy, &manager);
    QVERIFY(manager.wasCopyOperationAbortedByCaller());
    QVERIFY(!manager.isGroupCopyOperationInProgress());
    // The group is over before the partial file is gone: it is removed on the copying side, so the
    // test has to wait for it.
    QVERIFY(waitUntil([&] { return !QFileInfo::exists(m_dir->path(QStringLiteral("out/big"))); }));
    QVERIFY(waitUntil([&] { return manager.finishedDestinationURLs().isEmpty(); }));
    // The report that answered with the stop is the last one: no final report follows, so ended()
    // stays false for a stopped group.
    QCOMPARE(caller.reports.size(), 1);
    QVERIFY(caller.failures.isEmpty());
    QVERIFY(entries(m_dir->path(QStringLiteral("out"))).isEmpty());
    // A partial copy is deleted outright and not put in the trash.
    QVERIFY(entries(m_trash + QLatin1String("/files")).isEmpty());
}

// The stop comes with the report that “a” is finished, when no copy is under way. There is nothing
// to take back then, and the delegate must still be told.
void TestLHFileManager::stopBetweenItems()
{
    QVERIFY(m_dir->file(QStringLiteral("in/a"), "a"));
    QVERIFY(m_dir->file(QStringLiteral("in/b"), "b"));
    LHFileManager manager;
    Caller caller;
    caller.stopAtReport = 0; // the report that "a" is done
    startGroup(manager, caller, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("out"));
    QVERIFY(waitUntil([&] { return caller.aborted > 0; }));
    QVERIFY(!manager.isGroupCopyOperationInProgress());
    QCOMPARE(caller.aborted, 1);
    QCOMPARE(caller.reports.size(), 1);
    QCOMPARE(caller.reports.first().destination, m_dir->url(QStringLiteral("out/a")));
    // The finished item stays; the next never starts.
    QVERIFY(!waitUntil([&] { return manager.isFileCopyInProgress() || caller.reports.size() > 1; },
                       std::chrono::milliseconds(300)));
    // Unlike a copy stopped half way, the finished “a” is kept.
    QCOMPARE(entries(m_dir->path(QStringLiteral("out"))), QStringList {"a"});
}

// Names that are not UTF-8, made by their bytes: a copy must tell them apart from the names that
// lossy decoding folds them into, both when it looks for a free name and when it checks for a
// clash.
void TestLHFileManager::byteNamesCopy_data()
{
    // Names are given as bytes, because a QString made by lossy decoding could not hold them
    // apart. An empty “into” means the source's own folder; clashes is how many questions are
    // expected.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("into");
    QTest::addColumn<QList<QByteArray>>("alreadyThere");
    QTest::addColumn<quint64>("answer");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("clashes");
    // The item meets itself, a true clash, and “keep both” is the answer. The new name must keep
    // the byte \xe9 as it is and add “ copy 1” after it.
    QTest::newRow("duplicate in its own folder")
        << QByteArray("caf\xe9.txt") << QByteArray() << QList<QByteArray> {} << quint64(2)
        << QList<QByteArray> {"caf\xe9.txt", "caf\xe9 copy 1.txt"} << 1;
    // \xe9 followed by a dot is not valid UTF-8, and lossy decoding turns it into U+FFFD, whose
    // UTF-8 form is \xef\xbf\xbd. Seen that way both names look the same. The answer is Replace,
    // so a mistaken clash would also cost the other file.
    QTest::newRow("beside its U+FFFD twin")
        << QByteArray("caf\xe9.txt") << QByteArray("out")
        << QList<QByteArray> {"caf\xef\xbf\xbd.txt"} << quint64(1)
        << QList<QByteArray> {"caf\xef\xbf\xbd.txt", "caf\xe9.txt"} << 0;
    // The same with two look-alikes, one with U+FFFD and one with the question mark that other
    // conversions put in. All three names must end up side by side.
    QTest::newRow("beside its UTF-8 look-alike")
        << QByteArray("report\xff.txt") << QByteArray("out")
        << QList<QByteArray> {"report\xef\xbf\xbd.txt", "report?.txt"} << quint64(1)
        << QList<QByteArray> {"report?.txt", "report\xef\xbf\xbd.txt", "report\xff.txt"} << 0;
}

// Works on bytes from making the files to listing them, and checks each file's contents, since a
// mix-up of two names could leave the right number of files with the wrong text.
void TestLHFileManager::byteNamesCopy()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, into);
    QFETCH(QList<QByteArray>, alreadyThere);
    QFETCH(quint64, answer);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, clashes);
    ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.writeFile(source, "new"));
    // A prefix for names relative to the test folder: “out/” or nothing.
    const QByteArray target = into.isEmpty() ? QByteArray() : into + '/';
    if (!into.isEmpty())
        QVERIFY(folder.makeFolder(into));
    // Each file holds “old ” and its own name, so the check at the end can tell them from each
    // other and from the new one.
    for (const QByteArray &name : alreadyThere)
        QVERIFY(folder.writeFile(target + name, "old " + name));

    LHFileManager manager;
    Caller caller;
    // Every answer the same: an engine that mistakes one name for another asks again and again.
    caller.answers = QList<quint64>(8, answer);
    manager.setFilesCopyDelegate(&caller);
    const QString folderPath = into.isEmpty() ? folder.path() : folder.path(into);
    manager.copyItemsOnBackgroundThreadAtURLs({QUrl::fromLocalFile(folder.path(source))},
                                              QUrl::fromLocalFile(folderPath + u'/'),
                                              caller.progress(), caller.errors());
    // Waits for the group to be over in whatever way, so that one that gave up early fails at the
    // next line and not by a long wait.
    QVERIFY(waitUntil([&] { return !manager.isGroupCopyOperationInProgress(); }));
    QVERIFY(caller.ended());
    QCOMPARE(caller.failures.size(), clashes);
    QCOMPARE(caller.aborted, 0);

    QList<QByteArray> names = entryBytes(folderPath);
    if (!into.isEmpty())
        names.removeOne(into);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    for (const QByteArray &name : alreadyThere)
        QCOMPARE(readFile(folder.path(target + name)), "old " + name);
    QCOMPARE(readFile(folder.path(source)), QByteArray("new"));
    // Reading through the reported URL shows that the odd bytes survive the way from file name to
    // URL and back.
    QCOMPARE(readFile(caller.reports.constLast().destination.toLocalFile()), QByteArray("new"));
    // Nothing went to the trash.
    QVERIFY(entries(m_trash + QLatin1String("/files")).isEmpty());
}

// An answer that changes nothing (the clash is back each time it is replaced) must not go round
// for ever: the second identical error for the item ends the group with a message saying why.
void TestLHFileManager::sameErrorTwiceForAnItemStopsTheGroup()
{
    QVERIFY(m_dir->file(QStringLiteral("in/a.txt"), "new"));
    QVERIFY(m_dir->file(QStringLiteral("in/b.txt"), "b"));
    QVERIFY(m_dir->file(QStringLiteral("out/a.txt"), "old"));
    LHFileManager manager;
    Caller caller;
    manager.setFilesCopyDelegate(&caller);
    // Counts the times the clash is put to the caller, apart from failures, which also holds the
    // closing message.
    int clashes = 0;
    manager.copyItemsOnBackgroundThreadAtURLs(
        {m_dir->url(QStringLiteral("in/a.txt")), m_dir->url(QStringLiteral("in/b.txt"))},
        m_dir->folderURL(QStringLiteral("out")), caller.progress(),
        [&](const QUrl &source, const platform::Error &error, LHFileManager::AnswerBlock answer) {
            caller.failures.append({source, error});
            // The closing message comes through the same block. It is no clash, so it is answered
            // with 0 and nothing is put back.
            if (!error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError)) {
                answer(0);
                return;
            }
            ++clashes;
            // Replace; the old item is trashed at once, and something puts it back before the
            // copy tries again.
            answer(1);
            // Makes the clash return before the copy is tried again. The old file has to be in the
            // trash by now, or this would just overwrite it and the case would be another one.
            QVERIFY(m_dir->file(QStringLiteral("out/a.txt"), "again"));
        });
    QVERIFY(waitUntil([&] { return !manager.isGroupCopyOperationInProgress(); }));
    // The caller is asked once; the second clash is not put to it again but ends the group.
    QCOMPARE(clashes, 1);
    // The clash that was asked about, then the message that ended the group.
    QCOMPARE(caller.failures.size(), 2);
    const platform::Error said = caller.failures.constLast().error;
    QVERIFY(!said.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError));
    // The text names the item and repeats the cause, so that the person sees why the copy stopped
    // without the clash being asked again.
    QCOMPARE(said.localizedDescription(),
             QStringLiteral("The copy stopped: “a.txt” met the same error twice in a row. An item "
                            "named “a.txt” is already there."));
    // The group ends the way a stop does: the delegate is told once and the copy counts as
    // aborted, though no report asked for it.
    QCOMPARE(caller.aborted, 1);
    QVERIFY(manager.wasCopyOperationAbortedByCaller());
    // The group stopped there: the next item was never copied.
    QVERIFY(!QFileInfo::exists(m_dir->path(QStringLiteral("out/b.txt"))));
    // The last file put there is untouched, so the copier did not replace it a second time.
    QCOMPARE(readFile(m_dir->path(QStringLiteral("out/a.txt"))), QByteArray("again"));
}

// The row's Stop: the group ends at once, whatever step it is at, and the item under way is
// taken back.
void TestLHFileManager::abandonEndsTheGroupWhileAnItemCopies()
{
    QVERIFY(m_dir->file(QStringLiteral("in/big"), QByteArray(1 << 20, 'b')));
    QVERIFY(m_dir->file(QStringLiteral("in/next"), "n"));
    LHFileManager manager;
    Caller caller;
    std::atomic<bool> held {false};
    std::atomic<bool> release {false};
    // Keeps “big” at its first chunk until the stop was given, so the stop is sure to come while
    // the item is half written.
    manager.setCopyProgressHookForTesting([&](qint64 done) {
        if (done == 0)
            return;
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    startGroup(manager, caller, {QStringLiteral("big"), QStringLiteral("next")},
               QStringLiteral("out"));
    // Kept and checked after the copy was let go: a failed check here would leave the function
    // with the hook still spinning.
    const bool reached = waitUntil([&] { return held.load(); });
    manager.abandonGroupCopyOperation();
    release = true;
    QVERIFY(reached);
    // Checked without waiting: abandonGroupCopyOperation() ends the group and tells the delegate
    // before it returns, even though the copy was held all that time.
    QCOMPARE(caller.aborted, 1);
    QVERIFY(!manager.isGroupCopyOperationInProgress());
    // The partial file goes after the copy has left its hook, so this part is waited for. The
    // empty folder also shows that “next” was not copied.
    QVERIFY(waitUntil([&] { return entries(m_dir->path(QStringLiteral("out"))).isEmpty(); }));
    QVERIFY(caller.failures.isEmpty());
    // A second Stop after the end does nothing.
    manager.abandonGroupCopyOperation();
    QCOMPARE(caller.aborted, 1);
}

QTEST_GUILESS_MAIN(TestLHFileManager)
#include "tst_lhfilemanager.moc"
