// Screenshots of the text editor under Xvfb: an RTF window with its format bar and ruler, and a
// plain-text window. Usage: textdocuments_screenshot <folder>.
#include "documents/DocumentController.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include "filemanager/model/LHUserDefaults.h"

#include "support/Wait.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

// Returns whether the picture was saved, which main turns into its failure count. The pixels come
// from the screen, not from the widget, so the window has to be in front and painted first.
static bool grab(QWidget *window, const QString &path)
{
    window->raise();
    window->activateWindow();
    // Activation is up to the window system, so this polls for up to three seconds. The result is
    // not used: the picture is taken either way.
    fixtures::waitUntil([window] { return window->isActiveWindow(); }, std::chrono::seconds(3));
    // Delivers the paint and layout events still queued, so the picture doesn't show a half-drawn
    // window.
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).save(path);
}

// Gives null when opening fails or yields another class. The callback writes to a local by
// reference, so this counts on the controller calling it before the open call returns.
static TextDocument *open(DocumentController &controller, const QString &path)
{
    TextDocument *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *document, bool, const platform::Error &) {
            opened = qobject_cast<TextDocument *>(document);
        });
    return opened;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    // Set before the defaults are first asked for, so that paths worked out from HOME land in the
    // temporary folder.
    qputenv("HOME", QFile::encodeName(dir.path()));
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Both preferences are set before the letter opens, since their keys speak of the moment of
    // opening.
    defaults->setBoolForKey(
        true, QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey));
    defaults->setBoolForKey(
        true, QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));

    QBDocumentController controller;
    controller.registerDocumentClass(QStringLiteral("TextDocument"), TextDocument::readableTypes(),
                                     DocumentController::Role::Editor,
                                     [] { return new TextDocument; });
    // Becomes the exit status: one for each document that did not open or picture that was not
    // saved, so 0 means both came out.
    int failures = 0;

    const QString letter = dir.filePath(QStringLiteral("Letter.rtf"));
    QFile rtf(letter);
    rtf.open(QIODevice::WriteOnly);
    // RTF measures in twips, 1440 to the inch, and sizes type in half points: \fi720 is a
    // half-inch first-line indent, \tx2880 a tab stop at two inches and \fs28 is 14 points.
    rtf.write(
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}{\\colortbl;\\red180\\green30"
        "\\blue30;}\\vieww9600\\viewh7200\\f0\\fs28 {\\b Dear reader,}\\par\\pard\\fi720\\li360"
        "\\tx2880 This letter shows {\\i italic}, {\\ul underlined} and {\\cf1 coloured} "
        "words.\\tab A tab stop.\\par\\pard\\qc Centred line.\\par}");
    rtf.close();
    if (TextDocument *rich = open(controller, letter)) {
        QMainWindow *window = rich->textWindowController()->window();
        window->resize(760, 420);
        QTextCursor cursor = rich->textWindowController()->richTextView()->textCursor();
        // Moves on from the greeting to the paragraph with the indents and tab stop, so the ruler
        // has something to show. textCursor() returns a copy, so the move counts only once it is
        // set back.
        cursor.movePosition(QTextCursor::NextBlock);
        rich->textWindowController()->richTextView()->setTextCursor(cursor);
        failures += !grab(window, out + QStringLiteral("/text-rtf.png"));
    } else {
        ++failures;
    }

    const QString notes = dir.filePath(QStringLiteral("Notes.txt"));
    QFile plain(notes);
    plain.open(QIODevice::WriteOnly);
    // CRLF line ends and an accented letter, so the picture also shows how plain text is decoded.
    plain.write("Shopping\r\n- bread\r\n- café au lait\r\n");
    plain.close();
    if (TextDocument *text = open(controller, notes)) {
        QMainWindow *window = text->textWindowController()->window();
        window->resize(520, 300);
        failures += !grab(window, out + QStringLiteral("/text-plain.png"));
    } else {
        ++failures;
    }
    return failures;
}
