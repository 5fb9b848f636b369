// Links of the document-creator scheme: which requests reach the save dialog, what saving and
// cancelling do, and the dialog itself.
#include "ServicesFixtures.h"

#include "shell/ApplicationService.h"
#include "shell/QBPCustomURLSchemeHandler.h"
#include "shell/URLEventManager.h"

#include "platform/runtime/MainQueue.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace services;

namespace {

// One call of the save panel hook, so a test can check how often the panel was asked for, and with
// which folder and kind, without a dialog on screen.
struct PanelRequest
{
    QString directory;
    QString kind;
};

} // namespace

// The tests send links as text through open() and then read what the two hooks recorded: m_panels
// for the save panel and m_opened for the files opened afterwards. init() renews the folder and
// the records before each test and each data row.
class TestQBPCustomURLSchemeHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void onlyValidLinksReachTheSaveDialog_data();
    void onlyValidLinksReachTheSaveDialog();
    void savingCreatesAnEmptyFileAndOpensIt_data();
    void savingCreatesAnEmptyFileAndOpensIt();
    void cancellingDoesNothing();
    void theDialogStartsInTheFolderAllowingOnlyTheKind();
    void stopListeningLetsLinksGoUnhandled();

private:
    // Returns once the main queue has run past a marker queued after the link, so callers can
    // check m_panels and m_opened without waiting. A failed check inside ends only this helper,
    // not the test that called it.
    void open(const QString &text);

    QTemporaryDir m_home;
    // Replaced in init(), which deletes the old folder with its files, so a file saved by one data
    // row cannot satisfy the next.
    std::unique_ptr<QTemporaryDir> m_folder;
    // One handler for the whole run, listening from initTestCase() on. A test that stops it has to
    // start it again.
    QBPCustomURLSchemeHandler m_handler;
    QList<PanelRequest> m_panels;
    // What the panel hook answers. An empty URL acts as a cancelled dialog, and init() sets that,
    // so a test that wants a save must fill it in before open().
    QUrl m_answer;
    // One entry for each call of the open hook, holding the URLs of that call. This tells one call
    // with two URLs from two calls with one.
    QList<QList<QUrl>> m_opened;
};

void TestQBPCustomURLSchemeHandler::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(fixtures::useAsHome(m_home));
    m_handler.startListening();
}

void TestQBPCustomURLSchemeHandler::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_panels.clear();
    m_opened.clear();
    m_answer = QUrl();
    // The services object is shared and the hooks capture this test object, so cleanup() has to
    // take both out again after each test.
    QBServices::sharedServices()->setSavePanelForTesting(
        [this](const QUrl &dir, const QString &kind) {
            m_panels.append({dir.toLocalFile(), kind});
            return m_answer;
        });
    QBServices::sharedServices()->setOpenURLsForTesting(
        [this](const QList<QUrl> &urls) { m_opened.append(urls); });
}

void TestQBPCustomURLSchemeHandler::cleanup()
{
    QBServices::sharedServices()->setSavePanelForTesting({});
    QBServices::sharedServices()->setOpenURLsForTesting({});
}

// As the single instance hands it over: the text as sent.
void TestQBPCustomURLSchemeHandler::open(const QString &text)
{
    ApplicationService service;
    service.openURIs({text});
    // The dialog comes on a later turn of the main queue: everything queued so far has run when
    // this marker has.
    bool reached = false;
    platform::mainQueue().async([&reached] { reached = true; });
    QVERIFY(fixtures::waitUntil([&reached] { return reached; }));
}

// The data function runs before init() has made the row's folder, so the queries carry %1 and the
// test function puts the path in.
void TestQBPCustomURLSchemeHandler::onlyValidLinksReachTheSaveDialog_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("folder");
    QTest::newRow("md") << "directory=%1&extension=md"
                        << "qbpmasdocumentcreator" << true << "md"
                        << "";
    // The same two parameters in the other order: the kind and the folder are found by name, not
    // by position.
    QTest::newRow("rtfd") << "extension=rtfd&directory=%1"
                          << "qbpmasdocumentcreator" << true << "rtfd"
                          << "";
    // The kind is matched with its case: TXT is refused, while txt in the last row is accepted.
    QTest::newRow("TXT") << "directory=%1&extension=TXT"
                         << "qbpmasdocumentcreator" << false << ""
                         << "";
    // The scheme has to match exactly too. Sending the link as text matters here, since a QUrl
    // would turn the scheme to lower case before anyone could compare it.
    QTest::newRow("capitalised scheme") << "directory=%1&extension=txt"
                                        << "QBPMASDOCUMENTCREATOR" << false << ""
                                        << "";
    QTest::newRow("doc") << "directory=%1&extension=doc"
                         << "qbpmasdocumentcreator" << false << ""
                         << "";
    QTest::newRow("no extension") << "directory=%1"
                                  << "qbpmasdocumentcreator" << false << ""
                                  << "";
    QTest::newRow("no folder") << "extension=txt"
                               << "qbpmasdocumentcreator" << false << ""
                               << "";
    QTest::newRow("relative folder") << "directory=relative/place&extension=txt"
                                     << "qbpmasdocumentcreator" << false << ""
                                     << "";
    QTest::newRow("absent folder") << "directory=%1/missing&extension=txt"
                                   << "qbpmasdocumentcreator" << false << ""
                                   << "";
    // The path exists, because the test creates file.txt for each row, so a check for existence
    // alone would let this link through.
    QTest::newRow("a file, not a folder") << "directory=%1/file.txt&extension=txt"
                                          << "qbpmasdocumentcreator" << false << ""
                                          << "";
    // The last of two equal parameters counts: /nowhere is passed over and the panel starts in the
    // folder named second.
    QTest::newRow("folder given twice") << "directory=/nowhere&directory=%1/second&extension=txt"
                                        << "qbpmasdocumentcreator" << true << "txt"
                                        << "second";
}

void TestQBPCustomURLSchemeHandler::onlyValidLinksReachTheSaveDialog()
{
    QFETCH(QString, query);
    QFETCH(QString, scheme);
    QFETCH(bool, asked);
    QFETCH(QString, kind);
    QFETCH(QString, folder);
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("second")));
    QFile file(m_folder->filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // These links have the path create before the query, while the other tests send none. Both
    // forms reach the panel.
    open(scheme + QStringLiteral(":create?") +
         QString(query).replace(QStringLiteral("%1"), m_folder->path()));
    QCOMPARE(m_panels.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(m_panels.constFirst().kind, kind);
        // An empty folder column means the test folder itself; "second" becomes the path of that
        // subfolder.
        const QString expected = folder.isEmpty() ? m_folder->path() : m_folder->filePath(folder);
        // cleanPath() drops a trailing slash, so the comparison holds whether or not the panel was
        // given one.
        QCOMPARE(QDir::cleanPath(m_panels.constFirst().directory), expected);
    }
    // Holds for the accepted links too, as m_answer is still empty and the panel therefore counts
    // as cancelled.
    QVERIFY(m_opened.isEmpty());
}

void TestQBPCustomURLSchemeHandler::savingCreatesAnEmptyFileAndOpensIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("isEmpty");
    QTest::newRow("md") << "md" << false << true;
    QTest::newRow("txt") << "txt" << false << true;
    // A new rtf file has some content, unlike md and txt, which start with zero bytes.
    QTest::newRow("rtf") << "rtf" << false << false;
    // An rtfd document is a folder, so its isEmpty value is not looked at.
    QTest::newRow("rtfd") << "rtfd" << true << false;
}

void TestQBPCustomURLSchemeHandler::savingCreatesAnEmptyFileAndOpensIt()
{
    QFETCH(QString, kind);
    QFETCH(bool, isFolder);
    QFETCH(bool, isEmpty);
    const QString target = m_folder->filePath(QStringLiteral("Notes.") + kind);
    m_answer = QUrl::fromLocalFile(target);
    // Both values go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the path is not taken for a placeholder.
    open(QStringLiteral("qbpmasdocumentcreator:?directory=%1&extension=%2")
             .arg(m_folder->path(), kind));
    QCOMPARE(m_panels.size(), 1);
    const QFileInfo created(target);
    QVERIFY(created.exists());
    QCOMPARE(created.isDir(), isFolder);
    // Size is compared only for files, because the size reported for a folder depends on the file
    // system.
    if (!isFolder)
        QCOMPARE(created.size() == 0, isEmpty);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.constFirst().size(), 1);
    QCOMPARE(QDir::cleanPath(m_opened.constFirst().constFirst().toLocalFile()), target);
}

void TestQBPCustomURLSchemeHandler::cancellingDoesNothing()
{
    open(QStringLiteral("qbpmasdocumentcreator:?directory=%1&extension=md").arg(m_folder->path()));
    QCOMPARE(m_panels.size(), 1);
    QVERIFY(QDir(m_folder->path()).isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TestQBPCustomURLSchemeHandler::theDialogStartsInTheFolderAllowingOnlyTheKind()
{
    // Takes out the hook set in init(), so that the real dialog comes up this time.
    QBServices::sharedServices()->setSavePanelForTesting({});
    QString directory;
    QStringList filters;
    QString suffix;
    bool seen = false;
    // The dialog runs modally: it is read and cancelled from the event loop it runs.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        // Keeps later ticks from reading or rejecting a second time while the dialog is going
        // away.
        seen = true;
        directory = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        dialog->reject();
    });
    // Has to run before the link is opened: the lines after open() are not reached until the
    // dialog has been closed.
    poll.start();
    open(QStringLiteral("qbpmasdocumentcreator:?directory=%1&extension=md").arg(m_folder->path()));
    QVERIFY(seen);
    QCOMPARE(directory, m_folder->path());
    // The whole list is compared, so a second filter that lets other kinds through would fail
    // here.
    QCOMPARE(filters, QStringList {QStringLiteral("*.md")});
    QCOMPARE(suffix, QStringLiteral("md"));
    QVERIFY(QDir(m_folder->path()).isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TestQBPCustomURLSchemeHandler::stopListeningLetsLinksGoUnhandled()
{
    m_handler.stopListening();
    open(QStringLiteral("qbpmasdocumentcreator:?directory=%1&extension=md").arg(m_folder->path()));
    // Started again before the check, because a failed check leaves the function at once and the
    // handler would stay deaf for the tests that follow.
    m_handler.startListening();
    QVERIFY(m_panels.isEmpty());
}

QTEST_MAIN(TestQBPCustomURLSchemeHandler)
#include "tst_qbpcustomurlschemehandler.moc"
