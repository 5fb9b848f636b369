// The menu bar in each kind of document window, as the program installs it: the commands a
// document cannot take are disabled when the menu opens, the others enabled, by the document's
// own validation (printing by whether it can print, Save As by its tag for the viewers that write
// nothing of their own, styles only in rich text).
#include "documents/DocumentController.h"
#include "documents/DocumentKinds.h"
#include "documents/MarkdownDocument.h"
#include "documents/TextDocument.h"

#include "shell/QBApplicationMenuBar.h"

#include "documents/BaseDocumentWindowController.h"
#include "platform/desktop/Alert.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives false when the file cannot be opened and also when fewer bytes were taken than given.
// WriteOnly empties a file that exists already, so a second call with the same path replaces the
// contents.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The suffix alone picks the contents: a real picture, a real one-page PDF, a small rich text
// file, and "Words.\n" for the rest. So clip.mp4 and notes.md hold the same bytes, and the rows
// differ by the type that the name stands for.
bool makeFile(const QString &path)
{
    if (path.endsWith(QLatin1String(".png"))) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image.save(path);
    }
    if (path.endsWith(QLatin1String(".pdf"))) {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Page"));
        // Ending the painter finishes the PDF, and its result is the only sign here that the
        // drawing worked. The painter is declared after the writer, so it is also destroyed before
        // the device it paints on.
        return painter.end();
    }
    if (path.endsWith(QLatin1String(".rtf")))
        return writeFile(path, "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Words.\\par}");
    // The player makes a player for any file; whether it plays is found later.
    return writeFile(path, "Words.\n");
}

} // namespace

class TestDocumentMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commandsFollowTheDocument_data();
    void commandsFollowTheDocument();

private:
    // Members are destroyed in reverse order, so the folder outlives the controller and the
    // documents opened from it.
    QTemporaryDir m_dir;
    QBApplicationMenuBar m_menuBar;
    QBDocumentController m_controller;
};

void TestDocumentMenus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_menuBar.awakeFromNib();
    // Alerts are answered in code with the second button, so a row does not wait for a person to
    // click. The responder is set once and holds for all rows.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::SecondButtonReturn); });
    for (const char *kind : {"MediaPlayerDocument", "PDFNSDocument", "ImageDocument"}) {
        const QString name = QString::fromLatin1(kind);
        const QStringList types = name == QLatin1String("MediaPlayerDocument")
            ? DocumentKinds::mediaTypes()
            : (name == QLatin1String("PDFNSDocument") ? DocumentKinds::pdfTypes()
                                                      : DocumentKinds::imageTypes());
        // The factory captures the name by value, because it runs when a document is opened, long
        // after this loop's variable is gone.
        m_controller.registerDocumentClass(name, types, DocumentController::Role::Editor,
                                           [name] { return DocumentKinds::make(name); });
    }
    m_controller.registerDocumentClass(
        QStringLiteral("TextDocument"), TextDocument::readableTypes(),
        DocumentController::Role::Editor,
        [] { return new TextDocument(QString::fromLatin1(PlainTextType)); });
    m_controller.registerDocumentClass(
        QStringLiteral("MarkdownDocument"), MarkdownDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new MarkdownDocument; });
}

// A command that is in neither list of a row is not checked; the plain text and rich text rows
// leave out Zoom In this way.
void TestDocumentMenus::commandsFollowTheDocument_data()
{
    QTest::addColumn<QString>("name");
    // The commands shown enabled, of those the row looks at.
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");

    // The titles must match the menu text exactly, including the ellipsis, which is one character
    // and not three full stops.
    const QString saveAs = QStringLiteral("Save As…");
    const QString print = QStringLiteral("Print…");
    const QString pageSetup = QStringLiteral("Page Setup…");
    const QString bold = QStringLiteral("Bold");
    const QString zoomIn = QStringLiteral("Zoom In");
    const QString moveTo = QStringLiteral("Move To…");
    const QString revert = QStringLiteral("Revert to Saved");
    QTest::newRow("media") << QStringLiteral("clip.mp4") << QStringList {moveTo}
                           << QStringList {saveAs, print, pageSetup, bold, zoomIn, revert};
    QTest::newRow("PDF") << QStringLiteral("page.pdf")
                         << QStringList {print, pageSetup, zoomIn, moveTo}
                         << QStringList {saveAs, bold, revert};
    QTest::newRow("picture") << QStringLiteral("picture.png")
                             << QStringList {saveAs, print, pageSetup, zoomIn, moveTo}
                             << QStringList {bold, revert};
    QTest::newRow("plain text") << QStringLiteral("notes.txt") << QStringList {saveAs, moveTo}
                                << QStringList {print, pageSetup, bold, revert};
    QTest::newRow("rich text") << QStringLiteral("letter.rtf") << QStringList {saveAs, bold, moveTo}
                               << QStringList {print, pageSetup, revert};
    QTest::newRow("Markdown") << QStringLiteral("notes.md") << QStringList {saveAs, moveTo}
                              << QStringList {print, pageSetup, bold, zoomIn, revert};
}

void TestDocumentMenus::commandsFollowTheDocument()
{
    QFETCH(QString, name);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);

    const QString path = m_dir.filePath(name);
    QVERIFY(makeFile(path));
    Document *document = nullptr;
    // Both variables are filled by the callback and read straight after the call, so the test
    // relies on the callback running before the open returns.
    platform::Error error;
    m_controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *opened, bool, const platform::Error &e) {
            document = opened;
            error = e;
        });
    QVERIFY2(document, qPrintable(error.localizedDescription()));
    QMainWindow *window = document->windowControllers().constFirst()->window();
    QMenuBar *bar = window->menuBar();
    QVERIFY(bar);
    QHash<QString, QAction *> items;
    for (QAction *title : bar->actions()) {
        QMenu *menu = title->menu();
        // The signal is sent by hand, so the validation tied to opening a menu runs without a menu
        // popping up. Without it the items would still have the state they had before this
        // document.
        Q_EMIT menu->aboutToShow();
        // Items are keyed by their text without the mnemonic mark; text() returns a copy, so the
        // action keeps its own. Submenus are not entered, and of two items with the same text the
        // later one replaces the earlier.
        for (QAction *item : menu->actions())
            items.insert(item->text().remove(QLatin1Char('&')), item);
    }
    for (const QString &command : enabled) {
        // The lookup is checked first because value() gives a null action for a missing title;
        // this way the row fails with the command's name.
        QVERIFY2(items.contains(command), qPrintable(command));
        QVERIFY2(items.value(command)->isEnabled(), qPrintable(command));
    }
    for (const QString &command : disabled) {
        QVERIFY2(items.contains(command), qPrintable(command));
        QVERIFY2(!items.value(command)->isEnabled(), qPrintable(command));
    }
    // Each aboutToShow sent above gets its aboutToHide, as when a user closes the menu again, and
    // this happens while the document is still open.
    for (QAction *title : bar->actions())
        Q_EMIT title->menu()->aboutToHide();
    // The controller is shared by all rows, so a document left open here would still be there when
    // the next row opens its own.
    document->close();
}

QTEST_MAIN(TestDocumentMenus)
#include "tst_documentmenus.moc"
