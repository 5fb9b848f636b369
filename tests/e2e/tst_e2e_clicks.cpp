// Clicks and drags on items as a new user makes them, in a fresh home whose default folder R holds
// a folder Inner (with deep.txt) and a file paper.qbcl of a type of the home's own, whose default
// application writes the file it was given to a marker:
// - a double click on an item that is already selected opens it (Inner entered, paper.qbcl handed
//   to its application) in the icon, list and column views, and no rename starts then or later;
// - one click on the name of the selected item renames it, once no second click followed;
// - paper.qbcl dragged in the list onto Inner's row moves it there; dragged onto a second tab
//   that shows Inner, which springs open, and dropped on its view, it moves there too.
// Only what a user sees and does is used; the disk, the marker and the clipboard say what
// happened.
#include "Scenario.h"

#include "support/XdotoolDrag.h"

#include <QClipboard>
#include <QStyleHints>
#include <QTest>

using namespace e2e;

namespace {

const QByteArray OwnType("application/x-quillbox-clicks");
const QLatin1String OwnEntry("qb-clicks-marker.desktop");
const QLatin1String FolderName("Inner");
const QLatin1String FileName("paper.qbcl");
// Where each view draws its first item's name in the popover's body (the drawer kept in), and
// the distance to the next item's.
const QPoint IconName(55, 158);
const QPoint IconPitch(117, 0);
const QPoint ListName(60, 99);
const QPoint ListPitch(0, 19);
const QPoint ColumnName(30, 80);
const QPoint ColumnPitch(0, 19);
// Empty ground in the lower part of every view.
const QPoint EmptyGround(430, 320);
// The tab strip, shown from two tabs on, moves the views down by this much; the second tab's
// middle in it.
constexpr int TabStripHeight = 21;
const QPoint SecondTab(505, 80);

// The home's own type (*.qbcl) and its default application, which writes its argument to
// `marker`.
bool installOwnTypeApplication(const QString &home, const QString &marker)
{
    const QDir root(home);
    const QString packages = root.filePath(QStringLiteral("data/mime/packages"));
    return QDir().mkpath(packages) &&
        writeFile(packages + QStringLiteral("/qb-clicks.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"" +
                      OwnType +
                      "\">\n"
                      "    <comment>Quillbox clicks sample</comment>\n"
                      "    <glob pattern=\"*.qbcl\"/>\n"
                      "  </mime-type>\n"
                      "</mime-info>\n") &&
        runTool(QStringLiteral("update-mime-database"),
                {root.filePath(QStringLiteral("data/mime"))}) &&
        installMarkerApplication(home, marker, OwnEntry, "Clicks Marker", {OwnType}) &&
        runTool(QStringLiteral("update-desktop-database"),
                {root.filePath(QStringLiteral("data/applications"))});
}

// Lets more than the double-click interval pass, so that the next click starts a click of its
// own.
bool pauseBetweenClicks()
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return xdotool({QStringLiteral("sleep"), QString::number(2.0 * interval / 1000.0 + 0.3)})
        .has_value();
}

QString tagOf(const char *tag)
{
    return QString::fromLatin1(tag)
        .replace(QLatin1String(", "), QLatin1String("-"))
        .replace(QLatin1Char(' '), QLatin1Char('-'));
}

} // namespace

class TestClicks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void doubleClickOnASelectedItemOpensIt_data();
    void doubleClickOnASelectedItemOpensIt();
    void clickOnASelectedNameRenamesIt_data();
    void clickOnASelectedNameRenamesIt();
    void dragFromTheListOntoAFolderRowMovesTheFile();
    void dragFromTheListOntoAnotherTabMovesTheFile();

private:
    // A fresh home with R filled and the type's application installed, the program started in
    // it, arranged by name with the drawer in, its popover shown and settled.
    bool start(ProgramSession &session, std::optional<ShownPopover> *shown, QString *error);
    QString folder(const ProgramSession &session) const
    {
        return QDir(session.home()).absoluteFilePath(DefaultFolder);
    }
    QString marker(const ProgramSession &session) const
    {
        return session.home() + QStringLiteral("/opened");
    }
    // Selects all in the view shown and copies the items' paths: true when they are exactly the
    // entries of `shown`; `failure` says what was copied otherwise.
};

void TestClicks::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

bool TestClicks::start(ProgramSession &session, std::optional<ShownPopover> *shown, QString *error)
{
    if (!session.prepareHome()) {
        *error = QStringLiteral("no fresh home");
        return false;
    }
    const QString root = folder(session);
    if (!QDir().mkpath(root + QLatin1Char('/') + FolderName) ||
        !writeFile(root + QLatin1Char('/') + FolderName + QStringLiteral("/deep.txt"), "deep\n") ||
        !writeFile(root + QLatin1Char('/') + FileName, "paper\n") ||
        !installOwnTypeApplication(session.home(), marker(session))) {
        *error = QStringLiteral("the home cannot be filled");
        return false;
    }
    if (!session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}})) {
        *error = QStringLiteral("the settings cannot be seeded");
        return false;
    }
    if (!session.start(QStringLiteral(QB_PROGRAM), error))
        return false;
    *shown = showPopover(session, error);
    if (!shown->has_value())
        return false;
    if (settledPicture(bodyOf((*shown)->frame)).isNull()) {
        *error = QStringLiteral("the popover never settled");
        return false;
    }
    return true;
}

void TestClicks::doubleClickOnASelectedItemOpensIt_data()
{
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<QPoint>("firstName");
    QTest::addColumn<QPoint>("pitch");
    // 0: Inner, 1: paper.qbcl.
    QTest::addColumn<int>("index");
    QTest::newRow("icons, folder") << QString() << IconName << IconPitch << 0;
    QTest::newRow("icons, file") << QString() << IconName << IconPitch << 1;
    QTest::newRow("list, folder") << QStringLiteral("ctrl+2") << ListName << ListPitch << 0;
    QTest::newRow("list, file") << QStringLiteral("ctrl+2") << ListName << ListPitch << 1;
    // The columns show a selected folder's contents beside it already; a file opens.
    QTest::newRow("columns, file") << QStringLiteral("ctrl+3") << ColumnName << ColumnPitch << 1;
}

void TestClicks::doubleClickOnASelectedItemOpensIt()
{
    QFETCH(QString, viewKey);
    QFETCH(QPoint, firstName);
    QFETCH(QPoint, pitch);
    QFETCH(int, index);
    ProgramSession session;
    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(start(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QString root = folder(session);
    if (!viewKey.isEmpty()) {
        QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
        QVERIFY(give({viewKey}));
    }
    const QPoint name = body.topLeft() + firstName + pitch * index;
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(body.topLeft() + firstName + pitch); }));
    QVERIFY(!settledPicture(body).isNull());

    // One click selects the item; a while later both clicks of a double click land on its name.
    QVERIFY(clickAt(name, 1));
    QVERIFY(pauseBetweenClicks());
    QVERIFY(doubleClickAt(name));

    const QString tag = tagOf(QTest::currentDataTag());
    if (index == 0) {
        QVERIFY2(viewShows(root + QLatin1Char('/') + FolderName, &error), qPrintable(error));
    } else {
        const bool handed = fixtures::waitUntil(
            [&] { return bytesOf(marker(session)) == QFile::encodeName(root + u'/' + FileName); });
        if (!handed)
            save(grab(opened->frame), QStringLiteral("clicks-not-opened-%1.png").arg(tag));
        QVERIFY2(handed, "the double click did not hand the file to its application");
    }
    QVERIFY(save(settledPicture(opened->frame), QStringLiteral("clicks-opened-%1.png").arg(tag)));

    // No rename started then or starts later: what is typed now renames nothing.
    QVERIFY(pauseBetweenClicks());
    QVERIFY(give({QStringLiteral("type:zz"), QStringLiteral("Return"), QStringLiteral("Escape")}));
    QCOMPARE(entries(root), (QStringList {FolderName, FileName}));
    QCOMPARE(entries(root + QLatin1Char('/') + FolderName),
             QStringList {QStringLiteral("deep.txt")});

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestClicks::clickOnASelectedNameRenamesIt_data()
{
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<QPoint>("fileName");
    QTest::newRow("icons") << QString() << IconName + IconPitch;
    QTest::newRow("list") << QStringLiteral("ctrl+2") << ListName + ListPitch;
}

void TestClicks::clickOnASelectedNameRenamesIt()
{
    QFETCH(QString, viewKey);
    QFETCH(QPoint, fileName);
    ProgramSession session;
    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(start(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QString root = folder(session);
    if (!viewKey.isEmpty()) {
        QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
        QVERIFY(give({viewKey}));
    }
    const QPoint name = body.topLeft() + fileName;
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(name); }));

    // A click selects the file; a later one on its name opens its name for editing.
    QVERIFY(clickAt(name, 1));
    const QRect around(name - QPoint(60, 12), QSize(120, 24));
    const QImage selected = settledPicture(around);
    QVERIFY(!selected.isNull());
    QVERIFY(pauseBetweenClicks());
    QVERIFY(clickAt(name, 1));
    const QImage editing = settledPicture(around, selected);
    const QString tag = tagOf(QTest::currentDataTag());
    QVERIFY(save(grab(opened->frame), QStringLiteral("clicks-renaming-%1.png").arg(tag)));
    QVERIFY2(!editing.isNull(), "no name field opened");

    // The name without its extension is chosen: what is typed replaces it.
    QVERIFY(give({QStringLiteral("type:renamed"), QStringLiteral("Return")}));
    QVERIFY2(
        fixtures::waitUntil([&] { return QFile::exists(root + QStringLiteral("/renamed.qbcl")); }),
        qPrintable(entries(root).join(u',')));
    QCOMPARE(entries(root), (QStringList {FolderName, QStringLiteral("renamed.qbcl")}));
    QCOMPARE(bytesOf(root + QStringLiteral("/renamed.qbcl")), QByteArray("paper\n"));

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestClicks::dragFromTheListOntoAFolderRowMovesTheFile()
{
    ProgramSession session;
    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(start(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QString root = folder(session);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    const QPoint innerRow = body.topLeft() + ListName;
    const QPoint fileRow = innerRow + ListPitch;
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(fileRow); }));
    QVERIFY(!settledPicture(body).isNull());

    // paper.qbcl pressed, dragged onto Inner's row and let go there.
    QVERIFY(xdotool(fixtures::xdotoolDragPath(fileRow, innerRow)));
    const bool moved = fixtures::waitUntil(
        [&] { return QFile::exists(root + QLatin1Char('/') + FolderName + u'/' + FileName); });
    QVERIFY(save(settledPicture(body), QStringLiteral("clicks-list-dropped-on-row.png")));
    QVERIFY2(moved, qPrintable(entries(root).join(u',')));
    QCOMPARE(entries(root), QStringList {FolderName});
    QCOMPARE(entries(root + QLatin1Char('/') + FolderName),
             (QStringList {QStringLiteral("deep.txt"), FileName}));

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestClicks::dragFromTheListOntoAnotherTabMovesTheFile()
{
    ProgramSession session;
    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(start(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QString root = folder(session);
    const QString popover = opened->window;
    const QPoint strip(0, TabStripHeight);

    // Ctrl+T opens a second tab on R with the tab strip; a double click takes it into Inner.
    // Ctrl+Shift+Tab goes back to the first tab, shown as a list.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+t")}));
    QImage picture = settledPicture(body);
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(body.topLeft() + IconName + strip); }));
    QVERIFY(doubleClickAt(body.topLeft() + IconName - QPoint(0, 40) + strip));
    QVERIFY2(viewShows(root + QLatin1Char('/') + FolderName, &error), qPrintable(error));
    QVERIFY(keys(popover, {QStringLiteral("ctrl+shift+Tab")}));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "Ctrl+Shift+Tab changed nothing");
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    const QPoint fileRow = body.topLeft() + ListName + ListPitch + strip;
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(fileRow); }));
    QVERIFY(!settledPicture(body).isNull());

    // paper.qbcl dragged onto the second tab, rested there until it opens, and let go on Inner's
    // view with Shift held (a move).
    QStringList arguments = fixtures::xdotoolDragPath(fileRow, body.topLeft() + SecondTab);
    arguments.removeLast();
    arguments.removeLast();
    // The pointer rests there, stirring a little as a hand's does.
    const QPoint tab = body.topLeft() + SecondTab;
    for (int i = 0; i < 6; ++i)
        arguments << QStringLiteral("mousemove") << QString::number(tab.x() + i % 2)
                  << QString::number(tab.y() + (i + 1) % 2) << QStringLiteral("sleep")
                  << QStringLiteral("0.25");
    const QPoint ground = body.topLeft() + EmptyGround;
    for (int i = 1; i <= 6; ++i) {
        const QPoint point = tab + (ground - tab) * i / 6;
        arguments << QStringLiteral("mousemove") << QString::number(point.x())
                  << QString::number(point.y()) << QStringLiteral("sleep") << QStringLiteral("0.1");
    }
    arguments << QStringLiteral("keydown") << QStringLiteral("shift") << QStringLiteral("sleep")
              << QStringLiteral("0.2") << QStringLiteral("mousemove")
              << QString::number(ground.x() + 2) << QString::number(ground.y() + 2)
              << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
              << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.1")
              << QStringLiteral("keyup") << QStringLiteral("shift");
    QVERIFY(xdotool(arguments));
    const bool moved = fixtures::waitUntil(
        [&] { return QFile::exists(root + QLatin1Char('/') + FolderName + u'/' + FileName); });
    QVERIFY(save(settledPicture(body), QStringLiteral("clicks-list-dropped-on-tab.png")));
    QVERIFY2(moved, qPrintable(entries(root).join(u',')));
    QCOMPARE(entries(root), QStringList {FolderName});

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

QTEST_MAIN(TestClicks)
#include "tst_e2e_clicks.moc"
