// The document windows' commands, as a user gives them in the real program: each row starts the
// program in a fresh home with one file, opened from the command line in its own window, gives one
// command of the window's menu bar by its key or through the menu (Alt and the item's mnemonic),
// and looks for an effect only that command can cause: the text on disk after Ctrl+S, a window
// that appears or goes, a file written where the command was told to write it.
#include "Scenario.h"

#include "documents/Document.h"

#include "platform/text/RichTextCodec.h"
#include "platform/text/RichTextPackage.h"

#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace e2e;

namespace {

const QByteArray PlainBefore("First line.\n");
const QByteArray RichBefore("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 "
                            "{\\i Styled} words.\\par\nPlain words.\\par\n}");

// A step of a row: keys ("ctrl+s"), or text typed when it starts with "type:".
QStringList typing(const QString &text)
{
    return {QStringLiteral("type:") + text};
}

// A step that saves and waits until the file holds `bytes`: the state a row's commands left
// midway, which the commands after it take back or bring back.
const QLatin1String SavedMark("saved:");
QString savedAs(const QByteArray &bytes)
{
    return SavedMark + QString::fromUtf8(bytes);
}

// Gives the steps to `window`, which has the keyboard (a menu, which grabs it, is given as none),
// each after the one before has arrived. The keys go to whichever window has the keyboard, as a
// keyboard's would: sent to one window, those released after a command moved the keyboard elsewhere
// would stay pressed and repeat.
bool give(const QString &window, const QStringList &steps)
{
    if (!window.isEmpty() && !fixtures::waitUntil([&] { return focusedWindow() == window; }))
        return false;
    for (const QString &step : steps) {
        // Keys are pressed as briefly as a person's (one held longer would repeat), then xdotool
        // pauses: dialogs and bars that the keys open take that moment to take the keyboard
        // before the next step.
        const QStringList given = step.startsWith(QLatin1String("type:"))
            ? QStringList {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                           step.mid(5)}
            : QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                           step};
        if (!xdotool(given) || !xdotool({QStringLiteral("sleep"), QStringLiteral("0.3")}))
            return false;
    }
    return true;
}

// The rich text in an RTF file, read back; empty when it is no RTF.
std::unique_ptr<QTextDocument> richTextOf(const QString &path)
{
    auto document = std::make_unique<QTextDocument>();
    if (!platform::readRTF(bytesOf(path), document.get()).ok)
        return {};
    return document;
}

// The character format of the first character of `words` in `document`.
QTextCharFormat formatOf(const QTextDocument &document, const QString &words)
{
    const QTextCursor found = document.find(words);
    if (found.isNull())
        return {};
    QTextCursor first(const_cast<QTextDocument *>(&document));
    first.setPosition(found.selectionStart() + 1);
    return first.charFormat();
}

bool writeOnePage(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.drawText(QRect(0, 0, 1000, 1000), Qt::AlignCenter, QStringLiteral("Page"));
    return painter.end();
}

// A started program showing one file in its window.
struct OpenedFile
{
    QString path;
    QString window;
    QRect frame;
};

// Starts `session` with the file `name` (made by `make` in the home's folder) and waits for its
// window; none with `failure` set otherwise.
std::optional<OpenedFile> openInProgram(ProgramSession &session, const QString &name,
                                        const std::function<bool(const QString &)> &make,
                                        QString *failure)
{
    if (!session.prepareHome()) {
        *failure = QStringLiteral("no fresh home");
        return std::nullopt;
    }
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QDir().mkpath(folder);
    OpenedFile opened;
    opened.path = folder + QLatin1Char('/') + name;
    if (!make(opened.path)) {
        *failure = QStringLiteral("the file cannot be made");
        return std::nullopt;
    }
    if (!session.start(QStringLiteral(QB_PROGRAM), failure, {opened.path}))
        return std::nullopt;
    const std::optional<QString> window = waitForWindowTitled(name, {});
    if (!window) {
        *failure = QStringLiteral("no window named after the file: ") +
            QString::fromLocal8Bit(session.output());
        return std::nullopt;
    }
    opened.window = *window;
    // The window takes the keyboard once the desktop has taken it in.
    if (!fixtures::waitUntil([&] {
            opened.frame = clientArea(opened.window);
            return isViewable(opened.window) && !opened.frame.isEmpty() &&
                focusedWindow() == opened.window;
        })) {
        *failure = QStringLiteral("the file's window never took the keyboard");
        return std::nullopt;
    }
    if (settledPicture(opened.frame).isNull()) {
        *failure = QStringLiteral("the file's window never settled");
        return std::nullopt;
    }
    return opened;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    return writeFile(path, bytes);
}

// The plain-text file most rows start with.
std::optional<OpenedFile> openNotes(ProgramSession &session, QString *failure)
{
    return openInProgram(
        session, QStringLiteral("notes.txt"),
        [](const QString &path) { return writeBytes(path, PlainBefore); }, failure);
}

// A dialog's file name field, already holding a proposal: replaced by `path`, then accepted.
QStringList answerFileDialog(const QString &path)
{
    return {QStringLiteral("ctrl+a"), QStringLiteral("type:") + path, QStringLiteral("Return")};
}

} // namespace

class TestDocumentCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textCommandsReachTheFile_data();
    void textCommandsReachTheFile();
    void saveWritesAtOnce();
    void newDocumentsSaveAsTheirKind_data();
    void newDocumentsSaveAsTheirKind();
    void fileCommandsMoveAndCopyTheFile_data();
    void fileCommandsMoveAndCopyTheFile();
    void windowCommands_data();
    void windowCommands();
    void revertWithItsQuestionLeftOpen();
    void viewerCommands_data();
    void viewerCommands();
    void undoWaitsForSomethingToUndo();
    void viewMenuHasNoPathBar();
    void saveAsStartsBesideTheFile_data();
    void saveAsStartsBesideTheFile();
    void windowMenuListsTheDocuments();
    void typingAfterAListStyleReachesTheText();
};

void TestDocumentCommands::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestDocumentCommands::textCommandsReachTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("steps");
    // Plain text: the file's exact bytes afterwards. Rich text: empty, see `rich`.
    QTest::addColumn<QByteArray>("after");
    // Rich text: words whose first character must carry the attribute named (or a size).
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("rich");

    const QString txt = QStringLiteral("notes.txt");
    const QString rtf = QStringLiteral("letter.rtf");
    const QString end = QStringLiteral("ctrl+End");
    const QString home = QStringLiteral("ctrl+Home");
    const QByteArray alphas("alpha beta alpha\n");
    QTest::newRow("Undo") << txt << PlainBefore
                          << QStringList {end} + typing(QStringLiteral("ab")) +
            QStringList {QStringLiteral("ctrl+z")} + typing(QStringLiteral("c"))
                          << PlainBefore + "c" << QString() << QString();
    // The typing saved, gone after Undo, back after Redo.
    QTest::newRow("Redo") << txt << PlainBefore
                          << QStringList {end} + typing(QStringLiteral("ab")) +
            QStringList {savedAs(PlainBefore + "ab"), QStringLiteral("ctrl+z"),
                         savedAs(PlainBefore), QStringLiteral("ctrl+shift+z")}
                          << PlainBefore + "ab" << QString() << QString();
    // Cut leaves the file empty; pasting twice brings the text back twice.
    QTest::newRow("Select All, Cut, Paste")
        << txt << PlainBefore
        << QStringList {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+x"), savedAs({}),
                        QStringLiteral("ctrl+v"), QStringLiteral("ctrl+v")}
        << PlainBefore + PlainBefore << QString() << QString();
    QTest::newRow("Copy, Paste") << txt << PlainBefore
                                 << QStringList {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"),
                                                 end, QStringLiteral("ctrl+v")}
                                 << PlainBefore + PlainBefore << QString() << QString();
    QTest::newRow("Find") << txt << QByteArray("Hello world.\nSecond line.\n")
                          << QStringList {end, QStringLiteral("ctrl+f")} +
            typing(QStringLiteral("Second")) +
            QStringList {QStringLiteral("Return"), QStringLiteral("Escape")} +
            typing(QStringLiteral("X"))
                          << QByteArray("Hello world.\nX line.\n") << QString() << QString();
    // From the end, the next match is round the end: the first; the previous one is the last.
    QTest::newRow("Find Next") << txt << alphas
                               << QStringList {end, QStringLiteral("ctrl+f")} +
            typing(QStringLiteral("alpha")) +
            QStringList {QStringLiteral("Escape"), QStringLiteral("ctrl+g")} +
            typing(QStringLiteral("Z"))
                               << QByteArray("Z beta alpha\n") << QString() << QString();
    QTest::newRow("Find Previous")
        << txt << alphas
        << QStringList {end, QStringLiteral("ctrl+f")} + typing(QStringLiteral("alpha")) +
            QStringList {QStringLiteral("Escape"), QStringLiteral("ctrl+shift+g")} +
            typing(QStringLiteral("Z"))
        << QByteArray("alpha beta Z\n") << QString() << QString();
    // Plain text has no styles: the keys change nothing in the file.
    QTest::newRow("Italic in plain text")
        << txt << PlainBefore
        << QStringList {QStringLiteral("ctrl+a"), QStringLiteral("ctrl+i"), end} +
            typing(QStringLiteral("!"))
        << PlainBefore + "!" << QString() << QString();

    const QString all = QStringLiteral("ctrl+a");
    QTest::newRow("Bold") << rtf << RichBefore << QStringList {all, QStringLiteral("ctrl+b")}
                          << QByteArray() << QStringLiteral("Plain words")
                          << QStringLiteral("bold");
    QTest::newRow("Italic") << rtf << RichBefore << QStringList {all, QStringLiteral("ctrl+i")}
                            << QByteArray() << QStringLiteral("Plain words")
                            << QStringLiteral("italic");
    QTest::newRow("Italic, through the menu")
        << rtf << RichBefore << QStringList {all, QStringLiteral("alt+o"), QStringLiteral("i")}
        << QByteArray() << QStringLiteral("Plain words") << QStringLiteral("italic");
    QTest::newRow("Underline") << rtf << RichBefore << QStringList {all, QStringLiteral("ctrl+u")}
                               << QByteArray() << QStringLiteral("Plain words")
                               << QStringLiteral("underline");
    QTest::newRow("Bigger") << rtf << RichBefore << QStringList {all, QStringLiteral("ctrl+plus")}
                            << QByteArray() << QStringLiteral("Plain words")
                            << QStringLiteral("13pt");
    QTest::newRow("Smaller") << rtf << RichBefore << QStringList {all, QStringLiteral("ctrl+minus")}
                             << QByteArray() << QStringLiteral("Plain words")
                             << QStringLiteral("11pt");
    // The italic of "Styled", copied from its first letter, pasted on the second paragraph.
    QTest::newRow("Copy Style, Paste Style")
        << rtf << RichBefore
        << QStringList {home,
                        QStringLiteral("Right"),
                        QStringLiteral("shift+Right"),
                        QStringLiteral("ctrl+alt+c"),
                        end,
                        QStringLiteral("Up"),
                        QStringLiteral("Home"),
                        QStringLiteral("shift+End"),
                        QStringLiteral("ctrl+alt+v")}
        << QByteArray() << QStringLiteral("Plain words") << QStringLiteral("italic");
}

void TestDocumentCommands::textCommandsReachTheFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, after);
    QFETCH(QString, words);
    QFETCH(QString, rich);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openInProgram(
        session, name, [&](const QString &path) { return writeBytes(path, before); }, &error);
    QVERIFY2(opened, qPrintable(error));
    QStringList given;
    for (const QString &step : steps) {
        if (!step.startsWith(SavedMark)) {
            given.append(step);
            continue;
        }
        QVERIFY(give(opened->window, given + QStringList {QStringLiteral("ctrl+s")}));
        given.clear();
        const QByteArray midway = step.mid(SavedMark.size()).toUtf8();
        fixtures::waitUntil([&] { return bytesOf(opened->path) == midway; });
        QCOMPARE(bytesOf(opened->path), midway);
    }
    QVERIFY(give(opened->window, given + QStringList {QStringLiteral("ctrl+s")}));

    if (!after.isEmpty()) {
        QVERIFY2(fixtures::waitUntil([&] { return bytesOf(opened->path) == after; }),
                 bytesOf(opened->path).constData());
        return;
    }
    QVERIFY2(fixtures::waitUntil([&] { return bytesOf(opened->path) != before; }),
             "the change never reached the file");
    std::unique_ptr<QTextDocument> written;
    QTextCharFormat format;
    const auto carries = [&] {
        written = richTextOf(opened->path);
        if (!written)
            return false;
        format = formatOf(*written, words);
        if (rich == QLatin1String("bold"))
            return format.fontWeight() >= QFont::Bold;
        if (rich == QLatin1String("italic"))
            return format.fontItalic();
        if (rich == QLatin1String("underline"))
            return format.fontUnderline();
        return QString::number(format.fontPointSize()) + QLatin1String("pt") == rich;
    };
    QVERIFY2(fixtures::waitUntil(carries), bytesOf(opened->path).constData());
    // The words themselves are unchanged.
    QVERIFY(written->toPlainText().contains(words));
}

void TestDocumentCommands::saveWritesAtOnce()
{
    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+End")}));
    // Autosave writes no sooner than nine tenths of its delay after the typing started (a
    // coarse timer fires up to 5% early): a write before that is Ctrl+S's.
    const QDateTime typingStarted = QDateTime::currentDateTime();
    QVERIFY(give(opened->window, typing(QStringLiteral("saved"))));
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+s")}));
    QVERIFY2(fixtures::waitUntil([&] { return bytesOf(opened->path) == PlainBefore + "saved"; }),
             bytesOf(opened->path).constData());
    const QDateTime written = QFileInfo(opened->path).lastModified();
    QVERIFY2(written < typingStarted.addMSecs(Document::DefaultAutosaveDelay.count() * 9 / 10),
             qPrintable(QStringLiteral("written %1 ms after the typing started")
                            .arg(typingStarted.msecsTo(written))));
}

void TestDocumentCommands::newDocumentsSaveAsTheirKind_data()
{
    QTest::addColumn<QStringList>("command");
    // The file the save makes of the name "fresh", typed without an extension.
    QTest::addColumn<QString>("made");
    // Whether it is rich text (RTF, or an RTFD package), else plain text.
    QTest::addColumn<bool>("rich");

    const QString menu = QStringLiteral("alt+f");
    QTest::newRow("New Plain Text Document, by its key")
        << QStringList {QStringLiteral("ctrl+n")} << QStringLiteral("fresh.txt") << false;
    QTest::newRow("New Plain Text Document")
        << QStringList {menu, QStringLiteral("n")} << QStringLiteral("fresh.txt") << false;
    QTest::newRow("New RTF Document")
        << QStringList {menu, QStringLiteral("r")} << QStringLiteral("fresh.rtf") << true;
    QTest::newRow("New RTFD Document")
        << QStringList {menu, QStringLiteral("d")} << QStringLiteral("fresh.rtfd") << true;
    QTest::newRow("New Markdown Document")
        << QStringList {menu, QStringLiteral("m")} << QStringLiteral("fresh.md") << false;
    // The tray icon's menu: the item in its New Document submenu.
    QTest::newRow("New RTF Document, from the tray icon's menu")
        << QStringList {QStringLiteral("tray"), QStringLiteral("New Document"),
                        QStringLiteral("New RTF Document")}
        << QStringLiteral("fresh.rtf") << true;
}

void TestDocumentCommands::newDocumentsSaveAsTheirKind()
{
    QFETCH(QStringList, command);
    QFETCH(QString, made);
    QFETCH(bool, rich);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    if (command.constFirst() == QLatin1String("tray")) {
        const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
        QVERIFY2(icon, "no icon in the tray");
        QVERIFY(clickAt(icon->frame.center(), 3));
        const std::optional<QString> menu = waitForOneOtherWindow(known);
        QVERIFY2(menu, "no menu after a right-click on the icon");
        QVERIFY2(session.menus().choose(command.mid(1), &error), qPrintable(error));
    } else {
        QVERIFY(give(opened->window, command));
    }
    const std::optional<QString> untitled = waitForWindowTitled(QStringLiteral("Untitled"), known);
    QVERIFY2(untitled, "no new window");
    QVERIFY(fixtures::waitUntil([&] { return focusedWindow() == *untitled; }));
    QVERIFY(give(*untitled, typing(QStringLiteral("New words"))));
    QVERIFY(give(*untitled, {QStringLiteral("ctrl+s")}));
    // Saving a new document asks where.
    QVERIFY2(fixtures::waitUntil([&] {
                 const QString focused = focusedWindow();
                 return !focused.isEmpty() && focused != *untitled && !known.contains(focused);
             }),
             "no dialog asked where to save");
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(give(focusedWindow(), answerFileDialog(folder + QStringLiteral("/fresh"))));
    const QString path = folder + QLatin1Char('/') + made;
    QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(path); }),
             qPrintable(QDir(folder)
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                            .join(QLatin1String(", "))));
    QVERIFY(waitForWindowTitled(made, known));
    if (made.endsWith(QLatin1String(".rtfd"))) {
        QVERIFY(QFileInfo(path).isDir());
        QTextDocument document;
        QVERIFY(platform::readRTFD(path, &document).ok);
        QCOMPARE(document.toPlainText(), QStringLiteral("New words"));
    } else if (rich) {
        const std::unique_ptr<QTextDocument> document = richTextOf(path);
        QVERIFY2(document, bytesOf(path).constData());
        QCOMPARE(document->toPlainText(), QStringLiteral("New words"));
    } else {
        QCOMPARE(bytesOf(path).trimmed(), QByteArray("New words"));
    }
}

void TestDocumentCommands::fileCommandsMoveAndCopyTheFile_data()
{
    QTest::addColumn<QStringList>("command");
    // Where the command is told to put the file, in the same folder.
    QTest::addColumn<QString>("target");
    // Whether the file opened stays where it was (Save As) or goes (Move To).
    QTest::addColumn<bool>("stays");

    QTest::newRow("Save As, by its key")
        << QStringList {QStringLiteral("ctrl+shift+s")} << QStringLiteral("copy.txt") << true;
    QTest::newRow("Save As") << QStringList {QStringLiteral("alt+f"), QStringLiteral("a")}
                             << QStringLiteral("copy.txt") << true;
    QTest::newRow("Move To") << QStringList {QStringLiteral("alt+f"), QStringLiteral("o")}
                             << QStringLiteral("moved.txt") << false;
}

void TestDocumentCommands::fileCommandsMoveAndCopyTheFile()
{
    QFETCH(QStringList, command);
    QFETCH(QString, target);
    QFETCH(bool, stays);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    QVERIFY(give(opened->window, command));
    QVERIFY2(fixtures::waitUntil([&] {
                 const QString focused = focusedWindow();
                 return !focused.isEmpty() && !known.contains(focused);
             }),
             "no dialog asked where");
    const QString folder = QFileInfo(opened->path).absolutePath();
    QVERIFY(give(focusedWindow(), answerFileDialog(folder + QLatin1Char('/') + target)));
    const QString path = folder + QLatin1Char('/') + target;
    QVERIFY2(fixtures::waitUntil([&] { return bytesOf(path) == PlainBefore; }),
             qPrintable(QDir(folder)
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                            .join(QLatin1String(", "))));
    QCOMPARE(QFileInfo::exists(opened->path), stays);
    if (stays)
        QCOMPARE(bytesOf(opened->path), PlainBefore);
    // The window now shows the file the command made.
    QVERIFY(fixtures::waitUntil([&] {
        return xdotool({QStringLiteral("getwindowname"), opened->window})
            .value_or(QString())
            .startsWith(target);
    }));
}

void TestDocumentCommands::windowCommands_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("effect");

    QTest::newRow("Close") << QStringList {QStringLiteral("ctrl+w")} << QStringLiteral("gone");
    QTest::newRow("Close, through the menu")
        << QStringList {QStringLiteral("alt+f"), QStringLiteral("c")} << QStringLiteral("gone");
    QTest::newRow("Minimize") << QStringList {QStringLiteral("ctrl+m")} << QStringLiteral("hidden");
    QTest::newRow("Duplicate") << QStringList {QStringLiteral("alt+f"), QStringLiteral("u")}
                               << QStringLiteral("copy");
    // The typed words go, the file's stay: what is typed afterwards follows them alone.
    QTest::newRow("Revert to Saved")
        << QStringList {QStringLiteral("ctrl+End")} + typing(QStringLiteral(" lost")) +
            QStringList {QStringLiteral("alt+f"), QStringLiteral("v"), QStringLiteral("Return")} +
            QStringList {QStringLiteral("ctrl+End")} + typing(QStringLiteral("kept")) +
            QStringList {QStringLiteral("ctrl+s")}
        << QStringLiteral("reverted");
}

void TestDocumentCommands::windowCommands()
{
    QFETCH(QStringList, command);
    QFETCH(QString, effect);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    const QDateTime started = QDateTime::currentDateTime();
    QVERIFY(give(opened->window, command));
    if (effect == QLatin1String("gone")) {
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(opened->window); }),
                 "the window stayed");
        QVERIFY(session.isRunning());
    } else if (effect == QLatin1String("hidden")) {
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(opened->window); }),
                 "the window stayed");
        // Minimized, not closed: the document is still open, and Ctrl+S still writes through it
        // once it is back.
        QVERIFY(session.isRunning());
        QVERIFY(xdotool({QStringLiteral("windowmap"), opened->window}));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), opened->window}));
        QVERIFY(fixtures::waitUntil([&] { return isViewable(opened->window); }));
    } else if (effect == QLatin1String("copy")) {
        // An untitled copy with the same text, which a save writes elsewhere.
        const std::optional<QString> copy = waitForWindowTitled(QStringLiteral("Untitled"), known);
        QVERIFY2(copy, "no copy's window");
        QVERIFY(fixtures::waitUntil([&] { return focusedWindow() == *copy; }));
        QVERIFY(give(*copy, {QStringLiteral("ctrl+s")}));
        QVERIFY(fixtures::waitUntil([&] {
            const QString focused = focusedWindow();
            return !focused.isEmpty() && focused != *copy && !known.contains(focused);
        }));
        const QString folder = QFileInfo(opened->path).absolutePath();
        QVERIFY(give(focusedWindow(), answerFileDialog(folder + QStringLiteral("/copy.txt"))));
        QVERIFY(fixtures::waitUntil(
            [&] { return bytesOf(folder + QStringLiteral("/copy.txt")) == PlainBefore; }));
        QCOMPARE(bytesOf(opened->path), PlainBefore);
    } else if (effect == QLatin1String("reverted")) {
        QVERIFY2(fixtures::waitUntil([&] { return bytesOf(opened->path) != PlainBefore; }),
                 "nothing was written");
        // Had autosave written the lost words before Revert came, this run cannot tell.
        if (bytesOf(opened->path).contains("lost") &&
            started.msecsTo(QDateTime::currentDateTime()) >
                Document::DefaultAutosaveDelay.count() * 9 / 10)
            QSKIP("autosave wrote the typed words before Revert came");
        QCOMPARE(bytesOf(opened->path), PlainBefore + "kept");
    }
}

void TestDocumentCommands::revertWithItsQuestionLeftOpen()
{
    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    QVERIFY(give(opened->window,
                 QStringList {QStringLiteral("ctrl+End")} + typing(QStringLiteral("lost"))));
    QVERIFY(give(opened->window, {QStringLiteral("alt+f"), QStringLiteral("v")}));
    QString question;
    QVERIFY2(fixtures::waitUntil([&] {
                 question = focusedWindow();
                 return !question.isEmpty() && !known.contains(question);
             }),
             "Revert to Saved asked nothing");

    // The user takes longer over the question than the autosave delay: the file stays as it was.
    QVERIFY2(!QTest::qWaitFor([&] { return bytesOf(opened->path) != PlainBefore; },
                              int(Document::DefaultAutosaveDelay.count() * 3 / 2)),
             bytesOf(opened->path).constData());
    QVERIFY(give(question, {QStringLiteral("Return")}));
    QVERIFY2(fixtures::waitUntil([&] { return focusedWindow() == opened->window; }),
             "the question stayed");
    QCOMPARE(bytesOf(opened->path), PlainBefore);
    // The window shows the file's text again: what is typed now follows it alone.
    QVERIFY(give(opened->window,
                 QStringList {QStringLiteral("ctrl+End")} + typing(QStringLiteral("kept")) +
                     QStringList {QStringLiteral("ctrl+s")}));
    QVERIFY2(fixtures::waitUntil([&] { return bytesOf(opened->path) == PlainBefore + "kept"; }),
             bytesOf(opened->path).constData());
}

void TestDocumentCommands::viewerCommands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("effect");

    const QString picture = QStringLiteral("picture.png");
    const QString pdf = QStringLiteral("page.pdf");
    QTest::newRow("Print, picture")
        << picture << QStringList {QStringLiteral("ctrl+p")} << QStringLiteral("printed");
    QTest::newRow("Print, PDF") << pdf << QStringList {QStringLiteral("ctrl+p")}
                                << QStringLiteral("printed");
    QTest::newRow("Print, through the menu")
        << picture << QStringList {QStringLiteral("alt+f"), QStringLiteral("p")}
        << QStringLiteral("printed");
    QTest::newRow("Page Setup") << picture << QStringList {QStringLiteral("ctrl+shift+p")}
                                << QStringLiteral("dialog");
    QTest::newRow("Zoom In, picture")
        << picture << QStringList {QStringLiteral("ctrl+plus")} << QStringLiteral("redrawn");
    QTest::newRow("Zoom Out, picture")
        << picture << QStringList {QStringLiteral("ctrl+minus")} << QStringLiteral("redrawn");
    QTest::newRow("Zoom In, PDF") << pdf
                                  << QStringList {QStringLiteral("alt+v"), QStringLiteral("i")}
                                  << QStringLiteral("redrawn");
    // A PDF writes nothing of its own: Save As asks nowhere.
    QTest::newRow("Save As, PDF") << pdf << QStringList {QStringLiteral("ctrl+shift+s")}
                                  << QStringLiteral("nothing");
}

void TestDocumentCommands::viewerCommands()
{
    QFETCH(QString, name);
    QFETCH(QStringList, command);
    QFETCH(QString, effect);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openInProgram(
        session, name,
        [](const QString &path) {
            return path.endsWith(QLatin1String(".pdf")) ? writeOnePage(path) : writePicture(path);
        },
        &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    const QImage before = settledPicture(opened->frame);
    QVERIFY(!before.isNull());
    QVERIFY(give(opened->window, command));
    const auto dialogShown = [&] {
        const QString focused = focusedWindow();
        return !focused.isEmpty() && !known.contains(focused);
    };
    if (effect == QLatin1String("printed")) {
        // With no printer installed, the print dialog proposes a PDF file in the working folder.
        QVERIFY2(fixtures::waitUntil(dialogShown), "no print dialog");
        QVERIFY(give(focusedWindow(), {QStringLiteral("Return")}));
        const QString printed = QDir(session.home()).absoluteFilePath(QStringLiteral("print.pdf"));
        QVERIFY2(fixtures::waitUntil([&] { return bytesOf(printed).startsWith("%PDF"); }),
                 qPrintable(QDir(session.home()).entryList(QDir::Files).join(QLatin1String(", "))));
    } else if (effect == QLatin1String("dialog")) {
        QVERIFY2(fixtures::waitUntil(dialogShown), "no page set-up dialog");
        const QString dialog = focusedWindow();
        QVERIFY(give(dialog, {QStringLiteral("Escape")}));
        QVERIFY(fixtures::waitUntil([&] { return !isViewable(dialog); }));
    } else if (effect == QLatin1String("redrawn")) {
        QImage lastSeen;
        const QImage after = settledPicture(
            opened->frame, [&before](const QImage &now) { return now != before; }, &lastSeen);
        if (after.isNull())
            save(lastSeen, QStringLiteral("doccommands-zoom-failed.png"));
        QVERIFY2(!after.isNull(), "the window never changed");
        save(after, QStringLiteral("doccommands-%1.png").arg(name));
    } else if (effect == QLatin1String("nothing")) {
        // The keys are taken in order: a dialog the command had opened would be the first to
        // show, and would take the keys that open Page Setup's.
        QVERIFY(give(opened->window, {QStringLiteral("ctrl+shift+p")}));
        QVERIFY2(fixtures::waitUntil(dialogShown), "no page set-up dialog");
        const QString title =
            xdotool({QStringLiteral("getwindowname"), focusedWindow()}).value_or(QString());
        QVERIFY2(title.startsWith(QLatin1String("Page Setup")), qPrintable(title));
    }
}

void TestDocumentCommands::undoWaitsForSomethingToUndo()
{
    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+n")}));
    const std::optional<QString> untitled = waitForWindowTitled(QStringLiteral("Untitled"), known);
    QVERIFY2(untitled, "no new document's window");

    // Edit ▸ Undo and Redo in a fresh document, with nothing done yet: both disabled.
    // "enabled", "disabled", or "absent" when the menu showed no such item.
    const auto editMenuSays = [&](const QString &item) -> QString {
        if (!give(*untitled, {QStringLiteral("alt+e")}))
            return QStringLiteral("no menu");
        const std::optional<bool> enabled = session.menus().isEnabled(item);
        // The first Escape closes the menu, the second leaves the menu bar, which would take the
        // next letters typed for its menus' mnemonics.
        give({}, {QStringLiteral("Escape"), QStringLiteral("Escape")});
        if (!enabled)
            return QStringLiteral("absent");
        return *enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    };
    QCOMPARE(editMenuSays(QStringLiteral("Undo")), QStringLiteral("disabled"));
    QCOMPARE(editMenuSays(QStringLiteral("Redo")), QStringLiteral("disabled"));
    // Something typed: Undo takes it back, and then Redo can bring it again.
    QVERIFY(give(*untitled, typing(QStringLiteral("words"))));
    QCOMPARE(editMenuSays(QStringLiteral("Undo")), QStringLiteral("enabled"));
    QCOMPARE(editMenuSays(QStringLiteral("Redo")), QStringLiteral("disabled"));
    QVERIFY(give(*untitled, {QStringLiteral("ctrl+z")}));
    QCOMPARE(editMenuSays(QStringLiteral("Redo")), QStringLiteral("enabled"));
}

void TestDocumentCommands::viewMenuHasNoPathBar()
{
    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openNotes(session, &error);
    QVERIFY2(opened, qPrintable(error));
    // The path bar is the popover's: a document window's View menu offers none.
    QVERIFY(give(opened->window, {QStringLiteral("alt+v")}));
    const std::optional<QStringList> items = session.menus().itemTexts();
    QVERIFY(give({}, {QStringLiteral("Escape")}));
    QVERIFY2(items, "alt+v opened no menu");
    QCOMPARE(*items, QStringList({QStringLiteral("Zoom In"), QStringLiteral("Zoom Out")}));
    // Nor does the popover's key reach the popover's path bar from here.
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+alt+p")}));
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    QVERIFY2(icon, "no icon in the tray");
    QVERIFY2(quitFromMenu(session, *icon, shownWindowsBesides(*icon), &error), qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(session.settingsFile()).toMap();
    QVERIFY(saved.contains(QStringLiteral("PathControlHiddenKey")));
    QCOMPARE(saved.value(QStringLiteral("PathControlHiddenKey")).toBool(), false);
}

void TestDocumentCommands::saveAsStartsBesideTheFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copy");

    QTest::newRow("text") << QStringLiteral("notes.txt") << QStringLiteral("copy.txt");
    QTest::newRow("picture") << QStringLiteral("picture.png") << QStringLiteral("copy.png");
}

void TestDocumentCommands::saveAsStartsBesideTheFile()
{
    QFETCH(QString, name);
    QFETCH(QString, copy);

    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openInProgram(
        session, name,
        [](const QString &path) {
            return path.endsWith(QLatin1String(".png")) ? writePicture(path)
                                                        : writeBytes(path, PlainBefore);
        },
        &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+shift+s")}));
    QVERIFY2(fixtures::waitUntil([&] {
                 const QString focused = focusedWindow();
                 return !focused.isEmpty() && !known.contains(focused);
             }),
             "no dialog asked where");
    QVERIFY(save(settledPicture(clientArea(focusedWindow())),
                 QStringLiteral("doccommands-saveas-%1.png").arg(name)));
    // A bare name: the dialog's folder, the one it started in, takes it.
    QVERIFY(give(focusedWindow(), answerFileDialog(copy)));
    const QString folder = QFileInfo(opened->path).absolutePath();
    QVERIFY2(
        fixtures::waitUntil([&] { return QFileInfo::exists(folder + QLatin1Char('/') + copy); }),
        qPrintable(QStringLiteral("in the file's folder: %1; in the home: %2")
                       .arg(entries(folder).join(QLatin1String(", ")),
                            entries(session.home()).join(QLatin1String(", ")))));
    QVERIFY(!QFileInfo::exists(QDir(session.home()).absoluteFilePath(copy)));
}

void TestDocumentCommands::windowMenuListsTheDocuments()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QStringList names {QStringLiteral("first.txt"), QStringLiteral("second.txt")};
    QStringList paths;
    for (const QString &name : names) {
        paths.append(folder + QLatin1Char('/') + name);
        QVERIFY(writeBytes(paths.last(), PlainBefore));
    }
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error, paths), qPrintable(error));
    QHash<QString, QString> windows;
    for (const QString &name : names) {
        const std::optional<QString> window = waitForWindowTitled(name, {});
        QVERIFY2(window, qPrintable(name));
        windows.insert(name, *window);
    }
    QVERIFY(fixtures::waitUntil([&] {
        return isViewable(windows.value(names.at(0))) && isViewable(windows.value(names.at(1)));
    }));
    // The first window shown is made key half a second later: the screen settles once that has
    // happened (the key window's title bar shows it), and whichever has the keyboard then is the
    // key window.
    QVERIFY(!settledPicture(QGuiApplication::primaryScreen()->geometry()).isNull());
    const QString key = windows.key(focusedWindow());
    QVERIFY2(!key.isEmpty(), "neither window has the keyboard");
    const QString other = key == names.at(0) ? names.at(1) : names.at(0);

    // "&Window" opens with Alt+W.
    const auto openWindowMenu = [&](const QString &in) {
        return give(windows.value(in), {QStringLiteral("alt+w")});
    };
    QVERIFY(openWindowMenu(key));
    const std::optional<QStringList> items = session.menus().itemTexts();
    const std::optional<bool> keyChecked = session.menus().isChecked(key);
    const std::optional<bool> otherChecked = session.menus().isChecked(other);
    QVERIFY(save(grab(QGuiApplication::primaryScreen()->geometry()),
                 QStringLiteral("doccommands-window-menu.png")));
    QVERIFY(give({}, {QStringLiteral("Escape"), QStringLiteral("Escape")}));
    QVERIFY2(items, "alt+w opened no menu");
    QCOMPARE(*items, QStringList({QStringLiteral("Minimize"), names.at(0), names.at(1)}));
    QCOMPARE(keyChecked, std::optional<bool>(true));
    QCOMPARE(otherChecked, std::optional<bool>(false));

    // Choosing the other brings it to the front, with the keyboard: typed words reach its file.
    QVERIFY(openWindowMenu(key));
    QVERIFY2(session.menus().choose(other, &error), qPrintable(error));
    QVERIFY2(fixtures::waitUntil([&] { return focusedWindow() == windows.value(other); }),
             "the chosen window did not come to the front");
    QVERIFY(give(windows.value(other),
                 QStringList {QStringLiteral("ctrl+End")} + typing(QStringLiteral("front")) +
                     QStringList {QStringLiteral("ctrl+s")}));
    const QString otherPath = folder + QLatin1Char('/') + other;
    QVERIFY2(fixtures::waitUntil([&] { return bytesOf(otherPath) == PlainBefore + "front"; }),
             bytesOf(otherPath).constData());

    // A minimized window comes back too.
    QVERIFY(give(windows.value(other), {QStringLiteral("ctrl+m")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(windows.value(other)); }),
             "the window stayed");
    QVERIFY(xdotool({QStringLiteral("windowactivate"), windows.value(key)}));
    QVERIFY(openWindowMenu(key));
    QVERIFY2(session.menus().choose(other, &error), qPrintable(error));
    QVERIFY2(fixtures::waitUntil([&] {
                 return isViewable(windows.value(other)) && focusedWindow() == windows.value(other);
             }),
             "the minimized window did not come back");
}

void TestDocumentCommands::typingAfterAListStyleReachesTheText()
{
    ProgramSession session;
    QString error;
    const std::optional<OpenedFile> opened = openInProgram(
        session, QStringLiteral("letter.rtf"),
        [](const QString &path) { return writeBytes(path, RichBefore); }, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(give(opened->window, {QStringLiteral("ctrl+End")}));
    // The format bar's list pop-up, which reads its current style.
    const auto clickObject = [&](const QString &role, const QString &name) {
        QRect extents;
        fixtures::waitUntil([&] {
            extents = session.menus().extentsOfObject(role, name);
            return !extents.isEmpty();
        });
        return !extents.isEmpty() &&
            xdotool({QStringLiteral("mousemove"), QString::number(extents.center().x()),
                     QString::number(extents.center().y()), QStringLiteral("click"),
                     QStringLiteral("1")}) &&
            xdotool({QStringLiteral("sleep"), QStringLiteral("0.3")});
    };
    QVERIFY2(clickObject(QStringLiteral("combo box"), QStringLiteral("No List")),
             "no list pop-up in the format bar");
    QVERIFY2(clickObject(QStringLiteral("list item"), QStringLiteral("• Bullets")),
             "the list pop-up offers no bullets");
    QVERIFY(save(settledPicture(opened->frame), QStringLiteral("doccommands-list-chosen.png")));
    QVERIFY(give(opened->window,
                 typing(QStringLiteral("Listed")) + QStringList {QStringLiteral("ctrl+s")}));
    std::unique_ptr<QTextDocument> written;
    QVERIFY2(fixtures::waitUntil([&] {
                 written = richTextOf(opened->path);
                 return written && written->toPlainText().contains(QLatin1String("Listed"));
             }),
             bytesOf(opened->path).constData());
    // Into the list that was chosen.
    const QTextCursor found = written->find(QStringLiteral("Listed"));
    QVERIFY(!found.isNull());
    QVERIFY(found.block().textList());

    // The window's toolbar leaves the keyboard in the text too: Undo takes the typing back, and
    // what is typed next follows the list's other words.
    QVERIFY2(clickObject(QStringLiteral("push button"), QStringLiteral("Undo")),
             "no Undo in the window's toolbar");
    QVERIFY(give(opened->window,
                 typing(QStringLiteral("Kept")) + QStringList {QStringLiteral("ctrl+s")}));
    QVERIFY2(fixtures::waitUntil([&] {
                 written = richTextOf(opened->path);
                 return written && written->toPlainText().contains(QLatin1String("Kept")) &&
                     !written->toPlainText().contains(QLatin1String("Listed"));
             }),
             bytesOf(opened->path).constData());
}

QTEST_MAIN(TestDocumentCommands)
#include "tst_e2e_doccommands.moc"
