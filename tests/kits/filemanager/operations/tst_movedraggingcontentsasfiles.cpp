// Dropped and pasted contents saved as new files in real folders: names, encodings, undo and
// redo, and what the user hears of a failure.
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHFinderWindowAlertMonitor.h"
#include "filemanager/operations/LHMoveInDraggingContentsAsFiles.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/text/RichTextCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Hidden entries are included so that a leftover partial file cannot go unnoticed. Sorting goes by
// character code: a space comes before a full stop, which puts "Draggged PDF 2.pdf" ahead of
// "Draggged PDF.pdf".
QStringList entries(const QString &path)
{
    QStringList names =
        QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Tests use the result as input and call this again for the expected bytes, which relies on the
// encoder giving the same output for the same picture.
QByteArray encoded(const char *format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// A two-frame GIF of 1x1 pixels, written by hand: Qt reads GIF but cannot write it.
QByteArray tinyGif()
{
    return QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c000000"
                               "00010001000002024401003b");
}

} // namespace

class TestMoveDraggingContentsAsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fileNameFromText_data();
    void fileNameFromText();
    void pdfItemsWithoutDataAreSkipped();
    void secondPdfDropIsNumbered();
    void picturesNamedAndEncodedByType();
    void picturesWithUnequalCountsDoNothing();
    void gifIsWrittenByteForByte();
    void plainTextDefaultsToTxt();
    void richTextReadsBackWithAttributes();
    void richTextDirectoryUndoesIntoWorkingFolderAndRedoes();
    void announcementCarriesTokenAndURLs();
    void fullVolumeLeavesNothingAndAlerts();
    void alertMonitorWatchesNothing();

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_target;
    // Unlike the target folder this lives through the whole run, so init() empties it. Otherwise a
    // step from an earlier test could make canUndo() true where a test expects it to be false.
    LHFileManagementUndoManager m_undo;
    int m_beeps = 0;
    // The two lists run in parallel: the same index in both belongs to the same alert, its title
    // here and its explanation in the other.
    QStringList m_alerts;
    QStringList m_alertTexts;
};

void TestMoveDraggingContentsAsFiles::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
    // Working folders are then made below the private home, where the undo test can search for
    // them.
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_home.filePath(QStringLiteral("tmp")));
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        m_alertTexts.append(alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestMoveDraggingContentsAsFiles::init()
{
    // The target lies in the same home as the temporary root, so ordinary saves stay on one
    // volume. Only the test with the full volume mounts another one.
    m_target = std::make_unique<QTemporaryDir>(m_home.filePath(QStringLiteral("target-XXXXXX")));
    QVERIFY(m_target->isValid());
    m_undo.removeAllActions();
    m_beeps = 0;
    m_alerts.clear();
    m_alertTexts.clear();
}

void TestMoveDraggingContentsAsFiles::cleanup()
{
    m_target.reset();
}

void TestMoveDraggingContentsAsFiles::fileNameFromText_data()
{
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("expected"); // empty: a unique string and ".txt"

    QTest::newRow("short line") << QStringLiteral("ten chars!") << QStringLiteral("ten chars!.txt");
    // The line feed turns into a hyphen and counts towards the 24: 13 characters for "Meeting
    // notes", one for the hyphen and ten for "Agenda: bu".
    QTest::newRow("line feed, cut at 24")
        << QStringLiteral("Meeting notes\nAgenda: budget and travel plans")
        << QStringLiteral("Meeting notes-Agenda: bu.txt");
    // A single slash becomes a colon, while a double one disappears. The pairs must go first, or
    // "//" would end up as two colons.
    QTest::newRow("slashes") << QStringLiteral("one/two//three")
                             << QStringLiteral("one:twothree.txt");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a-b.txt");
    // Each control character gets a hyphen of its own, so the pair of carriage return and line
    // feed gives two.
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << QStringLiteral("a--b.txt");
    // The length is given because fromUtf16() would otherwise stop at the NUL and the row would
    // test nothing but "a".
    QTest::newRow("NUL") << QString::fromUtf16(u"a\u0000b", 3) << QStringLiteral("a-b.txt");
    QTest::newRow("DEL") << QString::fromUtf16(u"a\u007Fb") << QStringLiteral("a-b.txt");
    // 23 letters and an emoji: the 24th code point stays whole.
    QTest::newRow("surrogate pair at the cut") << QString(23, QLatin1Char('x')) +
            QString::fromUtf16(u"\U0001F600") + QStringLiteral("tail")
                                               << QString(23, QLatin1Char('x')) +
            QString::fromUtf16(u"\U0001F600") + QStringLiteral(".txt");
    // Neither this row nor the next leaves anything to name a file after, so a unique name is
    // expected.
    QTest::newRow("only whitespace") << QStringLiteral("  \n \n ") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestMoveDraggingContentsAsFiles::fileNameFromText()
{
    QFETCH(QString, contents);
    QFETCH(QString, expected);
    const QString name = makeFilenameTitleFromStringContents(contents, QStringLiteral("txt"));
    if (expected.isEmpty()) {
        QVERIFY(name.endsWith(QLatin1String(".txt")));
        // More than 20 characters with the extension means at least 17 before it, which rules out
        // an empty or very short title. No blank may be left at either end.
        QVERIFY2(name.size() > 20 && name.trimmed() == name, qPrintable(name));
    } else {
        QCOMPARE(name, expected);
    }
    // A NUL inside a name would end it early in the system's file calls.
    QVERIFY(!name.contains(QChar(0)));
}

void TestMoveDraggingContentsAsFiles::pdfItemsWithoutDataAreSkipped()
{
    QMimeData first, second, third;
    first.setData(QStringLiteral("application/pdf"), "%PDF-1.4 first");
    second.setText(QStringLiteral("no pdf here"));
    third.setData(QStringLiteral("application/pdf"), "%PDF-1.4 third");
    savePDFPasteboardItemsInDirectory(
        {&first, &second, &third}, QUrl::fromLocalFile(m_target->path()), true, &m_undo, QString());
    QVERIFY(fixtures::waitUntil([&] { return entries(m_target->path()).size() == 2; }));
    // The third item becomes number 2, since the skipped one uses up no number. The content check
    // below makes sure that the file really holds the third item's data.
    QCOMPARE(
        entries(m_target->path()),
        (QStringList {QStringLiteral("Draggged PDF 2.pdf"), QStringLiteral("Draggged PDF.pdf")}));
    QFile file(m_target->filePath(QStringLiteral("Draggged PDF 2.pdf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 third"));
    QCOMPARE(m_alerts, QStringList());
}

void TestMoveDraggingContentsAsFiles::secondPdfDropIsNumbered()
{
    QMimeData item;
    item.setData(QStringLiteral("application/pdf"), "%PDF-1.4");
    const QUrl target = QUrl::fromLocalFile(m_target->path());
    savePDFPasteboardItemsInDirectory({&item}, target, true, &m_undo, QString());
    // The first file must be there before the second save starts, because the test is about a name
    // that is already taken.
    QVERIFY(fixtures::waitUntil([&] { return entries(m_target->path()).size() == 1; }));
    savePDFPasteboardItemsInDirectory({&item}, target, true, &m_undo, QString());
    QVERIFY(fixtures::waitUntil([&] { return entries(m_target->path()).size() == 2; }));
    QVERIFY(entries(m_target->path()).contains(QStringLiteral("Draggged PDF.pdf")));
    QCOMPARE(m_alerts, QStringList());
}

void TestMoveDraggingContentsAsFiles::picturesNamedAndEncodedByType()
{
    const QByteArray png = encoded("PNG");
    QImage decoded(5, 5, QImage::Format_ARGB32);
    decoded.fill(Qt::blue);
    // A PNG, bytes of a type without an extension of its own, a JPEG and a decoded picture.
    saveImageRepsAsImageTypesInDirectory(
        {{png, {}}, {encoded("BMP"), {}}, {encoded("JPEG"), {}}, {{}, decoded}},
        {QStringLiteral("image/png"), QStringLiteral("image/x-unlisted"),
         QStringLiteral("image/jpeg"), QStringLiteral("image/x-unlisted")},
        QUrl::fromLocalFile(m_target->path()), true, &m_undo, QString());
    QVERIFY(fixtures::waitUntil([&] { return entries(m_target->path()).size() == 4; }));
    // The first picture has no number and the later ones carry their position. The extension
    // follows the type: JPEG keeps its own, while the unlisted type and the decoded picture fall
    // back to PNG.
    QCOMPARE(entries(m_target->path()),
             (QStringList {
                 QStringLiteral("Dragged Image.png"), QStringLiteral("Draggged Image 2.png"),
                 QStringLiteral("Draggged Image 3.jpeg"), QStringLiteral("Draggged Image 4.png")}));
    // Both "png" files hold PNG data; the PNG came through as it was.
    for (const char *name : {"Dragged Image.png", "Draggged Image 2.png", "Draggged Image 4.png"}) {
        // The second picture went in as BMP, so a PNG signature in its file shows that it was
        // converted and not merely given another extension.
        QFile file(m_target->filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith("\x89PNG"), name);
    }
    QFile first(m_target->filePath(QStringLiteral("Dragged Image.png")));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), png);
    QFile jpeg(m_target->filePath(QStringLiteral("Draggged Image 3.jpeg")));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    // Encoding a JPEG again would change its bytes, so equality shows that the data was written as
    // it came.
    QCOMPARE(jpeg.readAll(), encoded("JPEG"));
}

void TestMoveDraggingContentsAsFiles::picturesWithUnequalCountsDoNothing()
{
    // A save that must do nothing, then one that must work: the folder only ever holds the second.
    const QUrl target = QUrl::fromLocalFile(m_target->path());
    // Two pictures but only one type: the second could not be named or encoded reliably, so the
    // first must not be saved either.
    saveImageRepsAsImageTypesInDirectory({{encoded("PNG"), {}}, {encoded("PNG"), {}}},
                                         {QStringLiteral("image/png")}, target, true, &m_undo,
                                         QString());
    // That nothing happens cannot be waited for. The PDF gives the wait an end, and any picture
    // saved before it would show up in the comparison.
    QMimeData marker;
    marker.setData(QStringLiteral("application/pdf"), "%PDF");
    savePDFPasteboardItemsInDirectory({&marker}, target, true, &m_undo, QString());
    QVERIFY(fixtures::waitUntil([&] { return !entries(m_target->path()).isEmpty(); }));
    QCOMPARE(entries(m_target->path()), QStringList {QStringLiteral("Draggged PDF.pdf")});
}

void TestMoveDraggingContentsAsFiles::gifIsWrittenByteForByte()
{
    const QByteArray gif = tinyGif();
    // Makes sure that the handwritten bytes are a picture Qt can read, so that the test does not
    // run on broken data.
    QVERIFY(!QImage::fromData(gif).isNull());
    saveImageRepsAsImageTypesInDirectory({{gif, {}}}, {QStringLiteral("image/gif")},
                                         QUrl::fromLocalFile(m_target->path()), true, &m_undo,
                                         QString());
    const QString path = m_target->filePath(QStringLiteral("Dragged Image.gif"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), gif);
}

void TestMoveDraggingContentsAsFiles::plainTextDefaultsToTxt()
{
    saveAttributedStringAsPlainTextInDirectory(QStringLiteral("Grüße\nzwei"),
                                               QUrl::fromLocalFile(m_target->path()), QString(),
                                               true, &m_undo, QString());
    // The line break becomes a hyphen in the name only; the text in the file has to keep it,
    // encoded as UTF-8. The empty extension passed above gives "txt".
    const QString path = m_target->filePath(QStringLiteral("Grüße-zwei.txt"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Grüße\nzwei"));
}

void TestMoveDraggingContentsAsFiles::richTextReadsBackWithAttributes()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(QStringLiteral("Plain "), QTextCharFormat());
    cursor.insertText(QStringLiteral("bold {x}"), bold);
    cursor.insertText(QStringLiteral(" and "), QTextCharFormat());
    cursor.insertText(QStringLiteral("kursiv ä€"), italic);
    saveAttributedStringAsRichTextInDirectory(&document, QUrl::fromLocalFile(m_target->path()),
                                              false, true, &m_undo, QString());
    // The title is cut after 24 characters: 6 for "Plain ", 8 for "bold {x}", 5 for " and " and
    // the first 5 of "kursiv". The braces stay in the name; inside the file they are RTF syntax
    // and have to be escaped to read back as text.
    const QString path = m_target->filePath(QStringLiteral("Plain bold {x} and kursi.rtf"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument back;
    QVERIFY(platform::readRTF(file.readAll(), &back).ok);
    QCOMPARE(back.toPlainText(), document.toPlainText());
    // Each run's attributes, by position.
    const auto formatAt = [&back](int position) {
        QTextCursor at(&back);
        // QTextCursor::charFormat() describes the character before the cursor, hence the + 1.
        // Position 6 therefore asks about the "b" of "bold", and position 19 about the "k" of
        // "kursiv".
        at.setPosition(position + 1);
        return at.charFormat();
    };
    QVERIFY(formatAt(0).fontWeight() < QFont::Bold);
    QVERIFY(formatAt(6).fontWeight() >= QFont::Bold);
    QVERIFY(!formatAt(6).fontItalic());
    QVERIFY(formatAt(19).fontItalic());
    QVERIFY(formatAt(19).fontWeight() < QFont::Bold);
}

void TestMoveDraggingContentsAsFiles::richTextDirectoryUndoesIntoWorkingFolderAndRedoes()
{
    QTextDocument document(QStringLiteral("Clipping"));
    saveAttributedStringAsRichTextInDirectory(&document, QUrl::fromLocalFile(m_target->path()),
                                              true, true, &m_undo, QString());
    const QString package = m_target->filePath(QStringLiteral("Clipping.rtfd"));
    // The wait is for the file inside the package, not for the folder alone, which could exist
    // before its content.
    QVERIFY(
        fixtures::waitUntil([&] { return QFile::exists(package + QStringLiteral("/TXT.rtf")); }));
    QVERIFY(fixtures::waitUntil([&] { return m_undo.canUndo(); }));

    m_undo.undo();
    QVERIFY(fixtures::waitUntil([&] { return !QFile::exists(package); }));
    // Back in a working folder of the program's own, not in the shared /tmp.
    const QString root = platform::PrivateTemporaryFolder::rootPath();
    // The working folder's name is not known here, so each folder below the root is searched for
    // the package with its text still inside.
    bool found = false;
    for (const QString &folder : entries(root))
        found |= QFile::exists(root + QLatin1Char('/') + folder +
                               QStringLiteral("/Clipping.rtfd/TXT.rtf"));
    QVERIFY(found);

    QVERIFY(fixtures::waitUntil([&] { return m_undo.canRedo(); }));
    m_undo.redo();
    QVERIFY(
        fixtures::waitUntil([&] { return QFile::exists(package + QStringLiteral("/TXT.rtf")); }));
}

void TestMoveDraggingContentsAsFiles::announcementCarriesTokenAndURLs()
{
    QList<QUrl> announced;
    QString token;
    // Counts the announcements that concern this test's folder; it has to end at exactly one for
    // one save.
    int sounds = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(
            LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification),
        nullptr, [&](const platform::Notification &notification) {
            const auto urls =
                notification.userInfo
                    .value(QLatin1String(
                        LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey))
                    .template value<QList<QUrl>>();
            // Earlier tests' redo may still be announced.
            if (urls.isEmpty() || !urls.first().toLocalFile().startsWith(m_target->path()))
                return;
            announced =
                notification.userInfo
                    .value(QLatin1String(
                        LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey))
                    .template value<QList<QUrl>>();
            token =
                notification.userInfo
                    .value(QLatin1String(
                        LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey))
                    .toString();
            ++sounds;
        });
    saveAttributedStringAsPlainTextInDirectory(
        QStringLiteral("note"), QUrl::fromLocalFile(m_target->path()), QStringLiteral("md"), true,
        &m_undo, QStringLiteral("pane-7"));
    QVERIFY(fixtures::waitUntil([&] { return !announced.isEmpty(); }));
    // The observer writes to local variables of this test, so it is removed before the
    // comparisons, which leave the function when they fail.
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    QCOMPARE(announced,
             QList<QUrl> {QUrl::fromLocalFile(m_target->filePath(QStringLiteral("note.md")))});
    QCOMPARE(token, QStringLiteral("pane-7"));
    QCOMPARE(sounds, 1);
}

void TestMoveDraggingContentsAsFiles::fullVolumeLeavesNothingAndAlerts()
{
    TmpfsMount small("size=16m,mode=1777");
    if (!small.isMounted())
        QSKIP("needs root to mount a tmpfs");
    // Fill the volume but for a little.
    {
        // The inner scope closes the file before the save begins, so that all its data counts
        // against the volume.
        QFile filler(small.path() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // Writing ends with the first block that does not fit whole, which leaves far less room
        // than the 2 MiB the PDF needs.
        while (filler.write(block) == block.size()) { }
    }
    QMimeData item;
    item.setData(QStringLiteral("application/pdf"), QByteArray(2 * 1024 * 1024, 'p'));
    savePDFPasteboardItemsInDirectory({&item}, QUrl::fromLocalFile(small.path()), true, &m_undo,
                                      QString());
    QVERIFY(fixtures::waitUntil([&] { return !m_alerts.isEmpty(); }));
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(m_alerts.first().contains(QLatin1String("Draggged PDF.pdf")),
             qPrintable(m_alerts.first()));
    QVERIFY(!m_alertTexts.first().isEmpty());
    QVERIFY(m_beeps >= 1);
    // The listing includes hidden files, so a partial file under a temporary name would be found
    // as well.
    QCOMPARE(entries(small.path()), QStringList {QStringLiteral("filler")});
    // A save that failed must not leave a step behind that would try to move a file that was never
    // placed.
    QVERIFY(!m_undo.canUndo());
}

void TestMoveDraggingContentsAsFiles::alertMonitorWatchesNothing()
{
    auto *monitor = LHFinderWindowAlertMonitor::sharedFinderWindowAlertMonitor();
    QCOMPARE(monitor, LHFinderWindowAlertMonitor::sharedFinderWindowAlertMonitor());
    monitor->startMonitoringFinderWindows();
    QVERIFY(monitor->isMonitoring());
    // Two calls, because the monitor keeps one count for its first look and another for the next.
    monitor->doMonitor();
    monitor->doMonitor();
    QVERIFY(monitor->isMonitoring()); // nothing grew, nothing was raised
    monitor->stopMonitoringFinderWindows();
    QVERIFY(!monitor->isMonitoring());
    // After stopping, both counts read -1, which cannot be mistaken for a real count of no
    // windows.
    QCOMPARE(monitor->numberOfWindowsOnFirstLook(), -1);
    QCOMPARE(monitor->numberOfWindowOnNextLook(), -1);
}

QTEST_MAIN(TestMoveDraggingContentsAsFiles)
#include "tst_movedraggingcontentsasfiles.moc"
