// The popover's context menus as a user works them in the real program: the menu of the view's
// empty ground, the path bar's folder menu, the sidebar's menu of a favourite and the toolbar's
// new-document pop-up. Each row right-clicks (or clicks the pop-up), chooses one item with the
// keyboard and looks for what only that item does: a new folder or document of its kind in the
// shown folder, a file pasted or moved in, the folder's items in another order, a new tab on
// another folder, a request to the desktop's file manager (a stand-in on the program's bus), or,
// with no file manager to answer, an alert that names the item. Two programs run: one without
// the sidebar's drawer for the view, path bar and toolbar, one with it for the sidebar.
#include "Scenario.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "platform/files/Bookmark.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QMimeData>
#include <QSettings>
#include <QTest>

using namespace e2e;

namespace {

const QLatin1String FavoritesKey("LHSidebarFileManagerFavoritesListSection");
// The toolbar's stored items, in the system's settings file, with the new-document pop-up first.
const QLatin1String ToolbarKey("Penwick-Works.LHViewBasedToolbarKit");
const QLatin1String ToolbarIdentifier("QBFileManagerViewControllerToolbar");
const QStringList ToolbarItems {"QBCreateNewTextDocumentToolbarItemIdentifier",
                                "QBGoBackGoForwardToolbarItemIdentifier",
                                "QBViewTypeToolbarItemIdentifier",
                                "LHViewBasedToolbarFlexibleSpaceItemIdentifier",
                                "QBArrangeFilesToolbarItemIdentifier",
                                "QBSearchbarToolbarItemIdentifier"};

// Places in the popover's body (700 by 490 points): the view's empty ground below the rows of
// items, the toolbar's first item, and the line of the path bar.
const QPoint EmptyGround(620, 415);
const QPoint FirstToolbarItem(20, 47);
constexpr int PathBarFromFoot = 36;
// The first tab, once the tab bar shows.
const QPoint FirstTab(175, 80);
// The icon view's first slot, icon and name.
const QRect FirstSlot(15, 80, 90, 100);
// The first favourite's row in the sidebar's drawer, from the popover window's top left, and
// the distance between rows.
const QPoint FirstFavorite(60, 47);
constexpr int FavoriteRowHeight = 22;
// The drawer's width in a fresh home.

enum class Check {
    NewItem, // one new item in the shown folder: `expected` is the pattern of its name
    FileManager, // the stand-in is asked `expected` (a method) about `item`
    NoFileManager, // with no one on the bus, an alert names `item`
    Pasted, // `item` (outside the folder) is copied in
    Moved, // `item` (outside the folder) is moved in
    Rearranged, // the oldest file now stands first, where by name a folder stood
    NewTabOn, // the shown folder is now `item`: Get Info of the empty ground tells it
    Window, // a window titled `expected` shows
    RowGone, // the favourite's row is no longer drawn
    Quits, // an alert asks, and its default button ends the program
    GoesTo, // a folder dialog takes `item`'s path, and the view shows it
};

QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

// A path the stand-in was sent, without the trailing slash of a folder's URL.
QString pathOf(const QString &uri)
{
    return QDir::cleanPath(QUrl(uri).toLocalFile());
}

// Clicks with `button` at `point` and waits for the menu that opens there.
bool openMenuAt(QPoint point, int button)
{
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    return clickAt(point, button) && waitForOneOtherWindow(known).has_value();
}

// Whether a pixel is of the folder icons' blue.
bool isFolderBlue(QRgb pixel)
{
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > 150;
}

// Whether a picture shows a folder's icon: a patch of its blue.
bool showsFolder(const QImage &picture)
{
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += isFolderBlue(picture.pixel(x, y)) ? 1 : 0;
    return blue > 100;
}

// The middles of the folder icons along the path bar's line, left to right: one per folder on
// the path.
QList<QPoint> pathBarFolders(const QRect &body)
{
    const int y = body.bottom() + 1 - PathBarFromFoot;
    const QImage line = grab(QRect(body.x(), y, body.width(), 1));
    QList<QPoint> folders;
    int start = -1;
    for (int x = 0; x <= line.width(); ++x) {
        const bool blue = x < line.width() && isFolderBlue(line.pixel(x, 0));
        if (blue && start < 0)
            start = x;
        if (!blue && start >= 0) {
            if (x - start >= 6)
                folders.append(QPoint(body.x() + (start + x) / 2, y));
            start = -1;
        }
    }
    return folders;
}

} // namespace

// Stands in for the desktop's file manager: records what it is asked.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<std::pair<QString, QStringList>> asked;

public Q_SLOTS:
    void ShowFolders(const QStringList &uris, const QString &) { take("ShowFolders", uris); }
    void ShowItems(const QStringList &uris, const QString &) { take("ShowItems", uris); }
    void ShowItemProperties(const QStringList &uris, const QString &)
    {
        take("ShowItemProperties", uris);
    }

private:
    void take(const char *method, const QStringList &uris)
    {
        QStringList paths;
        for (const QString &uri : uris)
            paths.append(pathOf(uri));
        asked.append({QString::fromLatin1(method), paths});
    }
};

// One program with the stand-in on its bus and its popover shown.
struct Running
{
    ProgramSession session;
    FakeFileManager fileManager;
    QString busName;
    std::optional<QDBusConnection> bus;
    ShownPopover shown;
    QRect body;
    // The folder the view shows.
    QString folder;
};

class TestPathMenus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Each row starts with the stand-in answering, whatever the row before came to.
    void init() { answerAgain(); }
    void pathBarMenu_data();
    void pathBarMenu();
    void toolbarNewDocument_data();
    void toolbarNewDocument();
    void backgroundMenu_data();
    void backgroundMenu();
    void sidebarMenu_data();
    void sidebarMenu();
    void cleanupTestCase();

private:
    void addRows(const std::function<void()> &columns);
    // The program for this test function, started at its first row.
    Running *program(bool withSidebar);
    void stop();
    // Clicks with `button` at `point` and waits for the menu that opens there.
    bool openMenu(QPoint point, int button);
    // Chooses the item `items.last()` of the open menu, in the submenus of those before it.
    bool choose(const QStringList &items);
    // Right-clicks the empty ground and chooses the item `items.last()`.
    bool chooseFromBackground(const QStringList &items);
    void check(Check kind, const QString &item, const QString &expected,
               const std::function<bool()> &choose);
    void stopAnswering();
    // Where the favourite at `index` is drawn.
    QRect favoriteRow(int index) const;
    void answerAgain();
    QString alertText(const QStringList &known);

    std::unique_ptr<Running> m_running;
    bool m_runningWithSidebar = false;
    QString m_outside;
    // Why the last item could not be chosen.
    QString m_choiceFailure;
};

void TestPathMenus::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestPathMenus::cleanupTestCase()
{
    stop();
}

void TestPathMenus::stop()
{
    if (!m_running)
        return;
    if (m_running->bus) {
        m_running->bus->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        m_running->bus.reset();
        QDBusConnection::disconnectFromBus(m_running->busName);
    }
    m_running.reset();
}

Running *TestPathMenus::program(bool withSidebar)
{
    if (m_running && m_runningWithSidebar == withSidebar && m_running->session.isRunning())
        return m_running.get();
    stop();
    m_running = std::make_unique<Running>();
    m_runningWithSidebar = withSidebar;
    Running &run = *m_running;
    const QDir home(run.session.home());
    QVariantMap settings {{ArrangePolicyKey, ArrangeByName}};
    if (!run.session.prepareHome())
        return nullptr;
    if (withSidebar) {
        // Two favourites of the home's own: the first for the commands, the second to remove.
        QList<LHSidebarFavoritesListItemCodedForm> favorites;
        for (const char *name : {"Shelf/First", "Shelf/Second"}) {
            const QString path = home.absoluteFilePath(QString::fromLatin1(name));
            if (!QDir().mkpath(path))
                return nullptr;
            favorites.append({platform::Bookmark::bookmarkDataForURL(folderUrl(path))});
        }
        settings.insert(FavoritesKey, lhfmk_archivedFavoritesList(favorites));
    } else {
        settings.insert(SidebarHiddenKey, true);
        QSettings toolbar(
            home.absoluteFilePath(QStringLiteral("config/Penwick-Works-Inc/QuillboxPlus.ini")),
            QSettings::IniFormat);
        toolbar.setValue(ToolbarKey, QVariantMap {{ToolbarIdentifier, ToolbarItems}});
        toolbar.sync();
    }
    if (!run.session.seedSettings(settings))
        return nullptr;
    run.folder = home.absoluteFilePath(DefaultFolder);
    m_outside = home.absoluteFilePath(QStringLiteral("outside"));
    if (!QDir().mkpath(run.folder) || !QDir().mkpath(m_outside) ||
        !QDir().mkpath(run.folder + QStringLiteral("/zz")) ||
        !writeFile(run.folder + QStringLiteral("/a.txt"), "a\n"))
        return nullptr;
    // The oldest item of the folder.
    QFile old(run.folder + QStringLiteral("/a.txt"));
    if (!old.open(QIODevice::ReadWrite) ||
        !old.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0)),
                         QFileDevice::FileModificationTime))
        return nullptr;
    old.close();

    QString error;
    if (!run.session.start(QStringLiteral(QB_PROGRAM), &error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    run.busName = QStringLiteral("e2e-file-manager");
    run.bus = QDBusConnection::connectToBus(run.session.busAddress(), run.busName);
    if (!run.bus->isConnected() ||
        !run.bus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &run.fileManager,
                                 QDBusConnection::ExportAllSlots) ||
        !run.bus->registerService(QStringLiteral("org.freedesktop.FileManager1")))
        return nullptr;
    const std::optional<ShownPopover> shown = showPopover(run.session, &error);
    if (!shown) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    run.shown = *shown;
    if (withSidebar) {
        // The drawer slides out and widens the window to the left: its frame once it has.
        if (!fixtures::waitUntil([&] {
                run.shown.frame = windowGeometry(run.shown.window);
                return run.shown.frame.width() == BodyWidth + DrawerWidth;
            }))
            return nullptr;
    }
    run.body = bodyOf(run.shown.frame);
    if (settledPicture(run.body).isNull())
        return nullptr;
    return m_running.get();
}

QRect TestPathMenus::favoriteRow(int index) const
{
    const QPoint middle =
        m_running->shown.frame.topLeft() + FirstFavorite + QPoint(0, index * FavoriteRowHeight);
    return QRect(middle - QPoint(40, FavoriteRowHeight / 2), QSize(80, FavoriteRowHeight));
}

void TestPathMenus::stopAnswering()
{
    QVERIFY(m_running->bus->unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
}

void TestPathMenus::answerAgain()
{
    if (m_running && m_running->bus)
        m_running->bus->registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

bool TestPathMenus::openMenu(QPoint point, int button)
{
    if (openMenuAt(point, button))
        return true;
    m_choiceFailure = QStringLiteral("no menu opened at %1,%2").arg(point.x()).arg(point.y());
    return false;
}

bool TestPathMenus::choose(const QStringList &items)
{
    return m_running->session.menus().choose(items, &m_choiceFailure);
}

bool TestPathMenus::chooseFromBackground(const QStringList &items)
{
    return openMenu(m_running->body.topLeft() + EmptyGround, 3) && choose(items);
}

QString TestPathMenus::alertText(const QStringList &known)
{
    const std::optional<QString> alert = waitForOneOtherWindow(known);
    if (!alert)
        return QStringLiteral("(no alert)");
    QRect frame;
    fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    });
    save(settledPicture(frame), QStringLiteral("pathmenus-alert.png"));
    // Its message, chosen with three clicks, copies with Ctrl+C.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    // The message's first line, right of the alert's icon.
    const QPoint message(frame.x() + 110, frame.y() + 18);
    if (!xdotool({QStringLiteral("mousemove"), QString::number(message.x()),
                  QString::number(message.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                  QStringLiteral("3"), QStringLiteral("--delay"), QStringLiteral("80"),
                  QStringLiteral("1")}) ||
        !fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *alert); }) ||
        !give({QStringLiteral("ctrl+c")}) || !fixtures::waitUntil([&] {
            const QString now = clipboard->text();
            return !now.isEmpty() && now != QLatin1String("before");
        }))
        return QStringLiteral("(the alert's text was not copied)");
    const QString text = clipboard->text();
    give({QStringLiteral("Return")});
    fixtures::waitUntil([&] { return !isViewable(*alert); });
    return text;
}

void TestPathMenus::check(Check kind, const QString &item, const QString &expected,
                          const std::function<bool()> &choose)
{
    Running &run = *m_running;
    const QStringList before = entries(run.folder);
    const QStringList windowsBefore = visibleWindowsOfClass(ProgramClass);
    run.fileManager.asked.clear();
    QClipboard *clipboard = QGuiApplication::clipboard();

    const QImage rowBefore = kind == Check::RowGone ? grab(favoriteRow(1)) : QImage();
    switch (kind) {
    case Check::NoFileManager:
        stopAnswering();
        break;
    case Check::Pasted:
    case Check::Moved: {
        const QString source = m_outside + QLatin1Char('/') + item;
        QVERIFY(writeFile(source, item.toUtf8()));
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(source)});
        clipboard->setMimeData(data);
        break;
    }
    case Check::Rearranged:
        // By name, folders stand on top.
        QVERIFY2(showsFolder(grab(FirstSlot.translated(run.body.topLeft()))),
                 "no folder stands first before the items were arranged");
        break;
    case Check::GoesTo:
        QVERIFY(QDir().mkpath(item));
        break;
    default:
        break;
    }
    if (QTest::currentTestFailed())
        return;

    m_choiceFailure.clear();
    QVERIFY2(choose(),
             qPrintable(QStringLiteral("the item could not be chosen: ") + m_choiceFailure));

    switch (kind) {
    case Check::NewItem: {
        QStringList added;
        QVERIFY2(fixtures::waitUntil([&] {
                     added = entries(run.folder);
                     for (const QString &name : before)
                         added.removeAll(name);
                     return !added.isEmpty();
                 }),
                 "nothing new in the folder");
        QCOMPARE(added.size(), 1);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected))
                     .match(added.first())
                     .hasMatch(),
                 qPrintable(added.first()));
        const QFileInfo made(run.folder + QLatin1Char('/') + added.first());
        if (item != QLatin1String("folder")) {
            // The new document opens in a window of its own; closed, it leaves the popover free
            // for the next row.
            const std::optional<QString> window = waitForWindowTitled(added.first(), windowsBefore);
            QVERIFY2(window, "the new document did not open");
            QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window}));
            QVERIFY(fixtures::waitUntil(
                [&] { return isWindowOrDescendant(focusedWindow(), *window); }));
            QVERIFY(give({QStringLiteral("ctrl+w")}));
            QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*window); }),
                     "the new document's window stayed");
        }
        // A folder for a folder and for rich text with attachments; an empty file otherwise,
        // or, for rich text, the shortest RTF.
        if (item == QLatin1String("folder") || item == QLatin1String("rtfd")) {
            QVERIFY(made.isDir());
        } else {
            QVERIFY(made.isFile());
            const QByteArray bytes = bytesOf(made.filePath());
            if (item == QLatin1String("rtf"))
                QVERIFY2(bytes.startsWith("{\\rtf"), bytes.constData());
            else
                QVERIFY2(bytes.isEmpty(), bytes.constData());
        }
        break;
    }
    case Check::FileManager:
        QVERIFY2(fixtures::waitUntil([&] { return !run.fileManager.asked.isEmpty(); }),
                 "the file manager was asked nothing");
        QCOMPARE(run.fileManager.asked.first().first, expected);
        QCOMPARE(run.fileManager.asked.first().second, QStringList {item});
        break;
    case Check::NoFileManager: {
        const QString text = alertText(windowsBefore);
        answerAgain();
        QVERIFY2(text.contains(QStringLiteral("“") + QFileInfo(item).fileName() +
                               QStringLiteral("” cannot be shown in a file manager.")),
                 qPrintable(text));
        break;
    }
    case Check::Pasted:
    case Check::Moved: {
        const QString in = run.folder + QLatin1Char('/') + item;
        const QString source = m_outside + QLatin1Char('/') + item;
        // A copy makes its file before it writes the bytes: the whole of them is waited for.
        QVERIFY2(fixtures::waitUntil([&] { return bytesOf(in) == item.toUtf8(); }),
                 QFile::exists(in) ? "the file arrived with other bytes"
                                   : "the file never arrived");
        if (kind == Check::Moved)
            QVERIFY2(fixtures::waitUntil([&] { return !QFile::exists(source); }),
                     "the moved file stayed where it was");
        else
            QVERIFY(QFile::exists(source));
        clipboard->setText(QStringLiteral("no files"));
        break;
    }
    case Check::Rearranged: {
        const QRect first = FirstSlot.translated(run.body.topLeft());
        QVERIFY2(
            !settledPicture(
                 first, [](const QImage &now) { return showsAnything(now) && !showsFolder(now); })
                 .isNull(),
            "the oldest file never came first");
        break;
    }
    case Check::NewTabOn:
    case Check::GoesTo: {
        if (kind == Check::GoesTo) {
            const std::optional<QString> dialog = waitForWindowTitled(expected, windowsBefore);
            QVERIFY2(dialog, "no folder dialog");
            QVERIFY(fixtures::waitUntil(
                [&] { return isWindowOrDescendant(focusedWindow(), *dialog); }));
            save(settledPicture(clientArea(*dialog)), QStringLiteral("pathmenus-gotofolder.png"));
            QVERIFY(give({QStringLiteral("ctrl+a"), QStringLiteral("type:") + item,
                          QStringLiteral("Return")}));
            QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*dialog); }),
                     "the dialog stayed");
        }
        save(settledPicture(run.body), QStringLiteral("pathmenus-newfolder-shown.png"));
        // Get Info of the empty ground names the folder shown.
        QVERIFY2(chooseFromBackground({QStringLiteral("Get Info")}), qPrintable(m_choiceFailure));
        QVERIFY2(fixtures::waitUntil([&] { return !run.fileManager.asked.isEmpty(); }),
                 "Get Info of the folder shown asked nothing");
        QCOMPARE(run.fileManager.asked.first(),
                 std::pair(QStringLiteral("ShowItemProperties"), QStringList {item}));
        run.folder = item;
        break;
    }
    case Check::Window:
        QVERIFY2(waitForWindowTitled(expected, windowsBefore), "no such window");
        break;
    case Check::RowGone: {
        // The row's place no longer looks as it did: the drawer is a row shorter.
        const QImage gone = settledPicture(favoriteRow(1), rowBefore);
        save(grab(run.shown.frame), QStringLiteral("pathmenus-sidebar-removed.png"));
        QVERIFY2(!gone.isNull(), "the favourite's row is still drawn");
        break;
    }
    case Check::Quits: {
        const std::optional<QString> alert = waitForOneOtherWindow(windowsBefore);
        QVERIFY2(alert, "no question before quitting");
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *alert}));
        QVERIFY(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *alert); }));
        QVERIFY(give({QStringLiteral("Return")}));
        QProcess *process = run.session.process();
        QVERIFY2(process->waitForFinished(ProcessTimeoutMs), "the program did not end");
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        stop();
        break;
    }
    }
}

void TestPathMenus::addRows(const std::function<void()> &columns)
{
    QTest::addColumn<Check>("kind");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    // The item chosen, after the submenus that hold it.
    QTest::addColumn<QStringList>("menuItems");
    if (columns)
        columns();
}

// ---- The path bar: the shown folder's parent, "Documents", is the second folder from the end.

void TestPathMenus::pathBarMenu_data()
{
    addRows({});
    const QStringList getInfo {QStringLiteral("Get Info")};
    QTest::newRow("Get Info") << Check::FileManager << QStringLiteral("Documents")
                              << QStringLiteral("ShowItemProperties") << getInfo;
    QTest::newRow("Get Info, no file manager")
        << Check::NoFileManager << QStringLiteral("Documents") << QString() << getInfo;
    QTest::newRow("Open in New Tab") << Check::NewTabOn << QStringLiteral("Documents") << QString()
                                     << QStringList {QStringLiteral("Open in New Tab")};
}

void TestPathMenus::pathBarMenu()
{
    QFETCH(Check, kind);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QFETCH(QStringList, menuItems);
    Running *run = program(false);
    QVERIFY2(run, "the program did not start and show its popover");
    const QString documents = QDir(run->session.home()).absoluteFilePath(item);
    check(kind, documents, expected, [&] {
        const QList<QPoint> folders = pathBarFolders(run->body);
        if (folders.size() < 2) {
            m_choiceFailure = QStringLiteral("the path bar shows fewer than two folders");
            return false;
        }
        return openMenu(folders.at(folders.size() - 2), 3) && choose(menuItems);
    });
    if (kind == Check::NewTabOn && !QTest::currentTestFailed()) {
        save(settledPicture(run->body), QStringLiteral("pathmenus-pathbar-newtab.png"));
        // Back to the first tab, where the other commands work.
        QVERIFY(clickAt(run->body.topLeft() + FirstTab, 1));
        run->folder = QDir(run->session.home()).absoluteFilePath(DefaultFolder);
        QVERIFY(!settledPicture(run->body).isNull());
    }
}

// ---- The toolbar's new-document pop-up, the toolbar's first item here.

void TestPathMenus::toolbarNewDocument_data()
{
    addRows({});
    // The pop-up's first line is its title.
    const char *kinds[][2] = {{"Plain Text", "txt"},
                              {"Rich Text", "rtf"},
                              {"Rich Text with Attachments", "rtfd"},
                              {"Markdown", "md"}};
    for (const auto &[kind, extension] : kinds) {
        QTest::newRow(kind) << Check::NewItem << QString::fromLatin1(extension)
                            << (QStringLiteral("Untitled( \\d+)?\\.") + QLatin1String(extension))
                            << QStringList {QString::fromLatin1(kind)};
    }
}

void TestPathMenus::toolbarNewDocument()
{
    QFETCH(Check, kind);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QFETCH(QStringList, menuItems);
    Running *run = program(false);
    QVERIFY2(run, "the program did not start and show its popover");
    check(kind, item, expected, [&] {
        const bool shown = openMenu(run->body.topLeft() + FirstToolbarItem, 1);
        if (shown && QTest::currentDataTag() == QLatin1String("Plain Text"))
            save(grab(run->body.adjusted(0, 0, 0, 0)), QStringLiteral("pathmenus-toolbar.png"));
        return shown && choose(menuItems);
    });
}

// ---- The empty ground's menu: New Folder, New Document ▸, Get Info, (Paste,) Arrange By ▸,
// Go to Folder…, Settings…, Quit. Paste shows while the clipboard holds files, which the
// program may own last.

void TestPathMenus::backgroundMenu_data()
{
    addRows({});
    QTest::newRow("Arrange By ▸ Date Modified")
        << Check::Rearranged << QString() << QString()
        << QStringList {QStringLiteral("Arrange By"), QStringLiteral("Date Modified")};
    QTest::newRow("New Folder") << Check::NewItem << QStringLiteral("folder")
                                << QStringLiteral("untitled folder( \\d+)?")
                                << QStringList {QStringLiteral("New Folder")};
    const char *kinds[][2] = {{"Plain Text", "txt"},
                              {"Rich Text", "rtf"},
                              {"Rich Text with Attachments", "rtfd"},
                              {"Markdown", "md"}};
    for (const auto &[kind, extension] : kinds) {
        QTest::addRow("New Document ▸ %s", kind)
            << Check::NewItem << QString::fromLatin1(extension)
            << (QStringLiteral("Untitled( \\d+)?\\.") + QLatin1String(extension))
            << QStringList {QStringLiteral("New Document"), QString::fromLatin1(kind)};
    }
    const QStringList getInfo {QStringLiteral("Get Info")};
    QTest::newRow("Get Info") << Check::FileManager << QString()
                              << QStringLiteral("ShowItemProperties") << getInfo;
    QTest::newRow("Get Info, no file manager")
        << Check::NoFileManager << QString() << QString() << getInfo;
    // With files on the clipboard, Paste shows; Alt shows Move Here in its place.
    QTest::newRow("Paste") << Check::Pasted << QStringLiteral("pasted.txt") << QString()
                           << QStringList {QStringLiteral("Paste Item")};
    QTest::newRow("Move Here") << Check::Moved << QStringLiteral("moved.txt") << QString()
                               << QStringList {QStringLiteral("Move Item Here")};
    QTest::newRow("Settings…") << Check::Window << QString() << QStringLiteral("Settings")
                               << QStringList {QStringLiteral("Settings...")};
    QTest::newRow("Go to Folder…")
        << Check::GoesTo << QStringLiteral("Target") << QStringLiteral("Go to Folder")
        << QStringList {QStringLiteral("Go to Folder...")};
    QTest::newRow("Quit") << Check::Quits << QString() << QString()
                          << QStringList {QStringLiteral("Quit")};
}

void TestPathMenus::backgroundMenu()
{
    QFETCH(Check, kind);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QFETCH(QStringList, menuItems);
    Running *run = program(false);
    QVERIFY2(run, "the program did not start and show its popover");
    if (kind == Check::FileManager || kind == Check::NoFileManager)
        item = run->folder;
    if (kind == Check::GoesTo)
        item = run->folder + QLatin1Char('/') + item;
    if (kind == Check::Moved) {
        // Alt held in the open menu shows Move Here in Paste's place.
        check(kind, item, expected, [&] {
            const bool chosen = openMenu(run->body.topLeft() + EmptyGround, 3) &&
                xdotool({QStringLiteral("keydown"), QStringLiteral("alt")}) && choose(menuItems);
            return xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}) && chosen;
        });
        return;
    }
    check(kind, item, expected, [&] {
        const bool chosen = chooseFromBackground(menuItems);
        if (chosen && QTest::currentDataTag() == QLatin1String("Quit"))
            save(settledPicture(run->body), QStringLiteral("pathmenus-background.png"));
        return chosen;
    });
}

// ---- The sidebar's menu of a favourite: Open in New Tab, Open, Show in Enclosing Folder,
// Get Info, Remove from Sidebar.

void TestPathMenus::sidebarMenu_data()
{
    addRows({});
    QTest::newRow("Open") << Check::FileManager << QStringLiteral("Shelf/First")
                          << QStringLiteral("ShowFolders") << QStringList {QStringLiteral("Open")};
    QTest::newRow("Show in Enclosing Folder")
        << Check::FileManager << QStringLiteral("Shelf/First") << QStringLiteral("ShowItems")
        << QStringList {QStringLiteral("Show in Enclosing Folder")};
    const QStringList getInfo {QStringLiteral("Get Info")};
    QTest::newRow("Get Info") << Check::FileManager << QStringLiteral("Shelf/First")
                              << QStringLiteral("ShowItemProperties") << getInfo;
    QTest::newRow("Get Info, no file manager")
        << Check::NoFileManager << QStringLiteral("Shelf/First") << QString() << getInfo;
    QTest::newRow("Open in New Tab")
        << Check::NewTabOn << QStringLiteral("Shelf/First") << QString()
        << QStringList {QStringLiteral("Open in New Tab")};
    QTest::newRow("Remove from Sidebar")
        << Check::RowGone << QStringLiteral("Shelf/Second") << QString()
        << QStringList {QStringLiteral("Remove from Sidebar")};
}

void TestPathMenus::sidebarMenu()
{
    QFETCH(Check, kind);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QFETCH(QStringList, menuItems);
    Running *run = program(true);
    QVERIFY2(run, "the program did not start and show its popover with its sidebar");
    const int row = item.endsWith(QLatin1String("Second")) ? 1 : 0;
    const QString path = QDir(run->session.home()).absoluteFilePath(item);
    if (QTest::currentDataTag() == QLatin1String("Open"))
        save(settledPicture(run->shown.frame), QStringLiteral("pathmenus-sidebar.png"));
    check(kind, path, expected,
          [&] { return openMenu(favoriteRow(row).center(), 3) && choose(menuItems); });
}

QTEST_MAIN(TestPathMenus)
#include "tst_e2e_pathmenus.moc"
