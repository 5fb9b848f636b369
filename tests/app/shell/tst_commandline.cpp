// The built program's command line as a new user meets it on a machine without a display: --help
// and --version answer and exit 0 (the help names every service with its arguments); a start
// without a display, or with one that nothing serves, says in one line that it needs X11 and
// exits 1 instead of aborting in the toolkit. None of them writes anything into the home. Started
// through a symbolic link elsewhere or from a copy under another prefix, the program finds its
// library in the lib/ folder beside the bin/ folder it really lies in.
#include "shell/QBServicesBusObject.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int ProcessTimeoutMs = 60000;
const QLatin1String NoDisplay("none");
const QLatin1String DeadDisplay("dead");

// A display number no X server on this machine serves: neither its socket nor its lock exists.
QString unservedDisplay()
{
    for (int number = 4711; number < 4811; ++number) {
        const QString n = QString::number(number);
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + n) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QLatin1Char(':') + n;
    }
    return {};
}

QStringList linesOf(const QByteArray &output)
{
    return QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutConnecting_data();
    void answersWithoutConnecting();
    void refusesToStartWithoutDisplay_data();
    void refusesToStartWithoutDisplay();
    void findsItsLibraryBesideItsRealFolder_data();
    void findsItsLibraryBesideItsRealFolder();

private:
    struct Run
    {
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
        bool homeUntouched = false;
    };
    // Runs `programPath` with `arguments` in a fresh home, without a platform of the test's own,
    // without a session bus and with DISPLAY unset (NoDisplay) or naming an unserved one.
    static bool run(const QStringList &arguments, const QString &display, Run *result,
                    const QString &programPath = QStringLiteral(QB_PROGRAM));
};

bool TestCommandLine::run(const QStringList &arguments, const QString &display, Run *result,
                          const QString &programPath)
{
    QTemporaryDir home;
    if (!home.isValid())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        environment.remove(QString::fromLatin1(name));
    if (display == DeadDisplay) {
        const QString unserved = unservedDisplay();
        if (unserved.isEmpty())
            return false;
        environment.insert(QStringLiteral("DISPLAY"), unserved);
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *name :
         {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(programPath, arguments);
    if (!program.waitForFinished(ProcessTimeoutMs)) {
        program.kill();
        program.waitForFinished();
        return false;
    }
    result->status = program.exitStatus();
    result->exitCode = program.exitCode();
    result->out = program.readAllStandardOutput();
    result->err = program.readAllStandardError();
    result->homeUntouched =
        QDir(home.path())
            .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return true;
}

void TestCommandLine::answersWithoutConnecting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("help");

    const QString none = NoDisplay;
    const QString dead = DeadDisplay;
    QTest::newRow("--help without a display")
        << QStringList {QStringLiteral("--help")} << none << true;
    QTest::newRow("-h without a display") << QStringList {QStringLiteral("-h")} << none << true;
    QTest::newRow("--help with a file, a display nothing serves")
        << QStringList {QStringLiteral("notes.txt"), QStringLiteral("--help")} << dead << true;
    QTest::newRow("--version without a display")
        << QStringList {QStringLiteral("--version")} << none << false;
    QTest::newRow("-v without a display") << QStringList {QStringLiteral("-v")} << none << false;
    QTest::newRow("--version, a display nothing serves")
        << QStringList {QStringLiteral("--version")} << dead << false;
}

void TestCommandLine::answersWithoutConnecting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(bool, help);

    Run result;
    QVERIFY(run(arguments, display, &result));
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.homeUntouched);
    if (!help) {
        QCOMPARE(result.out, QByteArray("quillbox-plus " QB_VERSION "\n"));
        return;
    }
    const QString out = QString::fromLocal8Bit(result.out);
    QVERIFY2(out.startsWith(QStringLiteral("Usage: ")), result.out.constData());
    for (const char *option : {"--help", "--version", "--sandboxed", "--service <NAME>"})
        QVERIFY2(out.contains(QLatin1String(option)), option);
    // Every service the program serves, each with its arguments.
    for (const QString &service : QBServicesBusObject::serviceNames()) {
        const QString expected = service == QLatin1String("SaveScreenshot")
            ? QStringLiteral(" [Interactive]")
            : QStringLiteral(" PATH...");
        QVERIFY2(out.contains(QStringLiteral("  ") + service + expected), qPrintable(service));
    }
    QVERIFY(out.contains(QStringLiteral("X11")));
}

void TestCommandLine::refusesToStartWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("reason");

    const QString none = NoDisplay;
    const QString dead = DeadDisplay;
    QTest::newRow("no option, no display")
        << QStringList() << none << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a file, no display") << QStringList {QStringLiteral("notes.txt")} << none
                                        << QStringLiteral("DISPLAY is not set");
    QTest::newRow("a service, no display")
        << QStringList {QStringLiteral("--service"), QStringLiteral("SaveScreenshot"),
                        QStringLiteral("Interactive")}
        << none << QStringLiteral("DISPLAY is not set");
    QTest::newRow("no option, a display nothing serves")
        << QStringList() << dead << QStringLiteral("cannot open the display :");
}

void TestCommandLine::refusesToStartWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, reason);

    Run result;
    QVERIFY(run(arguments, display, &result));
    // Ended by itself, not by an abort (a crash exit, and a core dump where they are kept).
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.isEmpty(), result.out.constData());
    const QStringList lines = linesOf(result.err);
    QVERIFY2(lines.size() == 1, result.err.constData());
    QVERIFY2(lines.constFirst().startsWith(QStringLiteral("quillbox-plus: needs an X11 display")),
             result.err.constData());
    QVERIFY2(lines.constFirst().contains(reason), result.err.constData());
    QVERIFY(result.homeUntouched);
}

void TestCommandLine::findsItsLibraryBesideItsRealFolder_data()
{
    QTest::addColumn<QString>("placing");
    QTest::addColumn<QString>("expected");

    // A display nothing serves lets the start reach the program's library, which says so.
    const QString loaded = QStringLiteral("quillbox-plus: needs an X11 display (XWayland on a "
                                          "Wayland session); cannot open the display :");
    QTest::newRow("a symbolic link in another folder") << QStringLiteral("link") << loaded;
    QTest::newRow("a copy under a prefix whose lib/ holds the libraries")
        << QStringLiteral("prefix") << loaded;
    QTest::newRow("a copy under a prefix without the libraries")
        << QStringLiteral("copy")
        << QStringLiteral("quillbox-plus: the program cannot be loaded: ");
}

void TestCommandLine::findsItsLibraryBesideItsRealFolder()
{
    QFETCH(QString, placing);
    QFETCH(QString, expected);

    const QFileInfo built(QStringLiteral(QB_PROGRAM));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("bin")));
    const QString placed = elsewhere.filePath(QStringLiteral("bin/quillbox-plus"));
    if (placing == QLatin1String("link")) {
        QVERIFY(QFile::link(built.absoluteFilePath(), placed));
    } else {
        QVERIFY(QFile::copy(built.absoluteFilePath(), placed));
        if (placing == QLatin1String("prefix"))
            QVERIFY(QFile::link(built.dir().absoluteFilePath(QStringLiteral("../lib")),
                                elsewhere.filePath(QStringLiteral("lib"))));
    }

    Run result;
    QVERIFY(run({}, DeadDisplay, &result, placed));
    QCOMPARE(result.status, QProcess::NormalExit);
    QCOMPARE(result.exitCode, 1);
    const QStringList lines = linesOf(result.err);
    QVERIFY2(lines.size() == 1, result.err.constData());
    QVERIFY2(lines.constFirst().startsWith(expected), result.err.constData());
    if (placing == QLatin1String("copy"))
        QVERIFY2(lines.constFirst().contains(QFileInfo(elsewhere.path()).canonicalFilePath() +
                                             QStringLiteral("/lib/libQuillboxPlusProgram.so")),
                 result.err.constData());
    QVERIFY(result.homeUntouched);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
