// The document layer with a small document class: one document per file, autosave in place,
// versions, failed and conflicting saves, followed renames, removed files, untitled documents,
// the quit review, revert and the window's validation.
#include "TestDocument.h"

#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/KeptCopies.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/VersionsWindow.h"

#include "filemanager/model/DocumentNotices.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// A file that can't be opened reads as "<missing>", which keeps it apart from an empty one. Tests
// poll this while a file is being replaced, and one row expects the marker itself for a removed
// file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held. A short write counts as failure, and the file is closed on
// return, so the caller can read it back at once.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Answers alerts with the button titled by the next answer, recording each message.
struct AlertAnswers
{
    QStringList messages;
    QList<QStringList> buttons;
    // Used up from the front, one for each alert. Once the list is empty, an alert gets its first
    // button.
    QStringList answers;

    // The responder holds a pointer to this object and stays installed for the object's whole
    // life, so tests declare it as a local before the step that may ask.
    AlertAnswers()
    {
        platform::Alert::setResponder([this](const platform::Alert &alert) {
            messages.append(alert.messageText());
            buttons.append(alert.buttonTitles());
            const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
            // A title that isn't among the buttons gives -1, raised to 0 below, so it picks the
            // first button. With Save…, Don't Save and Cancel, the answer "Cancel" has index 2 and
            // returns FirstButtonReturn + 2.
            const qsizetype index = alert.buttonTitles().indexOf(answer);
            return int(platform::Alert::FirstButtonReturn + std::max<qsizetype>(0, index));
        });
    }
    // Takes the responder out before the lists it writes to are gone.
    ~AlertAnswers() { platform::Alert::setResponder({}); }
};

} // namespace

// Qt Test runs the slots in the order declared, with init before and cleanup after each test and
// each data row. A slot ending in _data supplies the rows for the test of the same name. Tests
// drive a document through the controller or its window, then look at the file on disk, the alerts
// and the beeps.
class TestDocumentLayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openingTwiceGivesOneDocumentInFront();
    void editReachesFileWithoutPrompt_data();
    void editReachesFileWithoutPrompt();
    void versionsKeepOriginalAndRestoreIt();
    void lateSaveAnswerChangesNothing_data();
    void lateSaveAnswerChangesNothing();
    void oldVersionsGoAtStart();
    void failedSaveLeavesOriginalAndKeepsEdits();
    void fileChangedElsewhereIsNotOverwritten_data();
    void fileChangedElsewhereIsNotOverwritten();
    void renamedFileIsFollowedAndMovePostsNotice();
    void removedFileIsNotRecreated();
    void untitledDocumentAsksOnClose_data();
    void untitledDocumentAsksOnClose();
    void quitReview_data();
    void quitReview();
    void quitAsksAboutAFileThatCannotBeWritten_data();
    void quitAsksAboutAFileThatCannotBeWritten();
    void quitWithoutQuestionsKeepsWhatItCannotWrite_data();
    void quitWithoutQuestionsKeepsWhatItCannotWrite();
    void revertTellsFirstWindowOnlyOnSuccess();
    void revertWithItsQuestionOpenPastTheAutosaveDelay();
    void untitledEditsAreKeptAsideUntilSavedOrLetGo_data();
    void untitledEditsAreKeptAsideUntilSavedOrLetGo();
    void keptCopiesAreToldOnce();
    void undoAndRedoItemsFollowUndoManager();
    void menuItemsByTag_data();
    void menuItemsByTag();
    void packageIsExchangedWhole();
    void typesListedLaterAnswerAtFirstLookup();
    void classThatCannotBeMadeReportsError();

private:
    TestDocument *open(const QString &path);
    QString makeFile(const QString &name, const QByteArray &data);

    // Lasts for the whole run, unlike m_dir, which is new for each test. What is kept under it
    // carries over from one test to the next unless cleanup removes it.
    QTemporaryDir m_home;
    // Held by pointers so that init can make new ones and cleanup can drop the controller ahead of
    // the folder its documents live in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DocumentController> m_controller;
    // Counted by the handler set in initTestCase and put back to 0 in init, so a test can compare
    // it with a plain number.
    int m_beeps = 0;
};

void TestDocumentLayer::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The versions store lives under the data folder; keep it inside the fixture.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Test mode and HOME are both set before any test makes a controller or asks for the versions
    // folder, so the stores are not looked up in the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    // Beeps are counted instead of sounded. The handler is set once and serves all the tests.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

// Each test and row starts with an empty folder and a controller that knows one class, an editor
// for text/plain. Files made as .txt therefore open as TestDocument.
void TestDocumentLayer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("TestDocument"), {QStringLiteral("text/plain")},
        DocumentController::Role::Editor, [] { return new TestDocument; });
    m_beeps = 0;
}

// Runs after a failed or skipped test too, so the next one starts from the same state. The order
// counts: alerts first, then the controller with its documents, then the folders they write to.
void TestDocumentLayer::cleanup()
{
    // Some tests install their own responder, which refers to their locals. Those are gone by now,
    // so it has to go before the controller is taken down.
    platform::Alert::setResponder({});
    m_controller.reset();
    // Both stores lie outside m_dir and would outlive the test. Later tests count their entries
    // and expect exactly one, so leftovers would break them.
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
    QDir(DocumentVersions::autosavedFolder()).removeRecursively();
    m_dir.reset();
}

// Returns an empty path when the file can't be written. The file goes into this test's folder,
// which exists only between init and cleanup.
QString TestDocumentLayer::makeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, data))
        return {};
    return path;
}

// The open call has to complete before it returns, as the result is read right after it. Null
// means that nothing was opened or that the document is of another class; callers check for it
// before going on.
TestDocument *TestDocumentLayer::open(const QString &path)
{
    Document *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    return qobject_cast<TestDocument *>(opened);
}

void TestDocumentLayer::openingTwiceGivesOneDocumentInFront()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "first");
    TestDocument *document = open(path);
    QVERIFY(document);
    QCOMPARE(document->text, QByteArray("first"));
    QMainWindow *window = document->testWindowController()->window();
    QVERIFY(window->isVisible());
    // Qt keeps the "[*]" placeholder for the modified mark in the title string, so it is taken out
    // before comparing.
    QCOMPARE(window->windowTitle().remove(QStringLiteral("[*]")), QStringLiteral("notes.txt"));

    // Hidden so that the visibility check at the end proves that the second open brought the
    // window back.
    window->hide();
    bool again = false;
    Document *second = nullptr;
    // Through another spelling of the same path.
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/./notes.txt")), true,
        [&](Document *reopened, bool alreadyOpen, const platform::Error &) {
            second = reopened;
            again = alreadyOpen;
        });
    // The path with "/./" in it led to the same object, not to a second document on the same file.
    // Two of them would each autosave over the other.
    QCOMPARE(second, document);
    QVERIFY(again);
    QCOMPARE(m_controller->documents().size(), 1);
    QVERIFY(window->isVisible());
}

// The two ways by which an edit reaches the file with nobody asking for a save.
void TestDocumentLayer::editReachesFileWithoutPrompt_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("after the autosave delay") << false;
    QTest::newRow("when the window closes") << true;
}

void TestDocumentLayer::editReachesFileWithoutPrompt()
{
    QFETCH(bool, byClosing);
    AlertAnswers alerts;
    const QString path = makeFile(QStringLiteral("notes.txt"), "before");
    // A mode unlike the usual 0644, so a save that swaps in a new file without carrying the mode
    // over would show.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    // Not every file system takes user attributes. Where setting one fails, the check on it
    // further down is left out.
    const bool hasAttribute = platform::ExtendedAttributes::setValue(
        path, QStringLiteral("user.test.colour"), QByteArray("blue"));
    TestDocument *document = open(path);
    QVERIFY(document);
    // With an hour's delay the timer can't fire during the test, so in the closing row only the
    // close can have written the file.
    document->setAutosaveDelay(byClosing ? 1h : 100ms);
    document->edit("after");
    QVERIFY(document->isDocumentEdited());
    // Closing ends in the document being deleted, after which the plain pointer must not be used.
    // This one turns null at that moment and so can be waited on.
    QPointer<TestDocument> alive(document);

    if (byClosing)
        QVERIFY(document->testWindowController()->window()->close());
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "after"; }));
    QVERIFY(alerts.messages.isEmpty());
    // The new text can be on disk before the document has dealt with the answer to its save. Hence
    // a second wait: for the document to go, or for its edited mark to clear.
    if (byClosing)
        QVERIFY(fixtures::waitUntil([&] { return alive.isNull(); }));
    else
        QVERIFY(fixtures::waitUntil([&] { return !document->isDocumentEdited(); }));

    // The file keeps its mode and attributes, and nothing is left beside it.
    struct stat st
    { };
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The mask drops the file type bits: a regular file reports 0100640, and 0100640 & 07777
    // leaves 0640.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (hasAttribute)
        QCOMPARE(platform::ExtendedAttributes::value(path, QStringLiteral("user.test.colour")),
                 std::optional<QByteArray>("blue"));
    // Hidden files are listed too, so a temporary file with a leading dot would be found.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList {QStringLiteral("notes.txt")});
}

// Two saves follow the opening, yet one version is expected: the text from before the first of
// them. Restoring it must reach the document, its window and, by a further save, the file.
void TestDocumentLayer::versionsKeepOriginalAndRestoreIt()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "original");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(50ms);
    document->edit("second");
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "second"; }));
    document->edit("third");
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "third"; }));
    // The save is over only once the document has heard so: the restore below starts from there.
    QVERIFY(fixtures::waitUntil([&] { return !document->isDocumentEdited(); }));

    // One version: the file as opened, in a private folder.
    const QString key = DocumentVersions::storeKeyForFile(path);
    const QList<DocumentVersions::Version> versions = DocumentVersions::versionsForKey(key);
    QCOMPARE(versions.size(), 1);
    QCOMPARE(contents(versions[0].url.toLocalFile()), QByteArray("original"));
    // Qt's permission flags are hexadecimal digits, not octal: 0x0070 is the group and 0x0007
    // everyone else. A folder open to its owner alone gives 0 here.
    QCOMPARE(QFileInfo(DocumentVersions::versionsFolder()).permissions() & 0x0077, 0);
    QCOMPARE(QFileInfo(versions[0].url.toLocalFile()).absolutePath(),
             DocumentVersions::versionsFolder() + QLatin1Char('/') + key);

    VersionsWindow window(document);
    QCOMPARE(window.versionList()->count(), 1);
    // Nothing has been selected by the test, so the window must come up with its one version
    // already chosen for the restore to work.
    QVERIFY(window.restoreButton()->isEnabled());
    QVERIFY(window.restoreSelectedVersion());
    QCOMPARE(document->text, QByteArray("original"));
    // The restore tells the window controller once, as a revert does.
    QCOMPARE(document->testWindowController()->reverted, 1);
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "original"; }));
}

// An autosave whose answer comes only after a later synchronous save answered, or after a
// restored version started the count afresh, leaves both to those: the text the document shows
// reaches the file, and the next save meets no conflict of the program's own making.
void TestDocumentLayer::lateSaveAnswerChangesNothing_data()
{
    // Chooses what overtakes the pending autosave: a restored version, or a synchronous save
    // followed by a new edit.
    QTest::addColumn<bool>("restoreVersion");
    QTest::newRow("a version restored") << true;
    QTest::newRow("saved synchronously, then edited") << false;
}

void TestDocumentLayer::lateSaveAnswerChangesNothing()
{
    QFETCH(bool, restoreVersion);
    AlertAnswers alerts;
    const QString path = makeFile(QStringLiteral("notes.txt"), "original");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(50ms);
    document->edit("second");
    // Waits for the edited mark as well as the text, so the first save is over and the one caught
    // below belongs to "third".
    QVERIFY(fixtures::waitUntil(
        [&] { return contents(path) == "second" && !document->isDocumentEdited(); }));

    document->edit("third");
    // The autosave is handed to the save queue; its answer is served only after what follows.
    QVERIFY(fixtures::waitUntil([&] { return document->hasSaveInProgress(); }));
    QByteArray shown;
    if (restoreVersion) {
        // Lives only in this block, so the versions window is gone before the event loop runs
        // again in the wait below.
        VersionsWindow window(document);
        QVERIFY(window.restoreSelectedVersion());
        shown = "original";
    } else {
        // Writes "third" and has its answer on return, while the autosave of the same text is
        // still owed one. After the edit to "fourth", that late answer must not clear the edited
        // mark, or the new text would stay unsaved.
        QVERIFY(document->saveSynchronously());
        QVERIFY(!document->isDocumentEdited());
        document->edit("fourth");
        shown = "fourth";
    }
    QCOMPARE(document->text, shown);
    // All three are needed: the right text on disk, no edit outstanding and no save still running
    // that could change either.
    QVERIFY(fixtures::waitUntil([&] {
        return contents(path) == shown && !document->isDocumentEdited() &&
            !document->hasSaveInProgress();
    }));
    // An alert here would mean that the document took its own write for a change made by another
    // program. The messages are printed to tell which question came up.
    QVERIFY2(alerts.messages.isEmpty(), qPrintable(alerts.messages.join(QLatin1Char('\n'))));
}

// Puts one version on each side of the age limit. With a limit of 30 days, the one from 31 days
// ago goes and the one from 29 days ago stays; a limit below 29 or above 31 would fail the count.
void TestDocumentLayer::oldVersionsGoAtStart()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "x");
    const QString key = DocumentVersions::storeKeyForFile(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // keepVersion returns an error, so the negation means success. Both calls keep the same bytes
    // under the same key and differ only in date, and still count as two versions.
    QVERIFY(!DocumentVersions::keepVersion(path, key, now.addDays(-31)));
    QVERIFY(!DocumentVersions::keepVersion(path, key, now.addDays(-29)));
    DocumentVersions::removeVersionsOlderThan(now.addDays(-DocumentVersions::MaximumAgeInDays));
    const QList<DocumentVersions::Version> left = DocumentVersions::versionsForKey(key);
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].date > now.addDays(-30));
}

// The small file system makes a real write fail for want of space. The original must survive, the
// edits stay in memory, the user hear of it once, and saving work again when there is room.
void TestDocumentLayer::failedSaveLeavesOriginalAndKeepsEdits()
{
    TmpfsMount mount("size=256k,mode=0755");
    if (!mount.isMounted())
        QSKIP("A full file system needs a tmpfs mount (root).");
    AlertAnswers alerts;
    const QString path = mount.path() + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(path, "original"));
    // Fill what is left.
    QFile filler(mount.path() + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // The flush matters: QFile buffers writes, so without it the loop would not notice a full disk
    // at the right time. A 256k mount holds at most 64 blocks of 4096 bytes, so the loop soon
    // ends.
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();

    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(20ms);
    QSignalSpy failed(document, &Document::saveFailed);
    // 64 KiB can't fit beside the filler. The spy is set up before the edit, so the first failure
    // can't slip by unseen.
    document->edit(QByteArray(64 * 1024, 'n'));
    QVERIFY(failed.wait(30000));
    document->edit(QByteArray(96 * 1024, 'm'));
    // At least two, as autosave may try again by itself. However many failures there are, the
    // checks below allow one alert and one beep.
    QVERIFY(fixtures::waitUntil([&] { return failed.size() >= 2; }));

    QCOMPARE(contents(path), QByteArray("original"));
    QVERIFY(document->isDocumentEdited());
    QCOMPARE(alerts.messages.size(), 1);
    QCOMPARE(m_beeps, 1);
    // No half-written file may stay behind, least of all on a full disk.
    QCOMPARE(QDir(mount.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList {QStringLiteral("filler"), QStringLiteral("notes.txt")}));
    // Room again: the next autosave goes through.
    QFile::remove(filler.fileName());
    document->edit("saved at last");
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "saved at last"; }));
}

// Whichever answer is given, the file and the document end up with the same text; the rows differ
// in whose it is.
void TestDocumentLayer::fileChangedElsewhereIsNotOverwritten_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("expectedFile");
    QTest::addColumn<QByteArray>("expectedDocument");
    QTest::newRow("keep this version")
        << "Keep This Version" << QByteArray("ours") << QByteArray("ours");
    QTest::newRow("revert") << "Revert" << QByteArray("theirs, longer")
                            << QByteArray("theirs, longer");
}

void TestDocumentLayer::fileChangedElsewhereIsNotOverwritten()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, expectedFile);
    QFETCH(QByteArray, expectedDocument);
    AlertAnswers alerts;
    const QString path = makeFile(QStringLiteral("notes.txt"), "original");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(20ms);

    // Another program rewrites the file.
    QVERIFY(writeFile(path, "theirs, longer"));
    QByteArray fileWhenAsked;
    // Takes the place of the AlertAnswers responder in order to read the file at the very moment
    // of the question. It still fills the lists in alerts, whose destructor removes it.
    platform::Alert::setResponder([&](const platform::Alert &alert) {
        alerts.messages.append(alert.messageText());
        alerts.buttons.append(alert.buttonTitles());
        fileWhenAsked = contents(path);
        return int(platform::Alert::FirstButtonReturn + alert.buttonTitles().indexOf(answer));
    });
    document->edit("ours");
    QVERIFY(fixtures::waitUntil([&] { return !alerts.messages.isEmpty(); }));
    // The file was untouched when the question came up, so the document asks first and writes
    // afterwards.
    QCOMPARE(fileWhenAsked, QByteArray("theirs, longer"));
    QCOMPARE(alerts.buttons[0],
             (QStringList {QStringLiteral("Keep This Version"), QStringLiteral("Revert")}));
    QVERIFY(fixtures::waitUntil([&] {
        return contents(path) == expectedFile && document->text == expectedDocument &&
            !document->isDocumentEdited();
    }));
    // Checked once all has settled: keeping this version counts as the answer, and the save that
    // follows must not raise the question again.
    QCOMPARE(alerts.messages.size(), 1);
}

void TestDocumentLayer::renamedFileIsFollowedAndMovePostsNotice()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "x");
    TestDocument *document = open(path);
    QVERIFY(document);
    const QString renamed = m_dir->filePath(QStringLiteral("renamed.txt"));
    QVERIFY(QFile::rename(path, renamed));
    // The document is told nothing of the rename and has to notice it by itself, hence the wait.
    // The move further down goes through the document and is checked without one.
    QVERIFY(
        fixtures::waitUntil([&] { return document->fileURL() == QUrl::fromLocalFile(renamed); }));
    QCOMPARE(
        document->testWindowController()->window()->windowTitle().remove(QStringLiteral("[*]")),
        QStringLiteral("renamed.txt"));

    // Observed only from here on, so the rename above adds nothing to the count and the one notice
    // must come from moveToURL.
    QList<platform::Notification> notices;
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHNSDocumentWasRenamedNotification), document,
        [&](const platform::Notification &notice) { notices.append(notice); }, &owner);
    QVERIFY(QDir().mkdir(m_dir->filePath(QStringLiteral("sub"))));
    const QString moved = m_dir->filePath(QStringLiteral("sub/moved.txt"));
    QVERIFY(document->moveToURL(QUrl::fromLocalFile(moved)));
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0].userInfo.value(QLatin1String(LHNSDocumentNewURLUserInfoKey)).toUrl(),
             QUrl::fromLocalFile(moved));
    QCOMPARE(document->fileURL(), QUrl::fromLocalFile(moved));
    // A move never replaces what is there.
    const QString occupied = makeFile(QStringLiteral("occupied.txt"), "keep me");
    // A refused move must also stay silent, so the count of notices remains 1: observers would
    // otherwise follow the document to a file that isn't its own.
    QVERIFY(!document->moveToURL(QUrl::fromLocalFile(occupied)));
    QCOMPARE(contents(occupied), QByteArray("keep me"));
    QCOMPARE(notices.size(), 1);
}

void TestDocumentLayer::removedFileIsNotRecreated()
{
    AlertAnswers alerts;
    const QString path = makeFile(QStringLiteral("notes.txt"), "x");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(20ms);
    // Removed before the edit, so the autosave that the edit starts finds no file at its path.
    QVERIFY(QFile::remove(path));
    document->edit("edited after removal");
    // Also waits for the attempted save to end. One still running could bring the file back after
    // the checks below had passed.
    QVERIFY(fixtures::waitUntil(
        [&] { return document->isFileRemoved() && !document->hasSaveInProgress(); }));
    // An explicit save keeps to the same rule as autosave: it reports failure and leaves the edits
    // marked as unsaved.
    QVERIFY(!document->saveSynchronously());
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(document->isDocumentEdited());

    // Closing asks; Cancel keeps the window.
    alerts.answers = {QStringLiteral("Cancel")};
    QMainWindow *window = document->testWindowController()->window();
    // QWidget::close() returns false when the window turns the close down, which is how Cancel
    // shows here.
    QVERIFY(!window->close());
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(!QFileInfo::exists(path));
}

// Closing and writing are separate columns because "Don't Save" closes without writing; of the
// three answers, only "Save…" does both.
void TestDocumentLayer::untitledDocumentAsksOnClose_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    QTest::newRow("cancel") << "Cancel" << false << false;
    QTest::newRow("don't save") << "Don't Save" << true << false;
    QTest::newRow("save") << "Save…" << true << true;
}

void TestDocumentLayer::untitledDocumentAsksOnClose()
{
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    AlertAnswers alerts;
    alerts.answers = {answer};
    const QString target = m_dir->filePath(QStringLiteral("saved.txt"));
    // Stands in for the save panel, so "Save…" gets its destination without a dialog.
    m_controller->setSaveLocationProvider([&](Document *) { return QUrl::fromLocalFile(target); });
    m_controller->doMakeUntitledDocumentOfType(QStringLiteral("text/plain"), true);
    QCOMPARE(m_controller->documents().size(), 1);
    auto *document = qobject_cast<TestDocument *>(m_controller->documents().first());
    document->edit("untitled text");
    QPointer<TestDocument> alive(document);
    QMainWindow *window = document->testWindowController()->window();
    // The answer is taken from the prepared list while close() runs, so its return value already
    // reflects the choice.
    QCOMPARE(window->close(), closes);
    QCOMPARE(alerts.messages.size(), 1);
    QCOMPARE(alerts.buttons[0],
             (QStringList {QStringLiteral("Save…"), QStringLiteral("Don't Save"),
                           QStringLiteral("Cancel")}));
    // After closing, only the guarded pointer may be looked at. After Cancel the document must
    // still be there with its edit.
    if (closes)
        QVERIFY(fixtures::waitUntil([&] { return alive.isNull(); }));
    else
        QVERIFY(alive && alive->isDocumentEdited());
    QCOMPARE(QFileInfo::exists(target), written);
    if (written)
        QCOMPARE(contents(target), QByteArray("untitled text"));
}

void TestDocumentLayer::quitReview_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("cancel stops the quit") << "Cancel" << false;
    QTest::newRow("don't save quits") << "Don't Save" << true;
}

// Sets a document that has a file next to one that has none. The review may write the first
// unasked and must ask about the second, so one alert is expected in both rows.
void TestDocumentLayer::quitReview()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    AlertAnswers alerts;
    alerts.answers = {answer};
    const QString path = makeFile(QStringLiteral("notes.txt"), "before");
    TestDocument *titled = open(path);
    QVERIFY(titled);
    // Keeps the timer out of it, so the text found in the file afterwards was written by the
    // review.
    titled->setAutosaveDelay(1h);
    titled->edit("written at quit");
    m_controller->doMakeUntitledDocumentOfType(QStringLiteral("text/plain"), true);
    // The document just made comes last in the list. The check that follows guards against picking
    // up the titled one again.
    auto *untitled = qobject_cast<TestDocument *>(m_controller->documents().last());
    QVERIFY(untitled != titled);
    untitled->edit("unsaved");

    // The checks after this hold for "Cancel" too: stopping the quit doesn't undo the write
    // already made for the titled document.
    QCOMPARE(m_controller->reviewUnsavedDocumentsForQuit(), quits);
    // The titled document was written before the call returned, with no question.
    QCOMPARE(contents(path), QByteArray("written at quit"));
    QVERIFY(!titled->isDocumentEdited());
    QCOMPARE(alerts.messages.size(), 1);
}

// The same three answers as on closing an untitled document, here for one whose own file can't
// take the text.
void TestDocumentLayer::quitAsksAboutAFileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("quits");
    QTest::newRow("cancel keeps the program running") << "Cancel" << false;
    QTest::newRow("don't save quits") << "Don't Save" << true;
    QTest::newRow("save elsewhere, then quit") << "Save…" << true;
}

void TestDocumentLayer::quitAsksAboutAFileThatCannotBeWritten()
{
    QFETCH(QString, answer);
    QFETCH(bool, quits);
    TmpfsMount mount("size=256k,mode=0755");
    if (!mount.isMounted())
        QSKIP("A full file system needs a tmpfs mount (root).");
    AlertAnswers alerts;
    alerts.answers = {answer};
    const QString path = mount.path() + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(path, "original"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("saved elsewhere.txt"));
    // Points to this test's folder, off the full mount, so that "Save…" has somewhere to succeed.
    m_controller->setSaveLocationProvider(
        [&](Document *) { return QUrl::fromLocalFile(elsewhere); });
    // Opened while there is still room. The disk fills up before the edit, so the review is the
    // first to meet the failed write.
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(1h);
    QFile filler(mount.path() + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) { }
    filler.close();
    document->edit(QByteArray(64 * 1024, 'n'));

    // One question, naming the document; no error message besides it (each comes with a beep).
    QCOMPARE(m_controller->reviewUnsavedDocumentsForQuit(), quits);
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(alerts.messages[0].contains(QLatin1String("notes.txt")));
    QCOMPARE(alerts.buttons[0],
             (QStringList {QStringLiteral("Save…"), QStringLiteral("Don't Save"),
                           QStringLiteral("Cancel")}));
    QCOMPARE(m_beeps, 0);
    // True for each answer, saving elsewhere included: the failed attempt must not have cut the
    // original short.
    QCOMPARE(contents(path), QByteArray("original"));
    if (answer == QStringLiteral("Save…")) {
        QCOMPARE(contents(elsewhere), QByteArray(64 * 1024, 'n'));
        QVERIFY(!document->isDocumentEdited());
    } else {
        QVERIFY(!QFileInfo::exists(elsewhere));
    }
}

namespace {

// What a document can run into at a quit that asks nothing. Only in the Writable case does the
// text go to the document's own file.
enum class QuitSituation { Writable, Removed, ChangedElsewhere, Untitled, DiskFull };

} // namespace

// fileAfter is what notes.txt must hold after the quit, and copied tells whether the typed text
// must turn up in the autosaved folder. The untitled row has a notes.txt too, which nothing opens
// and which must stay as it was.
void TestDocumentLayer::quitWithoutQuestionsKeepsWhatItCannotWrite_data()
{
    QTest::addColumn<QuitSituation>("situation");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<bool>("copied");
    QTest::newRow("a file that can be written is written")
        << QuitSituation::Writable << QByteArray("typed") << false;
    QTest::newRow("a removed file is not made again")
        << QuitSituation::Removed << QByteArray("<missing>") << true;
    QTest::newRow("a file changed elsewhere keeps that version")
        << QuitSituation::ChangedElsewhere << QByteArray("changed elsewhere") << true;
    QTest::newRow("an untitled document")
        << QuitSituation::Untitled << QByteArray("before") << true;
    QTest::newRow("a write that fails") << QuitSituation::DiskFull << QByteArray("before") << true;
}

// Typed text has to end up somewhere, either in its file or in one kept copy, with no question and
// no error shown, because nobody may be there to answer.
void TestDocumentLayer::quitWithoutQuestionsKeepsWhatItCannotWrite()
{
    QFETCH(QuitSituation, situation);
    QFETCH(QByteArray, fileAfter);
    QFETCH(bool, copied);
    // Mounted for the full-disk row alone, so the other rows run without root. It is declared out
    // here because the mount has to last until the final checks.
    std::unique_ptr<TmpfsMount> mount;
    QString folder = m_dir->path();
    if (situation == QuitSituation::DiskFull) {
        mount = std::make_unique<TmpfsMount>("size=256k,mode=0755");
        if (!mount->isMounted())
            QSKIP("A full file system needs a tmpfs mount (root).");
        folder = mount->path();
    }
    AlertAnswers alerts;
    const QString path = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(path, "before"));
    TestDocument *document = nullptr;
    if (situation == QuitSituation::Untitled) {
        m_controller->doMakeUntitledDocumentOfType(QStringLiteral("text/plain"), true);
        document = qobject_cast<TestDocument *>(m_controller->documents().last());
    } else {
        document = open(path);
    }
    QVERIFY(document);
    // No autosave may step in: the text must still be unsaved when the quit comes.
    document->setAutosaveDelay(1h);
    // The full-disk row needs more text than the space that is left; the others make do with a
    // word.
    const QByteArray typed =
        situation == QuitSituation::DiskFull ? QByteArray(64 * 1024, 't') : QByteArray("typed");
    document->edit(typed);
    // The file is removed, changed or crowded out after the edit, so the document first has to
    // deal with it during the quit. Writable and Untitled need no such step.
    switch (situation) {
    case QuitSituation::Removed:
        QVERIFY(QFile::remove(path));
        break;
    case QuitSituation::ChangedElsewhere:
        QVERIFY(writeFile(path, "changed elsewhere"));
        break;
    case QuitSituation::DiskFull: {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
        break;
    }
    default:
        break;
    }

    m_controller->keepUnsavedDocumentsForQuit();
    QCOMPARE(contents(path), fileAfter);
    // cleanup emptied this folder after the previous test, so whatever is listed was kept by the
    // call above.
    const QDir kept(DocumentVersions::autosavedFolder());
    const QStringList copies = kept.entryList(QDir::Files);
    if (copied) {
        QCOMPARE(copies.size(), 1);
        QCOMPARE(contents(kept.filePath(copies[0])), typed);
        // The copy is named after the document without its extension: notes.txt gives a name that
        // starts with "notes (unsaved " and ends in ".txt".
        const QString name = situation == QuitSituation::Untitled ? QStringLiteral("Untitled")
                                                                  : QStringLiteral("notes");
        QVERIFY2(copies[0].startsWith(name + QStringLiteral(" (unsaved ")) &&
                     copies[0].endsWith(QLatin1String(".txt")),
                 qPrintable(copies[0]));
    } else {
        QVERIFY2(copies.isEmpty(), qPrintable(copies.join(QLatin1Char(','))));
    }
    // Nothing was asked, and no error shown (each comes with a beep).
    QVERIFY2(alerts.messages.isEmpty(), qPrintable(alerts.messages.join(QLatin1Char('\n'))));
    QCOMPARE(m_beeps, 0);
}

void TestDocumentLayer::revertTellsFirstWindowOnlyOnSuccess()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "on disk");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(1h);
    document->edit("in memory");
    // The file now differs from both the opened text and the edit, so the comparison below proves
    // that the revert read it afresh.
    QVERIFY(writeFile(path, "newer on disk"));
    QVERIFY(document->revertToContentsOfURL(document->fileURL(), document->fileType(), nullptr));
    QCOMPARE(document->text, QByteArray("newer on disk"));
    QVERIFY(!document->isDocumentEdited());
    QCOMPARE(document->testWindowController()->reverted, 1);

    platform::Error error;
    // The failed revert must not reach the window: the count stays at the 1 left by the successful
    // one.
    QVERIFY(!document->revertToContentsOfURL(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("absent.txt"))), document->fileType(),
        &error));
    QVERIFY(error);
    QCOMPARE(document->testWindowController()->reverted, 1);
}

// The revert question stays open while the event loop runs on, so the autosave timer gets its
// chance to fire. If it did, the edit would overwrite the very text that the user is about to go
// back to.
void TestDocumentLayer::revertWithItsQuestionOpenPastTheAutosaveDelay()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "on disk");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(20ms);
    document->edit("typed");
    // The user takes many times the autosave delay over the question: no write comes meanwhile.
    bool writtenWhileAsked = true;
    const auto takeAWhile = [&](int answer) {
        // answer is captured by value because takeAWhile has returned by the time the alert comes.
        // The other two are locals of the test and are still there.
        platform::Alert::setResponder([&writtenWhileAsked, &path, answer](const platform::Alert &) {
            // qWaitFor keeps the event loop going for up to 300 ms, 15 times the delay of 20 ms,
            // and returns true as soon as the file differs.
            writtenWhileAsked = QTest::qWaitFor([&] { return contents(path) != "on disk"; }, 300);
            return answer;
        });
    };
    // The first button carries out the revert.
    takeAWhile(platform::Alert::FirstButtonReturn);
    document->testWindowController()->revertDocumentToSaved();
    QVERIFY(!writtenWhileAsked);
    QCOMPARE(document->text, QByteArray("on disk"));
    QVERIFY(!document->isDocumentEdited());
    QCOMPARE(contents(path), QByteArray("on disk"));

    // Cancel keeps the edits, which autosave then writes.
    document->edit("typed again");
    // The second button is Cancel. The file holds "on disk" again after the first round, so the
    // same responder check serves once more.
    takeAWhile(platform::Alert::SecondButtonReturn);
    document->testWindowController()->revertDocumentToSaved();
    QVERIFY(!writtenWhileAsked);
    // Holding autosave back must end with the question, even when the answer leaves the document
    // as it was.
    QVERIFY(fixtures::waitUntil([&] { return contents(path) == "typed again"; }));
}

namespace {

// The ways in which the kept copy of an untitled document ends. The first two remove it; the last
// updates it and leaves it in place.
enum class UntitledEnding { SavedToAFile, LetGoOnClosing, KeptAtAQuitWithoutQuestions };

// Lists folders as well as files, so any stray entry would count. A folder that doesn't exist yet
// gives an empty list.
QStringList keptCopies()
{
    return QDir(DocumentVersions::autosavedFolder())
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

void TestDocumentLayer::untitledEditsAreKeptAsideUntilSavedOrLetGo_data()
{
    QTest::addColumn<UntitledEnding>("ending");
    QTest::newRow("saved to a file") << UntitledEnding::SavedToAFile;
    QTest::newRow("let go on closing") << UntitledEnding::LetGoOnClosing;
    QTest::newRow("kept at a quit without questions")
        << UntitledEnding::KeptAtAQuitWithoutQuestions;
}

// An untitled document has no file to autosave into, so its text goes to a copy in the autosaved
// folder. The first half follows that copy through two edits; the second takes it through one of
// the three endings.
void TestDocumentLayer::untitledEditsAreKeptAsideUntilSavedOrLetGo()
{
    QFETCH(UntitledEnding, ending);
    AlertAnswers alerts;
    m_controller->doMakeUntitledDocumentOfType(QStringLiteral("text/plain"), true);
    auto *document = qobject_cast<TestDocument *>(m_controller->documents().last());
    QVERIFY(document);
    document->setAutosaveDelay(20ms);

    // Kept on the autosave timer, and kept up to date in the same copy.
    document->edit("first words");
    QVERIFY(fixtures::waitUntil([&] { return keptCopies().size() == 1; }));
    // The path is remembered, so the later reads prove that the second edit went into this same
    // file and not into a newer one.
    const QString copy = QDir(DocumentVersions::autosavedFolder()).filePath(keptCopies()[0]);
    QVERIFY2(keptCopies()[0].startsWith(QLatin1String("Untitled (unsaved ")) &&
                 copy.endsWith(QLatin1String(".txt")),
             qPrintable(copy));
    QCOMPARE(document->autosavedCopyPath(), copy);
    // Waited for on its own, since a file can be listed before its text is in it.
    QVERIFY(fixtures::waitUntil([&] { return contents(copy) == "first words"; }));
    document->edit("second words");
    QVERIFY(fixtures::waitUntil([&] { return contents(copy) == "second words"; }));
    QCOMPARE(keptCopies().size(), 1);
    QVERIFY(alerts.messages.isEmpty());

    const QString target = m_dir->filePath(QStringLiteral("saved.txt"));
    // Each case starts out with one copy, holding "second words".
    switch (ending) {
    case UntitledEnding::SavedToAFile:
        QVERIFY(document->saveToURL(QUrl::fromLocalFile(target)));
        QCOMPARE(contents(target), QByteArray("second words"));
        // The text now has a file of its own, so the copy must be gone by the time saveToURL
        // returns.
        QCOMPARE(keptCopies(), QStringList());
        break;
    case UntitledEnding::LetGoOnClosing: {
        alerts.answers = {QStringLiteral("Don't Save")};
        QPointer<TestDocument> alive(document);
        QVERIFY(document->testWindowController()->window()->close());
        // The copy is looked for only after the document is gone, so a removal done while it is
        // being deleted counts too.
        QVERIFY(fixtures::waitUntil([&] { return alive.isNull(); }));
        QCOMPARE(keptCopies(), QStringList());
        break;
    }
    case UntitledEnding::KeptAtAQuitWithoutQuestions:
        // Puts the timer out of reach, so "last words" can get into the copy only through the quit
        // call.
        document->setAutosaveDelay(1h);
        document->edit("last words");
        m_controller->keepUnsavedDocumentsForQuit();
        // Into the copy the timer kept, not beside it.
        QCOMPARE(keptCopies().size(), 1);
        QCOMPARE(contents(copy), QByteArray("last words"));
        QCOMPARE(alerts.messages, QStringList());
        break;
    }
}

void TestDocumentLayer::keptCopiesAreToldOnce()
{
    // The date of the last telling is kept in the defaults, which outlive a single test, so it is
    // cleared to start from "not told yet".
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(
        QLatin1String(KeptCopies::ToldDateKey));
    // With no copies there is nothing to tell, and the call says so by returning false.
    QVERIFY(!KeptCopies::tellOnce());
    // cleanup removes this folder with its contents, so it may not exist when the test begins.
    QVERIFY(QDir().mkpath(DocumentVersions::autosavedFolder()));
    // Only a path comes back; the test writes the file itself, as a document would.
    const QString first =
        DocumentVersions::newAutosavedCopyPath(QStringLiteral("letter"), QStringLiteral("txt"));
    QVERIFY(writeFile(first, "kept"));
    QCOMPARE(KeptCopies::untoldCopies(), QStringList {QFileInfo(first).fileName()});

    AlertAnswers alerts;
    QVERIFY(KeptCopies::tellOnce());
    // A true result means that the telling is on its way. The alert may come later from the event
    // loop, so it is waited for.
    QVERIFY(fixtures::waitUntil([&] { return alerts.messages.size() == 1; }));
    // The copy is still in the folder, but a second call in the same state must not tell of it
    // again.
    QVERIFY(!KeptCopies::tellOnce());
    QCOMPARE(KeptCopies::untoldCopies(), QStringList());

    // One kept after the telling is told at the next start, alone.
    const QString second =
        DocumentVersions::newAutosavedCopyPath(QStringLiteral("Untitled"), QStringLiteral("txt"));
    QVERIFY(writeFile(second, "kept later"));
    QFile later(second);
    QVERIFY(later.open(QIODevice::ReadWrite));
    // Dated one second ahead, so this copy is clearly newer than the telling, even though both
    // happen within moments of each other. setFileTime needs the file open, hence the open above.
    QVERIFY(later.setFileTime(QDateTime::currentDateTimeUtc().addSecs(1),
                              QFileDevice::FileModificationTime));
    QCOMPARE(KeptCopies::untoldCopies(), QStringList {QFileInfo(second).fileName()});
}

void TestDocumentLayer::undoAndRedoItemsFollowUndoManager()
{
    const QString path = makeFile(QStringLiteral("notes.txt"), "x");
    TestDocument *document = open(path);
    QVERIFY(document);
    document->setAutosaveDelay(1h);
    TestWindowController *controller = document->testWindowController();
    QAction *undo = controller->undoToolbarItem();
    QAction *redo = controller->redoToolbarItem();
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    QVERIFY(controller->duplicateDocumentToolbarItem()->isEnabled());

    document->edit("y");
    // The items are allowed to catch up with the undo manager through the event loop, so their
    // state is waited for here and after each trigger.
    QVERIFY(fixtures::waitUntil([&] { return undo->isEnabled(); }));
    QVERIFY(!redo->isEnabled());
    undo->trigger();
    QCOMPARE(document->text, QByteArray("x"));
    // Undoing back to the text as opened leaves nothing to save, so the edited mark clears as
    // well.
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(fixtures::waitUntil([&] { return redo->isEnabled() && !undo->isEnabled(); }));
    redo->trigger();
    QCOMPARE(document->text, QByteArray("y"));
    QVERIFY(fixtures::waitUntil([&] { return undo->isEnabled() && !redo->isEnabled(); }));

    // A resize lays the window out again.
    const int before = controller->relayouts;
    controller->window()->resize(controller->window()->size() + QSize(40, 30));
    QVERIFY(fixtures::waitUntil([&] { return controller->relayouts > before; }));
}

// Items 32 and 33 depend on whether the document can print. Tag 24 is off for the media document
// alone, and tag 7 stands for any item without a rule of its own.
void TestDocumentLayer::menuItemsByTag_data()
{
    QTest::addColumn<QString>("documentClass");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("cannot print: print") << "plain" << 32 << false;
    QTest::newRow("cannot print: page setup") << "plain" << 33 << false;
    QTest::newRow("cannot print: tag 24") << "plain" << 24 << true;
    QTest::newRow("cannot print: other") << "plain" << 7 << true;
    QTest::newRow("can print: print") << "printing" << 32 << true;
    QTest::newRow("can print: page setup") << "printing" << 33 << true;
    QTest::newRow("media: tag 24") << "media" << 24 << false;
    QTest::newRow("media: print") << "media" << 32 << false;
    QTest::newRow("media: page setup") << "media" << 33 << false;
    QTest::newRow("media: other") << "media" << 7 << true;
}

void TestDocumentLayer::menuItemsByTag()
{
    QFETCH(QString, documentClass);
    QFETCH(int, tag);
    QFETCH(bool, enabled);
    // Made directly, with no controller and no window: validation must work from the document and
    // the item alone.
    std::unique_ptr<BaseDocument> document;
    if (documentClass == QLatin1String("media"))
        document = std::make_unique<MediaPlayerDocument>();
    else
        document = std::make_unique<TestDocument>(documentClass == QLatin1String("printing"));
    QAction item;
    // The tag travels in the action's data, which is where validateMenuItem has to look for it.
    item.setData(tag);
    QCOMPARE(document->validateMenuItem(&item), enabled);
}

// A package is a folder, so replacing it must swap the whole folder. Writing the new files into
// the old one would leave images that the new text no longer uses.
void TestDocumentLayer::packageIsExchangedWhole()
{
    const QString package = m_dir->filePath(QStringLiteral("Letter.rtfd"));
    QVERIFY(QDir().mkpath(package + QStringLiteral("/images")));
    QVERIFY(writeFile(package + QStringLiteral("/TXT.rtf"), "old text"));
    QVERIFY(writeFile(package + QStringLiteral("/images/old.png"), "old picture"));
    // Taken before the exchange and compared afterwards, to show that another folder now stands at
    // the same path.
    const platform::FileIdentity before = platform::FileIdentity::ofItem(package);
    // Built in the same parent folder, under a hidden name, so the two can be exchanged by
    // renaming within one file system.
    const QString written = m_dir->filePath(QStringLiteral(".Letter.rtfd.new"));
    QVERIFY(QDir().mkdir(written));
    QVERIFY(writeFile(written + QStringLiteral("/TXT.rtf"), "new text"));

    // The result is an error, so the negation means success. On return the new content stands at
    // the package's path and the written folder is no longer at its own.
    QVERIFY(!platform::FileOps::replaceItemWithPackage(package, written));
    QCOMPARE(contents(package + QStringLiteral("/TXT.rtf")), QByteArray("new text"));
    QVERIFY(!QFileInfo::exists(package + QStringLiteral("/images")));
    QVERIFY(!QFileInfo::exists(written));
    QVERIFY(!(platform::FileIdentity::ofItem(package) == before));

    // Nothing to exchange with: the package stays as it is.
    QVERIFY(platform::FileOps::replaceItemWithPackage(package, written));
    QCOMPARE(contents(package + QStringLiteral("/TXT.rtf")), QByteArray("new text"));
}

// A class whose types are costly to list names them on the first lookup, once, and answers as if
// registered with the list.
void TestDocumentLayer::typesListedLaterAnswerAtFirstLookup()
{
    // A controller of its own, so the classes registered here are the only ones a lookup can find.
    DocumentController controller;
    int listed = 0;
    controller.registerDocumentClass(
        QStringLiteral("ImageLike"),
        [&listed] {
            ++listed;
            return QStringList {QStringLiteral("image/png"), QStringLiteral("video/*")};
        },
        DocumentController::Role::Viewer, [] { return new TestDocument; });
    controller.registerDocumentClass(QStringLiteral("TestDocument"), {QStringLiteral("text/plain")},
                                     DocumentController::Role::Editor,
                                     [] { return new TestDocument; });
    // Registering must not ask for the list yet, or each start would pay for it.
    QCOMPARE(listed, 0);

    QCOMPARE(controller.documentClassForType(QStringLiteral("image/png")),
             QStringLiteral("ImageLike"));
    QCOMPARE(controller.documentClassForType(QStringLiteral("video/mp4")),
             QStringLiteral("ImageLike"));
    QCOMPARE(controller.documentClassForType(QStringLiteral("text/plain")),
             QStringLiteral("TestDocument"));
    QCOMPARE(controller.documentClassForType(QStringLiteral("image/jpeg")), QString());
    // Four lookups and a single call: the list is remembered, also when a lookup finds nothing.
    QCOMPARE(listed, 1);
}

// A class whose factory makes nothing (its module failed to load) opens no document and makes
// no untitled one: each says so, and nothing is left half made.
void TestDocumentLayer::classThatCannotBeMadeReportsError()
{
    // The class that can't be made is the only one for text/plain here, so no other can step in
    // for it.
    DocumentController controller;
    controller.registerDocumentClass(QStringLiteral("Unmade"), {QStringLiteral("text/plain")},
                                     DocumentController::Role::Viewer,
                                     [] { return static_cast<Document *>(nullptr); });
    AlertAnswers alerts;
    const QString path = makeFile(QStringLiteral("notes.txt"), "text");
    // Tells a callback given a null document from a callback that never came; opened is null in
    // both cases.
    bool completed = false;
    Document *opened = nullptr;
    platform::Error openError;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &error) {
            completed = true;
            opened = document;
            openError = error;
        });
    QVERIFY(completed);
    QVERIFY(!opened);
    QVERIFY(openError);
    // Opening shows the error to the user once, besides passing it to the callback.
    QCOMPARE(alerts.messages.size(), 1);
    QVERIFY(controller.documents().isEmpty());
    QCOMPARE(contents(path), QByteArray("text"));

    platform::Error untitledError;
    // This way of making a document hands its error back through the pointer and returns null.
    QVERIFY(!controller.makeUntitledDocumentOfType(QStringLiteral("text/plain"), &untitledError));
    QVERIFY(untitledError);
}

// Supplies main with an application object, which the windows need, and runs the slots of the
// class.
QTEST_MAIN(TestDocumentLayer)
#include "tst_document.moc"
