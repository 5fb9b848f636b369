// The platform library on a system where its modules cannot be loaded: applications, volumes and
// JPEG 2000 images behave as where the system has none, with one warning per missing module.
#include "platform/desktop/Applications.h"
#include "platform/desktop/Volumes.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/ModuleLoading.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/thumbnails/Jpeg2000Reader.h"
#include "support/DesktopFixture.h"
#include "support/ThumbnailFixtures.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace platform;

using ApplicationQuery = std::function<QList<ApplicationInfo>()>;
// Lets a query travel through a QTest data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(ApplicationQuery)

class TestWithoutModules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once before the first test and init() before each test
    // function, or each of its data rows.
    void initTestCase();
    void init();
    // Has to stay first. A module's warning comes once per process, and this test expects both of
    // them; the tests after it run with init() turning such a warning into a failure.
    void warnsOncePerModule();
    void applicationQueriesFindNothing_data();
    void applicationQueriesFindNothing();
    void launchFails();
    void volumesListNothing();
    void unmountAndEjectFail_data();
    void unmountAndEjectFail();
    void jpeg2000IsRecognisedButNotDecoded();

private:
    // Supplies the desktop files, associations and environment that a working module would read.
    // Without them an empty answer would say nothing about the missing module.
    DesktopFixture m_fixture;
    // Holds notes.txt, the file that the queries by file and the launch are given.
    fixtures::TestFolder m_files;
    // Holds no module.
    QTemporaryDir m_emptyFolder;
};

void TestWithoutModules::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    QVERIFY(m_emptyFolder.isValid());
    // An installed default application for text, which the module would find.
    m_fixture.exportEnvironment();
    const QString text = QStringLiteral("text/plain");
    m_fixture.addApplication(QStringLiteral("alpha-editor.desktop"), QStringLiteral("Alpha"),
                             {text});
    m_fixture.addApplication(QStringLiteral("browser.desktop"), QStringLiteral("Browser"),
                             {QStringLiteral("x-scheme-handler/https")});
    // Makes the editor the default for plain text, so the lookups by type and by file would have
    // an answer if the module were there.
    m_fixture.setAssociations({{text, QStringLiteral("alpha-editor.desktop")}}, {});
    QVERIFY(m_fixture.updateDatabases());
    QVERIFY(m_files.file(QStringLiteral("notes.txt"), "notes"));
    // Must come before the first query, since modules are looked for when they are needed. It is
    // the last step here, after the fixture is complete.
    setModuleFolderForTesting(m_emptyFolder.path());
}

void TestWithoutModules::init()
{
    // Qt Test forgets these patterns at the end of a test function, so they are set again before
    // each one. Messages announced with ignoreMessage() are exempt, which is how the first test
    // accepts its two warnings.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("not available")));
}

void TestWithoutModules::warnsOncePerModule()
{
    // Covers a single message and fails the test if that message does not come. A second one would
    // meet the pattern set in init().
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Applications and volumes are not "
                                                           "available: .*libLHPlatformGio\\.so")));
    QVERIFY(Applications::defaultApplicationForType(QStringLiteral("text/plain")).isNull());
    QVERIFY(Applications::defaultApplicationForType(QStringLiteral("text/plain")).isNull());
    // Applications and volumes share one module, so this call must stay as silent as the second
    // lookup above.
    QVERIFY(Volumes::shared().mountedVolumes().isEmpty());

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^JPEG 2000 images are not available: "
                                                           ".*libLHJpeg2000Decoder\\.so")));
    QByteArray data = fixtures::jpeg2000Of(fixtures::twoColourImage(64, 48), true);
    for (int i = 0; i < 2; ++i) {
        // A new buffer starts at the beginning of the data, so the second read gets as far as the
        // decoder again and would repeat the warning if it were not held back.
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(Jpeg2000Reader::read(&buffer, 64).isNull());
    }
}

void TestWithoutModules::applicationQueriesFindNothing_data()
{
    QTest::addColumn<ApplicationQuery>("query");
    const QString text = QStringLiteral("text/plain");
    // Turns a query for one application into a query for a list, so that all rows can be compared
    // with an empty list. A null result becomes no entry. The finder is captured by value because
    // the row is run after this function has returned.
    auto single = [](std::function<ApplicationInfo()> find) {
        return ApplicationQuery([find] {
            const ApplicationInfo info = find();
            return info.isNull() ? QList<ApplicationInfo>() : QList<ApplicationInfo> {info};
        });
    };
    QTest::newRow("default for type")
        << single([text] { return Applications::defaultApplicationForType(text); });
    // The URL is worked out when the row runs, from the folder kept in the test object.
    QTest::newRow("default for file") << single([this] {
        return Applications::defaultApplicationForFile(m_files.url(QStringLiteral("notes.txt")));
    });
    QTest::newRow("default for URI scheme") << single(
        [] { return Applications::defaultApplicationForURIScheme(QStringLiteral("https")); });
    QTest::newRow("by desktop id") << single([] {
        return Applications::applicationForDesktopId(QStringLiteral("alpha-editor.desktop"));
    });
    QTest::newRow("current application")
        << single([] { return Applications::currentApplication(); });
    QTest::newRow("all for type") << ApplicationQuery(
        [text] { return Applications::applicationsForType(text); });
    QTest::newRow("all for file") << ApplicationQuery([this] {
        return Applications::applicationsForFile(m_files.url(QStringLiteral("notes.txt")));
    });
}

void TestWithoutModules::applicationQueriesFindNothing()
{
    QFETCH(ApplicationQuery, query);
    QCOMPARE(query(), QList<ApplicationInfo>());
}

void TestWithoutModules::launchFails()
{
    // Filled in by hand, because the lookups return nothing here. The launch therefore fails for
    // want of the module and not for want of an application.
    ApplicationInfo editor;
    editor.desktopId = QStringLiteral("alpha-editor.desktop");
    Error error;
    QVERIFY(!Applications::launch(editor, {m_files.url(QStringLiteral("notes.txt"))}, &error));
    QCOMPARE(error.domain(), QString::fromLatin1(CocoaErrorDomain));
    QCOMPARE(error.code(), qint64(FeatureUnsupportedError));
    // The message must name the application that could not be started, here by its desktop id.
    QVERIFY2(error.localizedDescription().contains(editor.desktopId),
             qPrintable(error.localizedDescription()));
    // Without an error to fill in, a failure is still only a failure.
    QVERIFY(!Applications::launch(editor, {}));
    // Nothing may appear in the fixture's out folder after the two failed launches.
    QVERIFY(QDir(m_fixture.path(QStringLiteral("out"))).isEmpty());
}

void TestWithoutModules::volumesListNothing()
{
    Volumes &volumes = Volumes::shared();
    QVERIFY(volumes.mountedVolumes().isEmpty());
    QVERIFY(!volumes.volumeForPath(QStringLiteral("/")).has_value());
    // Observers can still be added and removed; nothing is ever posted to them.
    const ObserverToken token = volumes.notificationCenter().addObserver(
        QString::fromLatin1(WorkspaceDidMountNotification), &volumes, [](const Notification &) {});
    // The notification centre hands out a valid token although the volume module is absent, so
    // callers need no special case.
    QVERIFY(token.isValid());
    volumes.notificationCenter().removeObserver(token);
}

void TestWithoutModules::unmountAndEjectFail_data()
{
    QTest::addColumn<bool>("eject");
    QTest::newRow("unmount") << false;
    QTest::newRow("eject") << true;
}

void TestWithoutModules::unmountAndEjectFail()
{
    QFETCH(bool, eject);
    const QString root = QStringLiteral("/");
    int calls = 0;
    Error result;
    bool onMainThread = false;
    // Records what it is given and leaves the checks to the test body, because QCOMPARE inside a
    // lambda would return from the lambda alone.
    auto completion = [&](const Error &error) {
        ++calls;
        result = error;
        onMainThread = isMainThread();
    };
    if (eject)
        Volumes::shared().eject(root, completion);
    else
        Volumes::shared().unmount(root, completion);
    // Always later, as when the module refuses.
    QCOMPARE(calls, 0);
    // Runs the event loop until the completion has come, for up to five seconds. The count of 0
    // just above shows that it did not run inside the call.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
    QVERIFY(onMainThread);
    QCOMPARE(result.domain(), QString::fromLatin1(CocoaErrorDomain));
    QCOMPARE(result.code(), qint64(FeatureUnsupportedError));
    // The error carries the path it was asked about, the same for both operations.
    QCOMPARE(result.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(), root);
}

void TestWithoutModules::jpeg2000IsRecognisedButNotDecoded()
{
    QByteArray data = fixtures::jpeg2000Of(fixtures::twoColourImage(64, 48), true);
    // The header is read here, without the module.
    QVERIFY(Jpeg2000Reader::canRead(data.left(16)));
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Error error;
    // The same data that canRead() accepted gives no image here, so being recognised does not
    // promise being decoded.
    QVERIFY(Jpeg2000Reader::read(&buffer, 64, &error).isNull());
    // Not reported as damaged: the file is fine, only this system cannot decode it.
    QCOMPARE(error.code(), qint64(FileReadUnknownError));
}

// Runs on a core application, which is enough for the event loop the deferred completions need.
QTEST_GUILESS_MAIN(TestWithoutModules)
#include "tst_withoutmodules.moc"
