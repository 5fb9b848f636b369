// The program itself, in a home and on a session bus of its own: MoveHere moves files into the
// folder its open tab shows, and a second start with --service hands the request over and tells
// the service's answer.
#include "shell/ApplicationService.h"
#include "shell/QBServicesBusObject.h"

#include "support/FolderFixtures.h"
#include "support/PrivateSession.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

#include <gio/gio.h>

using namespace std::chrono_literals;

namespace {

// Names this test's own connection to the private bus. The same name opens it, finds it again for
// the MoveHere call and closes it.
const QLatin1String PrivateBusName("quillbox-services-private-bus");
constexpr int ProcessTimeoutMs = 60000;

} // namespace

// The tests share one running program, started in initTestCase, and QTest runs them in the order
// declared here. The link test changes the environment of the test process itself, so a slot added
// after it would run with those changes.
class TestServicesProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void moveHereMovesIntoTheShownFolder();
    void aSecondStartForwardsTheService();
    void aSecondStartTellsTheServicesError();
    void aLinkThroughGIOOpensTheSaveDialog();

private:
    QString path(const QString &relative) const
    {
        return QDir(m_session.home()).filePath(relative);
    }
    QString shownFolder() const { return path(QStringLiteral("Documents/Quillbox")); }
    // Returns the exit code, or -1 when the process did not finish in time, did not start or
    // crashed, so that -1 cannot be taken for one of the program's own codes.
    int runSecondStart(const QStringList &arguments, QByteArray *errorOutput);

    fixtures::PrivateSession m_session;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_first;
    // Both output channels of the first program, gathered over the whole run. It explains failures
    // and is also where the link test looks for the request.
    QByteArray m_firstOutput;
};

// The order matters: the session supplies the home, the bus address and the environment, and the
// shown folder exists before the program starts.
void TestServicesProgram::initTestCase()
{
    QString error;
    QVERIFY2(m_session.start(&error), qPrintable(error));
    QVERIFY(QDir().mkpath(path(QStringLiteral("work/sub"))));
    QVERIFY(QDir().mkpath(shownFolder()));
    const QDBusConnection bus =
        QDBusConnection::connectToBus(m_session.busAddress(), PrivateBusName);
    QVERIFY(bus.isConnected());
    m_environment = m_session.environment();
    m_environment.remove(QStringLiteral("DISPLAY"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_first = std::make_unique<QProcess>();
    m_first->setProcessEnvironment(m_environment);
    m_first->setWorkingDirectory(m_session.home());
    m_first->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_first.get(), &QProcess::readyRead, this,
            [this] { m_firstOutput += m_first->readAll(); });
    m_first->start(QStringLiteral(QB_PROGRAM), {});
    QVERIFY(m_first->waitForStarted(ProcessTimeoutMs));
    // Waiting also ends when the program exits, so a failed start shows at once with its output in
    // the next check instead of using up the whole wait.
    QVERIFY2(fixtures::waitUntil([&] {
                 return bus.interface()->isServiceRegistered(ApplicationServiceName).value() ||
                     m_first->state() == QProcess::NotRunning;
             }),
             "the program never claimed its name");
    QVERIFY2(m_first->state() == QProcess::Running, m_firstOutput.constData());
}

void TestServicesProgram::cleanupTestCase()
{
    // The pointer is null if initTestCase stopped before creating the process. The program and
    // this test's connection go before the session whose bus they use.
    if (m_first && m_first->state() != QProcess::NotRunning) {
        m_first->kill();
        m_first->waitForFinished(ProcessTimeoutMs);
    }
    QDBusConnection::disconnectFromBus(PrivateBusName);
    m_session.stop();
}

int TestServicesProgram::runSecondStart(const QStringList &arguments, QByteArray *errorOutput)
{
    QProcess second;
    second.setProcessEnvironment(m_environment);
    // Relative arguments are meant from here, while the first program runs in the home folder.
    second.setWorkingDirectory(path(QStringLiteral("work")));
    second.start(QStringLiteral(QB_PROGRAM), arguments);
    // False also when the process could not be started. On this path errorOutput is left as it
    // was.
    if (!second.waitForFinished(ProcessTimeoutMs)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    if (errorOutput)
        *errorOutput = second.readAllStandardError();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

// Calls the service over the bus directly, with no second process. That the sources are gone
// afterwards tells a move from a copy.
void TestServicesProgram::moveHereMovesIntoTheShownFolder()
{
    const QString a = path(QStringLiteral("work/a.txt"));
    const QString b = path(QStringLiteral("work/b.txt"));
    QVERIFY(fixtures::writeFile(a, "a") && fixtures::writeFile(b, "b"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(ApplicationServiceName, ApplicationObjectPath,
                                       QBServicesInterfaceName, QStringLiteral("MoveHere"));
    call << QStringList {a, b};
    // The program may still be restoring its tabs: it answers once the files are in place.
    QDBusPendingCall pending = QDBusConnection(PrivateBusName).asyncCall(call, ProcessTimeoutMs);
    QVERIFY(fixtures::waitUntil([&] { return pending.isFinished(); }, 60s));
    QVERIFY2(!pending.isError(),
             qPrintable(pending.error().message() + QString::fromLocal8Bit(m_firstOutput)));
    QCOMPARE(pending.reply().arguments().value(0).toString(), QString());
    QVERIFY2(QFile::exists(QDir(shownFolder()).filePath(QStringLiteral("a.txt"))),
             m_firstOutput.constData());
    QVERIFY(QFile::exists(QDir(shownFolder()).filePath(QStringLiteral("b.txt"))));
    QVERIFY(!QFile::exists(a) && !QFile::exists(b));
}

// sub/c.txt exists only relative to the second program's folder, work; from the first program's
// folder it would be work/sub/c.txt. The file is looked for without waiting, so exit code 0 has to
// mean that the move is done.
void TestServicesProgram::aSecondStartForwardsTheService()
{
    QVERIFY(fixtures::writeFile(path(QStringLiteral("work/sub/c.txt")), "c"));
    QByteArray errors;
    QCOMPARE(runSecondStart({QStringLiteral("--service"), QStringLiteral("MoveHere"),
                             QStringLiteral("sub/c.txt")},
                            &errors),
             0);
    QVERIFY(QFile::exists(QDir(shownFolder()).filePath(QStringLiteral("c.txt"))));
    QVERIFY(m_first->state() == QProcess::Running);
}

// Two failures with different codes: a folder given to ViewChecksums ends with 1 and the service's
// message on the error output, while Format without any file ends with 2.
void TestServicesProgram::aSecondStartTellsTheServicesError()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("work/folder"))));
    QByteArray errors;
    QCOMPARE(runSecondStart({QStringLiteral("--service"), QStringLiteral("ViewChecksums"),
                             QStringLiteral("folder")},
                            &errors),
             1);
    QVERIFY2(errors.contains("Failed to detect source files."), errors.constData());
    QCOMPARE(runSecondStart({QStringLiteral("--service"), QStringLiteral("Format")}, &errors), 2);
}

void TestServicesProgram::aLinkThroughGIOOpensTheSaveDialog()
{
    // A desktop entry of the program that handles the scheme, found by GIO as a desktop finds it.
    const QString applications = path(QStringLiteral("system/applications"));
    QVERIFY(QDir().mkpath(applications));
    QVERIFY(fixtures::writeFile(
        QDir(applications).filePath(QStringLiteral("quillbox-plus.desktop")),
        QByteArray("[Desktop Entry]\nType=Application\nName=Quillbox Plus\nExec=\"") +
            QByteArray(QB_PROGRAM) + "\" %U\nMimeType=x-scheme-handler/qbpmasdocumentcreator;\n"));
    QProcess update;
    // Writes the cache that maps the scheme to the desktop entry, which is where GIO looks up a
    // handler. The tool has to be installed for this test to pass.
    update.start(QStringLiteral("update-desktop-database"), {applications});
    QVERIFY(update.waitForFinished(ProcessTimeoutMs));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Desktop"))));
    // What GIO hands the program it starts.
    const QProcessEnvironment environment = m_environment;
    // GIO starts the handler with this process's environment, so the private session's values are
    // copied into it. This comes before the GIO call because GLib reads XDG_DATA_DIRS once and
    // keeps the result.
    for (const QString &name : environment.keys())
        qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
    // The loop above only sets variables. DISPLAY is absent from m_environment, so a value
    // inherited by the test itself has to be removed separately.
    qunsetenv("DISPLAY");
    qputenv("XDG_DATA_DIRS", QFile::encodeName(path(QStringLiteral("system"))));

    const QString desktop = path(QStringLiteral("Desktop"));
    // Slashes stay readable and other reserved characters are encoded: an ampersand in the path
    // becomes %26 and cannot end the directory value early.
    const QByteArray uri =
        "qbpmasdocumentcreator:?directory=" + QUrl::toPercentEncoding(desktop, "/") +
        "&extension=md";
    GError *error = nullptr;
    // Success means only that a handler was launched, not that the request has arrived, hence the
    // timed wait below.
    QVERIFY2(g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error),
             error ? error->message : "");
    const QByteArray asked = "A link asks for a new md document in " + QFile::encodeName(desktop);
    // The launched process does not write into m_firstOutput, so finding the text there shows that
    // the request reached the first program. The macro keeps events running, which lets the
    // readyRead handler add new output.
    QTRY_VERIFY2_WITH_TIMEOUT(m_firstOutput.contains(asked), m_firstOutput.constData(), 30000);
    // The running instance was asked; no second one stays.
    QVERIFY(m_first->state() == QProcess::Running);
}

QTEST_MAIN(TestServicesProgram)
#include "tst_servicesprogram.moc"
