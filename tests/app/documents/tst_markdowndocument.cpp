// The Markdown editor: renderings coalesced during typing, the editor pane shown and hidden by the
// toolbar and the divider, undo only while the editor shows, the toolbar's small size, the file's
// encoding kept, printing of the preview, a preview that runs and fetches nothing, pictures read
// only from regular files within limits and never on the main thread, and one editor font for
// every open editor.
#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/LHVersoHTMLDisplayerViewController.h"
#include "documents/LHVersoMarkdownEditorViewController.h"
#include "documents/MarkdownDocument.h"
#include "documents/MarkdownDocumentWindowController.h"
#include "documents/TextDocument.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "support/ByteNamedFolder.h"
#include "support/Wait.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolBar>
#include <QtMath>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Gives the file's bytes, or the text "<missing>" when it cannot be opened. An absent file thus
// never compares equal to an empty one, which matters for the row in encodingsAreKept() that
// expects a saved file of no bytes.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held; Truncate keeps the tail of a longer old text from surviving.
// The result is true when the write took all of the data, and the file is closed on return, so a
// caller may read it straight away.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Key events carry the characters, as a keyboard layout would give them. No event loop runs in
// between, so a rendering started by the first key is still open at the last.
void typeAtEnd(QPlainTextEdit *editor, const QString &text)
{
    // The cursor is moved once, before the first key. After that each inserted character carries
    // the cursor along, so the text arrives in order behind what the editor already holds.
    editor->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
        // The key code is 0 because the editor inserts the event's text, not its code. sendEvent()
        // delivers the event before it returns, so whatever a key sets off directly has happened
        // by the next one.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
}

// A drag of the split view's divider by the mouse, to `y` in the split view.
void dragDivider(QSplitter *splitter, int y)
{
    // QSplitter numbers a handle after the widget that follows it. Handle 0 is always hidden, so
    // the divider between the two panes is handle 1.
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint local(handle->width() / 2, handle->height() / 2);
    // Takes global positions and maps them to the handle at the moment of sending. The handle
    // moves along during the drag, so a local position worked out beforehand would be off by that
    // distance at the release.
    const auto send = [&](QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, handle->mapFromGlobal(global), global, button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    const QPoint start = handle->mapToGlobal(local);
    const QPoint end = splitter->mapToGlobal(QPoint(local.x(), y));
    // In each event the first button is the one that changed and the second argument the ones held
    // down. The move therefore changes none but holds the left button, without which the handle
    // would not treat it as a drag, and the release holds none.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
}

// Receives the links handed to QDesktopServices in place of a browser. The handler is registered
// by the slot's name, "open", so the method has to stay a slot that takes a QUrl; renaming it
// means changing the string in webLinksOpenInTheBrowser().
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each test and around
// each row of its table. A slot ending in _data fills the table for the slot of the same name
// without the ending. The private helpers open documents through the shared controller and wait
// for their previews.
class TestMarkdownDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typingDuringARenderingGivesOneMoreRendering();
    void editorPaneHidesAndShowsWithTheDivider();
    void dividerDragsTurnTheToggleButton();
    void undoItemsNeedTheEditorShown();
    void smallToolbarSwapsTheToggleImages();
    void revertShowsTheFileAgain();
    void encodingsAreKept_data();
    void encodingsAreKept();
    void printingGoesThroughThePreview();
    void previewRunsAndFetchesNothing();
    void picturesBesideAFileInAFolderNamedByBytesShow();
    void webLinksOpenInTheBrowser_data();
    void webLinksOpenInTheBrowser();
    void onlyRegularPicturesWithinLimitsShow_data();
    void onlyRegularPicturesWithinLimitsShow();
    void editorFontReachesEveryEditor();
    void longTextRendersAsOneParse_data();
    void longTextRendersAsOneParse();
    void longPreviewIsLaidOutWholeAndTheOldOneFreed();

private:
    MarkdownDocument *open(const QString &path);
    MarkdownDocument *makeUntitled();
    QString makeFile(const QString &name, const QByteArray &data);
    static MarkdownDocumentWindowController *windowOf(MarkdownDocument *document);
    static bool waitForRendering(MarkdownDocumentWindowController *controller);

    // Stands in for the user's home during the whole run, so it is a plain member and is not
    // renewed between tests.
    QTemporaryDir m_home;
    // Holds the files of one test or one row. Tests may reuse names such as in.md because init()
    // makes a new folder each time.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The way by which open() and makeUntitled() get their documents. It is made anew for each
    // test, so documents opened by one test are not in the list of the next.
    std::unique_ptr<QBDocumentController> m_controller;
};

// Runs once, before the first init(). The environment has to be changed here, before a controller
// or document has had a chance to look up a folder of the user's.
void TestMarkdownDocument::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Turns QStandardPaths to its test locations, so that settings and data looked up through it
    // stay apart from the real user's.
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each test and again before each table row, so that each starts with an empty folder,
// a new controller and the default editor font.
void TestMarkdownDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<QBDocumentController>();
    // Markdown is plain text too: the text editor, listed first, must not take it.
    m_controller->registerDocumentClass(
        QStringLiteral("TextDocument"), TextDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new TextDocument; });
    m_controller->registerDocumentClass(
        QStringLiteral("MarkdownDocument"), MarkdownDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new MarkdownDocument; });
    // The editor font is a static setting shared by all editors and outlives a test's documents.
    // Without this reset, the font chosen in editorFontReachesEveryEditor() would carry over. A
    // null name means the fixed-pitch system font.
    LHVersoMarkdownEditorViewController::setFontNameForEditor(QString());
    LHVersoMarkdownEditorViewController::setFontSizeForEditor(
        LHVersoMarkdownEditorViewController::DefaultFontSize);
}

// Runs after a failed test too. The controller is dropped while the folder its documents were
// opened from still exists; the stored versions and the folder itself go after it.
void TestMarkdownDocument::cleanup()
{
    // The chooser is static, while the ones set by the printing test refer to that test's local
    // variables. It must not stay in place once the test has returned.
    LHVersoHTMLDisplayerViewController::setPrinterChooser({});
    m_controller.reset();
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
    m_dir.reset();
}

// Returns the full path of the new file, or an empty string when it could not be written
// completely.
QString TestMarkdownDocument::makeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    return writeFile(path, data) ? path : QString();
}

// Relies on the controller calling back before openDocumentWithContentsOfURL() returns: the
// callback writes to a local variable by reference. The result is null when no document came back.
MarkdownDocument *TestMarkdownDocument::open(const QString &path)
{
    MarkdownDocument *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *document, bool, const platform::Error &) {
            // The cast also gives null for a document of another class. If the text editor,
            // registered first, took a Markdown file, the test would therefore stop at its check
            // for the window.
            opened = qobject_cast<MarkdownDocument *>(document);
        });
    return opened;
}

// The call's own result is not used here; the new document is taken as the last one in the
// controller's list. Null comes back for an empty list or for a last document of another kind.
MarkdownDocument *TestMarkdownDocument::makeUntitled()
{
    m_controller->doMakeUntitledDocumentOfType(QString::fromLatin1(MarkdownType), true);
    const QList<Document *> documents = m_controller->documents();
    return documents.isEmpty() ? nullptr : qobject_cast<MarkdownDocument *>(documents.last());
}

// Lets a null document through as a null window. A failed open() is then reported by the QVERIFY
// on the controller rather than ending the test program in a crash.
MarkdownDocumentWindowController *TestMarkdownDocument::windowOf(MarkdownDocument *document)
{
    return document ? document->markdownWindowController() : nullptr;
}

// Waits for two things at once: no conversion running, and no newer text still marked for one.
// Looking at the conversion alone could end the wait between two renderings, with the preview
// showing the older text.
bool TestMarkdownDocument::waitForRendering(MarkdownDocumentWindowController *controller)
{
    return fixtures::waitUntil([controller] {
        return !controller->htmlDisplayViewController()->isConvertingMarkdownToHTML() &&
            !controller->isCurrentMarkdownLoadDirty();
    });
}

void TestMarkdownDocument::typingDuringARenderingGivesOneMoreRendering()
{
    MarkdownDocument *document = open(makeFile(QStringLiteral("notes.md"), "# Notes\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(waitForRendering(controller));
    LHVersoHTMLDisplayerViewController *preview = controller->htmlDisplayViewController();
    // Made after the file's own first rendering has ended, so the counts below start at zero and
    // cover the typed keys alone.
    QSignalSpy started(preview, &LHVersoHTMLDisplayerViewController::renderingStarted);

    // The first key starts a rendering; the test keeps the main thread, so it stays open while
    // ten more keys arrive.
    QPlainTextEdit *editor = controller->editorViewController()->view();
    typeAtEnd(editor, QStringLiteral("A"));
    QCOMPARE(started.size(), 1);
    QVERIFY(preview->isConvertingMarkdownToHTML());
    // These keys must not start renderings of their own. The count stays at 1, and the dirty mark
    // records that the text has moved on since the open rendering began.
    typeAtEnd(editor, QStringLiteral("bcdefghijk"));
    QCOMPARE(started.size(), 1);
    QVERIFY(controller->isCurrentMarkdownLoadDirty());

    QVERIFY(waitForRendering(controller));
    const QString final = QStringLiteral("# Notes\nAbcdefghijk");
    // Eleven keys give two renderings: one for the "A", and one for the ten later keys together.
    // The signal's first argument is the text being rendered, so the last signal has to carry all
    // eleven letters.
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.last().first().toString(), final);
    QCOMPARE(preview->displayedMarkdown(), final);
    QVERIFY(preview->view()->toPlainText().contains(QLatin1String("Abcdefghijk")));
    QCOMPARE(document->markdownText(), final);
    QVERIFY(document->isDocumentEdited());
}

// Covers the button's side of hiding and showing the pane: where the divider goes when no place is
// remembered, and that a remembered place comes back exactly. dividerDragsTurnTheToggleButton()
// covers the opposite direction.
void TestMarkdownDocument::editorPaneHidesAndShowsWithTheDivider()
{
    MarkdownDocument *document = open(makeFile(QStringLiteral("pane.md"), "Text\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QSplitter *split = controller->splitView();
    ToggleMarkdownEditorToolbarItemButton *toggle = controller->toggleEditorToolbarItemButton();
    // The panes get their real sizes once the window is shown. Pixel positions read or dragged
    // before that would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    QCOMPARE(split->orientation(), Qt::Vertical);
    QCOMPARE(split->widget(0), controller->htmlDisplayViewController()->view());
    QCOMPARE(split->widget(1), controller->editorViewController()->view());
    QVERIFY(!controller->isEditorPaneHidden());
    QVERIFY(toggle->isChecked());

    // The first show without a remembered place: half the height. The editor was closed by a
    // drag, which remembers nothing.
    dragDivider(split, split->height());
    QVERIFY(controller->isEditorPaneHidden());
    toggle->click();
    QVERIFY(!controller->isEditorPaneHidden());
    // The sum leaves out the divider itself, since sizes() counts the panes alone. Half of it is
    // rounded down, hence the allowance of one pixel: with a total of 501 the half is 250, and 249
    // to 251 pass.
    const int total = split->sizes().value(0) + split->sizes().value(1);
    QVERIFY2(
        qAbs(split->sizes().value(0) - total / 2) <= 1,
        qPrintable(QStringLiteral("divider at %1 of %2").arg(split->sizes().value(0)).arg(total)));

    // Hidden and shown again by the button: back where it was.
    split->setSizes({total / 3, total - total / 3});
    // Read back instead of reusing total / 3, because the splitter may adjust the sizes it is
    // given, for example to respect a pane's minimum.
    const int before = split->sizes().value(0);
    toggle->click();
    QVERIFY(!toggle->isChecked());
    QVERIFY(controller->isEditorPaneHidden());
    // The preview now has the height of both panes together, so the hidden editor keeps none of
    // it.
    QCOMPARE(split->sizes().value(0), total);
    toggle->click();
    QVERIFY(toggle->isChecked());
    QCOMPARE(split->sizes().value(0), before);
}

void TestMarkdownDocument::dividerDragsTurnTheToggleButton()
{
    MarkdownDocument *document = open(makeFile(QStringLiteral("drag.md"), "Text\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    QSplitter *split = controller->splitView();
    ToggleMarkdownEditorToolbarItemButton *toggle = controller->toggleEditorToolbarItemButton();

    // A drag to the lower edge closes the editor pane. No click is involved, so the button can
    // change its state only by following the divider.
    dragDivider(split, split->height());
    QVERIFY(controller->isEditorPaneHidden());
    QVERIFY(!toggle->isChecked());

    // The divider can still be grabbed while the pane is closed, so the way back is a drag as
    // well.
    dragDivider(split, split->height() / 2);
    QVERIFY(!controller->isEditorPaneHidden());
    QVERIFY(toggle->isChecked());

    // Dragged to the top, the preview keeps some height.
    dragDivider(split, 0);
    QVERIFY(split->sizes().value(0) > 0);
    QVERIFY(toggle->isChecked());
}

// Undo and redo depend on two conditions, steps to take and a visible editor. The test first meets
// both, then hides the pane while a redo step is still there.
void TestMarkdownDocument::undoItemsNeedTheEditorShown()
{
    MarkdownDocument *document = open(makeFile(QStringLiteral("undo.md"), "Text\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    LHVersoMarkdownEditorViewController *editor = controller->editorViewController();
    // The editor is showing but nothing has been typed, so there is nothing to undo and the item
    // is refused for that reason.
    QVERIFY(!controller->validateToolbarItem(controller->undoToolbarItem()));

    typeAtEnd(editor->view(), QStringLiteral("More"));
    QVERIFY(editor->editorCanUndo());
    QVERIFY(controller->validateToolbarItem(controller->undoToolbarItem()));
    controller->undoAction();
    QVERIFY(editor->editorCanRedo());
    QVERIFY(controller->validateToolbarItem(controller->redoToolbarItem()));
    controller->redoAction();
    QVERIFY(editor->editorCanUndo());
    // Called on the editor directly, past the toolbar. This last undo leaves a step to redo, which
    // the checks on the hidden pane below need.
    editor->undo();
    QVERIFY(editor->editorCanUndo() || editor->editorCanRedo());

    controller->toggleEditorToolbarItemButton()->click();
    QVERIFY(controller->isEditorPaneHidden());
    // Proves that a redo step exists. The refusal of the redo item that follows therefore comes
    // from the hidden pane and not from an empty history.
    QVERIFY(editor->editorCanRedo());
    QVERIFY(!controller->validateToolbarItem(controller->undoToolbarItem()));
    QVERIFY(!controller->validateToolbarItem(controller->redoToolbarItem()));
    // validateToolbarItem() answers a question about one item; the enabled states read below are
    // checked after the whole toolbar has been validated.
    controller->validateToolbarItems();
    QVERIFY(!controller->undoToolbarItem()->isEnabled());
    QVERIFY(!controller->redoToolbarItem()->isEnabled());
    // The other items stay.
    QVERIFY(controller->duplicateDocumentToolbarItem()->isEnabled());
}

void TestMarkdownDocument::smallToolbarSwapsTheToggleImages()
{
    MarkdownDocument *document = open(makeFile(QStringLiteral("size.md"), "Text\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    ToggleMarkdownEditorToolbarItemButton *toggle = controller->toggleEditorToolbarItemButton();
    QCOMPARE(toggle->imageName(), QStringLiteral("BottomViewBlack"));
    QCOMPARE(toggle->alternateImageName(), QStringLiteral("BottomViewBlue"));
    QVERIFY(!toggle->icon().pixmap(24, QIcon::Normal, QIcon::Off).isNull());
    // Identifies the icon's present content. The names could change while the button kept its old
    // picture, so the key is compared again after the switch.
    const qint64 regularIcon = toggle->icon().cacheKey();

    // From the toolbar's menu, as the user would.
    const auto chooseSmallSize = [&] {
        // The menu is built anew for each choice and has no parent widget, so the unique_ptr is
        // what deletes it. The entry is looked for by its visible text.
        std::unique_ptr<QMenu> menu(controller->toolbar()->makeContextMenu(nullptr));
        QAction *small = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Use Small Size"))
                small = action;
        }
        QVERIFY(small);
        small->trigger();
    };
    // The entry works as a switch: the first choice takes the size mode to 2, the same entry
    // chosen again takes it back to 1, and the image names must follow both times.
    chooseSmallSize();
    QCOMPARE(controller->toolbar()->sizeMode(), 2);
    QVERIFY(toggle->useSmallImages());
    QCOMPARE(toggle->imageName(), QStringLiteral("BottomViewBlackSmall"));
    QCOMPARE(toggle->alternateImageName(), QStringLiteral("BottomViewBlueSmall"));
    // Asks for the On state, the one a checked button draws, where the check at regular size asked
    // for Off. A picture that could not be loaded would give a null pixmap.
    QVERIFY(!toggle->icon().pixmap(16, QIcon::Normal, QIcon::On).isNull());
    QVERIFY(toggle->icon().cacheKey() != regularIcon);

    chooseSmallSize();
    QCOMPARE(controller->toolbar()->sizeMode(), 1);
    QVERIFY(!toggle->useSmallImages());
    QCOMPARE(toggle->imageName(), QStringLiteral("BottomViewBlack"));
    QCOMPARE(toggle->alternateImageName(), QStringLiteral("BottomViewBlue"));
}

void TestMarkdownDocument::revertShowsTheFileAgain()
{
    const QString path = makeFile(QStringLiteral("revert.md"), "# First\n");
    MarkdownDocument *document = open(path);
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QCOMPARE(controller->editorViewController()->string(), QStringLiteral("# First\n"));
    // The first rendering has to be over before the file changes. Otherwise a late result for the
    // old text could be mixed up with the one for the new text.
    QVERIFY(waitForRendering(controller));

    // Written by another program; the document goes back to the file.
    QVERIFY(writeFile(path, "# Second version\n"));
    platform::Error error;
    QVERIFY(document->revertToContentsOfURL(QUrl::fromLocalFile(path),
                                            QString::fromLatin1(MarkdownType), &error));
    // The editor is checked without waiting, so the revert has to replace its text before
    // returning. The preview is converted afterwards and needs the wait.
    QCOMPARE(controller->editorViewController()->string(), QStringLiteral("# Second version\n"));
    QVERIFY(waitForRendering(controller));
    QCOMPARE(controller->htmlDisplayViewController()->displayedMarkdown(),
             QStringLiteral("# Second version\n"));
    // Putting the file's text into the editor changes it just as typing does, yet a revert must
    // not leave the document marked as edited.
    QVERIFY(!document->isDocumentEdited());
}

// Each row gives a file's bytes, the text typed at its end, the bytes a save must produce, and the
// encoding the document must report both after opening and after saving.
void TestMarkdownDocument::encodingsAreKept_data()
{
    QTest::addColumn<QByteArray>("original"); // empty: a new document
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<quint32>("encoding");

    // In UTF-8 the é, U+00E9, becomes the two bytes C3 A9, and the arrow, U+2192, the three bytes
    // E2 86 92.
    QTest::newRow("new document in UTF-8")
        << QByteArray() << QStringLiteral("# Caf\u00e9 \u2192")
        << QByteArray("# Caf\xc3\xa9 \xe2\x86\x92") << StringEncoding::UTF8;
    QTest::newRow("new document, nothing typed")
        << QByteArray() << QString() << QByteArray() << StringEncoding::UTF8;
    // The byte E9 would begin a three-byte sequence in UTF-8, but a carriage return follows it, so
    // these bytes cannot be UTF-8. With nothing typed the save must give back the same bytes, CRLF
    // line ends included.
    QTest::newRow("Latin-1 unchanged")
        << QByteArray("# Caf\xe9\r\nd\xe9j\xe0 vu\r\n") << QString()
        << QByteArray("# Caf\xe9\r\nd\xe9j\xe0 vu\r\n") << StringEncoding::ISOLatin1;
    // The ü goes out as the single byte FC; in UTF-8 it would be C3 BC. The expected literal is
    // split after \xfc because "b" and "e" are hexadecimal digits too and would be read as part of
    // the escape.
    QTest::newRow("Latin-1 edited") << QByteArray("# Caf\xe9\r\n") << QStringLiteral("\u00fcber")
                                    << QByteArray("# Caf\xe9\r\n\xfc"
                                                  "ber")
                                    << StringEncoding::ISOLatin1;
    // The three bytes EF BB BF are the byte order mark. It is not part of the text, so a save has
    // to put it back in front.
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xef\xbb\xbf# \xc3\xa9t\xc3\xa9\n") << QString()
        << QByteArray("\xef\xbb\xbf# \xc3\xa9t\xc3\xa9\n") << StringEncoding::UTF8;
    // The editor's text goes back as it is: no-break spaces stay.
    QTest::newRow("no-break spaces edited")
        << QByteArray("10\xc2\xa0km\n") << QStringLiteral("!") << QByteArray("10\xc2\xa0km\n!")
        << StringEncoding::UTF8;
}

void TestMarkdownDocument::encodingsAreKept()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QFETCH(quint32, encoding);

    // An empty original stands for a document that was never a file, which the check of
    // isBrandNewDocument() confirms.
    MarkdownDocument *document =
        original.isEmpty() ? makeUntitled() : open(makeFile(QStringLiteral("in.md"), original));
    QVERIFY(document);
    QVERIFY(windowOf(document));
    QCOMPARE(document->isBrandNewDocument(), original.isEmpty());
    QCOMPARE(document->stringEncoding(), encoding);
    // Rows that type nothing leave the editor alone altogether, so they test that opening and
    // saving by themselves change no byte.
    if (!typed.isEmpty())
        typeAtEnd(windowOf(document)->editorViewController()->view(), typed);

    // Saved under another name than the one opened, so that the bytes compared must come from the
    // save and cannot be left over from makeFile().
    const QString path = m_dir->filePath(QStringLiteral("out.md"));
    platform::Error error;
    QVERIFY2(document->saveToURL(QUrl::fromLocalFile(path), &error),
             qPrintable(error.localizedDescription()));
    QCOMPARE(contents(path), expected);
    QCOMPARE(document->stringEncoding(), encoding);
}

// Printing is followed through to a PDF that is read back. The chooser takes the place of the
// print dialog, so the test needs neither a printer nor a user.
void TestMarkdownDocument::printingGoesThroughThePreview()
{
    MarkdownDocument *document =
        open(makeFile(QStringLiteral("print.md"), "# Quarterly Summary\n\nSome *words*.\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(waitForRendering(controller));

    // The document's own print commands stay off.
    for (int tag : {BaseDocument::PrintMenuItemTag, BaseDocument::PageSetupMenuItemTag}) {
        // The document recognises a menu item by the tag in its data. Both print tags must be
        // refused, while the item with another tag below stays allowed.
        QAction item;
        item.setData(tag);
        QVERIFY(!document->validateMenuItem(&item));
    }
    QAction other;
    other.setData(7);
    QVERIFY(document->validateMenuItem(&other));

    const QString pdf = m_dir->filePath(QStringLiteral("printed.pdf"));
    int asked = 0;
    // Returning true means the user agreed to print. Sending the output to a PDF file gives the
    // test something to load, and the counter shows that the question was asked exactly once.
    LHVersoHTMLDisplayerViewController::setPrinterChooser([&](QPrinter *printer, QWidget *) {
        ++asked;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    // The count and the finished PDF are checked right after this call, so printing has to be
    // complete when it returns.
    document->printDocument();
    QCOMPARE(asked, 1);
    QPdfDocument printed;
    QCOMPARE(printed.load(pdf), QPdfDocument::Error::None);
    QVERIFY(printed.pageCount() >= 1);
    // The heading is searched for without its "#" mark, and getAllText() finds it only if it was
    // printed as text and not as a picture of the page.
    QVERIFY(printed.getAllText(0).text().contains(QLatin1String("Quarterly Summary")));

    // Cancelled: nothing printed.
    QFile::remove(pdf);
    // The output name is set although the answer is no. Were the answer ignored, the PDF would
    // turn up at the very path checked below.
    LHVersoHTMLDisplayerViewController::setPrinterChooser([&](QPrinter *printer, QWidget *) {
        printer->setOutputFileName(pdf);
        return false;
    });
    document->printDocument();
    QVERIFY(!QFile::exists(pdf));
}

void TestMarkdownDocument::previewRunsAndFetchesNothing()
{
    QTcpServer server;
    // Listens on the local machine at a port the system picks, so the remote picture's address
    // leads to a server the test itself can watch.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_dir->filePath(QStringLiteral("local.png"))));
    const QString remote = QStringLiteral("http://127.0.0.1:%1/x.png").arg(server.serverPort());
    // One page brings together a script, a remote picture in Markdown form and again as a raw HTML
    // tag, a javascript link, and a local picture that must still be served.
    const QByteArray markdown = "# Title\n\n<script>document.title = 'ran';</script>\n\n"
                                "![remote](" +
        remote.toUtf8() +
        ")\n\n![here](local.png)\n\n[run me](javascript:alert(1))\n\n"
        "<img src=\"" +
        remote.toUtf8() + "\">\n";
    MarkdownDocument *document = open(makeFile(QStringLiteral("unsafe.md"), markdown));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    QVERIFY(waitForRendering(controller));
    LHVersoHTMLDisplayerView *view = controller->htmlDisplayViewController()->view();
    // Painting lays the page out and asks for every picture.
    view->grab();

    // Both ways to a picture are tried: the view's own loadResource() and the document's
    // resource(). An invalid value means the remote address was refused.
    QVERIFY(!view->loadResource(QTextDocument::ImageResource, QUrl(remote)).isValid());
    QVERIFY(view->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("local.png")))
                .isValid());
    QVERIFY(!view->document()->resource(QTextDocument::ImageResource, QUrl(remote)).isValid());
    QVERIFY(view->document()
                ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("local.png")))
                .isValid());
    QVERIFY(!view->toPlainText().contains(QLatin1String("document.title")));
    QVERIFY(view->toPlainText().contains(QLatin1String("Title")));
    // A fetch would have connected while the page was laid out and painted; the kernel keeps
    // such a connection in the listening socket's queue, which is looked at without waiting.
    QVERIFY(!server.waitForNewConnection(0));
}

// Opens a note whose folder name is not valid UTF-8 and checks that the picture beside it is still
// found, so the folder's exact bytes have to survive the way from the document's path to the
// picture's.
void TestMarkdownDocument::picturesBesideAFileInAFolderNamedByBytesShow()
{
    fixtures::ByteNamedFolder root;
    QVERIFY(root.isValid());
    // The byte E9 is é in Latin-1. Here it is the last byte of the name, with no continuation
    // bytes after it, which UTF-8 does not allow.
    QVERIFY(root.makeFolder("caf\xe9"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // Encoded in memory because QImage::save() takes its file name as a QString; the folder helper
    // writes the finished bytes under the byte name.
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QVERIFY(root.writeFile("caf\xe9/local.png", png));
    QVERIFY(root.writeFile("caf\xe9/note.md", "# Title\n\n![here](local.png)\n"));

    // A failure to open shows as its message rather than as a dialog nobody answers.
    QStringList alerts;
    platform::Alert::setResponder([&alerts](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        return int(platform::Alert::Aborted);
    });
    MarkdownDocument *document = open(root.path("caf\xe9/note.md"));
    // Removed at once, before any check can leave the test, because the responder refers to the
    // local list of alerts.
    platform::Alert::setResponder({});
    // Comparing the joined texts with an empty string makes a failure print the message of the
    // alert.
    QCOMPARE(alerts.join(QLatin1Char('\n')), QString());
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(waitForRendering(controller));
    LHVersoHTMLDisplayerView *view = controller->htmlDisplayViewController()->view();
    QVERIFY(view->toPlainText().contains(QLatin1String("Title")));
    // Pictures are read in the background; the one beside the file arrives once that is done.
    view->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("local.png")));
    QVERIFY(fixtures::waitUntil([view] { return !view->isLoadingPictures(); }));
    // Asked for again after the loading has ended, since the first request could not wait for the
    // file. A value that is not an image casts to a null QImage of size 0 × 0, which the size
    // check rejects.
    const QVariant shown =
        view->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("local.png")));
    QCOMPARE(qvariant_cast<QImage>(shown).size(), QSize(8, 8));
}

// Web addresses must reach the browser; the javascript and file targets must go nowhere, though
// they are drawn as links and can be clicked.
void TestMarkdownDocument::webLinksOpenInTheBrowser_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QStringLiteral("https://example.org/page") << true;
    QTest::newRow("http") << QStringLiteral("http://example.org/") << true;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
}

void TestMarkdownDocument::webLinksOpenInTheBrowser()
{
    QFETCH(QString, target);
    QFETCH(bool, opens);
    UrlCatcher catcher;
    const QString scheme = QUrl(target).scheme();
    // Registered for the row's own scheme, the refused ones too. If the preview passed a
    // javascript or file link on, the catcher would record it and no outside program would start.
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    // The handler holds a pointer to the local catcher, so it must be removed even when a check
    // returns early. Being declared later, the guard runs before the catcher is destroyed.
    const auto unset = qScopeGuard([&] { QDesktopServices::unsetUrlHandler(scheme); });

    MarkdownDocument *document = open(makeFile(
        QStringLiteral("links.md"), "# Links\n\nSee [the link](" + target.toUtf8() + ") here.\n"));
    MarkdownDocumentWindowController *controller = windowOf(document);
    QVERIFY(controller);
    QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
    QVERIFY(waitForRendering(controller));
    LHVersoHTMLDisplayerView *view = controller->htmlDisplayViewController()->view();
    QTextDocument *shown = view->document();

    const QTextCursor found = shown->find(QStringLiteral("the link"));
    QVERIFY(!found.isNull());
    QTextCursor inside(shown);
    // Two characters into "the link", between "h" and "e", so the point lies within the link and
    // not on its edge.
    inside.setPosition(found.selectionStart() + 2);
    const QPoint point = view->cursorRect(inside).center();
    // Makes sure that the click lands on the link. Without this, a click that missed would look
    // just like a target that was refused.
    QCOMPARE(view->anchorAt(point), target);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);

    // Compares the whole list, so a link opened twice fails as well as one not opened at all.
    QCOMPARE(catcher.opened, opens ? QList<QUrl> {QUrl(target)} : QList<QUrl> {});
    // The preview stays on the page.
    QCOMPARE(view->document(), shown);
    QVERIFY(view->toPlainText().contains(QLatin1String("Links")));
    QVERIFY(view->source().isEmpty());
}

// The kind tells the test what to create and the name is what the Markdown text refers to. With
// "none" nothing is created, since the device already exists.
void TestMarkdownDocument::onlyRegularPicturesWithinLimitsShow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("picture") << "picture"
                             << "picture.png" << true;
    QTest::newRow("device") << "none"
                            << "/dev/zero" << false;
    QTest::newRow("pipe") << "pipe"
                          << "pipe.png" << false;
    QTest::newRow("link to a device") << "link"
                                      << "zero.png" << false;
    // Here the file's own name is no link; the folder "devices" in front of it is. Checking just
    // the last part of the path for a link would miss this case.
    QTest::newRow("device in a linked folder") << "folder link"
                                               << "devices/zero" << false;
    QTest::newRow("file over the size limit") << "sparse"
                                              << "sparse.png" << false;
    QTest::newRow("picture over the pixel limit") << "huge"
                                                  << "huge.png" << false;
}

// A picture that is not a regular file, or is larger than a thumbnail may be, shows as a missing
// one does; the main thread never waits for it. A picture that can be read shows once it arrives.
void TestMarkdownDocument::onlyRegularPicturesWithinLimitsShow()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, shown);
    // An absolute name is used as it stands, because QTemporaryDir::filePath() refuses absolute
    // paths and returns an empty one.
    const QString path = name.startsWith(u'/') ? name : m_dir->filePath(name);
    // Taller than the two lines of text would ever be, so the page's height at the end shows
    // whether the picture took its place in the layout.
    QImage picture(40, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
    }
    if (kind == QLatin1String("picture")) {
        QVERIFY(writeFile(path, png));
    } else if (kind == QLatin1String("pipe")) {
        // Nobody writes to this pipe, so simply opening it for reading would block for good.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev"), m_dir->filePath(QStringLiteral("devices"))));
    } else if (kind == QLatin1String("sparse")) {
        // A picture that reads well, followed by a hole: costs no disk.
        QVERIFY(writeFile(path, png));
        // Extends the file to 300 × 1024 × 1024 = 314,572,800 bytes. The cast to off_t comes first
        // so that the product is calculated in that type.
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(300) * 1024 * 1024), 0);
    } else if (kind == QLatin1String("huge")) {
        // 15000 × 15000 one-bit pixels: a small file, and little memory once decoded, but more
        // pixels than a thumbnail may have.
        QImage huge(15000, 15000, QImage::Format_Mono);
        // 225,000,000 pixels at one bit each take about 28 MB, where 32 bits each would take 900
        // MB.
        huge.fill(0);
        QVERIFY(huge.save(path, "PNG"));
        // Reads the size back from the file to confirm that it is a proper picture, so that its
        // pixel count, and not a damaged file, is the reason for the refusal.
        QCOMPARE(QImageReader(path).size(), QSize(15000, 15000));
    }

    LHVersoHTMLDisplayerViewController preview;
    LHVersoHTMLDisplayerView *view = preview.view();
    // The final slash marks the path as a folder. Under the rules for relative URLs, the last part
    // of a base without one is replaced, and the pictures would be looked for one folder higher.
    view->setBaseFolderURL(QUrl::fromLocalFile(m_dir->path() + u'/'));
    view->resize(400, 300);
    bool finished = false;
    // The second picture does not exist in any row. What the document holds for it serves as the
    // pattern for a refused picture below.
    preview.loadWithMarkdownString(
        QStringLiteral("![shown](%1)\n\n![missing](missing.png)\n").arg(name), false,
        [&finished] { finished = true; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished; }));
    // Painting lays the text out and asks for every picture.
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->grab();
    QTextDocument *document = view->document();
    // Painting has requested the pictures by now, so this waits for their background reading.
    // Asking the document earlier could return what it shows in the meantime.
    QVERIFY(fixtures::waitUntil([view] { return !view->isLoadingPictures(); }));
    const QImage shownImage =
        document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    const QImage missing =
        document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("missing.png")))
            .value<QImage>();
    if (!shown) {
        QCOMPARE(shownImage, missing);
        // A stand-in of its own: for no picture at all, the text layout would read the file.
        QVERIFY(!shownImage.isNull());
        return;
    }
    // The decoder may choose another pixel format than the one saved. PNG loses nothing, so after
    // conversion to the same format the pixels must be equal.
    QCOMPARE(shownImage.convertToFormat(QImage::Format_RGB32), picture);
    // The text was laid out again around the picture that arrived.
    QVERIFY(document->documentLayout()->documentSize().height() > picture.height());
}

void TestMarkdownDocument::editorFontReachesEveryEditor()
{
    MarkdownDocument *first = open(makeFile(QStringLiteral("one.md"), "One\n"));
    MarkdownDocument *second = open(makeFile(QStringLiteral("two.md"), "Two\n"));
    QVERIFY(windowOf(first) && windowOf(second));
    // Both editors are open before the font changes. The static setters therefore have to reach
    // existing editors, not just the ones made later.
    QPlainTextEdit *editors[] = {windowOf(first)->editorViewController()->view(),
                                 windowOf(second)->editorViewController()->view()};
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size and the null name come from init(), so these checks also hold the default size to
    // 13 points.
    QCOMPARE(LHVersoMarkdownEditorViewController::fontSizeForEditor(), 13.0);
    QVERIFY(LHVersoMarkdownEditorViewController::fontNameForEditor().isNull());
    for (QPlainTextEdit *editor : editors) {
        QCOMPARE(editor->font().pointSizeF(), 13.0);
        QCOMPARE(editor->font().family(), fixed.family());
    }

    // A fraction on purpose: a size cut or rounded to whole points on its way to the editors would
    // show.
    LHVersoMarkdownEditorViewController::setFontSizeForEditor(20.5);
    const QString family = QFontDatabase::families().value(0);
    QVERIFY(!family.isEmpty());
    LHVersoMarkdownEditorViewController::setFontNameForEditor(family);
    QCOMPARE(LHVersoMarkdownEditorViewController::fontSizeForEditor(), 20.5);
    QCOMPARE(LHVersoMarkdownEditorViewController::fontNameForEditor(), family);
    for (QPlainTextEdit *editor : editors) {
        QCOMPARE(editor->font().pointSizeF(), 20.5);
        QCOMPARE(editor->font().family(), family);
    }

    // The font picker's choice, a face's PostScript name: that very face.
    LHVersoMarkdownEditorViewController::setFontNameForEditor(QStringLiteral("DejaVuSerif-Bold"));
    for (QPlainTextEdit *editor : editors) {
        // A QFont repeats what was asked for, while QFontInfo tells which face was matched. The
        // DejaVu Serif fonts have to be installed for this to pass.
        const QFontInfo drawn(editor->font());
        QCOMPARE(drawn.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(drawn.styleName(), QStringLiteral("Bold"));
        QCOMPARE(editor->font().pointSizeF(), 20.5);
    }

    // No name: the fixed-pitch font again, at the chosen size.
    LHVersoMarkdownEditorViewController::setFontNameForEditor(QString());
    QVERIFY(LHVersoMarkdownEditorViewController::fontNameForEditor().isNull());
    // Clearing the name must leave the size alone, so 20.5 is expected and not the default.
    for (QPlainTextEdit *editor : editors) {
        QCOMPARE(editor->font().family(), fixed.family());
        QCOMPARE(editor->font().pointSizeF(), 20.5);
    }
    // A window opened later starts with the setting.
    MarkdownDocument *third = open(makeFile(QStringLiteral("three.md"), "Three\n"));
    QVERIFY(windowOf(third));
    QCOMPARE(windowOf(third)->editorViewController()->view()->font().pointSizeF(), 20.5);
}

// The tail is appended after all the sections. Every section uses the reference "far", so without
// a definition it stays plain text, and with one at the very end it becomes a link from the first
// section on.
void TestMarkdownDocument::longTextRendersAsOneParse_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("plain sections") << QByteArray();
    // A link defined far from where it is used.
    QTest::newRow("link reference") << QByteArray("\n[far]: https://example.org/far\n");
    // A raw block that holds blank lines and heading marks.
    QTest::newRow("comment") << QByteArray("\n<!--\n\n# hidden\n\n-->\n");
}

// Qt's own parse of the whole text in one go is the measure. However the preview divides its work,
// the blocks it shows must be the same as in that document.
void TestMarkdownDocument::longTextRendersAsOneParse()
{
    QFETCH(QByteArray, tail);
    // Long enough to be parsed in parts; code blocks hold heading marks after blank lines.
    QByteArray markdown;
    // Adds whole sections until the text has reached 1200 × 1024 = 1,228,800 bytes. The number in
    // each heading makes a lost, repeated or misplaced section show up in the comparison.
    for (int section = 0; markdown.size() < 1200 * 1024; ++section) {
        const QByteArray n = QByteArray::number(section);
        markdown += "# Section " + n +
            "\n\nSome *text* and [far][] here.\n\n- one\n- two\n\n"
            "```\n\n# not a heading " +
            n + "\n\n```\n\n> quoted\n\n";
    }
    markdown += tail;
    const QString text = QString::fromUtf8(markdown);
    QTextDocument expected;
    expected.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);

    LHVersoHTMLDisplayerViewController preview;
    bool finished = false;
    preview.loadWithMarkdownString(text, false, [&finished] { finished = true; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished; }, 120s));
    const QTextDocument *shown = preview.view()->document();
    // Has to come before the loop, which ends with the expected document's blocks. Equal counts
    // guarantee that the shown document has a block for each step.
    QCOMPARE(shown->blockCount(), expected.blockCount());
    for (QTextBlock ours = shown->begin(), theirs = expected.begin(); theirs.isValid();
         ours = ours.next(), theirs = theirs.next()) {
        QCOMPARE(ours.text(), theirs.text());
        // Equal text is not enough: a heading or list item cut off from its context could keep its
        // words but lose its format. Heading level, list membership and link target are therefore
        // compared too.
        QCOMPARE(ours.blockFormat().headingLevel(), theirs.blockFormat().headingLevel());
        QCOMPARE(ours.textList() != nullptr, theirs.textList() != nullptr);
        QCOMPARE(ours.charFormat().anchorHref(), theirs.charFormat().anchorHref());
    }
}

void TestMarkdownDocument::longPreviewIsLaidOutWholeAndTheOldOneFreed()
{
    QString text;
    // Counts characters of the QString, so the loop ends at the first section that brings it to
    // 307,200 or more.
    for (int section = 0; text.size() < 300 * 1024; ++section)
        text += QStringLiteral("## Part %1\n\nA paragraph with *some* words that wrap over a "
                               "narrow view more than once.\n\n- one\n- two\n\n")
                    .arg(section);
    LHVersoHTMLDisplayerViewController preview;
    preview.view()->resize(400, 300);
    preview.view()->show();
    // A counter rather than a flag, since both loads report to it: 1 after the first text, 2 after
    // the second.
    int finished = 0;
    preview.loadWithMarkdownString(text, false, [&finished] { ++finished; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished == 1; }, 120s));
    // A QPointer becomes null when its object is destroyed, so the test can watch the old document
    // go without keeping it alive.
    QPointer<QTextDocument> first = preview.view()->document();
    preview.loadWithMarkdownString(text + QStringLiteral("\nMore."), false,
                                   [&finished] { ++finished; });
    QVERIFY(fixtures::waitUntil([&finished] { return finished == 2; }, 120s));
    QVERIFY(preview.view()->document() != first);
    // The old document need not be gone at the moment the new one appears, but it has to go in the
    // end; otherwise each rendering of a long text would leave one behind.
    QVERIFY(fixtures::waitUntil([&first] { return first.isNull(); }, 30s));

    // The scroll range reaches the end of the text once the layout is done, without anyone asking
    // for the whole text's size.
    std::unique_ptr<QTextDocument> copy(preview.view()->document()->clone());
    // The copy is measured because documentSize() completes the layout of the document it is asked
    // about; asking the shown one would do the work under test. The same page size makes the lines
    // wrap at the same width.
    copy->setPageSize(preview.view()->document()->pageSize());
    const int height = qCeil(copy->documentLayout()->documentSize().height());
    QScrollBar *bar = preview.view()->verticalScrollBar();
    // A scroll bar's maximum is the content's height less the visible part: a text 50,000 pixels
    // high in a viewport of 300 scrolls to 49,700. Two pixels either way allow for rounding.
    const int expected = height - preview.view()->viewport()->height();
    QVERIFY(fixtures::waitUntil([&] { return std::abs(bar->maximum() - expected) <= 2; }, 60s));
}

// Provides a main() with a QApplication, which the widgets need. The .moc file is included after
// it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestMarkdownDocument)
#include "tst_markdowndocument.moc"
