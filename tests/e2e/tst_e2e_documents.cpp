// Documents, as a user opens them from the browser: a double click on a text file opens it in the
// program's own editor, in a window named after it, where typed words reach the disk at once with
// Ctrl+S, well before autosave would write them; a PNG and a three-page PDF open in their viewers'
// windows; a file of a type the program does not show itself goes to its default application, a
// desktop entry of the fresh home's that writes what it was given to a marker file. A document of
// any kind that is only opened and left alone stays unedited: no edited mark, nothing written, no
// version kept, no question asked. Each row starts the program in a fresh home with the one file in
// the default folder and ends with Quit.
#include "Scenario.h"

#include "documents/Document.h"

#include "platform/text/RichTextPackage.h"

#include "support/DocumentFixtures.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QTextDocument>

using namespace e2e;

namespace {

// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);
// The PDF window's next-page button in its toolbar, below the menu bar, from the window's top-left
// corner.
const QPoint NextPageButton(344, 38);

enum class Kind { Text, Picture, Pdf, Foreign };

// A type of the home's own, which only the test's desktop entry takes.
const QLatin1String ForeignType("application/x-quillbox-e2e");
const QLatin1String ForeignEntry("qb-e2e-marker.desktop");

const QByteArray TextBefore("First line.\n");
// Typed at the end of the text.
const QLatin1String Typed("typed here");

bool writeThreePages(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    QFont font = painter.font();
    font.setPointSize(40);
    painter.setFont(font);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1 && !writer.newPage())
            return false;
        painter.drawText(QRect(0, 0, 297, 419), Qt::AlignCenter,
                         QStringLiteral("Page %1").arg(page));
    }
    return painter.end();
}

// The home's own MIME type for *.qbe2e, a desktop entry that writes its argument to `marker`,
// and the entry as the type's default application.
bool installForeignApplication(const QString &home, const QString &marker)
{
    const QDir root(home);
    const QString packages = root.filePath(QStringLiteral("data/mime/packages"));
    const QString applications = root.filePath(QStringLiteral("data/applications"));
    if (!QDir().mkpath(packages) || !QDir().mkpath(applications))
        return false;
    if (!writeFile(packages + QStringLiteral("/qb-e2e.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "  <mime-type type=\"" +
                       QByteArray(ForeignType.data()) +
                       "\">\n"
                       "    <comment>Quillbox end-to-end sample</comment>\n"
                       "    <glob pattern=\"*.qbe2e\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n"))
        return false;
    if (!runTool(QStringLiteral("update-mime-database"),
                 {root.filePath(QStringLiteral("data/mime"))}))
        return false;
    return installMarkerApplication(home, marker, ForeignEntry, "Marker",
                                    {QByteArray(ForeignType.data())});
}

// The program's store of kept versions in a fresh home.
QString versionsFolder(const QString &home)
{
    return home + QStringLiteral("/data/Penwick-Works-Inc.QuillboxPlus/Versions");
}

QString titleOf(const QString &window)
{
    return xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensFromTheBrowser_data();
    void opensFromTheBrowser();
    void openedAndLeftAloneStaysUnedited_data();
    void openedAndLeftAloneStaysUnedited();

private:
    // Seeds the fresh home and makes its default folder; the path `name` has there.
    static QString fileInDefaultFolder(ProgramSession &session, const QString &name);
    // Starts the program, shows the popover and double-clicks the default folder's only file.
    static void startAndDoubleClickTheFile(ProgramSession &session,
                                           std::optional<ShownPopover> *opened);
    // The document window named `name` once shown and settled: its window, area and picture.
    static void waitForDocumentWindow(const ProgramSession &session, const QString &name,
                                      QString *window, QRect *frame, QImage *shown);
};

void TestDocuments::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

QString TestDocuments::fileInDefaultFolder(ProgramSession &session, const QString &name)
{
    if (!session.seedSettings({{SidebarHiddenKey, true}}))
        return {};
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    if (!QDir().mkpath(folder))
        return {};
    return folder + QLatin1Char('/') + name;
}

void TestDocuments::startAndDoubleClickTheFile(ProgramSession &session,
                                               std::optional<ShownPopover> *opened)
{
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    *opened = showPopover(session, &error);
    QVERIFY2(*opened, qPrintable(error));
    QVERIFY2(!settledPicture((*opened)->frame).isNull(), "the popover never settled");

    // A double click on the file, the folder's only item, opens it.
    const QPoint first = (*opened)->frame.topLeft() + FirstItem;
    const bool listed = fixtures::waitUntil([&] { return itemDrawnAt(first); });
    if (!listed)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("documents-failed.png"));
    QVERIFY2(listed, "the file was never listed");
    QVERIFY(doubleClickAt(first));
}

void TestDocuments::waitForDocumentWindow(const ProgramSession &session, const QString &name,
                                          QString *window, QRect *frame, QImage *shown)
{
    const std::optional<QString> found = waitForWindowTitled(name, {});
    if (!found)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("documents-failed.png"));
    QVERIFY2(found,
             qPrintable(QStringLiteral("no window named after the file: ") +
                        QString::fromLocal8Bit(session.output())));
    *window = *found;
    QVERIFY(fixtures::waitUntil([&] {
        *frame = clientArea(*window);
        return isViewable(*window) && !frame->isEmpty();
    }));
    *shown = settledPicture(*frame);
    QVERIFY2(!shown->isNull(), "the document's window never settled");
}

void TestDocuments::opensFromTheBrowser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("text in the editor") << QStringLiteral("notes.txt") << Kind::Text;
    QTest::newRow("PNG in the image window") << QStringLiteral("picture.png") << Kind::Picture;
    QTest::newRow("PDF of three pages") << QStringLiteral("three-pages.pdf") << Kind::Pdf;
    QTest::newRow("unknown type in its application")
        << QStringLiteral("sample.qbe2e") << Kind::Foreign;
}

void TestDocuments::opensFromTheBrowser()
{
    QFETCH(QString, name);
    QFETCH(Kind, kind);

    ProgramSession session;
    const QString file = fileInDefaultFolder(session, name);
    QVERIFY(!file.isEmpty());
    const QDir home(session.home());
    const QString folder = QFileInfo(file).absolutePath();
    const QString marker = home.absoluteFilePath(QStringLiteral("marker.txt"));
    switch (kind) {
    case Kind::Text:
        QVERIFY(writeFile(file, TextBefore));
        break;
    case Kind::Picture:
        QVERIFY(writePicture(file));
        break;
    case Kind::Pdf:
        QVERIFY(writeThreePages(file));
        break;
    case Kind::Foreign:
        QVERIFY(writeFile(file, QByteArray("\x01\x02 not a known kind \x03", 21)));
        QVERIFY(installForeignApplication(home.path(), marker));
        break;
    }
    const QByteArray before = bytesOf(file);

    std::optional<ShownPopover> opened;
    startAndDoubleClickTheFile(session, &opened);
    if (QTest::currentTestFailed())
        return;
    QString error;
    const QString shotName = QStringLiteral("documents-%1.png").arg(name.section('.', -1));
    if (kind == Kind::Foreign) {
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(marker); }),
                 qPrintable(QStringLiteral("the default application was not started: ") +
                            QString::fromLocal8Bit(session.output())));
        QCOMPARE(QString::fromLocal8Bit(bytesOf(marker)), file);
        QVERIFY(save(grab(QRect(QPoint(0, 0), displaySize())), shotName));
    } else {
        QString window;
        QRect frame;
        QImage shown;
        waitForDocumentWindow(session, name, &window, &frame, &shown);
        if (QTest::currentTestFailed())
            return;
        if (kind == Kind::Text) {
            // At the end of the text, typed words; Ctrl+S writes them at once.
            QVERIFY(keys(window, {QStringLiteral("ctrl+End")}));
            // Autosave writes no sooner than its delay after the last change, which came after
            // the typing started, less the 5% a coarse timer may fire early: a write before nine
            // tenths of the delay is Ctrl+S's.
            const QDateTime typingStarted = QDateTime::currentDateTime();
            QVERIFY(type(window, Typed));
            // Ctrl+S at once (the keys arrive in order): the picture taken first would take up
            // the time that tells it from autosave on a busy machine.
            QVERIFY(keys(window, {QStringLiteral("ctrl+s")}));
            QVERIFY(save(settledPicture(frame, shown), shotName));
            const QByteArray expected = TextBefore + QByteArray(Typed.data());
            QVERIFY2(fixtures::waitUntil([&] { return bytesOf(file) == expected; }),
                     bytesOf(file).constData());
            const QDateTime written = QFileInfo(file).lastModified();
            QVERIFY2(written <
                         typingStarted.addMSecs(Document::DefaultAutosaveDelay.count() * 9 / 10),
                     qPrintable(QStringLiteral("written %1 ms after the typing started")
                                    .arg(typingStarted.msecsTo(written))));
        } else {
            QVERIFY(save(shown, shotName));
        }
        if (kind == Kind::Pdf) {
            // More pages than the window holds: the toolbar's next-page button, twice, goes on to
            // the last.
            QImage last = shown;
            for (int page = 2; page <= 3; ++page) {
                QVERIFY(clickAt(frame.topLeft() + NextPageButton, 1));
                last = settledPicture(frame, last);
                QVERIFY2(!last.isNull(), "the next-page button did not go on");
            }
            QVERIFY(save(last, QStringLiteral("documents-pdf-end.png")));
        }
    }

    // Quit, with whatever windows the program shows now.
    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    // Only the text was changed, and only by what was typed.
    if (kind != Kind::Text)
        QCOMPARE(bytesOf(file), before);
    else
        QCOMPARE(bytesOf(file), TextBefore + QByteArray(Typed.data()));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {name});
}

void TestDocuments::openedAndLeftAloneStaysUnedited_data()
{
    QTest::addColumn<QString>("name");
    // The file's bytes; empty for the kinds made here otherwise.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain text") << QStringLiteral("notes.txt") << TextBefore;
    QTest::newRow("CSV") << QStringLiteral("table.csv")
                         << QByteArray("name,count\napples,3\npears,5\n");
    QTest::newRow("RTF with a table and a font table")
        << QStringLiteral("table.rtf") << fixtures::TableRTF;
    QTest::newRow("RTF with a header, a footnote and an unknown part")
        << QStringLiteral("lossy.rtf") << fixtures::LossyRTF;
    QTest::newRow("RTFD") << QStringLiteral("package.rtfd") << QByteArray();
    QTest::newRow("Markdown") << QStringLiteral("readme.md")
                              << QByteArray("# Title\n\nSome *words*.\n");
    QTest::newRow("PNG") << QStringLiteral("picture.png") << QByteArray();
    QTest::newRow("PDF") << QStringLiteral("three-pages.pdf") << QByteArray();
    QTest::newRow("WAV") << QStringLiteral("sound.wav") << fixtures::silentWave();
}

void TestDocuments::openedAndLeftAloneStaysUnedited()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    ProgramSession session;
    const QString file = fileInDefaultFolder(session, name);
    QVERIFY(!file.isEmpty());
    if (name.endsWith(QLatin1String(".rtfd"))) {
        QTextDocument text;
        text.setPlainText(QStringLiteral("In a package."));
        QCOMPARE(platform::writeRTFD(text, file), 0);
    } else if (name.endsWith(QLatin1String(".png"))) {
        QVERIFY(writePicture(file));
    } else if (name.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(writeThreePages(file));
    } else {
        QVERIFY(writeFile(file, bytes));
    }
    QVERIFY(fixtures::ageFile(file));
    const fixtures::FileState before = fixtures::stateOfFile(file);

    std::optional<ShownPopover> opened;
    startAndDoubleClickTheFile(session, &opened);
    if (QTest::currentTestFailed())
        return;
    QString window;
    QRect frame;
    QImage shown;
    waitForDocumentWindow(session, name, &window, &frame, &shown);
    if (QTest::currentTestFailed())
        return;
    const QStringList windows = shownWindowsBesides(opened->icon);

    // Left alone for twice the autosave delay; a write or the edited mark ends the wait sooner.
    const QString edited = name + QLatin1Char('*');
    QElapsedTimer alone;
    alone.start();
    fixtures::waitUntil([&] {
        return alone.elapsed() >= 2 * Document::DefaultAutosaveDelay.count() ||
            titleOf(window).startsWith(edited) || fixtures::stateOfFile(file) != before;
    });
    const QImage left = grab(frame);
    QVERIFY(
        save(left, QStringLiteral("documents-left-%1.png").arg(QString(name).replace('.', '-'))));
    QVERIFY2(!titleOf(window).startsWith(edited), qPrintable(titleOf(window)));
    QVERIFY2(fixtures::stateOfFile(file) == before, "the file was written");
    QVERIFY2(QDir(versionsFolder(session.home()))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                 .isEmpty(),
             "a version was kept");
    // No question about the file, nor any other window, came up.
    const QStringList shownNow = shownWindowsBesides(opened->icon);
    for (const QString &shownWindow : shownNow)
        QVERIFY2(windows.contains(shownWindow), qPrintable(titleOf(shownWindow)));

    QString error;
    QVERIFY2(quitFromMenu(session, opened->icon, shownNow, &error), qPrintable(error));
    QVERIFY2(fixtures::stateOfFile(file) == before, "the file was written at quit");
    QCOMPARE(QDir(QFileInfo(file).absolutePath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {name});
}

QTEST_MAIN(TestDocuments)
#include "tst_e2e_documents.moc"
