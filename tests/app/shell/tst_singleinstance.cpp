// The real program, twice, on a bus of its own: the second start hands over and ends.
#include "shell/ApplicationService.h"
#include "shell/DesktopEntry.h"

#include "platform/archives/PropertyList.h"

#include "support/FolderFixtures.h"
#include "support/PrivateSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Qt files connections under this name, so cleanupTestCase can drop the connection that
// initTestCase opened without keeping the object.
const QLatin1String PrivateBusName("quillbox-test-private-bus");
// Upper limit in milliseconds for one wait on a process, here 60 seconds. Waits end as soon as the
// process starts or ends, so a large value costs time only when something hangs.
constexpr int ProcessTimeoutMs = 60000;

} // namespace

// The tests share one running program, started in initTestCase. Qt Test runs the slots in the
// order they are declared, so terminationSignalSavesTheSettingsAndQuits must stay last: it ends
// the program that the others need alive.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void secondStartHandsOverAnAbsolutePathAndEnds();
    void secondStartWithoutArgumentsActivatesAndEnds();
    void runFromTheBuildFolderWritesTheDesktopEntry();
    void terminationSignalSavesTheSettingsAndQuits();

private:
    QString path(const QString &relative) const { return m_session.path(relative); }
    // Runs the program to its end, as a second start.
    bool runSecondStart(const QStringList &arguments, int *exitCode);

    fixtures::PrivateSession m_session;
    // Used for the first program and for each second start, so that they meet on the same private
    // bus and use the same data folders.
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_first;
    // Everything the first program has written so far, standard output and errors together. It
    // grows only while the test's event loop runs or the process is waited on.
    QByteArray m_firstOutput;
};

// Builds the private session, the folders and the environment, then starts the first program and
// waits until it owns its bus name. A second start made before that would find nobody to hand over
// to.
void TestSingleInstance::initTestCase()
{
    QString error;
    QVERIFY2(m_session.start(&error), qPrintable(error));
    for (const char *folder : {"system", "work/sub"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    // The file that secondStartHandsOverAnAbsolutePathAndEnds names by a relative path.
    QVERIFY(fixtures::writeFile(path(QStringLiteral("work/sub/file.txt")), "text"));

    // The test's own connection to the private bus, used only to see whether the service name has
    // been claimed.
    const QDBusConnection bus =
        QDBusConnection::connectToBus(m_session.busAddress(), PrivateBusName);
    QVERIFY(bus.isConnected());

    m_environment = m_session.environment();
    for (const char *name : {"DISPLAY", "XDG_CONFIG_DIRS"})
        m_environment.remove(QString::fromLatin1(name));
    // Points the system-wide data folders at an empty folder of the session, so that entries
    // installed on the machine play no part.
    m_environment.insert(QStringLiteral("XDG_DATA_DIRS"), path(QStringLiteral("system")));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on the debug messages of this logging category; the hand-over test searches the first
    // program's output for the path.
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                         QStringLiteral("quillbox.open.debug=true"));

    m_first = std::make_unique<QProcess>();
    m_first->setProcessEnvironment(m_environment);
    m_first->setWorkingDirectory(m_session.home());
    m_first->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_first.get(), &QProcess::readyRead, this,
            [this] { m_firstOutput += m_first->readAll(); });
    m_first->start(QStringLiteral(QB_PROGRAM), {});
    QVERIFY(m_first->waitForStarted(ProcessTimeoutMs));
    // The wait also ends when the program stops, so an early crash does not use up the whole
    // timeout. The check of the state that follows tells the two outcomes apart and shows the
    // program's output.
    QVERIFY2(fixtures::waitUntil([&] {
                 return bus.interface()->isServiceRegistered(ApplicationServiceName).value() ||
                     m_first->state() == QProcess::NotRunning;
             }),
             "the program never claimed its name");
    QVERIFY2(m_first->state() == QProcess::Running, m_firstOutput.constData());
}

void TestSingleInstance::cleanupTestCase()
{
    // After a successful termination test the process has already ended and nothing is killed.
    // This covers runs in which that test failed or was not selected.
    if (m_first && m_first->state() != QProcess::NotRunning) {
        m_first->kill();
        m_first->waitForFinished(ProcessTimeoutMs);
    }
    // The connection is dropped before the session that provides the bus is stopped.
    QDBusConnection::disconnectFromBus(PrivateBusName);
    m_session.stop();
}

// Returns false when the program cannot finish in time or crashes, and then leaves exitCode
// untouched; callers preset it to -1 for that reason. A normal end returns true even with a code
// other than 0, so the caller has to check the code as well.
bool TestSingleInstance::runSecondStart(const QStringList &arguments, int *exitCode)
{
    QProcess second;
    second.setProcessEnvironment(m_environment);
    // Differs on purpose from the first program's working folder, which is the session's home.
    second.setWorkingDirectory(path(QStringLiteral("work")));
    second.start(QStringLiteral(QB_PROGRAM), arguments);
    if (!second.waitForFinished(ProcessTimeoutMs)) {
        second.kill();
        // Collects the killed process before the QProcess object goes out of scope.
        second.waitForFinished();
        return false;
    }
    if (second.exitStatus() != QProcess::NormalExit)
        return false;
    *exitCode = second.exitCode();
    if (*exitCode != 0)
        qWarning("%s", second.readAllStandardError().constData());
    return true;
}

// The argument is relative to the second program's folder "work". Passed on unchanged, the first
// program would resolve it against its own home, so the full path has to appear in its output.
void TestSingleInstance::secondStartHandsOverAnAbsolutePathAndEnds()
{
    int exitCode = -1;
    QVERIFY(runSecondStart({QStringLiteral("sub/file.txt")}, &exitCode));
    QCOMPARE(exitCode, 0);
    const QByteArray absolute = QFile::encodeName(path(QStringLiteral("work/sub/file.txt")));
    // Output from the first program arrives through readyRead, which needs a running event loop.
    // The macro keeps the loop going and tries again for up to 30 seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(m_firstOutput.contains(absolute), m_firstOutput.constData(), 30000);
    QVERIFY(m_first->state() == QProcess::Running);
}

void TestSingleInstance::secondStartWithoutArgumentsActivatesAndEnds()
{
    int exitCode = -1;
    QVERIFY(runSecondStart({}, &exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(m_first->state() == QProcess::Running);
}

void TestSingleInstance::runFromTheBuildFolderWritesTheDesktopEntry()
{
    // No program is started here: the entry must already be there from the start made in
    // initTestCase.
    QFile entry(QDir(path(QStringLiteral("data/applications"))).filePath(DesktopEntryFileName));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The line breaks at both ends pin the whole line, so extra arguments or a missing quote
    // around the program's path would fail.
    QVERIFY2(text.contains("\nExec=\"" + QFile::encodeName(QStringLiteral(QB_PROGRAM)) + "\" %U\n"),
             text.constData());
    QVERIFY(text.contains("x-scheme-handler/qbpmasdocumentcreator;"));
}

void TestSingleInstance::terminationSignalSavesTheSettingsAndQuits()
{
    QVERIFY(::kill(pid_t(m_first->processId()), SIGTERM) == 0);
    QVERIFY(m_first->waitForFinished(ProcessTimeoutMs));
    // Only the quit path ends the program with 0; the signal's own action would kill it.
    QCOMPARE(m_first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first->exitCode(), 0);

    // The settings folder was empty: the defaults registered at launch are saved at quit.
    const QString settingsFile = path(
        QStringLiteral("data/Penwick-Works-Inc.QuillboxPlus/LHUserDefaults/LHUserDefaults.plist"));
    // A key that was not saved gives an invalid QVariant, which does not equal true, so the
    // comparison also fails when nothing was written.
    const QVariantMap saved = platform::PropertyList::fromFile(settingsFile).toMap();
    QCOMPARE(saved.value(QStringLiteral("KeepFoldersOnTopWhenSortingByName")), QVariant(true));
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
