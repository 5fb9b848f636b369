// The plug-in toggler against small programs standing in for the plug-in manager: what it
// prints and how it ends decide the answers; the arguments it is given are recorded.
#include "shell/LHPluginToggler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A stand-in that records its arguments (one a line) and answers with `output` and `status`.
QString makeStandIn(const QTemporaryDir &dir, const QByteArray &output, int status,
                    bool executable = true)
{
    // The script, the bytes it prints and the arguments it records all lie in `dir`, so one
    // `QTemporaryDir` for each test keeps runs apart. An empty return means that a file could not
    // be written.
    const QString path = dir.filePath(QStringLiteral("pluginkit"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // The output goes through a file and `cat`, not into the script's text, so that quotes, tabs
    // and line ends reach the toggler unchanged. The destructor flushes this file on return,
    // before anything runs the script.
    QFile outputFile(dir.filePath(QStringLiteral("output")));
    if (!outputFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        outputFile.write(output) != output.size())
        return {};
    // `"$@"` with `'%s\n'` writes each argument on a line of its own, and `>` replaces the record
    // of an earlier run.
    const QByteArray script = "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > \"" +
        QFile::encodeName(dir.filePath(QStringLiteral("arguments"))) +
        "\"\n"
        "cat \"" +
        QFile::encodeName(outputFile.fileName()) + "\"\nexit " + QByteArray::number(status) + "\n";
    file.write(script);
    // Closed before it is used: this flushes the script, and Linux refuses to execute a file that
    // is still open for writing.
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    file.setPermissions(permissions);
    return path;
}

QStringList recordedArguments(const QTemporaryDir &dir)
{
    QFile file(dir.filePath(QStringLiteral("arguments")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QString Identifier = QStringLiteral("com.example.finder-extension");

} // namespace

// The program to run is set through a static function, so it is shared by all the tests. Each one
// sets its own, and `cleanup` resets it.
class TestLHPluginToggler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every data row as well, when the row's temporary folder is already gone, so that
    // no later row is pointed at a deleted script.
    void cleanup() { LHPluginToggler::setPluginManagerProgramForTesting({}); }

    void isEnabledReadsTheElectionMark_data();
    void isEnabledReadsTheElectionMark();
    void withoutTheProgramEveryAnswerIsNo();
    void enableAndDisableAnswerByExitStatus_data();
    void enableAndDisableAnswerByExitStatus();
};

void TestLHPluginToggler::isEnabledReadsTheElectionMark_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("enabled");

    // The first mark decides; the lines after it do not change the answer.
    QTest::newRow("several lines starting with +")
        << QByteArray("+    com.example.finder-extension(1.2)\n+    com.example.other(1.0)\n") << 0
        << true;
    // The output names another identifier than the one asked for and the answer is still yes: the
    // mark is read, not the name.
    QTest::newRow("! marks an elected one too")
        << QByteArray("!    com.example(1.0)\n") << 0 << true;
    // Line ends and tabs count as white space: the first character left after them is `+`.
    QTest::newRow("white space before the mark")
        << QByteArray("\n  \t+ com.example\n") << 0 << true;
    QTest::newRow("- is ignored") << QByteArray("-    com.example.finder-extension(1.2)\n") << 0
                                  << false;
    // Skipping the white space leaves `c` as the first character, which is no mark.
    QTest::newRow("no mark") << QByteArray("     com.example.finder-extension(1.2)\n") << 0
                             << false;
    QTest::newRow("empty output") << QByteArray() << 0 << false;
    QTest::newRow("only white space") << QByteArray(" \n\n") << 0 << false;
    // The same kind of output as the first row, but the exit status outweighs the mark.
    QTest::newRow("non-zero status") << QByteArray("+    com.example(1.0)\n") << 1 << false;
}

void TestLHPluginToggler::isEnabledReadsTheElectionMark()
{
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    QFETCH(bool, enabled);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = makeStandIn(dir, output, status);
    QVERIFY(!program.isEmpty());
    LHPluginToggler::setPluginManagerProgramForTesting(program);

    QCOMPARE(LHPluginToggler::isPluginWithBundleIdentifierEnabled(Identifier), enabled);
    // Checked for the failing rows too: the question is put the same way whatever the answer turns
    // out to be.
    QCOMPARE(recordedArguments(dir),
             QStringList(
                 {QStringLiteral("-m"), QStringLiteral("-A"), QStringLiteral("-i"), Identifier}));
}

void TestLHPluginToggler::withoutTheProgramEveryAnswerIsNo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This system has no plug-in manager of that name.
    if (!QFile::exists(LHPluginToggler::PluginManagerProgram)) {
        QVERIFY(!LHPluginToggler::isPluginWithBundleIdentifierEnabled(Identifier));
        QVERIFY(!LHPluginToggler::enablePluginWithBundleIdentifier(Identifier));
        QVERIFY(!LHPluginToggler::disablePluginWithBundleIdentifier(Identifier));
    }

    // Nothing was ever created under this name in the fresh folder, so starting the program fails.
    LHPluginToggler::setPluginManagerProgramForTesting(dir.filePath(QStringLiteral("missing")));
    QVERIFY(!LHPluginToggler::isPluginWithBundleIdentifierEnabled(Identifier));
    QVERIFY(!LHPluginToggler::enablePluginWithBundleIdentifier(Identifier));

    // A file that would answer YES but may not be run.
    const QString program = makeStandIn(dir, "+ com.example\n", 0, false);
    LHPluginToggler::setPluginManagerProgramForTesting(program);
    QVERIFY(!LHPluginToggler::isPluginWithBundleIdentifierEnabled(Identifier));
    QVERIFY(!LHPluginToggler::enablePluginWithBundleIdentifier(Identifier));
    // The script's first act is to write this file. Its absence shows that the script never ran,
    // so the answers above come from the failed start and not from its output.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("arguments"))));
}

void TestLHPluginToggler::enableAndDisableAnswerByExitStatus_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("answer");

    QTest::newRow("enable, status 0") << true << 0 << true;
    QTest::newRow("enable, status 2") << true << 2 << false;
    QTest::newRow("disable, status 0") << false << 0 << true;
    QTest::newRow("disable, status 1") << false << 1 << false;
}

void TestLHPluginToggler::enableAndDisableAnswerByExitStatus()
{
    QFETCH(bool, enable);
    QFETCH(int, status);
    QFETCH(bool, answer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Prints nothing, so the answer can come only from the exit status.
    LHPluginToggler::setPluginManagerProgramForTesting(makeStandIn(dir, "", status));

    QCOMPARE(enable ? LHPluginToggler::enablePluginWithBundleIdentifier(Identifier)
                    : LHPluginToggler::disablePluginWithBundleIdentifier(Identifier),
             answer);
    // Both commands share one form and differ in a single word: enabling sends `-e use -i
    // <identifier>`, disabling sends `-e ignore -i <identifier>`.
    QCOMPARE(recordedArguments(dir),
             QStringList({QStringLiteral("-e"),
                          enable ? QStringLiteral("use") : QStringLiteral("ignore"),
                          QStringLiteral("-i"), Identifier}));
}

QTEST_GUILESS_MAIN(TestLHPluginToggler)
#include "tst_lhplugintoggler.moc"
