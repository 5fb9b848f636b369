// The display going away under edited documents, as when the X server crashes or a display
// manager ends the session: the program runs on an X server of the scenario's own, two files are
// open with a line typed into each and an untitled document holds a line too, all within the
// autosave delay, and the X server is killed. The program ends, but first the typed lines are
// written to their files and the untitled document's to the Autosaved folder; the next start says
// where that copy is.
#include "Scenario.h"

#include "documents/Document.h"

#include <QDateTime>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e;

namespace {

const QByteArray NotesBefore("First line.\n");
const QByteArray TodoBefore("Buy milk.\n");

// The program's store of versions and autosaved copies in the fresh home.
const QLatin1String Autosaved("data/Penwick-Works-Inc.QuillboxPlus/Autosaved");

// An X server with a window manager, for the program alone: killing it takes nothing of the
// test's own display.
class OwnDisplay
{
public:
    OwnDisplay() = default;
    ~OwnDisplay()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(ProcessTimeoutMs);
            }
        }
    }

    bool start(QString *failure)
    {
        // Xvfb picks a free display and says which on the descriptor given.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted(ProcessTimeoutMs) ||
            !fixtures::waitUntil([&] { return m_server.canReadLine(); })) {
            *failure = QStringLiteral("Xvfb cannot be started");
            return false;
        }
        m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
        const QString ready = m_marks.filePath(QStringLiteral("ready"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.start(QStringLiteral("openbox"),
                              {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        if (!fixtures::waitUntil([&] { return QFileInfo::exists(ready); })) {
            *failure = QStringLiteral("the window manager did not start");
            return false;
        }
        return true;
    }

    QString name() const { return m_name; }
    // As a crash would end it.
    void kill()
    {
        m_server.kill();
        m_server.waitForFinished(ProcessTimeoutMs);
    }

private:
    QTemporaryDir m_marks;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};

// Points the tools the test runs (xdotool) and the program it starts at `display` while it lives.
class UsingDisplay
{
public:
    explicit UsingDisplay(const QString &display)
        : m_before(qgetenv("DISPLAY"))
    {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~UsingDisplay() { qputenv("DISPLAY", m_before); }
    UsingDisplay(const UsingDisplay &) = delete;
    UsingDisplay &operator=(const UsingDisplay &) = delete;

private:
    QByteArray m_before;
};

// Gives `steps` to `window` once it has the keyboard.
bool giveTo(const QString &window, const QStringList &steps)
{
    xdotool({QStringLiteral("windowactivate"), window});
    if (!fixtures::waitUntil([&] { return focusedWindow() == window; }))
        return false;
    return give(steps);
}

// Waits for the window's title to show its document edited; `title` is the title last seen.
bool showsEdited(const QString &window, QString *title)
{
    return fixtures::waitUntil([&] {
        *title = xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
        // "notes.txt* — Quillbox Plus"
        return title->section(QStringLiteral(" — "), 0, 0).endsWith(QLatin1Char('*'));
    });
}

} // namespace

class TestDisplayLoss : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typingIsKeptWhenTheDisplayGoes();
};

void TestDisplayLoss::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("Xvfb and openbox are needed (scripts/setup installs them)");
}

void TestDisplayLoss::typingIsKeptWhenTheDisplayGoes()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString notes = folder + QStringLiteral("/notes.txt");
    const QString todo = folder + QStringLiteral("/todo.txt");
    QVERIFY(writeFile(notes, NotesBefore));
    QVERIFY(writeFile(todo, TodoBefore));

    QString error;
    OwnDisplay display;
    QVERIFY2(display.start(&error), qPrintable(error));
    QDateTime lastTyping;
    {
        const UsingDisplay using_(display.name());
        QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error, {notes, todo}),
                 qPrintable(error));
        const std::optional<QString> notesWindow =
            waitForWindowTitled(QStringLiteral("notes.txt"), {});
        const std::optional<QString> todoWindow =
            waitForWindowTitled(QStringLiteral("todo.txt"), {});
        QVERIFY2(notesWindow && todoWindow,
                 qPrintable(QStringLiteral("no window for each file: ") +
                            QString::fromLocal8Bit(session.output())));

        QString title;
        // A new untitled document with a line.
        QVERIFY(giveTo(*notesWindow, {QStringLiteral("ctrl+n")}));
        const std::optional<QString> untitled =
            waitForWindowTitled(QStringLiteral("Untitled"), {*notesWindow, *todoWindow});
        QVERIFY2(untitled, "no new document's window");
        QVERIFY(giveTo(*untitled, {QStringLiteral("type:Untitled words")}));
        QVERIFY2(showsEdited(*untitled, &title), qPrintable(title));

        // A line typed into each file, ended in both just before the display goes: well inside
        // the autosave delay.
        QVERIFY(
            giveTo(*notesWindow, {QStringLiteral("ctrl+End"), QStringLiteral("type:In notes")}));
        QVERIFY2(showsEdited(*notesWindow, &title), qPrintable(title));
        QVERIFY(giveTo(*todoWindow, {QStringLiteral("ctrl+End"), QStringLiteral("type:In todo")}));
        QVERIFY2(showsEdited(*todoWindow, &title), qPrintable(title));
        QVERIFY(giveTo(*notesWindow, {QStringLiteral("type:.")}));
        QVERIFY(giveTo(*todoWindow, {QStringLiteral("type:.")}));
        lastTyping = QDateTime::currentDateTime();
        // The last keys reach the program (give pauses after each step), then the server dies.
        display.kill();
    }

    QProcess *program = session.process();
    QVERIFY2(program->waitForFinished(ProcessTimeoutMs), "the program went on without a display");

    // Both lines in their files, written as Quit writes them.
    const QString output = QString::fromLocal8Bit(session.output());
    QVERIFY2(bytesOf(notes) == NotesBefore + "In notes.", qPrintable(output));
    QVERIFY2(bytesOf(todo) == TodoBefore + "In todo.", qPrintable(output));
    // The untitled document's line in the Autosaved folder.
    const QDir kept(home.absoluteFilePath(Autosaved));
    const QStringList copies = kept.entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies[0].startsWith(QLatin1String("Untitled (unsaved ")), qPrintable(copies[0]));
    QCOMPARE(bytesOf(kept.filePath(copies[0])), QByteArray("Untitled words"));
    QVERIFY2(output.contains(QLatin1String("The display went away")), qPrintable(output));
    // Autosave writes no sooner than nine tenths of its delay after the last change: a write of
    // the files before then is the ending's alone.
    for (const QString &file : {notes, todo}) {
        const QDateTime writtenAt = QFileInfo(file).lastModified();
        if (writtenAt >= lastTyping.addMSecs(Document::DefaultAutosaveDelay.count() * 9 / 10))
            QSKIP(qPrintable(QStringLiteral("a file was written %1 ms after the last typing: "
                                            "autosave may have come before the display went")
                                 .arg(lastTyping.msecsTo(writtenAt))));
    }

    // The next start, on the scenario's own display, says where the copy is.
    session.stop();
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<QString> notice;
    QVERIFY2(fixtures::waitUntil([&] {
                 notice = windowTitled(QStringLiteral("Quillbox Plus"), {});
                 return notice.has_value() && session.output().contains("Changes kept");
             }),
             session.output().constData());
    QVERIFY2(session.output().contains(copies[0].toUtf8()), session.output().constData());
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*notice);
        return !frame.isEmpty();
    }));
    save(settledPicture(frame), QStringLiteral("displayloss-notice.png"));
}

QTEST_MAIN(TestDisplayLoss)
#include "tst_e2e_displayloss.moc"
