// The text editor: plain text written back exactly as read, rich text with its page facts and
// background colour, the types Save As offers, the window's bars and drops, undo through the text,
// untitled documents and consent before a lossy file is written over.
#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/RichTextFormatBar.h"
#include "documents/RichTextRuler.h"
#include "documents/RichTextSnapshot.h"
#include "documents/TextDocument.h"
#include "documents/TextDocumentWindowController.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/text/RichTextCodec.h"
#include "platform/text/RichTextPackage.h"
#include "support/ThumbnailFixtures.h"

#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// An unreadable file gives "<missing>" rather than empty bytes, so a comparison tells a file that
// is absent from one that is empty. A search for some text in it simply fails, which lets tests
// poll for a file that has yet to appear.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held. A short write counts as a failure, since the count written must
// equal the size of the data.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Encodes without a byte order mark, because the flag that asks for one is not given. The rows of
// plainTextRoundTrips_data put the mark in front themselves, and the typed letter needs none.
QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// The names in a folder (as bytes) with what each file holds; a folder's entry holds
// "<folder>".
std::map<QByteArray, QByteArray> folderContents(const QString &folder)
{
    // The map is ordered by name bytes and compares by value, so two readings of a folder can be
    // set against each other with one comparison, names and bytes together.
    std::map<QByteArray, QByteArray> found;
    // Names are read as bytes through opendir, not through QDir, so a name that is not valid UTF-8
    // still reaches the result as it is on disk.
    DIR *dir = ::opendir(platform::encodeFileName(folder).constData());
    // A folder that cannot be opened gives an empty map, the same as an empty folder; callers
    // therefore compare with the names they expect.
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString path = folder + QLatin1Char('/') + platform::decodeFileName(name);
        // Zeroed first, so that a failed lstat leaves a mode that is not a folder's and the entry
        // is read as a file.
        struct stat st
        { };
        ::lstat(platform::encodeFileName(path).constData(), &st);
        // lstat does not follow links, so a link to a folder is not marked "<folder>". The
        // contents of subfolders are not walked.
        found[name] = S_ISDIR(st.st_mode) ? QByteArray("<folder>") : fixtures::readFile(path);
    }
    ::closedir(dir);
    return found;
}

// The names come out in byte order, as the map holds them: capitals sort before small letters.
// Lists compared with this result must be in that order too.
QList<QByteArray> namesIn(const QString &folder)
{
    QList<QByteArray> names;
    for (const auto &[name, bytes] : folderContents(folder))
        names.append(name);
    return names;
}

// Fills the file system holding `folder` until it has no room left.
bool fillVolume(const QString &folder)
{
    // O_EXCL makes the call fail if a "filler" is already there, so an existing file is not
    // written over.
    const int fd = ::open(platform::encodeFileName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    // A partial write returns a positive count and the loop goes on; it ends on the first write
    // that takes nothing or fails.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) { }
    // errno is read before close, which may change it. Only ENOSPC means the volume is full;
    // another write error makes the helper return false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// A picture that does not compress, so that it takes room on disk.
QImage noisePicture(int side)
{
    // Each pixel comes from a linear congruential generator with a fixed seed, so the picture is
    // the same in every run. At side 128 it holds 128 × 128 × 3 = 49152 bytes of colour that a PNG
    // can hardly shrink.
    QImage image(side, side, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The unsigned 32-bit product wraps around, which is the modulus the generator relies
            // on.
            seed = seed * 1664525u + 1013904223u;
            // The shift drops the low eight bits, the least random ones of such a generator, and
            // leaves 24 bits for red, green and blue.
            image.setPixel(x, y, seed >> 8);
        }
    }
    return image;
}

// A page of RTF with the page facts a word processor writes.
const QByteArray PageRTF = "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1440\\margr1800"
                           "\\margt720\\margb1080 Hello page.\\par}";

// Answers every alert with the button of the given title.
struct AlertAnswer
{
    // The responder is shared by all alerts, so the object must live as long as the code under
    // test may ask. A title that no button has gives index -1, raised to 0, and so answers with
    // the first button.
    explicit AlertAnswer(const QString &title)
    {
        platform::Alert::setResponder([title](const platform::Alert &alert) {
            return int(platform::Alert::FirstButtonReturn +
                       std::max<qsizetype>(0, alert.buttonTitles().indexOf(title)));
        });
    }
    // Clears the responder rather than bringing back an earlier one, so two of these must not be
    // nested.
    ~AlertAnswer() { platform::Alert::setResponder({}); }
};

// Drags `mime` over the window's text and drops it there; says whether the text took the drag.
bool dropOnText(TextDocumentWindowController *controller, const QMimeData &mime)
{
    // The text view is a QPlainTextEdit or a QTextEdit by kind of document; both are scroll areas,
    // so one cast serves both. False is also returned if the cast fails, which is why callers
    // check it separately.
    auto *scrollArea = qobject_cast<QAbstractScrollArea *>(controller->textView());
    if (!scrollArea)
        return false;
    // A scroll area takes its drag and drop events on the viewport, not on the outer widget.
    QWidget *viewport = scrollArea->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // The drop is sent even when the drag was refused. Tests can then see that a window which
    // takes no pictures keeps them out at the drop as well.
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // This is the answer to the drag entering, not to the drop; what the drop did must be read
    // from the document.
    return enter.isAccepted();
}

} // namespace

// Qt Test runs the private slots in order, and runs a test once for each row its _data slot adds.
// The tests open or make documents through a real controller, send events to the real views, save,
// and then read the file back from disk rather than trusting the document's own state.
class TestTextDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each test and each data row, with cleanup after it, so rows do not share
    // documents, folders or recorded alerts.
    void init();
    void cleanup();

    void richTextSnapshotWritesTheSameText();
    void plainTextRoundTrips_data();
    void plainTextRoundTrips();
    void richTextDefaultsAndPageFactsSurviveSave();
    void backgroundColourIsSavedAndReadBack();
    void saveAsTypes_data();
    void saveAsTypes();
    void plainDocumentSavedAsRTFKeepsItsEdits();
    void window_data();
    void window();
    void takesDroppedPictureFiles_data();
    void takesDroppedPictureFiles();
    void packageOpensFromItsFolderURL();
    void rulerMarkersChangeTheParagraph();
    void formatBarFollowsAndSetsTheText();
    void typingContinuesTheFontAroundIt_data();
    void typingContinuesTheFontAroundIt();
    void undoFollowsTheTextAndSaveStartsANewStep();
    void untitledRTFDocument();
    void untitledDocumentsSaveAsTheirKind_data();
    void untitledDocumentsSaveAsTheirKind();
    void lossyFileIsWrittenOverOnlyWithConsent_data();
    void lossyFileIsWrittenOverOnlyWithConsent();
    void lossyFileAtQuit_data();
    void lossyFileAtQuit();
    void rtfdSaveReplacesThePackageOnlyOnceWritten_data();
    void rtfdSaveReplacesThePackageOnlyOnceWritten();
    void savesIntoAFolderWhoseNameIsNotUTF8_data();
    void savesIntoAFolderWhoseNameIsNotUTF8();
    void editsNoFileCanTakeAreKeptAside_data();
    void editsNoFileCanTakeAreKeptAside();

private:
    // Gives null when the open fails or the document is not a TextDocument.
    TextDocument *open(const QString &path);
    // Gives an empty path when the file cannot be written.
    QString makeFile(const QString &name, const QByteArray &data);
    static void typeAtEnd(TextDocument *document, const QString &text);
    // A new untitled document: plain text (0), RTF (1) or RTFD (2).
    void makeUntitled(int kind);

    // Lasts for the whole run, unlike m_dir, because HOME points into it from initTestCase on.
    QTemporaryDir m_home;
    // Holds the files of one test. It is declared before the controller, and cleanup also destroys
    // the controller first, so open documents do not outlive their folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QBDocumentController> m_controller;
    // Message texts of the alerts, recorded by the responders that tests install; a responder that
    // does not append leaves it empty.
    QStringList m_alerts;
    int m_beeps = 0;
};

void TestTextDocument::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Must come before the first controller or defaults object is made, so that paths worked out
    // from the home folder lie in the temporary one and not in the user's.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Test mode moves the QStandardPaths locations to folders of their own, beside the change of
    // HOME.
    QStandardPaths::setTestModeEnabled(true);
}

void TestTextDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_controller = std::make_unique<QBDocumentController>();
    // Without this registration the controller has no class for the text types, and both open and
    // the saving tests would have no TextDocument to work on.
    m_controller->registerDocumentClass(
        QStringLiteral("TextDocument"), TextDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new TextDocument; });
    // The defaults object is shared by the whole process and the window test changes these two
    // settings, so they are set again before each row.
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    defaults->setBoolForKey(
        true, QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey));
    defaults->setBoolForKey(
        true, QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));
    m_alerts.clear();
    m_beeps = 0;
    // The handler captures this test object, so cleanup puts an empty one in its place.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

void TestTextDocument::cleanup()
{
    // Comes first: responders capture locals of the test by reference, and those are gone by now.
    // If destroying the controller raised an alert with one still in place, it would reach into
    // dead variables.
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
    // Documents go before the folder that holds their files is removed.
    m_controller.reset();
    // These folders lie outside m_dir and would outlast the test. Later tests count the copies in
    // the autosaved folder or require that it does not exist, so leftovers would make them fail.
    QDir(DocumentVersions::versionsFolder()).removeRecursively();
    QDir(DocumentVersions::autosavedFolder()).removeRecursively();
    m_dir.reset();
}

QString TestTextDocument::makeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    if (!writeFile(path, data))
        return {};
    return path;
}

TextDocument *TestTextDocument::open(const QString &path)
{
    // The callback fills this by reference, so the helper depends on the controller calling back
    // before the call returns. The error is dropped here; a test that needs it opens the file
    // itself.
    TextDocument *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true, [&](Document *document, bool, const platform::Error &) {
            opened = qobject_cast<TextDocument *>(document);
        });
    return opened;
}

void TestTextDocument::makeUntitled(int kind)
{
    // Any kind other than 0 and 1 makes an RTFD document. Nothing is returned: the caller takes
    // the new document from the controller's list.
    if (kind == 0)
        m_controller->makeUntitledPlainTextDocument();
    else if (kind == 1)
        m_controller->makeUntitledRTFTextDocument();
    else
        m_controller->makeUntitledRTFDTextDocument();
}

void TestTextDocument::typeAtEnd(TextDocument *document, const QString &text)
{
    // Asked for at each call, because a save under another type can replace the plain view by a
    // rich one.
    QWidget *view = document->textWindowController()->textView();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(view))
        plain->moveCursor(QTextCursor::End);
    else if (auto *rich = qobject_cast<QTextEdit *>(view))
        rich->moveCursor(QTextCursor::End);
    // Key events carry the characters, as a keyboard layout would give them.
    for (const QChar c : text) {
        // The key code is 0 and only the text is set, so letters such as "é" or "Ω" need no key of
        // their own. One press is sent for each UTF-16 unit, which suits the characters used here.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        // Sent straight to the view, so the typing does not depend on the window having the
        // keyboard focus.
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &release);
    }
}

// Writes both the original and the copy made from its snapshot as RTF and compares the bytes, so a
// run, paragraph format or list that the snapshot drops shows up as a difference.
void TestTextDocument::richTextSnapshotWritesTheSameText()
{
    // Runs, paragraph formats, a list whose items are apart, and a picture.
    QTextDocument text;
    QTextCursor cursor(&text);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Plain and "));
    cursor.insertText(QStringLiteral("bold"), bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(30);
    cursor.insertBlock(centred);
    // U+2028 breaks the line inside the paragraph, unlike insertBlock, which starts a new one; the
    // snapshot has to keep the two apart.
    cursor.insertText(QStringLiteral("Centred, with a line\u2028break"));
    cursor.insertBlock(QTextBlockFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // The current paragraph becomes the first item of the new list.
    QTextList *list = cursor.createList(bullets);
    cursor.insertText(QStringLiteral("first item"));
    // A default block format belongs to no list, so "between" stands outside it. Counting
    // paragraphs from 0, the list then holds 2 and 4 with 3 between them, so its items cannot be
    // taken for one unbroken run.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("between"));
    cursor.insertBlock(QTextBlockFormat());
    // Puts this paragraph back into the first list, where createList would have begun a second
    // one.
    list->add(cursor.block());
    cursor.insertText(QStringLiteral("second item "));
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The picture is stored under the name that insertImage uses below; the text itself holds just
    // that name.
    text.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("red.png")), image);
    cursor.insertImage(QStringLiteral("red.png"));

    // An empty result means the text holds something a snapshot cannot carry, as the table at the
    // end shows.
    const std::optional<RichTextSnapshot> snapshot = RichTextSnapshot::take(text);
    QVERIFY(snapshot);
    const std::unique_ptr<QTextDocument> copy = snapshot->makeDocument();
    QList<platform::RTFDAttachment> originalPictures;
    QList<platform::RTFDAttachment> copiedPictures;
    // Writing also fills the two picture lists, so the checks on them must follow this line.
    QCOMPARE(platform::writeRTF(*copy, &copiedPictures),
             platform::writeRTF(text, &originalPictures));
    QCOMPARE(copiedPictures.size(), 1);
    QCOMPARE(copiedPictures.first().data, originalPictures.first().data);

    // What the text was read with beside its runs is written back too.
    QTextDocument read;
    // The default font is \f1, Arial, and the run uses colour 2, (4, 5, 6). Times and colour 1 are
    // used by no run, so they would be lost if a snapshot carried the runs alone.
    QVERIFY(platform::readRTF("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss "
                              "Arial;}}{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}"
                              "{\\stylesheet{\\s0 Normal;}}\\pard\\s0 {\\cf2 a}\\par}",
                              &read)
                .ok);
    const std::optional<RichTextSnapshot> readSnapshot = RichTextSnapshot::take(read);
    QVERIFY(readSnapshot);
    QCOMPARE(platform::writeRTF(*readSnapshot->makeDocument()), platform::writeRTF(read));

    // A table is not carried: the caller writes such text itself.
    cursor.insertTable(2, 2);
    QVERIFY(!RichTextSnapshot::take(text));
}

void TestTextDocument::plainTextRoundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("typedBytes"); // "é" as the file's encoding writes it
    QTest::addColumn<quint32>("encoding");

    // "ü", "ß" and "é" take different bytes in the encodings below, so a file read or written in
    // the wrong one cannot match.
    const QString text = QStringLiteral("Grüße, café\nzweite Zeile\n");
    const QString typed = QStringLiteral("é");
    QTest::newRow("UTF-8") << text.toUtf8() << typed.toUtf8() << StringEncoding::UTF8;
    // The typed letter has no mark in its expected bytes: the mark belongs at the start of the
    // file only.
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << typed.toUtf8() << StringEncoding::UTF8;
    // Both byte orders report the same encoding, so only the comparison of bytes shows that the
    // order of the file was kept.
    QTest::newRow("UTF-16 LE with mark")
        << QByteArray("\xFF\xFE") + encoded(text, QStringConverter::Utf16LE)
        << encoded(typed, QStringConverter::Utf16LE) << StringEncoding::Unicode;
    QTest::newRow("UTF-16 BE with mark")
        << QByteArray("\xFE\xFF") + encoded(text, QStringConverter::Utf16BE)
        << encoded(typed, QStringConverter::Utf16BE) << StringEncoding::Unicode;
    // The length is given because the mark holds zero bytes; without it the array would end after
    // FF FE. Those two bytes are also the UTF-16 LE mark, so a reader has to look for the longer
    // mark first.
    QTest::newRow("UTF-32 LE with mark")
        << QByteArray("\xFF\xFE\x00\x00", 4) + encoded(text, QStringConverter::Utf32LE)
        << encoded(typed, QStringConverter::Utf32LE) << StringEncoding::UTF32;
    // All 128 bytes of the upper half, from 0x80 to 0xFF. A lone 0x80 cannot begin a UTF-8
    // sequence, so the file is not valid UTF-8, and every byte must come back unchanged.
    QByteArray latin1;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        latin1.append(char(byte));
    QTest::newRow("Latin-1 bytes 0x80-0xFF") << QByteArray("upper half: ") + latin1 + "\n"
                                             << QByteArray("\xE9") << StringEncoding::ISOLatin1;
    // A letter that would begin a UTF-8 sequence, at the file's end: Latin-1, and kept.
    QTest::newRow("Latin-1, a letter at the end")
        << QByteArray("caf\xE9") << QByteArray("\xE9") << StringEncoding::ISOLatin1;
    // An editor's text holds paragraphs, not the bytes that ended them, so the kind of line ending
    // has to be remembered beside the text. These files are plain ASCII and count as UTF-8, hence
    // "é" as two bytes.
    QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\n") << typed.toUtf8() << StringEncoding::UTF8;
    QTest::newRow("CR") << QByteArray("one\rtwo\r") << typed.toUtf8() << StringEncoding::UTF8;
}

void TestTextDocument::plainTextRoundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, typedBytes);
    QFETCH(quint32, encoding);

    const QString path = makeFile(QStringLiteral("text.txt"), bytes);
    TextDocument *document = open(path);
    QVERIFY(document);
    QVERIFY(!document->isRichText());
    QCOMPARE(document->stringEncoding(), encoding);
    // A loss would mean that the file holds something the document cannot write back, and a save
    // would then ask first.
    QVERIFY2(document->loss().isEmpty(), qPrintable(document->loss()));

    platform::Error error;
    // Saved before any edit, the file must hold the bytes it was opened with: same mark, same line
    // endings, same encoding.
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    QCOMPARE(contents(path), bytes);

    typeAtEnd(document, QStringLiteral("é"));
    QVERIFY(document->isDocumentEdited());
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    // The old bytes must stay as a prefix with just the new letter behind them. For "caf" and E9
    // in Latin-1 the result ends in E9 E9, not in the two UTF-8 bytes.
    QCOMPARE(contents(path), bytes + typedBytes);
}

void TestTextDocument::richTextDefaultsAndPageFactsSurviveSave()
{
    // A file with no page or view facts, to see the values that a document falls back on.
    const QString bare = makeFile(QStringLiteral("bare.rtf"), "{\\rtf1\\ansi Hello.\\par}");
    TextDocument *plainPage = open(bare);
    QVERIFY(plainPage);
    QVERIFY(plainPage->isRichText());
    QCOMPARE(plainPage->documentType(), QString::fromLatin1(RTFTextDocumentType));
    // Zoom and view size are not in the file, so these are the defaults.
    QCOMPARE(plainPage->viewZoom(), 100.0);
    QCOMPARE(plainPage->viewSize(), QSizeF(480, 400));

    const QString path = makeFile(QStringLiteral("page.rtf"), PageRTF);
    TextDocument *document = open(path);
    QVERIFY(document);
    // RTF measures in twips, twentieths of a point: 1440 / 20 = 72 on the left, 1800 / 20 = 90 on
    // the right, 720 / 20 = 36 at the top and 1080 / 20 = 54 at the bottom. Four different numbers
    // show up any mix-up of sides.
    QCOMPARE(document->richTextLeftMargin(), 72);
    QCOMPARE(document->richTextRightMargin(), 90);
    QCOMPARE(document->richTextTopMargin(), 36);
    QCOMPARE(document->richTextBottomMargin(), 54);
    const QSizeF paper = document->paperSize();
    // 11906 / 20 = 595.3 and 16838 / 20 = 841.9 points. The tolerance allows for rounding in
    // floating point.
    QVERIFY(qAbs(paper.width() - 595.3) < 0.1 && qAbs(paper.height() - 841.9) < 0.1);
    // The edit means that the text has to be written anew, so the page facts must come from the
    // document and not from bytes left in place.
    typeAtEnd(document, QStringLiteral(" More."));
    platform::Error error;
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));

    QTextDocument reread;
    // Read with the codec directly and not through a document, so that the file itself is checked
    // and no default of the document can hide a missing fact.
    const platform::RichTextReadResult read = platform::readRTF(contents(path), &reread);
    QVERIFY(read.ok);
    QVERIFY(reread.toPlainText().contains(QLatin1String("More.")));
    // Compared as optionals: a margin missing from the file fails here just as a wrong one does.
    QCOMPARE(read.attributes.leftMargin, std::optional<double>(72));
    QCOMPARE(read.attributes.rightMargin, std::optional<double>(90));
    QCOMPARE(read.attributes.topMargin, std::optional<double>(36));
    QCOMPARE(read.attributes.bottomMargin, std::optional<double>(54));
    // Checked before the two lines below look inside the optional, which would be undefined if it
    // were empty.
    QVERIFY(read.attributes.paperSize);
    QVERIFY(qAbs(read.attributes.paperSize->width() - paper.width()) < 0.1);
    QVERIFY(qAbs(read.attributes.paperSize->height() - paper.height()) < 0.1);
}

void TestTextDocument::backgroundColourIsSavedAndReadBack()
{
    const QString path = makeFile(QStringLiteral("colour.rtf"), PageRTF);
    TextDocument *document = open(path);
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    const QColor picked(0x33, 0x99, 0xcc);
    // Raises the bar's signal directly, so the path from the bar to the document and the view is
    // run without opening a colour dialog.
    Q_EMIT controller->formatBar()->backgroundColorPicked(picked);
    QCOMPARE(document->backgroundColor(), picked);
    // The document's value and the palette of the viewport are separate; this one is what the user
    // sees behind the text.
    QCOMPARE(controller->richTextView()->viewport()->palette().color(QPalette::Base), picked);
    QVERIFY(document->isDocumentEdited());
    platform::Error error;
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    document->close();
    // The reopening must wait until the old document is gone. While it is in the list, opening the
    // same path would hand back that object with the colour still in memory, and the file would
    // not be tested.
    QTRY_VERIFY(m_controller->documents().isEmpty());

    TextDocument *reopened = open(path);
    QVERIFY(reopened);
    QCOMPARE(reopened->backgroundColor(), picked);
    QCOMPARE(reopened->textWindowController()->richTextView()->viewport()->palette().color(
                 QPalette::Base),
             picked);
}

void TestTextDocument::saveAsTypes_data()
{
    QTest::addColumn<QString>("kind"); // "rtfd with picture", "rtfd", "rtf", "plain"
    QTest::addColumn<QStringList>("types");
    // The order matters too, because the test compares whole lists.
    const QStringList inherited {PlainTextType, RTFType, RTFDType};
    // Plain RTF is not offered once the text has an attachment.
    QTest::newRow("rich text with an attachment") << "rtfd with picture" << QStringList {RTFDType};
    QTest::newRow("rich text without one") << "rtf" << QStringList {RTFDType, RTFType};
    QTest::newRow("plain text") << "plain" << inherited;
}

void TestTextDocument::saveAsTypes()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, types);
    TextDocument *document = nullptr;
    if (kind == QLatin1String("plain")) {
        document = open(makeFile(QStringLiteral("a.txt"), "text\n"));
    } else {
        // The case with a picture also starts as an RTF file; the picture is put into the text
        // below, so the offered types follow the present text and not the type that was opened.
        document = open(makeFile(QStringLiteral("a.rtf"), "{\\rtf1\\ansi text}"));
    }
    QVERIFY(document);
    if (kind == QLatin1String("rtfd with picture")) {
        QTextCursor cursor(document->textStorage());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        document->textStorage()->addResource(QTextDocument::ImageResource,
                                             QUrl(QStringLiteral("pic.png")), image);
        // The cursor starts at the beginning of the text. The picture was added as a resource
        // first, so its name can be resolved.
        cursor.insertImage(QStringLiteral("pic.png"));
        QVERIFY(document->textWindowController()->hasTextAttachments());
    }
    QCOMPARE(document->writableTypesForSaveOperation(TextDocument::SaveAsOperation), types);
}

void TestTextDocument::plainDocumentSavedAsRTFKeepsItsEdits()
{
    TextDocument *document = open(makeFile(QStringLiteral("notes.txt"), "first line\n"));
    QVERIFY(document);
    // This text is in the window and not on disk when the type changes, so the conversion has to
    // start from the edited text.
    typeAtEnd(document, QStringLiteral("typed after opening"));
    const QString target = m_dir->filePath(QStringLiteral("notes.rtf"));
    platform::Error error;
    QVERIFY2(document->saveToURLOfType(QUrl::fromLocalFile(target), QString::fromLatin1(RTFType),
                                       &error),
             qPrintable(error.localizedDescription()));
    QTextDocument reread;
    QVERIFY(platform::readRTF(contents(target), &reread).ok);
    // The newline that ends the file leaves an empty last paragraph. The typed words go there, so
    // the two pieces stay on separate lines.
    QCOMPARE(reread.toPlainText(), QStringLiteral("first line\ntyped after opening"));
    // The document has moved to the new file, and later saves go there.
    QCOMPARE(document->fileURL(), QUrl::fromLocalFile(target));
    QVERIFY(document->isRichText());
    QVERIFY(!document->isDocumentEdited());
    // The window now edits it as rich text.
    TextDocumentWindowController *controller = document->textWindowController();
    QVERIFY(!controller->plainTextView());
    // View and document must share one QTextDocument; with two, typing would change a text that a
    // save does not write.
    QCOMPARE(controller->richTextView()->document(), document->textStorage());
    QVERIFY(controller->formatBar()->isVisible());
    typeAtEnd(document, QStringLiteral(" and more"));
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    // The same reread document is used again: the expected text below holds only if reading
    // replaces what was in it.
    QVERIFY(platform::readRTF(contents(target), &reread).ok);
    QCOMPARE(reread.toPlainText(), QStringLiteral("first line\ntyped after opening and more"));
}

void TestTextDocument::window_data()
{
    // The two settings are inputs; the four columns after them are what the window must show or do
    // for that kind of file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("toolbarSetting");
    QTest::addColumn<bool>("rulerSetting");
    QTest::addColumn<bool>("hasRuler");
    QTest::addColumn<bool>("hasFormatBar");
    QTest::addColumn<bool>("hasToolbar");
    QTest::addColumn<bool>("takesImageDrop");
    const QByteArray rtf = "{\\rtf1\\ansi rich}";
    // Ruler and format bar stay away from plain text though both settings are on; only the toolbar
    // follows its setting.
    QTest::newRow("plain text") << "a.txt" << QByteArray("plain\n") << true << true << false
                                << false << true << false;
    QTest::newRow("RTF") << "a.rtf" << rtf << true << true << true << true << true << false;
    QTest::newRow("RTF, ruler setting off")
        << "a.rtf" << rtf << true << false << false << true << true << false;
    // No bytes, because a package is a folder, which the test writes itself.
    QTest::newRow("RTFD") << "a.rtfd" << QByteArray() << true << true << true << true << true
                          << true;
    QTest::newRow("plain text, toolbar setting off")
        << "a.txt" << QByteArray("plain\n") << false << true << false << false << false << false;
}

void TestTextDocument::window()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, toolbarSetting);
    QFETCH(bool, rulerSetting);
    QFETCH(bool, hasRuler);
    QFETCH(bool, hasFormatBar);
    QFETCH(bool, hasToolbar);
    QFETCH(bool, takesImageDrop);

    // Set before the file is opened, since the bars are checked as the window first shows them.
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    defaults->setBoolForKey(
        toolbarSetting,
        QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));
    defaults->setBoolForKey(
        rulerSetting, QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey));
    QString path;
    if (name.endsWith(QLatin1String(".rtfd"))) {
        QTextDocument text;
        text.setPlainText(QStringLiteral("package"));
        path = m_dir->filePath(name);
        // writeRTFD gives 0 on success.
        QCOMPARE(platform::writeRTFD(text, path), 0);
    } else {
        path = makeFile(name, bytes);
    }
    TextDocument *document = open(path);
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    QMainWindow *window = controller->window();
    // isVisible is true for a child only when its window is shown too, so without this check a
    // hidden window would look like a missing bar.
    QVERIFY(window->isVisible());
    QCOMPARE(controller->ruler()->isVisible(), hasRuler);
    QCOMPARE(controller->formatBar()->isVisible(), hasFormatBar);
    QCOMPARE(window->findChild<QToolBar *>(QStringLiteral("DocumentToolbar"))->isVisible(),
             hasToolbar);

    QMimeData mime;
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    mime.setImageData(image);
    // dropOnText also returns false when there is no scroll area, and its result is not used here.
    // This check makes sure that an empty document means a refused picture.
    QVERIFY(qobject_cast<QAbstractScrollArea *>(controller->textView()));
    dropOnText(controller, mime);
    QCOMPARE(controller->hasTextAttachments(), takesImageDrop);
    // Formatted text pasted into a rich window keeps its formatting; its pictures only where
    // the window takes them.
    if (controller->richTextView() && !takesImageDrop) {
        // The same content in three forms, as a browser offers it. Where pictures are not taken,
        // the picture form must neither win over the formatted text nor cause the whole drag to be
        // refused.
        QMimeData page;
        page.setHtml(QStringLiteral("<p><b>pasted</b><img src=\"data:image/png;base64,\"></p>"));
        page.setText(QStringLiteral("pasted"));
        page.setImageData(image);
        QTextEdit *view = controller->richTextView();
        view->moveCursor(QTextCursor::End);
        view->insertPlainText(QStringLiteral(" "));
        QVERIFY(dropOnText(controller, page));
        QVERIFY(document->plainText().contains(QLatin1String("pasted")));
        QVERIFY(!controller->hasTextAttachments());
        // find returns a cursor with the word selected and standing at its end, so charFormat
        // gives the format of its last letter. The text was checked to hold the word first.
        QTextCursor pastedWord = document->textStorage()->find(QStringLiteral("pasted"));
        QCOMPARE(pastedWord.charFormat().fontWeight(), int(QFont::Bold));
    }
    if (takesImageDrop) {
        // The picture is written into the package beside its text.
        platform::Error error;
        QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
        QStringList files = QDir(path).entryList(QDir::Files);
        // Exactly one text file is taken out of the list, and the one name left must then be the
        // picture's.
        QVERIFY(files.removeAll(QString::fromLatin1(platform::RTFDTextFileName)) == 1);
        QCOMPARE(files.size(), 1);
        QVERIFY(!QImage(path + QLatin1Char('/') + files.first()).isNull());
        // A duplicate keeps the picture and the kind.
        auto *duplicate = qobject_cast<TextDocument *>(document->duplicateDocument(&error));
        // The duplicate is a document of its own, so both the picture data and the package type
        // have to be carried across.
        QVERIFY2(duplicate, qPrintable(error.localizedDescription()));
        QCOMPARE(duplicate->documentType(), QString::fromLatin1(RTFDTextDocumentType));
        QVERIFY(duplicate->textWindowController()->hasTextAttachments());
    }
}

void TestTextDocument::takesDroppedPictureFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("picture");
    // A wide picture with a different colour at each end, so the checks on the saved copy can tell
    // the size and the sides.
    const QImage picture = fixtures::twoColourImage(32, 16);
    QTest::newRow("PNG") << "dropped.png" << fixtures::encode(picture, "png") << true;
    // The flag chooses between a JPEG 2000 file and, in the next row, the bare codestream. The two
    // begin with different bytes, so recognising one does not cover the other.
    QTest::newRow("JPEG 2000 file") << "dropped.jp2" << fixtures::jpeg2000Of(picture, true) << true;
    QTest::newRow("JPEG 2000 codestream")
        << "dropped.j2k" << fixtures::jpeg2000Of(picture, false) << true;
    // The name promises a picture but the bytes are words, so the choice has to go by the
    // contents.
    QTest::newRow("no picture, whatever its name")
        << "dropped.jp2" << QByteArray("plain words\n") << false;
}

// A picture file dropped on a window that takes pictures comes in as an attachment, whichever
// reader decodes it.
void TestTextDocument::takesDroppedPictureFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, picture);

    QTextDocument text;
    text.setPlainText(QStringLiteral("package"));
    const QString path = m_dir->filePath(QStringLiteral("a.rtfd"));
    QCOMPARE(platform::writeRTFD(text, path), 0);
    // Stops a picture that could not be encoded from being taken for one that the window refused.
    QVERIFY(!bytes.isEmpty());
    const QString dropped = makeFile(name, bytes);
    QVERIFY(!dropped.isEmpty());
    TextDocument *document = open(path);
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    QVERIFY(controller->window()->isVisible());

    QMimeData mime;
    // Dropped as the address of a file, the way a file browser does it, and not as picture data as
    // in the window test.
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    QVERIFY(qobject_cast<QAbstractScrollArea *>(controller->textView()));
    dropOnText(controller, mime);
    QCOMPARE(controller->hasTextAttachments(), picture);
    if (!picture)
        return;

    // The package holds the picture as it was dropped.
    platform::Error error;
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    QStringList files = QDir(path).entryList(QDir::Files);
    QVERIFY(files.removeAll(QString::fromLatin1(platform::RTFDTextFileName)) == 1);
    QCOMPARE(files.size(), 1);
    const QImage attached(path + QLatin1Char('/') + files.first());
    QCOMPARE(attached.size(), QSize(32, 16));
    // The points lie near the left and right ends of the 32 pixels, well away from the middle,
    // where the two colours may meet.
    QCOMPARE(attached.pixelColor(2, 8), QColor(Qt::red));
    QCOMPARE(attached.pixelColor(29, 8), QColor(Qt::blue));
}

void TestTextDocument::packageOpensFromItsFolderURL()
{
    // The browser names an RTFD as a folder, with a trailing slash.
    QTextDocument text;
    text.setPlainText(QStringLiteral("In a package."));
    const QString path = m_dir->filePath(QStringLiteral("package.rtfd"));
    QCOMPARE(platform::writeRTFD(text, path), 0);
    const QUrl folderURL = QUrl::fromLocalFile(path + QLatin1Char('/'));
    // Makes sure that the slash survived the making of the URL; without it the test would show
    // nothing.
    QVERIFY(folderURL.path().endsWith(QLatin1Char('/')));
    // Answers an alert about a failed open, so that a failure is reported by the checks below and
    // does not leave the test waiting.
    const AlertAnswer answer(QStringLiteral("OK"));
    TextDocument *opened = nullptr;
    platform::Error error;
    m_controller->openDocumentWithContentsOfURL(
        folderURL, true, [&](Document *document, bool, const platform::Error &failed) {
            opened = qobject_cast<TextDocument *>(document);
            error = failed;
        });
    QVERIFY2(opened, qPrintable(error.localizedDescription()));
    // The document keeps the address without the slash. Both spellings then lead to the same
    // document, which the second open below depends on.
    QCOMPARE(opened->fileURL(), QUrl::fromLocalFile(path));
    QCOMPARE(opened->displayName(), QStringLiteral("package.rtfd"));
    QCOMPARE(opened->documentType(), QString::fromLatin1(RTFDTextDocumentType));
    QCOMPARE(opened->plainText(), QStringLiteral("In a package."));
    QVERIFY(opened->textWindowController()->window()->windowTitle().startsWith(
        QLatin1String("package.rtfd")));
    // Asked again by either name, the open document comes forward.
    bool wasOpen = false;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *, bool documentWasAlreadyOpen, const platform::Error &) {
            wasOpen = documentWasAlreadyOpen;
        });
    QVERIFY(wasOpen);
}

void TestTextDocument::rulerMarkersChangeTheParagraph()
{
    TextDocument *document = open(makeFile(QStringLiteral("ruler.rtf"), PageRTF));
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    RichTextRuler *ruler = controller->ruler();
    QVERIFY(ruler->isVisible());
    QTextEdit *view = controller->richTextView();
    // Sends one left-button event at a point of the ruler. On release no button is held any more,
    // so the state passed differs from that of a press or move.
    const auto mouse = [ruler](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, ruler->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(ruler, &event);
    };
    // The y position decides what a press takes hold of: 3 pixels above the bottom edge reaches
    // the left indent, 3 pixels below the top reaches the tab stops.
    const qreal lower = ruler->height() - 3;
    const qreal upper = 3;

    // The left indent moves; the first line keeps its place.
    const qreal left = ruler->positionOf(RichTextRuler::Marker::LeftIndent);
    mouse(QEvent::MouseButtonPress, {left, lower});
    mouse(QEvent::MouseMove, {left + 20, lower});
    // The release lies beyond the last move, so the place of release counts: the margin becomes 40
    // and not 20.
    mouse(QEvent::MouseButtonRelease, {left + 40, lower});
    QCOMPARE(view->textCursor().blockFormat().leftMargin(), 40.0);
    // The first line's indent is relative to the margin, so it has to shrink by what the margin
    // grew: 40 - 40 = 0, where the line began.
    QCOMPARE(view->textCursor().blockFormat().textIndent(), -40.0);
    QVERIFY(document->isDocumentEdited());

    // A click on the scale adds a tab stop; dragging it off the ruler removes it.
    const qreal tabAt = ruler->positionOf(RichTextRuler::Marker::LeftIndent) + 100;
    mouse(QEvent::MouseButtonPress, {tabAt, upper});
    // Press and release at one point, with no move between them, count as a click.
    mouse(QEvent::MouseButtonRelease, {tabAt, upper});
    QCOMPARE(view->textCursor().blockFormat().tabPositions().size(), 1);
    QCOMPARE(view->textCursor().blockFormat().tabPositions().first().position, 140.0);
    mouse(QEvent::MouseButtonPress, {tabAt, upper});
    // 40 pixels below the bottom edge is clearly off the ruler; the x stays the same, so only
    // leaving the ruler can remove the stop.
    mouse(QEvent::MouseMove, {tabAt, ruler->height() + 40.0});
    mouse(QEvent::MouseButtonRelease, {tabAt, ruler->height() + 40.0});
    QVERIFY(view->textCursor().blockFormat().tabPositions().isEmpty());
}

void TestTextDocument::formatBarFollowsAndSetsTheText()
{
    TextDocument *document =
        open(makeFile(QStringLiteral("format.rtf"), "{\\rtf1\\ansi plain {\\b strong} end}"));
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    QTextEdit *view = controller->richTextView();
    auto *bold = controller->formatBar()->findChild<QToolButton *>(QStringLiteral("bold"));
    QVERIFY(bold);

    // The bar shows the format at the insertion point.
    QTextCursor cursor = document->textStorage()->find(QStringLiteral("strong"));
    // Without a selection the cursor stands behind the last letter of "strong", and the format
    // there is that of the letter before it.
    cursor.clearSelection();
    view->setTextCursor(cursor);
    QVERIFY(bold->isChecked());
    cursor = document->textStorage()->find(QStringLiteral("plain"));
    // This time the selection is kept, since the click below must have a range to work on.
    view->setTextCursor(cursor);
    QVERIFY(!bold->isChecked());

    // And sets it on the selection.
    bold->click();
    QCOMPARE(document->textStorage()->find(QStringLiteral("plain")).charFormat().fontWeight(),
             int(QFont::Bold));
    // A word outside the selection keeps its weight, so the click did not reach the whole text.
    QCOMPARE(document->textStorage()->find(QStringLiteral("end")).charFormat().fontWeight(),
             int(QFont::Normal));
    QVERIFY(document->isDocumentEdited());
}

void TestTextDocument::typingContinuesTheFontAroundIt_data()
{
    // The file (none: a new RTF document) and whether typing goes at its end or where the window
    // opens.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("atEnd");
    // The letter names no font or size of its own: it is in the file's default font at 12 points.
    const QByteArray letter =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\froman Times;}}Letter}";
    QTest::newRow("at the end of the text") << letter << true;
    QTest::newRow("where the window opens") << letter << false;
    // Empty bytes tell the test to make a new RTF document instead of opening a file.
    QTest::newRow("in a new document") << QByteArray() << false;
}

// Text typed in rich text is in the font and size of the text around it, the format bar shows
// them, and the file written names them.
void TestTextDocument::typingContinuesTheFontAroundIt()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, atEnd);
    const QString path = m_dir->filePath(QStringLiteral("letter.rtf"));
    TextDocument *document = nullptr;
    if (rtf.isEmpty()) {
        makeUntitled(1);
        // value(0) gives null for an empty list, so a document that was not made fails the next
        // check and does not crash the test.
        document = qobject_cast<TextDocument *>(m_controller->documents().value(0));
    } else {
        QVERIFY(writeFile(path, rtf));
        document = open(path);
    }
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    QTextEdit *view = controller->richTextView();
    QVERIFY(view);
    auto *family =
        controller->formatBar()->findChild<QFontComboBox *>(QStringLiteral("fontFamily"));
    auto *size = controller->formatBar()->findChild<QComboBox *>(QStringLiteral("fontSize"));
    QVERIFY(family && size);
    // What the bar shows for Helvetica, whichever face stands in for it here.
    QFontComboBox helvetica;
    helvetica.setCurrentFont(QFont(QStringLiteral("Helvetica")));

    if (atEnd)
        view->moveCursor(QTextCursor::End);
    // Checked before anything is typed: the bar must already show the font that the next letter
    // will get, also when the text is empty.
    QCOMPARE(family->currentText(), helvetica.currentText());
    QCOMPARE(size->currentText(), QStringLiteral("12"));
    QTest::keyClicks(view, QStringLiteral("typed"));
    const QTextCharFormat typed =
        document->textStorage()->find(QStringLiteral("typed")).charFormat();
    // The run must name Helvetica itself. The name is the one asked for, not that of a face the
    // system puts in its place, and so it can be written to the file.
    QCOMPARE(typed.fontFamilies().toStringList(), QStringList {QStringLiteral("Helvetica")});
    QCOMPARE(typed.fontPointSize(), 12.0);
    QCOMPARE(family->currentText(), helvetica.currentText());
    QCOMPARE(size->currentText(), QStringLiteral("12"));

    platform::Error error;
    if (rtf.isEmpty())
        QVERIFY2(document->saveToURLOfType(QUrl::fromLocalFile(path), QString::fromLatin1(RTFType),
                                           &error),
                 qPrintable(error.localizedDescription()));
    else
        QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    const QByteArray written = contents(path);
    // RTF counts font sizes in half points, so 12 points is \fs24. The pattern stops at a closing
    // brace, so number, size and the word "typed" must be in one group; the font number is
    // captured.
    const QRegularExpressionMatch run =
        QRegularExpression(QStringLiteral(R"(\{\\f(\d+)\\fs24 [^}]*typed)"))
            .match(QString::fromLatin1(written));
    // On failure the whole written file is printed, since the pattern alone would not say what was
    // wrong.
    QVERIFY2(run.hasMatch(), written.constData());
    // Looks the captured number up in the font table: if the run used \f0, the table must have an
    // entry \f0, a family keyword such as \fswiss, an optional character set, and the name
    // Helvetica.
    QVERIFY2(QString::fromLatin1(written).contains(QRegularExpression(
                 QStringLiteral(R"(\{\\f%1\\f[a-z]+(\\fcharset\d+)? Helvetica;\})")
                     .arg(run.captured(1)))),
             written.constData());
}

void TestTextDocument::undoFollowsTheTextAndSaveStartsANewStep()
{
    // An empty file, so that both buttons begin disabled and the expected text is only what is
    // typed.
    TextDocument *document = open(makeFile(QStringLiteral("undo.txt"), ""));
    QVERIFY(document);
    TextDocumentWindowController *controller = document->textWindowController();
    QVERIFY(!controller->undoToolbarItem()->isEnabled());
    QVERIFY(!controller->redoToolbarItem()->isEnabled());

    typeAtEnd(document, QStringLiteral("ab"));
    QVERIFY(controller->undoToolbarItem()->isEnabled());
    QVERIFY(!controller->redoToolbarItem()->isEnabled());
    platform::Error error;
    // The save has to end the undo step. Text typed in one go is merged into one step, so without
    // that the undo below would take away all of "abcd" and not just "cd".
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    typeAtEnd(document, QStringLiteral("cd"));
    controller->undoToolbarItem()->trigger();
    QCOMPARE(document->plainText(), QStringLiteral("ab"));
    QVERIFY(controller->redoToolbarItem()->isEnabled());
    controller->redoToolbarItem()->trigger();
    QCOMPARE(document->plainText(), QStringLiteral("abcd"));
    // After the redo nothing is left to bring back, so the button goes off again.
    QVERIFY(!controller->redoToolbarItem()->isEnabled());
}

void TestTextDocument::untitledRTFDocument()
{
    m_controller->makeUntitledRTFTextDocument();
    QCOMPARE(m_controller->documents().size(), 1);
    auto *document = qobject_cast<TextDocument *>(m_controller->documents().first());
    QVERIFY(document);
    QVERIFY(document->isRichText());
    QVERIFY(document->isBrandNewDocument());
    QCOMPARE(document->documentType(), QString::fromLatin1(RTFTextDocumentType));
    QCOMPARE(document->backgroundColor(), QColor(Qt::white));
    // 0 means no text encoding; that fact belongs to plain text files.
    QCOMPARE(document->stringEncoding(), 0u);
    TextDocumentWindowController *controller = document->textWindowController();
    QVERIFY(controller->richTextView());
    QCOMPARE(controller->richTextView()->viewport()->palette().color(QPalette::Base),
             QColor(Qt::white));
}

void TestTextDocument::untitledDocumentsSaveAsTheirKind_data()
{
    QTest::addColumn<int>("kind"); // 0 plain, 1 RTF, 2 RTFD
    QTest::addColumn<QString>("name");
    QTest::newRow("plain text, as UTF-8") << 0 << "new.txt";
    QTest::newRow("RTF") << 1 << "new.rtf";
    QTest::newRow("RTFD, as a package") << 2 << "new.rtfd";
}

void TestTextDocument::untitledDocumentsSaveAsTheirKind()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    makeUntitled(kind);
    QCOMPARE(m_controller->documents().size(), 1);
    auto *document = qobject_cast<TextDocument *>(m_controller->documents().first());
    QVERIFY(document);
    typeAtEnd(document, QStringLiteral("Grüße"));
    const QString path = m_dir->filePath(name);
    // Gives the place to save to without a file dialog. It holds the test's path by reference, so
    // it may be used only while this test runs.
    m_controller->setSaveLocationProvider([&](Document *) { return QUrl::fromLocalFile(path); });
    // The title must match the button exactly, including the single character "…". The object has
    // to live through canClose, which is where the question is put.
    AlertAnswer save(QStringLiteral("Save…"));
    // Closing an edited new document asks, saves and then allows the close, so true here also
    // means that the save went through.
    QVERIFY(document->canClose());
    QCOMPARE(document->fileURL(), QUrl::fromLocalFile(path));
    QTextDocument reread;
    if (kind == 0) {
        // The file holds the UTF-8 bytes alone, with no mark in front and no newline added at the
        // end.
        QCOMPARE(contents(path), QStringLiteral("Grüße").toUtf8());
    } else if (kind == 1) {
        QVERIFY(platform::readRTF(contents(path), &reread).ok);
        QCOMPARE(reread.toPlainText(), QStringLiteral("Grüße"));
    } else {
        // A package is a folder, so a single file of that name would be wrong even if its text
        // could be read.
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(platform::readRTFD(path, &reread).ok);
        QCOMPARE(reread.toPlainText(), QStringLiteral("Grüße"));
    }
}

void TestTextDocument::lossyFileIsWrittenOverOnlyWithConsent_data()
{
    QTest::addColumn<QString>("answer");
    // An empty answer makes the responder below abort the alert instead of pressing a button.
    QTest::newRow("not answered") << QString();
    QTest::newRow("Save a Copy…") << QStringLiteral("Save a Copy…");
    QTest::newRow("Overwrite") << QStringLiteral("Overwrite");
}

void TestTextDocument::lossyFileIsWrittenOverOnlyWithConsent()
{
    QFETCH(QString, answer);
    // The footnote is what the document cannot write back. It makes loss() non-empty, and that is
    // why a save over this file needs consent.
    const QByteArray original = "{\\rtf1\\ansi Body text{\\footnote A footnote.} ends here.\\par}";
    const QString path = makeFile(QStringLiteral("footnote.rtf"), original);
    const QString copy = m_dir->filePath(QStringLiteral("footnote copy.rtf"));
    m_controller->setSaveLocationProvider([&](Document *) { return QUrl::fromLocalFile(copy); });
    platform::Alert::setResponder([&](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        if (answer.isEmpty())
            return int(platform::Alert::Aborted);
        return int(platform::Alert::FirstButtonReturn + alert.buttonTitles().indexOf(answer));
    });

    TextDocument *document = open(path);
    QVERIFY(document);
    QVERIFY(!document->loss().isEmpty());
    // A short delay lets the autosave start by itself, so the question has to come without the
    // user asking for a save.
    document->setAutosaveDelay(10ms);
    typeAtEnd(document, QStringLiteral(" Edited."));
    QTRY_COMPARE(m_alerts.size(), 1);
    QVERIFY(m_alerts.first().contains(QLatin1String("footnote.rtf")));

    if (answer.isEmpty()) {
        // The question went away unanswered: the file stays, the edits stay in the window.
        QTRY_COMPARE(document->overwriteConsent(), TextDocument::Consent::Undecided);
        // Byte for byte the old file, footnote included.
        QCOMPARE(contents(path), original);
        QVERIFY(document->isDocumentEdited());
    } else if (answer == QLatin1String("Overwrite")) {
        // Consent given, the pending edits are written without another command; the write comes
        // after the answer, hence the waiting.
        QTRY_VERIFY(contents(path).contains("Edited."));
        QTRY_VERIFY(!document->isDocumentEdited());
        // Still one alert after the write: having agreed, the user is not asked again.
        QCOMPARE(m_alerts.size(), 1);
    } else {
        // Until the copy exists, contents gives "<missing>", which does not hold the word, so the
        // wait covers the making of the file too.
        QTRY_VERIFY(contents(copy).contains("Edited."));
        QCOMPARE(contents(path), original);
        // The window now edits the copy, so further saves no longer concern the original.
        QCOMPARE(document->fileURL(), QUrl::fromLocalFile(copy));
        QVERIFY(!document->isDocumentEdited());
    }
}

void TestTextDocument::lossyFileAtQuit_data()
{
    // The answer to the question about writing over the file; none when no one can be asked.
    QTest::addColumn<QString>("answer");
    QTest::newRow("Save a Copy…, then quit") << QStringLiteral("Save a Copy…");
    QTest::newRow("Overwrite, then quit") << QStringLiteral("Overwrite");
    QTest::newRow("no one to ask") << QString();
}

void TestTextDocument::lossyFileAtQuit()
{
    QFETCH(QString, answer);
    const QByteArray original = "{\\rtf1\\ansi Body text{\\footnote A footnote.} ends here.\\par}";
    const QString path = makeFile(QStringLiteral("footnote.rtf"), original);
    const QString copy = m_dir->filePath(QStringLiteral("footnote copy.rtf"));
    m_controller->setSaveLocationProvider([&](Document *) { return QUrl::fromLocalFile(copy); });
    platform::Alert::setResponder([&](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        // Any other alert, without a button of that title, is answered with its first button; the
        // count of alerts below would show that it came up.
        return int(platform::Alert::FirstButtonReturn +
                   std::max<qsizetype>(0, alert.buttonTitles().indexOf(answer)));
    });
    TextDocument *document = open(path);
    QVERIFY(document);
    QVERIFY(!document->loss().isEmpty());
    // An hour keeps the autosave out of the test, so the question can come only from the quit.
    document->setAutosaveDelay(1h);
    typeAtEnd(document, QStringLiteral(" Edited."));

    if (answer.isEmpty()) {
        // The file is left as it is, and the text kept beside the versions, unasked.
        m_controller->keepUnsavedDocumentsForQuit();
        QCOMPARE(m_alerts, QStringList());
        QCOMPARE(contents(path), original);
        const QDir kept(DocumentVersions::autosavedFolder());
        const QStringList copies = kept.entryList(QDir::Files);
        // One copy exactly; this count depends on cleanup having removed the folder after earlier
        // tests.
        QCOMPARE(copies.size(), 1);
        // The copy is named after the file, with a note in brackets, and keeps the suffix so that
        // it opens as the same kind.
        QVERIFY2(copies[0].startsWith(QLatin1String("footnote (unsaved ")) &&
                     copies[0].endsWith(QLatin1String(".rtf")),
                 qPrintable(copies[0]));
        QVERIFY(contents(kept.filePath(copies[0])).contains("Edited."));
        return;
    }
    // Asked once; whichever way the user answers, the text is written and the quit goes on.
    QVERIFY(m_controller->reviewUnsavedDocumentsForQuit());
    // The quit must ask the overwrite question and nothing else; a separate question about saving
    // would make this 2.
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY(!document->isDocumentEdited());
    if (answer == QLatin1String("Overwrite")) {
        QVERIFY(contents(path).contains("Edited."));
    } else {
        QVERIFY(contents(copy).contains("Edited."));
        QCOMPARE(contents(path), original);
    }
    // The text reached a file, so no copy may be kept aside. The folder does not even exist, since
    // nothing was put there.
    QVERIFY(!QFileInfo::exists(DocumentVersions::autosavedFolder()));
}

void TestTextDocument::rtfdSaveReplacesThePackageOnlyOnceWritten_data()
{
    QTest::addColumn<bool>("onFullVolume");
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<bool>("saves");
    QTest::newRow("a save replaces the text and the pictures") << false << "New.png" << true;
    QTest::newRow("a full volume leaves the old package") << true << "New.png" << false;
    // The name has 300 + 4 = 304 bytes, more than the 255 that common Linux file systems allow, so
    // the save fails while the pictures are being written and not for lack of room.
    QTest::newRow("a picture name the file system refuses leaves the old package")
        << false << QString(300, QLatin1Char('n')) + QStringLiteral(".png") << false;
}

void TestTextDocument::rtfdSaveReplacesThePackageOnlyOnceWritten()
{
    QFETCH(bool, onFullVolume);
    QFETCH(QString, pictureName);
    QFETCH(bool, saves);
    // Declared at the level of the test so that the volume stays mounted until the last check has
    // read from it.
    std::unique_ptr<TmpfsMount> volume;
    QString folder = m_dir->path();
    if (onFullVolume) {
        // 512 KB holds the small old package with ease, yet is soon filled up. The mount is
        // separate, so filling it does not touch the disk that the other tests use.
        volume = std::make_unique<TmpfsMount>("size=512k,mode=0755");
        if (!volume->isMounted())
            QSKIP("mounting a small volume needs root");
        folder = volume->path();
    }
    const QString path = folder + QStringLiteral("/Letter.rtfd");
    {
        QTextDocument old;
        old.setPlainText(QStringLiteral("Old text "));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        old.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("Old.png")), picture);
        QTextCursor(&old).insertImage(QStringLiteral("Old.png"));
        QCOMPARE(platform::writeRTFD(old, path), 0);
    }
    // The names and bytes before the save, against which the failing rows compare. The two entries
    // are the text and the old picture.
    const std::map<QByteArray, QByteArray> before = folderContents(path);
    QCOMPARE(before.size(), size_t(2));

    TextDocument *document = open(path);
    QVERIFY(document);
    {
        QTextCursor cursor(document->textStorage());
        // Selects the old picture along with the text, so the insertion removes both and the new
        // package has no use for Old.png.
        cursor.select(QTextCursor::Document);
        cursor.insertText(QStringLiteral("New text "));
        // The name of the resource becomes the file name in the package, which is how the overlong
        // name reaches the file system.
        document->textStorage()->addResource(QTextDocument::ImageResource, QUrl(pictureName),
                                             noisePicture(128));
        cursor.insertImage(pictureName);
    }
    QList<QByteArray> others;
    if (onFullVolume) {
        // Filled only now, after the package was written and opened, so that it is the save which
        // runs out of room.
        QVERIFY(fillVolume(folder));
        others.append("filler");
    }

    platform::Error error;
    // The result is stored and not verified at once, because two of the rows expect false.
    const bool saved =
        document->saveToURLOfType(QUrl::fromLocalFile(path), QString::fromLatin1(RTFDType), &error);
    QCOMPARE(saved, saves);
    if (saves) {
        QVERIFY2(error.isNull(), qPrintable(error.localizedDescription()));
        // The exact list shows that Old.png has gone along with the text that used it.
        QCOMPARE(namesIn(path), (QList<QByteArray> {"New.png", "TXT.rtf"}));
        QTextDocument reread;
        QVERIFY(platform::readRTFD(path, &reread).ok);
        // The picture counts as one character in the plain text, so only the first 8, "New text",
        // are compared.
        QCOMPARE(reread.toPlainText().trimmed().left(8), QStringLiteral("New text"));
        QCOMPARE(qvariant_cast<QImage>(
                     reread.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("New.png"))))
                     .size(),
                 QSize(128, 128));
    } else {
        // The failure reaches the user, and the package on disk is the old one, byte for byte.
        QVERIFY(!error.isNull());
        QVERIFY(!error.localizedDescription().isEmpty());
        // Compares contents as well as names, so a text file that was cut short or partly
        // rewritten would be found.
        QCOMPARE(folderContents(path), before);
        // The edits are still marked as unsaved, so closing the window does not drop them in
        // silence.
        QVERIFY(document->isDocumentEdited());
    }
    // Nothing written on the way is left beside the package.
    others.append("Letter.rtfd");
    // namesIn gives byte order, where the capital of "Letter.rtfd" comes before "filler", although
    // it was appended after it.
    std::sort(others.begin(), others.end());
    // An exact list: a temporary file or folder left over from either outcome would be an extra
    // name here.
    QCOMPARE(namesIn(folder), others);
}

void TestTextDocument::savesIntoAFolderWhoseNameIsNotUTF8_data()
{
    QTest::addColumn<int>("kind"); // 0 plain, 1 RTF, 2 RTFD
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain text") << 0 << QByteArray("note.txt");
    QTest::newRow("RTF") << 1 << QByteArray("note.rtf");
    QTest::newRow("RTFD") << 2 << QByteArray("note.rtfd");
}

void TestTextDocument::savesIntoAFolderWhoseNameIsNotUTF8()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, name);
    fixtures::ByteNamedFolder root;
    QVERIFY(root.isValid());
    // The single byte E9 is "é" in Latin-1 but is not valid UTF-8, so the name cannot pass through
    // an ordinary UTF-8 conversion unchanged.
    QVERIFY(root.makeFolder("caf\xe9"));
    const QString path = root.path("caf\xe9/" + name);
    const QUrl url = QUrl::fromLocalFile(path);
    // The path must survive the way into a URL and back; otherwise the document would be sent to a
    // folder of another name.
    QCOMPARE(url.toLocalFile(), path);
    const QString type = QString::fromLatin1(kind == 0       ? PlainTextType
                                                 : kind == 1 ? RTFType
                                                             : RTFDType);
    makeUntitled(kind);
    auto *document = qobject_cast<TextDocument *>(m_controller->documents().first());
    QVERIFY(document);

    // Saved as a new file, then saved again over it, as the editor saves in place.
    typeAtEnd(document, QStringLiteral("First"));
    platform::Error error;
    QVERIFY2(document->saveToURLOfType(url, type, &error),
             qPrintable(error.localizedDescription()));
    QCOMPARE(document->fileURL(), url);
    // The second save meets an existing file, and so takes the way of replacing it, not that of
    // making it.
    typeAtEnd(document, QStringLiteral(" second"));
    QVERIFY2(document->saveSynchronously(&error), qPrintable(error.localizedDescription()));
    QVERIFY(!document->isDocumentEdited());

    // Into the folder of that name, and nowhere else.
    QCOMPARE(namesIn(root.path()), QList<QByteArray> {"caf\xe9"});
    QCOMPARE(namesIn(root.path("caf\xe9")), QList<QByteArray> {name});
    // The text of a package is in TXT.rtf inside it; for the other kinds the path is the file
    // itself.
    const QByteArray written =
        fixtures::readFile(kind == 2 ? path + QStringLiteral("/TXT.rtf") : path);
    QTextDocument reread;
    if (kind == 0) {
        QCOMPARE(written, QByteArray("First second"));
    } else {
        QVERIFY(platform::readRTF(written, &reread).ok);
        QCOMPARE(reread.toPlainText(), QStringLiteral("First second"));
    }

    // And opened from there again, as the browser opens it.
    document->close();
    // Collected so that a failed open can be reported with the words the user would have seen.
    QStringList alerts;
    platform::Alert::setResponder([&alerts](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        return int(platform::Alert::Aborted);
    });
    TextDocument *again = open(path);
    // Taken away before the checks, because the responder refers to the local list and a failing
    // check leaves the function at once.
    platform::Alert::setResponder({});
    // Joined into one string, so that a failure prints the messages themselves.
    QCOMPARE(alerts.join(QLatin1Char('\n')), QString());
    QVERIFY(again);
    // A different object shows that the text came from the disk and not from the document just
    // closed.
    QVERIFY(again != document);
    QCOMPARE(again->plainText(), QStringLiteral("First second"));
    QCOMPARE(again->documentType(),
             QString::fromLatin1(kind == 0       ? PlainTextDocumentType
                                     : kind == 1 ? RTFTextDocumentType
                                                 : RTFDTextDocumentType));
}

void TestTextDocument::editsNoFileCanTakeAreKeptAside_data()
{
    // A new document of a kind (0 plain, 1 RTF, 2 RTFD), or -1: a Latin-1 file.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("untitled plain text") << 0 << "txt"
                                         << "Kept words";
    QTest::newRow("untitled RTF") << 1 << "rtf"
                                  << "Kept words";
    QTest::newRow("untitled RTFD") << 2 << "rtfd"
                                   << "Kept words";
    // Omega is not in Latin-1: the file cannot take the edits, the copy holds them in
    // UTF-8.
    QTest::newRow("Latin-1 file, a character Latin-1 lacks") << -1 << "txt"
                                                             << "café Ω";
}

void TestTextDocument::editsNoFileCanTakeAreKeptAside()
{
    QFETCH(int, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    // Records the message and presses the first button, so an alert cannot hold up the test and
    // its number can be checked at the end.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    const QByteArray latin1("caf\xe9");
    QString path;
    TextDocument *document = nullptr;
    if (kind < 0) {
        path = makeFile(QStringLiteral("latin.txt"), latin1);
        document = open(path);
    } else {
        makeUntitled(kind);
        document = qobject_cast<TextDocument *>(m_controller->documents().first());
    }
    QVERIFY(document);
    // Short enough for the autosave to begin during the wait below; no save is asked for by the
    // test.
    document->setAutosaveDelay(std::chrono::milliseconds(20));
    typeAtEnd(document, kind < 0 ? QStringLiteral(" Ω") : QStringLiteral("Kept words"));

    const QDir folder(DocumentVersions::autosavedFolder());
    QString copy;
    QVERIFY(fixtures::waitUntil([&] {
        // Folders are listed too, because the copy of an RTFD document is a package.
        const QStringList copies =
            folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        // Goes on waiting until there is exactly one copy; a second one would make the wait run
        // out.
        if (copies.size() != 1)
            return false;
        copy = folder.filePath(copies[0]);
        return true;
    }));
    QVERIFY2(copy.endsWith(QLatin1Char('.') + suffix), qPrintable(copy));
    QString kept;
    // The copy may appear before it holds all the text, so it is read again until it does. The
    // last text read stays in "kept" and is printed if the wait runs out.
    QVERIFY2(fixtures::waitUntil([&] {
                 if (kind == 1 || kind == 2) {
                     QTextDocument reread;
                     const bool read = kind == 2
                         ? platform::readRTFD(copy, &reread).ok
                         : platform::readRTF(fixtures::readFile(copy), &reread).ok;
                     // A copy that cannot be read yet counts as empty text, and the wait goes on.
                     kept = read ? reread.toPlainText() : QString();
                 } else {
                     // Read as UTF-8 also for the Latin-1 file: the copy has to hold "Ω", which
                     // the file's own encoding cannot.
                     kept = QString::fromUtf8(fixtures::readFile(copy));
                 }
                 return kept == expected;
             }),
             qPrintable(kept));
    if (kind < 0) {
        // The file stays as it was; the failed write was told (on the window, a moment later).
        QCOMPARE(fixtures::readFile(path), latin1);
        // The alert comes after the copy has been made, so it needs a wait of its own before the
        // count is checked.
        QVERIFY(fixtures::waitUntil([&] { return !m_alerts.isEmpty(); }));
        QCOMPARE(m_alerts.size(), 1);
    } else {
        // A new document has no file that could refuse the text, so it is kept without a word to
        // the user.
        QCOMPARE(m_alerts, QStringList());
    }
}

// Makes the main function with an application object, which the windows and events above need. The
// moc file is included below it because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
