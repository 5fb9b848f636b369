// A file the media player cannot decode: its window and a sheet on it name the file instead of the
// media back end's error, and the sheet offers to open the file in the application that opens it
// outside the program, never this program itself. Choosing the offer starts that application
// with the file (a desktop entry of a fixture XDG home that records its arguments); the player
// never writes the file.
#include "documents/DocumentController.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/MediaPlayerDocumentWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/MainQueue.h"

#include "support/DesktopFixture.h"
#include "support/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace {

// These ids serve twice: the fixture registers applications under them, and a launched application
// leaves its recording under the same id, so a row can compare ids with recordings directly.
const QString Player = QStringLiteral("player.desktop");
const QString Other = QStringLiteral("other.desktop");
const QString Fence = QStringLiteral("fence.desktop");
// Registered below as able to open all three kinds, and as the default for two of them, so a sheet
// that failed to pass over it would show up in the rows.
const QString Own = QString::fromLatin1(platform::OwnDesktopId);

// Not media at all, under names of the player's kinds.
const QByteArray Garbage("\x00\x13\x37garbage, not a movie\xff\xfe\x01\x02", 28);

// Copies of the alert's texts, as the responder is handed the alert only by reference while the
// test compares them later.
struct ShownAlert
{
    QString messageText;
    QString informativeText;
    QStringList buttons;
};

} // namespace

// Each row opens one undecodable file in a fresh controller. The responder set in init() records
// the sheet and answers it with m_response, and the row then compares the sheet's texts, the
// recordings left by started applications, and the window with what it expects.
class TestMediaPlayerUndecodable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void namesTheFileAndOffersItsApplication_data();
    void namesTheFileAndOffersItsApplication();

private:
    // Launches an application of its own and waits for it: a launch made by mistake has then had
    // its time too.
    void passFence();
    QStringList recordedApplications() const;

    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
    std::unique_ptr<DocumentController> m_controller;
    QList<ShownAlert> m_alerts;
    // Read by the responder when an alert comes up, not when the responder is installed, so a row
    // has to set it before opening its file.
    int m_response = platform::Alert::FirstButtonReturn;
};

void TestMediaPlayerUndecodable::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    m_fixture.exportEnvironment();
    // Declares MP4 only, so it is no candidate for clip.mov or song.m4a.
    m_fixture.addApplication(Player, QStringLiteral("Player"), {"video/mp4"});
    m_fixture.addApplication(Other, QStringLiteral("Other Player"), {"video/quicktime"});
    m_fixture.addApplication(Own, QStringLiteral("Quillbox"),
                             {"video/mp4", "video/quicktime", "audio/mp4"});
    // Declares no types, so none of the files leads to it and its recording can only come from
    // passFence().
    m_fixture.addApplication(Fence, QStringLiteral("Fence"), {});
    // These defaults make the three cases: MP4 belongs to another program; QuickTime belongs to
    // this one while Other also declares it; MPEG-4 audio belongs to this one and nobody else
    // declares it.
    m_fixture.setAssociations({{"video/mp4", Player}, {"video/quicktime", Own}, {"audio/mp4", Own}},
                              {});
    QVERIFY(m_fixture.updateDatabases());
    // The bytes are the same in all three files, so only the suffix tells their kinds apart.
    for (const char *name : {"movie.mp4", "clip.mov", "song.m4a"})
        QVERIFY(fixtures::writeFile(m_files.path(QString::fromLatin1(name)), Garbage));
}

void TestMediaPlayerUndecodable::init()
{
    m_alerts.clear();
    platform::setBeepHandlerForTesting([] {});
    // In place before a document is opened, so that the sheet is answered from here however early
    // the player reports its error.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText(), alert.buttonTitles()});
        return m_response;
    });
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("MediaPlayerDocument"), MediaPlayerDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new MediaPlayerDocument; });
    // recordedApplications() lists whatever lies in this folder. Without the clearing, Player's
    // recording from the first row would count as a launch in the cancelled row.
    for (const QString &name : QDir(m_fixture.path(QStringLiteral("out"))).entryList(QDir::Files))
        QFile::remove(m_fixture.path(QStringLiteral("out/") + name));
}

void TestMediaPlayerUndecodable::cleanup()
{
    // The controller goes while the responder is still set, so an alert raised during teardown is
    // still answered by it.
    m_controller.reset();
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
}

void TestMediaPlayerUndecodable::passFence()
{
    QVERIFY(
        platform::Applications::launch(platform::Applications::applicationForDesktopId(Fence), {}));
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(Fence), 20000);
    // Forgotten again, or the caller would find Fence among the recorded applications.
    m_fixture.forgetRecording(Fence);
}

QStringList TestMediaPlayerUndecodable::recordedApplications() const
{
    QStringList ids;
    for (const QString &name : QDir(m_fixture.path(QStringLiteral("out"))).entryList(QDir::Files)) {
        // A recording is named after the desktop id plus ".args", five characters:
        // "player.desktop.args" gives "player.desktop".
        if (name.endsWith(QLatin1String(".args")))
            ids.append(name.chopped(5));
    }
    return ids;
}

void TestMediaPlayerUndecodable::namesTheFileAndOffersItsApplication_data()
{
    QTest::addColumn<QString>("name");
    // The application the sheet names and opens; empty when it offers none.
    QTest::addColumn<QString>("applicationName");
    // The desktop id that must be the only one recorded, empty when nothing may start.
    QTest::addColumn<QString>("expectedLaunch");
    QTest::addColumn<int>("response");

    // Held as int because the column is declared int, and a test data value must have its column's
    // exact type.
    const int open = platform::Alert::FirstButtonReturn;
    const int cancel = platform::Alert::SecondButtonReturn;
    QTest::newRow("another program by default: opened there") << "movie.mp4"
                                                              << "Player" << Player << open;
    // The same sheet as in the row above; only the answer differs, so a launch here would mean the
    // answer was ignored.
    QTest::newRow("another program by default, cancelled: nothing started")
        << "movie.mp4"
        << "Player" << QString() << cancel;
    QTest::newRow("this program by default: the other one that can")
        << "clip.mov"
        << "Other Player" << Other << open;
    // The first-button answer is given although the sheet has no buttons set, and even that must
    // start nothing.
    QTest::newRow("only this program: nothing offered")
        << "song.m4a" << QString() << QString() << int(platform::Alert::FirstButtonReturn);
}

void TestMediaPlayerUndecodable::namesTheFileAndOffersItsApplication()
{
    QFETCH(QString, name);
    QFETCH(QString, applicationName);
    QFETCH(QString, expectedLaunch);
    QFETCH(int, response);
    m_response = response;

    const QString path = m_files.path(name);
    Document *opened = nullptr;
    // The callback writes to a local that is read right after the call, so the test counts on the
    // callback having run by then.
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *document = qobject_cast<MediaPlayerDocument *>(opened);
    QVERIFY(document);
    // Guarded pointers, since a successful launch closes the window and may delete both objects.
    QPointer<MediaPlayerDocumentWindowController> controller =
        qobject_cast<MediaPlayerDocumentWindowController *>(document->windowControllers().value(0));
    QVERIFY(controller);
    QPointer<QMainWindow> window = controller->window();
    QVERIFY(window->isVisible());

    // The player reports its error from the event loop some time after the opening, so the row
    // waits for the sheet.
    QTRY_COMPARE_WITH_TIMEOUT(m_alerts.size(), 1, 30000);
    const ShownAlert alert = m_alerts.first();
    QVERIFY2(alert.messageText.contains(QStringLiteral("“") + name + QStringLiteral("”")),
             qPrintable(alert.messageText));
    // Wording about streams would come from the media back end, not from a text that names the
    // file.
    QVERIFY2(!alert.messageText.contains(QLatin1String("stream"), Qt::CaseInsensitive),
             qPrintable(alert.messageText));
    if (applicationName.isEmpty()) {
        QCOMPARE(alert.buttons, QStringList());
        QVERIFY2(!alert.informativeText.contains(QLatin1String("Quillbox")),
                 qPrintable(alert.informativeText));
    } else {
        QCOMPARE(alert.buttons, (QStringList {"Open in Default Application", "Cancel"}));
        QVERIFY2(alert.informativeText.contains(QStringLiteral("“") + applicationName +
                                                QStringLiteral("”")),
                 qPrintable(alert.informativeText));
    }

    if (!expectedLaunch.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(expectedLaunch), 20000);
        // The application gets the plain local path as its single argument, not a file URL.
        QCOMPARE(m_fixture.arguments(expectedLaunch), QStringList {path});
        // Opened elsewhere, its window goes.
        QTRY_VERIFY(window.isNull() || !window->isVisible());
    }
    // Has to come before the comparison: a wrongly started application records itself a little
    // later, and an immediate look would miss it.
    passFence();
    // The whole list is compared, so a second application fails the row as surely as a missing
    // one.
    QCOMPARE(recordedApplications(),
             expectedLaunch.isEmpty() ? QStringList() : QStringList {expectedLaunch});
    if (expectedLaunch.isEmpty()) {
        // The window stays, naming the file where the picture would be.
        QVERIFY(window && window->isVisible());
        QVERIFY(controller->errorLabel()->isVisible());
        QVERIFY2(controller->errorLabel()->text().contains(name),
                 qPrintable(controller->errorLabel()->text()));
        QVERIFY(window->close());
    }
    // Asked once, and the file is as it was.
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(fixtures::readFile(path), Garbage);
}

QTEST_MAIN(TestMediaPlayerUndecodable)
#include "tst_mediaplayerundecodable.moc"
