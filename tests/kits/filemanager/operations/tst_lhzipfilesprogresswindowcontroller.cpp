// The compress window with a stand-in in zip's place: how zip is run for one item, for several
// and for items at different depths; where the archive lands (numbered when its name is taken);
// the limit of 19 running jobs and the refused duplicate; a failing zip, one that cannot start and
// an archive that cannot be placed; and undo and redo of the step.
#include "AnnouncementLog.h"
#include "CopyJobFixtures.h"
#include "ZipJobFixtures.h"

#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileURLs.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/ByteNamedFolder.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

using namespace copyfixtures;
using namespace zipfixtures;

using operationfixtures::AnnouncementLog;

namespace {

using Window = LHZipFilesProgressWindowController;

// The tests share one window, so a job left over from one test would show up in the counts of the
// next. That is why cleanup() waits for the job list to empty before it takes the folders away.
Window *window()
{
    return Window::sharedZipFilesProgressWindowController();
}

// The list holds running and waiting jobs alike. An empty list does not prove that the
// notification or the alert has arrived, so tests that look at those wait for them separately.
bool waitForNoJobs()
{
    return fixtures::waitUntil([] { return window()->allPendingItemsToZip().isEmpty(); });
}

// The notifications the window posted: (URL, seconds, token or "<none>").
struct Posted
{
    QUrl url;
    double seconds = -1;
    QString token;
};

// A log must exist before the job whose notification it is to count. Its observer captures this,
// so the destructor removes it before m_posted goes away.
class NotificationLog
{
public:
    NotificationLog()
    {
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            QLatin1String(LHZipFilesProgressWindowControllerDidCompressFileNotification), window(),
            [this](const platform::Notification &notification) {
                const QVariantMap info = notification.userInfo;
                const QString tokenKey = QLatin1String(
                    LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey);
                m_posted.append(
                    {info
                         .value(QLatin1String(
                             LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey))
                         .toUrl(),
                     info
                         .value(QLatin1String(
                             LHZipFilesProgressWindowControllerDidCompressedFileHowLongDidItTakeToCompleteKey))
                         .toDouble(),
                     info.contains(tokenKey) ? info.value(tokenKey).toString()
                                             : QStringLiteral("<none>")});
            });
    }
    ~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    const QList<Posted> &posted() const { return m_posted; }

private:
    platform::ObserverToken m_token;
    QList<Posted> m_posted;
};

// The folders of this process inside the private temporary root.
QStringList temporaryFolders()
{
    // The names come sorted, which is QDir's default, so two calls can be compared directly to see
    // whether a job's folder has gone.
    return QDir(platform::PrivateTemporaryFolder::rootPath())
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// The entry names an archive's central directory holds, as bytes.
QList<QByteArray> entryNamesOf(const QByteArray &archive)
{
    // In a central directory record of the zip format the name's length is a 16-bit little-endian
    // number at byte 28, and the name itself follows the 46 fixed bytes.
    constexpr qsizetype NameLengthAt = 28;
    constexpr qsizetype NameAt = 46;
    QList<QByteArray> names;
    // The bound makes sure that all 46 fixed bytes are there before the length is read, and mid()
    // shortens a name that would run past the end. The next search starts one byte further on,
    // otherwise it would find the same record again.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0 && at + NameAt <= archive.size();
         at = archive.indexOf("PK\x01\x02", at + 1)) {
        const quint16 length = qFromLittleEndian<quint16>(archive.constData() + at + NameLengthAt);
        names.append(archive.mid(at + NameAt, length));
    }
    // Sorting makes the result independent of the order in which zip stored the entries. Expected
    // lists must therefore be in byte order too, as "other.txt" before "report\xff.txt" is.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestZipFilesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowKeepsItsIndicatorInPlace();
    void runsZipInTheItemsFolder_data();
    void runsZipInTheItemsFolder();
    void numbersTheArchiveWhenItsNameIsTaken();
    void runsAtMostNineteenAndRefusesTheSameItemsTwice();
    void failingZipEndsTheRowWithAnAlert();
    void zipThatCannotStartEndsLikeAStop();
    void byteNamesGoIntoTheArchiveAsThemselves_data();
    void byteNamesGoIntoTheArchiveAsThemselves();
    void archiveThatCannotBePlacedIsReportedAndRemoved();
    void undoAndRedoMoveTheArchive();
    void withoutUndoManagerTheArchiveIsStillPlaced();
    void quitEndsRunningZipsAndRemovesTheirFolders();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_standInDir;
    std::unique_ptr<ZipStandIn> m_zip;
    std::unique_ptr<LHFileManagementUndoManager> m_undo;
    QStringList m_alerts;
};

void TestZipFilesWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    // Each alert is answered at once with its first button, so no test waits for a click. Title
    // and text are joined with a bar, which lets one comparison cover both.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText() + u'|' + alert.informativeText();
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestZipFilesWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_standInDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_standInDir->isValid());
    m_zip = std::make_unique<ZipStandIn>(m_standInDir->path());
    m_undo = std::make_unique<LHFileManagementUndoManager>();
    m_alerts.clear();
}

void TestZipFilesWindow::cleanup()
{
    // A test that called hold(), or failed before its own release, still has zips waiting. They
    // must be let go first, or the wait below would run into its time limit.
    m_zip->release();
    QVERIFY(waitForNoJobs());
    // Takes back the clock that failingZipEndsTheRowWithAnAlert() moved ahead, so that undo steps
    // of later tests do not meet it.
    LHUndoPromiseClock::setNowFunctionForTesting({});
    // The jobs were given plain pointers to this undo manager, so it may go only after the wait
    // above has seen the last job end.
    m_undo.reset();
    m_zip.reset();
    m_dir.reset();
}

// 472 x 69, the indicator's lower left corner at (60, 23) from the row's lower left corner, also
// once the row is wider or taller.
void TestZipFilesWindow::rowKeepsItsIndicatorInPlace()
{
    LHZipFilesProgressViewController row;
    QWidget *view = row.view();
    QCOMPARE(view->size(), QSize(472, 69));
    // Shown, as in the window: a hidden widget gets its resize only once shown.
    view->show();
    // The starting size, a wider row and a taller one: the indicator has to keep its distance from
    // the left and from the bottom edge, not from the top.
    for (const QSize size : {QSize(472, 69), QSize(600, 69), QSize(520, 90)}) {
        view->setFixedSize(size);
        const QRect bar = row.progressIndicator()->geometry();
        QCOMPARE(bar.left(), 60);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. At height 69 it has
        // to be 45, as 69 - 46 = 23; at height 90 it has to be 66, as 90 - 67 = 23.
        QCOMPARE(size.height() - (bar.bottom() + 1), 23);
        QVERIFY(row.stopButton()->geometry().right() < size.width());
    }
    // It only moves: zip's share of the work is not known.
    QCOMPARE(row.progressIndicator()->maximum(), 0);
}

void TestZipFilesWindow::runsZipInTheItemsFolder_data()
{
    // The files are created, the items are handed to the window, and a trailing slash marks an
    // item to pass as a folder URL. An empty workingFolder stands for the test's own folder. The
    // names are what zip must receive, relative to its working folder, and archive is where the
    // result must land.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("differentLevels");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("archive");

    QTest::newRow("one folder") << QStringList {QStringLiteral("Photos/a.jpg")}
                                << QStringList {QStringLiteral("Photos/")} << false << QString()
                                << QStringList {QStringLiteral("Photos")}
                                << QStringLiteral("Photos.zip");
    QTest::newRow("one file, its extension replaced")
        << QStringList {QStringLiteral("Report.pdf")} << QStringList {QStringLiteral("Report.pdf")}
        << false << QString() << QStringList {QStringLiteral("Report.pdf")}
        << QStringLiteral("Report.zip");
    // The space belongs to the name. If it were trimmed anywhere on the way, zip would be asked
    // for a file "tail" that does not exist.
    QTest::newRow("name ending with a space, passed unchanged")
        << QStringList {QStringLiteral("tail ")} << QStringList {QStringLiteral("tail ")} << false
        << QString() << QStringList {QStringLiteral("tail ")} << QStringLiteral("tail .zip");
    // With more than one item there is no single name to borrow, so the archive is called
    // Archive.zip.
    QTest::newRow("two items of one folder")
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b/c.txt")}
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b/")} << false << QString()
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b")}
        << QStringLiteral("Archive.zip");
    // The shallowest item is a/b/x, its folder is a/b and the parent of that is a, so zip runs in
    // a and gets b/c/y and b/x. The archive follows another rule: it lands beside the first item
    // of the list, a/b/c/y, and so in a/b/c.
    QTest::newRow("different levels allowed: from the parent of the shallowest item's folder")
        << QStringList {QStringLiteral("a/b/x"), QStringLiteral("a/b/c/y")}
        << QStringList {QStringLiteral("a/b/c/y"), QStringLiteral("a/b/x")} << true
        << QStringLiteral("a") << QStringList {QStringLiteral("b/c/y"), QStringLiteral("b/x")}
        << QStringLiteral("a/b/c/Archive.zip");
    // The same files with the flag off and a/b/x first: zip runs in that item's folder a/b,
    // reaches the deeper item as c/y, and the archive lands in a/b as well.
    QTest::newRow("different levels not allowed: from the first item's folder")
        << QStringList {QStringLiteral("a/b/x"), QStringLiteral("a/b/c/y")}
        << QStringList {QStringLiteral("a/b/x"), QStringLiteral("a/b/c/y")} << false
        << QStringLiteral("a/b") << QStringList {QStringLiteral("x"), QStringLiteral("c/y")}
        << QStringLiteral("a/b/Archive.zip");
    // The flag alone does not move zip one folder up. Both items lie in a, so zip runs in a itself
    // and gets the bare names.
    QTest::newRow("different levels allowed, one folder")
        << QStringList {QStringLiteral("a/x"), QStringLiteral("a/y")}
        << QStringList {QStringLiteral("a/x"), QStringLiteral("a/y")} << true << QStringLiteral("a")
        << QStringList {QStringLiteral("x"), QStringLiteral("y")}
        << QStringLiteral("a/Archive.zip");
}

void TestZipFilesWindow::runsZipInTheItemsFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, items);
    QFETCH(bool, differentLevels);
    QFETCH(QString, workingFolder);
    QFETCH(QStringList, names);
    QFETCH(QString, archive);

    for (const QString &file : files) {
        QVERIFY(QDir().mkpath(QFileInfo(path(file)).path()));
        QVERIFY(!writeFile(path(file), "data").isEmpty());
    }
    QList<QUrl> urls;
    for (const QString &item : items)
        urls << (item.endsWith(u'/') ? folderUrl(path(item.chopped(1))) : url(path(item)));

    NotificationLog log;
    window()->compressFilesAtURLsToSingleArchive(urls, differentLevels, m_undo.get(),
                                                 QStringLiteral("pane 1"));
    QVERIFY(waitForNoJobs());
    // The notification is waited for separately, since the job list can be empty before it is
    // posted.
    QTRY_COMPARE_WITH_TIMEOUT(log.posted().size(), 1, 30000);

    const QList<Run> runs = m_zip->runs();
    QCOMPARE(runs.size(), 1);
    const Run run = runs.first();
    QCOMPARE(run.workingDirectory, workingFolder.isEmpty() ? m_dir->path() : path(workingFolder));
    const QString temporaryArchive = run.archivePath();
    QCOMPARE(QFileInfo(temporaryArchive).fileName(), QFileInfo(archive).fileName());
    // Built in a folder of its own inside the program's private temporary folder.
    QCOMPARE(QFileInfo(QFileInfo(temporaryArchive).path()).path(),
             platform::PrivateTemporaryFolder::rootPath());
    // The order matters: options, then the archive, then "--", after which a name that begins with
    // a hyphen can no longer be taken for an option. -r makes zip go into folders, and -y stores
    // symbolic links as links. The item names come last, in the order in which they were handed
    // over.
    QCOMPARE(run.arguments,
             (QStringList {QStringLiteral("-db"), QStringLiteral("-dc"),
                           QStringLiteral("--verbose"), QStringLiteral("-y"), QStringLiteral("-r"),
                           temporaryArchive, QStringLiteral("--")} +
              names));

    QCOMPARE(log.posted().first().url, url(path(archive)));
    // A real run takes measurable time. Redo, which only moves the finished archive, is expected
    // to post exactly 0.
    QVERIFY(log.posted().first().seconds > 0);
    QCOMPARE(log.posted().first().token, QStringLiteral("pane 1"));
    QCOMPARE(readFile(path(archive)), "zip of " + names.last().toUtf8());
    QVERIFY(!QFileInfo::exists(temporaryArchive));
    // Compressing must leave the items themselves where they are.
    for (const QString &file : files)
        QVERIFY(QFileInfo::exists(path(file)));
    QCOMPARE(m_undo->undoActionName(),
             urls.size() > 1 ? QStringLiteral("Compress %1 items").arg(urls.size())
                             : QStringLiteral("Compress"));
}

void TestZipFilesWindow::numbersTheArchiveWhenItsNameIsTaken()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("Photos"))));
    NotificationLog log;
    // Each round waits for its job to end, because the same folder would be refused while its
    // first job is still pending. The first round takes Photos.zip, so the second has to become
    // Photos 1.zip.
    for (int round = 0; round < 2; ++round) {
        window()->compressFileAtURL(folderUrl(path(QStringLiteral("Photos"))), nullptr, {});
        QVERIFY(waitForNoJobs());
        QTRY_COMPARE_WITH_TIMEOUT(log.posted().size(), round + 1, 30000);
    }
    QCOMPARE(log.posted().at(0).url, url(path(QStringLiteral("Photos.zip"))));
    QCOMPARE(log.posted().at(1).url, url(path(QStringLiteral("Photos 1.zip"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Photos.zip"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Photos 1.zip"))));
}

// 19 zips run, later jobs wait and start one for one when a running job is stopped or ends; the
// same items in the same order are refused while pending, running or waiting, in another order
// they are a new job.
void TestZipFilesWindow::runsAtMostNineteenAndRefusesTheSameItemsTwice()
{
    m_zip->hold();
    NotificationLog log;
    QList<QUrl> files;
    // Padding to two digits gives f00 to f20, so no name is the beginning of another when runs are
    // looked up. Only the first twenty get a job of their own; f20 is kept for the pairs further
    // down.
    for (int i = 0; i < 21; ++i)
        files << url(writeFile(path(QStringLiteral("f%1").arg(i, 2, 10, QChar(u'0'))), "x"));
    for (int i = 0; i < 20; ++i)
        window()->compressFileAtURL(files[i], m_undo.get(), {});

    // runs() counts every zip started so far, not those still running, so it only grows in this
    // test: 19 here, 20 after the stop, 21 after f07 ends and 22 at the end.
    QVERIFY(fixtures::waitUntil([&] { return m_zip->runs().size() == 19; }));
    QCOMPARE(window()->compressFilesViewControllers().size(), 19);
    QCOMPARE(window()->itemsInOnDeckCircle().size(), 1);
    QCOMPARE(window()->itemsInOnDeckCircle().first()->filesToCompress(), QList<QUrl> {files[19]});
    QCOMPARE(window()->allPendingItemsToZip().size(), 20);

    // The row shows zip's latest line.
    LHZipFilesProgressViewController *first = window()->compressFilesViewControllers().first();
    QTRY_VERIFY_WITH_TIMEOUT(first->subtitleLabel()->text().contains(QLatin1String("adding: f00")),
                             30000);

    // The waiting job's items and a running job's items are refused; two items in the other order
    // are not the same job.
    window()->compressFileAtURL(files[19], m_undo.get(), {});
    window()->compressFileAtURL(files[3], m_undo.get(), {});
    // The refusal comes within the call itself, so the alerts are compared without waiting. The
    // title names the refused item.
    QCOMPARE(m_alerts,
             (QStringList {QStringLiteral("Not compressing f19|Not compressing multiple files "
                                          "because operation is already in progress."),
                           QStringLiteral("Not compressing f03|Not compressing multiple files "
                                          "because operation is already in progress.")}));
    QCOMPARE(window()->allPendingItemsToZip().size(), 20);

    // Stopping a running row starts the waiting job and takes the stopped job's folder away.
    const Run stopped = m_zip->runFor(QStringLiteral("f03"));
    QVERIFY(QFileInfo::exists(QFileInfo(stopped.archivePath()).path()));
    // Rows stand in the order in which their jobs started, so index 3 is the row of f03. Its run
    // was looked up before the stop, as the folder to watch is taken from there.
    window()->compressFilesViewControllers().at(3)->stopButtonAction();
    QVERIFY(fixtures::waitUntil([&] { return m_zip->runs().size() == 20; }));
    QVERIFY(!m_zip->runFor(QStringLiteral("f19")).arguments.isEmpty());
    QVERIFY(window()->itemsInOnDeckCircle().isEmpty());
    QVERIFY(fixtures::waitUntil(
        [&] { return !QFileInfo::exists(QFileInfo(stopped.archivePath()).path()); }));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("f03.zip"))));

    // A job that ends lets the next waiting one start.
    window()->compressFilesAtURLsToSingleArchive({files[20], files[0]}, false, m_undo.get(), {});
    window()->compressFilesAtURLsToSingleArchive({files[0], files[20]}, false, m_undo.get(), {});
    QCOMPARE(m_alerts.size(), 2);
    QCOMPARE(window()->itemsInOnDeckCircle().size(), 2);
    m_zip->releaseOne(m_zip->runFor(QStringLiteral("f07")).pid);
    QVERIFY(fixtures::waitUntil([&] { return m_zip->runs().size() == 21; }));
    QVERIFY(fixtures::waitUntil([] { return window()->itemsInOnDeckCircle().size() == 1; }));
    QVERIFY(
        fixtures::waitUntil([&] { return QFileInfo::exists(path(QStringLiteral("f07.zip"))); }));

    m_zip->release();
    QVERIFY(waitForNoJobs());
    QVERIFY(fixtures::waitUntil([] { return !window()->window()->isVisible(); }));
    // Twenty jobs of one item and two pairs make 22 runs. The two refused calls started nothing.
    QCOMPARE(m_zip->runs().size(), 22);
    // Every job but the stopped one placed its archive.
    QVERIFY(fixtures::waitUntil([&] { return log.posted().size() == 21; }));
}

// zip ends with status 12: the row goes, one alert tells the items, the status and zip's last
// error lines, nothing is announced, the folder with the partial archive goes, and the unfilled
// undo step is dropped once it expired.
void TestZipFilesWindow::failingZipEndsTheRowWithAnAlert()
{
    m_zip->failWith("zip warning: name not matched: Notes\nzip error: Nothing to do! (try: zip)\n");
    const QUrl notes = url(writeFile(path(QStringLiteral("Notes")), "n"));
    NotificationLog log;
    window()->compressFileAtURL(notes, m_undo.get(), QStringLiteral("pane"));
    QVERIFY(waitForNoJobs());
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
    // The text begins with the status, then a blank line, then the error lines without their final
    // line break.
    QCOMPARE(m_alerts.first(),
             QStringLiteral("Could not compress Notes|zip ended with status 12.\n\nzip warning: "
                            "name not matched: Notes\nzip error: Nothing to do! (try: zip)"));
    const Run run = m_zip->runFor(QStringLiteral("Notes"));
    QVERIFY(fixtures::waitUntil(
        [&] { return !QFileInfo::exists(QFileInfo(run.archivePath()).path()); }));
    QVERIFY(log.posted().isEmpty());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("Notes.zip"))));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Notes"))));

    // The time is read before the clock is replaced and is captured by value, so the test clock
    // stands still six seconds ahead. That is late enough for a step that was never filled to
    // count as expired, without the test having to wait.
    const auto later = LHUndoPromiseClock::now() + std::chrono::seconds(6);
    LHUndoPromiseClock::setNowFunctionForTesting([later] { return later; });
    QVERIFY(!m_undo->canUndo());
    // canUndo() is false at once, while the step itself leaves the stack a little later, so only
    // the count is waited for.
    QVERIFY(fixtures::waitUntil([&] { return m_undo->undoCount() == 0; }));
}

// The row ends as a stop does, with one alert: nothing fails without a word.
void TestZipFilesWindow::zipThatCannotStartEndsLikeAStop()
{
    // Nothing is ever created at this path, so starting the program has to fail.
    LHZipFilesProgressViewController::setZipProgramPathForTesting(path(QStringLiteral("no-zip")));
    // Taken before the job starts. Comparing with this list later shows that the job's own folder
    // is gone, whatever earlier tests left there.
    const QStringList before = temporaryFolders();
    NotificationLog log;
    window()->compressFileAtURL(url(writeFile(path(QStringLiteral("x")), "x")), m_undo.get(), {});
    QCOMPARE(window()->compressFilesViewControllers().size(), 1);
    QVERIFY(waitForNoJobs());
    QVERIFY(window()->compressFilesViewControllers().isEmpty());
    QVERIFY(fixtures::waitUntil([&] { return temporaryFolders() == before; }));
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
    // Only the beginning is compared, because the reason that follows comes from the system and
    // can differ.
    QVERIFY2(m_alerts.first().startsWith(QStringLiteral("Could not compress x|zip could not be "
                                                        "started: ")),
             qPrintable(m_alerts.first()));
    QVERIFY(log.posted().isEmpty());
}

void TestZipFilesWindow::byteNamesGoIntoTheArchiveAsThemselves_data()
{
    QTest::addColumn<QList<QByteArray>>("items");
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("two items, one named with a lone 0xFF")
        << QList<QByteArray> {"other.txt", "report\xff.txt"} << QByteArray("Archive.zip");
    QTest::newRow("one item named with a lone 0xFF")
        << QList<QByteArray> {"report\xff.txt"} << QByteArray("report\xff.zip");
    // In UTF-8 the byte E9 opens a sequence of three bytes, and the full stop after it breaks that
    // sequence. The name therefore cannot be decoded and encoded again without loss; the bytes
    // have to be carried through as they are.
    QTest::newRow("one item named in Latin-1")
        << QList<QByteArray> {"caf\xe9.txt"} << QByteArray("caf\xe9.zip");
}

// With the real zip, beside files whose names show the same: the archive holds the items' own
// names, and it is placed under its own name.
void TestZipFilesWindow::byteNamesGoIntoTheArchiveAsThemselves()
{
    QFETCH(QList<QByteArray>, items);
    QFETCH(QByteArray, archive);
    LHZipFilesProgressViewController::setZipProgramPathForTesting({});
    if (!QFileInfo::exists(LHZipFilesProgressViewController::zipProgramPath()))
        QSKIP("zip is not installed");
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QList<QUrl> urls;
    for (const QByteArray &item : items) {
        QVERIFY(folder.writeFile(item, "own " + item));
        urls.append(platform::fileURLFromLocalPath(folder.path(item)));
    }
    // EF BF BD is the UTF-8 form of U+FFFD, the sign that takes the place of an undecodable byte.
    // Were an item's name turned into plain text on the way, zip would find one of these two files
    // and pack it without any error.
    QVERIFY(folder.writeFile("report\xef\xbf\xbd.txt", "look-alike"));
    QVERIFY(folder.writeFile("caf\xef\xbf\xbd.txt", "look-alike"));

    NotificationLog log;
    if (urls.size() == 1)
        window()->compressFileAtURL(urls.first(), m_undo.get(), {});
    else
        window()->compressFilesAtURLsToSingleArchive(urls, false, m_undo.get(), {});
    QVERIFY(waitForNoJobs());
    // Either outcome ends the wait. If the job fails, the next comparison prints the alert at once
    // and the test does not sit out the 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(log.posted().size() + m_alerts.size(), 1, 30000);
    QCOMPARE(m_alerts, QStringList());
    QCOMPARE(platform::encodeFileName(log.posted().first().url.toLocalFile()),
             folder.bytes() + '/' + archive);
    QFile placed;
    QVERIFY(platform::openForReading(placed, folder.path(archive)));
    QCOMPARE(entryNamesOf(placed.readAll()), items);
}

// The items' folder went away while zip ran: the alert says why, and the archive goes with its
// folder.
void TestZipFilesWindow::archiveThatCannotBePlacedIsReportedAndRemoved()
{
    m_zip->hold();
    QVERIFY(QDir().mkpath(path(QStringLiteral("gone"))));
    window()->compressFileAtURL(url(writeFile(path(QStringLiteral("gone/x")), "x")), m_undo.get(),
                                {});
    // zip must be running before the folder is removed. Otherwise the job could fail at the start
    // for want of a working folder, and placing the archive would never be tried.
    QVERIFY(fixtures::waitUntil([&] { return m_zip->runs().size() == 1; }));
    QVERIFY(QDir(path(QStringLiteral("gone"))).removeRecursively());
    NotificationLog log;
    m_zip->release();
    QVERIFY(waitForNoJobs());
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
    QVERIFY2(m_alerts.first().startsWith(
                 QStringLiteral("Compress could not place the archive “x.zip” in “gone”.|")),
             qPrintable(m_alerts.first()));
    // The reason after the bar is the system's own wording, so it is only required not to be
    // empty.
    QVERIFY(m_alerts.first().size() > m_alerts.first().indexOf(u'|') + 1);
    const QString temporaryFolder = QFileInfo(m_zip->runs().first().archivePath()).path();
    QVERIFY(fixtures::waitUntil([&] { return !QFileInfo::exists(temporaryFolder); }));
    QVERIFY(log.posted().isEmpty());
}

// Undo moves the archive back into its temporary folder, redo brings it back and announces it as
// a new compression, and so on alternately.
void TestZipFilesWindow::undoAndRedoMoveTheArchive()
{
    const QString item = writeFile(path(QStringLiteral("Report.pdf")), "r");
    const QString placed = path(QStringLiteral("Report.zip"));
    NotificationLog log;
    window()->compressFileAtURL(url(item), m_undo.get(), QStringLiteral("pane"));
    QVERIFY(waitForNoJobs());
    QVERIFY(fixtures::waitUntil([&] { return log.posted().size() == 1; }));
    // Undo has to bring the archive back to exactly this path, so it is noted while the run is at
    // hand.
    const QString temporary = m_zip->runs().first().archivePath();
    QVERIFY(m_undo->canUndo());

    // Two rounds show that each undo leaves something to redo and each redo something to undo.
    for (int round = 0; round < 2; ++round) {
        AnnouncementLog announcements;
        m_undo->undo();
        QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(temporary); }));
        QVERIFY(!QFileInfo::exists(placed));
        // The move is visible on disk before the redo step is ready, so both are waited for.
        // Calling redo() earlier could find nothing to do.
        QVERIFY(fixtures::waitUntil([&] { return m_undo->canRedo(); }));
        QVERIFY(announcements.lines().contains(QStringLiteral("removed ") + placed));
        QVERIFY(announcements.lines().contains(QStringLiteral("created ") + temporary));
        // Undo posts no compression: in the first round the count is still 1 here and becomes 2
        // with the redo, in the second it goes from 2 to 3.
        QCOMPARE(log.posted().size(), round + 1);

        m_undo->redo();
        QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(placed); }));
        QVERIFY(!QFileInfo::exists(temporary));
        QVERIFY(fixtures::waitUntil([&] { return log.posted().size() == round + 2; }));
        QCOMPARE(log.posted().last().url, url(placed));
        QCOMPARE(log.posted().last().seconds, 0.0);
        QCOMPARE(log.posted().last().token, QStringLiteral("pane"));
        QVERIFY(fixtures::waitUntil([&] { return m_undo->canUndo(); }));
    }
    QCOMPARE(readFile(placed), QByteArray("zip of Report.pdf"));
}

void TestZipFilesWindow::withoutUndoManagerTheArchiveIsStillPlaced()
{
    NotificationLog log;
    window()->compressFilesAtURLsToSingleArchive({url(writeFile(path(QStringLiteral("a")), "a")),
                                                  url(writeFile(path(QStringLiteral("b")), "b"))},
                                                 false, nullptr, {});
    QVERIFY(waitForNoJobs());
    QVERIFY(fixtures::waitUntil([&] { return log.posted().size() == 1; }));
    QCOMPARE(log.posted().first().url, url(path(QStringLiteral("Archive.zip"))));
    QCOMPARE(log.posted().first().token, QStringLiteral("<none>"));
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Archive.zip"))));
}

// At quit every zip still running ends, also one stopped a moment ago, and the folders of jobs
// without an archive are gone before the program leaves.
void TestZipFilesWindow::quitEndsRunningZipsAndRemovesTheirFolders()
{
    m_zip->hold();
    // Ignores the request to end, so that it is still running when the quit comes.
    const QString stubborn = path(QStringLiteral("stubborn"));
    QVERIFY(!writeFile(stubborn,
                       "#!/bin/sh\ntrap '' TERM\nexec '" + QFile::encodeName(m_zip->program()) +
                           "' \"$@\"\n")
                 .isEmpty());
    QVERIFY(QFile::setPermissions(stubborn, QFile::ReadOwner | QFile::ExeOwner));
    LHZipFilesProgressViewController::setZipProgramPathForTesting(stubborn);
    for (const char *name : {"a", "b", "c"})
        window()->compressFileAtURL(url(writeFile(path(QLatin1String(name)), name)), nullptr, {});
    QVERIFY(fixtures::waitUntil([&] { return m_zip->runs().size() == 3; }));
    // The row goes at once although its zip ignores the request and runs on. The quit therefore
    // has to end a process that no longer has a row.
    window()->compressFilesViewControllers().first()->stopButtonAction();
    QCOMPARE(window()->compressFilesViewControllers().size(), 2);
    const QList<Run> runs = m_zip->runs();

    // The connected slots run inside this call, so everything below is checked without waiting:
    // the work has to be finished when the signal returns.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    for (const Run &run : runs) {
        QVERIFY(!QFileInfo::exists(QFileInfo(run.archivePath()).path()));
        // A process that has ended but was not waited for still has its entry in /proc, so the
        // window must also have collected each zip.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(run.pid)));
    }
    QVERIFY(window()->allPendingItemsToZip().isEmpty());
    QVERIFY(window()->compressFilesViewControllers().isEmpty());
}

QTEST_MAIN(TestZipFilesWindow)
#include "tst_lhzipfilesprogresswindowcontroller.moc"
