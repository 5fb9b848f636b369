// Quitting keeps what was typed: a file opened from the browser in the program's own editor, a
// line typed at its end and, before the document's autosave comes round, the program ended from
// the tray icon's menu or by a termination signal. Once the program has ended the line is in the
// file, written over it in place, with no question asked and no copy left beside it. Each row
// starts the program in a fresh home with the one file in the default folder.
#include "Scenario.h"

#include "documents/Document.h"

#include <QDateTime>
#include <QTest>

using namespace e2e;

namespace {

// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);

enum class Ending { QuitCommand, TerminationSignal };

// Typed at the end of the text: the line's start, then its end just before the program is ended.
const QLatin1String TypedStart("typed before");
const QLatin1String TypedEnd(" quitting");

// The program's store of versions and autosaved copies in the fresh home.
const QLatin1String ProgramData("data/Penwick-Works-Inc.QuillboxPlus");

} // namespace

class TestQuitSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedTextReachesTheFile_data();
    void typedTextReachesTheFile();
};

void TestQuitSaves::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestQuitSaves::typedTextReachesTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    // Whether the file holds exactly what it held and what was typed (plain text), or only both
    // texts somewhere (rich text, which the editor writes in its own way).
    QTest::addColumn<bool>("exact");
    QTest::addColumn<Ending>("ending");

    const struct
    {
        const char *kind;
        const char *name;
        QByteArray before;
        bool exact;
    } kinds[] = {
        {"text", "notes.txt", "First line.\n", true},
        {"Markdown", "notes.md", "# Notes\n\nFirst line.\n", true},
        {"CSV", "table.csv", "name,count\napples,3\n", true},
        {"RTF", "letter.rtf",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 First line.\\par\n}", false},
    };
    for (const auto &kind : kinds) {
        QTest::addRow("%s, Quit", kind.kind)
            << QString::fromLatin1(kind.name) << kind.before << kind.exact << Ending::QuitCommand;
        QTest::addRow("%s, SIGTERM", kind.kind) << QString::fromLatin1(kind.name) << kind.before
                                                << kind.exact << Ending::TerminationSignal;
    }
}

void TestQuitSaves::typedTextReachesTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(bool, exact);
    QFETCH(Ending, ending);

    ProgramSession session;
    QVERIFY(hideSidebarDrawer(session));
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + name;
    QVERIFY(writeFile(file, before));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(!settledPicture(opened->frame).isNull(), "the popover never settled");

    // A double click on the file, the folder's only item, opens it in the editor.
    const QPoint first = opened->frame.topLeft() + FirstItem;
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(first); }), "the file was never listed");
    QVERIFY(doubleClickAt(first));
    const std::optional<QString> window = waitForWindowTitled(name, {});
    QVERIFY2(window,
             qPrintable(QStringLiteral("no window named after the file: ") +
                        QString::fromLocal8Bit(session.output())));
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*window);
        return isViewable(*window) && !frame.isEmpty();
    }));
    const QImage shown = settledPicture(frame);
    QVERIFY2(!shown.isNull(), "the document's window never settled");

    // A click into the text (the lower pane of a Markdown window, below its preview), the line's
    // start typed at the end and shown in the window.
    QVERIFY(clickAt(QPoint(frame.center().x(), frame.bottom() - 40), 1));
    QVERIFY(keys(*window, {QStringLiteral("ctrl+End")}));
    QVERIFY(type(*window, TypedStart));
    QImage lastSeen;
    const QImage started = settledPicture(
        frame, [&shown](const QImage &now) { return now != shown; }, &lastSeen);
    if (started.isNull())
        save(lastSeen, QStringLiteral("quitsaves-failed.png"));
    QVERIFY2(!started.isNull(), "the typed text never showed");

    // The line's end, shown too, and the program ended at once. Autosave writes no sooner than
    // nine tenths of its delay after the last change (a coarse timer fires up to 5% early), and
    // the last change comes after this moment: a write of the whole line before then is the
    // ending's alone.
    const QDateTime lastTyping = QDateTime::currentDateTime();
    QVERIFY(type(*window, TypedEnd));
    const QImage typed = settledPicture(
        frame, [&started](const QImage &now) { return now != started; }, &lastSeen);
    if (typed.isNull())
        save(lastSeen, QStringLiteral("quitsaves-failed.png"));
    QVERIFY2(!typed.isNull(), "the end of the line never showed");
    if (ending == Ending::QuitCommand) {
        QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
                 qPrintable(error));
    } else {
        QProcess *program = session.process();
        program->terminate();
        const bool ended = program->waitForFinished(ProcessTimeoutMs);
        if (!ended)
            save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("quitsaves-failed.png"));
        QVERIFY2(ended, "the program did not end after SIGTERM");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
    }
    const QString shot = QStringLiteral("quitsaves-%1.png").arg(name.section(QLatin1Char('.'), -1));
    QVERIFY(save(typed, shot));

    const QByteArray line = QByteArray(TypedStart.data()) + TypedEnd.data();
    const QByteArray written = bytesOf(file);
    if (exact) {
        QCOMPARE(written, before + line);
    } else {
        QVERIFY2(written.startsWith("{\\rtf") && written.contains("First line.") &&
                     written.contains(line),
                 written.constData());
    }
    // Written in place: nothing beside the file, and no autosaved copy, as nothing failed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {name});
    QVERIFY(!QFileInfo::exists(home.absoluteFilePath(ProgramData + QStringLiteral("/Autosaved"))));
    const QDateTime writtenAt = QFileInfo(file).lastModified();
    if (writtenAt >= lastTyping.addMSecs(Document::DefaultAutosaveDelay.count() * 9 / 10))
        QSKIP(qPrintable(QStringLiteral("the line was written %1 ms after the last typing: "
                                        "autosave may have come before the ending")
                             .arg(lastTyping.msecsTo(writtenAt))));
}

QTEST_MAIN(TestQuitSaves)
#include "tst_e2e_quitsaves.moc"
