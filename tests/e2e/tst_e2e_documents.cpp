// Documents, as a user opens them from the browser: a double click on a text file opens it in the
// program's own editor, in a window named after it, where typing and Ctrl+S write it to disk; a
// PNG and a three-page PDF open in their viewers' windows; a file of a type the program does not
// show itself goes to its default application, a desktop entry of the fresh home's that writes
// what it was given to a marker file. Each row starts the program in a fresh home with the one file
// in the default folder and ends with Quit.
#include "Scenario.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

using namespace e2e;

namespace {

// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);
// The PDF window's next-page button in its toolbar, from the window's top-left corner.
const QPoint NextPageButton(344, 19);

enum class Kind { Text, Picture, Pdf, Foreign };

// A type of the home's own, which only the test's desktop entry takes.
const QLatin1String ForeignType("application/x-quillbox-e2e");
const QLatin1String ForeignEntry("qb-e2e-marker.desktop");

const QByteArray TextBefore("First line.\n");
// Typed at the end of the text.
const QLatin1String Typed("typed here");

bool writePicture(const QString &path)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 110, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 120, 120), QColor(250, 200, 30));
    painter.end();
    return image.save(path, "PNG");
}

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
    const QString script = root.filePath(QStringLiteral("marker-app.sh"));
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
    if (!writeFile(script,
                   "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(marker) +
                       ".part' && mv '" + QFile::encodeName(marker) + ".part' '" +
                       QFile::encodeName(marker) + "'\n") ||
        !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    if (!writeFile(applications + QLatin1Char('/') + ForeignEntry,
                   "[Desktop Entry]\nType=Application\nName=Marker\nExec=" +
                       QFile::encodeName(script) + " %f\nMimeType=" + ForeignType.data() + ";\n"))
        return false;
    return writeFile(root.filePath(QStringLiteral("config/mimeapps.list")),
                     "[Default Applications]\n" + QByteArray(ForeignType.data()) + '=' +
                         ForeignEntry.data() + '\n');
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensFromTheBrowser_data();
    void opensFromTheBrowser();
};

void TestDocuments::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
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
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + name;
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

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(!settledPicture(opened->frame).isNull(), "the popover never settled");

    // A double click on the file, the folder's only item, opens it.
    const QPoint first = opened->frame.topLeft() + FirstItem;
    const bool listed = fixtures::waitUntil([&] { return itemDrawnAt(first); });
    if (!listed)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("documents-failed.png"));
    QVERIFY2(listed, "the file was never listed");
    QVERIFY(doubleClickAt(first));
    const QString shotName = QStringLiteral("documents-%1.png").arg(name.section('.', -1));
    if (kind == Kind::Foreign) {
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(marker); }),
                 qPrintable(QStringLiteral("the default application was not started: ") +
                            QString::fromLocal8Bit(session.output())));
        QCOMPARE(QString::fromLocal8Bit(bytesOf(marker)), file);
        QVERIFY(save(grab(QRect(QPoint(0, 0), displaySize())), shotName));
    } else {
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
        if (kind == Kind::Text) {
            // At the end of the text, typed words; Ctrl+S writes them.
            QVERIFY(keys(*window, {QStringLiteral("ctrl+End")}));
            QVERIFY(type(*window, Typed));
            QVERIFY(save(settledPicture(frame, shown), shotName));
            QVERIFY(keys(*window, {QStringLiteral("ctrl+s")}));
            const QByteArray expected = TextBefore + QByteArray(Typed.data());
            QVERIFY2(fixtures::waitUntil([&] { return bytesOf(file) == expected; }),
                     bytesOf(file).constData());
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

QTEST_MAIN(TestDocuments)
#include "tst_e2e_documents.moc"
