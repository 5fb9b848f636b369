// The folder views' item menu in the real program, as a user meets it: each row right-clicks a
// selected item in the popover, chooses one item of the menu with the keyboard (or clicks a
// colour of its tag chooser) and looks for what only that item does: the file opened by the
// default or the chosen application, the file in the home's trash, the desktop's file manager
// (a stand-in on the program's bus) asked for its properties, a renamed file, an archive, a copy,
// an alias, a new folder holding the selection, the file's address or path on the clipboard, a
// pasted or moved file, a package's contents shown, a tag in the file's extended attributes, a new
// tab. The failures a user can run into end with an alert that names the item: Open With an
// application whose program cannot start, Make Alias, Compress and a tag in a full folder. Share
// has no services on Linux and is never in the menu. Rows share one program; the failures run in a
// second one, on a file system of their own.
#include "Scenario.h"

#include "support/TmpfsMount.h"

#include "platform/archives/PropertyList.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

#include <sys/xattr.h>

using namespace e2e;

namespace {

const QLatin1String TabsKey("QBTabsRestorationKey");
// The icon view's items in the popover's body: the first one's middle and the distance to the
// next one in a row.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
// The Back button and the view-type buttons of the toolbar, in the body.
const QPoint BackButton(19, 48);
const QPoint IconsButton(76, 48);
const QPoint ListButton(100, 48);
const QPoint ColumnsButton(124, 48);
// The first row of the list and of the column view, in the body.
const QPoint FirstListRow(80, 99);
const QPoint FirstColumnRow(50, 80);
constexpr int RowPitch = 19;
// The red dot of the menu's tag chooser, from the menu's bottom-left corner.
const QPoint RedFromMenuFoot(20, -16);
// Part of the band the tab strip takes at the top of the view once there are two tabs, right of
// the first item, in the body.
const QRect TabStripBand(200, 72, 480, 16);
const QByteArray Bytes("the bytes of a file in the menu's scenario\n");
const QByteArray Tags("user.xdg.tags");

QPoint item(const QRect &body, int index)
{
    return body.topLeft() + FirstItem + QPoint(index * ItemPitch, 0);
}

// Whether the picture of the body shows an item of the icon view at place `index`.
bool itemShownIn(const QImage &body, int index)
{
    const QPoint middle = FirstItem + QPoint(index * ItemPitch, 0);
    return showsAnything(body.copy(QRect(middle - QPoint(40, 40), QSize(80, 90))));
}

// The applications of the home's own, in the Open With submenu: the default first.
const QString ChosenApplication = QStringLiteral("Chosen");
const QString BrokenApplication = QStringLiteral("Broken");

bool holdKey(const char *key, bool down)
{
    return xdotool({QLatin1String(down ? "keydown" : "keyup"), QLatin1String(key)}).has_value();
}

bool writeBytes(const QString &path, const QByteArray &bytes = Bytes)
{
    return writeFile(path, bytes);
}

QByteArray tagsOf(const QString &path)
{
    char value[256];
    const ssize_t size =
        ::getxattr(QFile::encodeName(path).constData(), Tags.constData(), value, sizeof(value));
    return size < 0 ? QByteArray() : QByteArray(value, int(size));
}

// Everything in `folder` removed, hidden items too.
void empty(const QString &folder)
{
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// Files on the clipboard, as a file manager's Copy puts them there.
void putFilesOnClipboard(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    QByteArray gnome("copy");
    for (const QUrl &url : urls)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QGuiApplication::clipboard()->setMimeData(data);
}

// A type of the home's own, which the program does not show itself: its files go to their
// applications.
const QByteArray OwnType("application/x-quillbox-itemmenu");
const QByteArray TextType("text/plain");

// Another application, made by the test: its desktop entry in the home's applications folder,
// whose program writes the file it was given to `marker`; `interpreter` other than /bin/sh makes
// one whose program cannot start.
bool installApplication(const QString &home, const QString &entry, const QByteArray &name,
                        const QString &marker, const QByteArray &interpreter = "/bin/sh")
{
    const QDir root(home);
    const QString script = root.filePath(entry + QStringLiteral(".sh"));
    const QByteArray target = QFile::encodeName(marker);
    return writeFile(script,
                     "#!" + interpreter + "\nprintf '%s' \"$1\" > '" + target + ".part' && mv '" +
                         target + ".part' '" + target + "'\n") &&
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
        writeFile(root.filePath(QStringLiteral("data/applications/")) + entry,
                  "[Desktop Entry]\nType=Application\nName=" + name +
                      "\nExec=" + QFile::encodeName(script) + " %f\nMimeType=" + OwnType + ';' +
                      TextType + ";\n");
}

// The home's own type (*.qbim) and its applications, which open plain text too (so that text
// files always have some): the default one, which writes "opened", then, as GIO lists them by
// their entries' names, one whose program cannot start and one that writes "with".
bool installApplications(const QString &home)
{
    const QDir root(home);
    const QString packages = root.filePath(QStringLiteral("data/mime/packages"));
    return QDir().mkpath(packages) &&
        writeFile(packages + QStringLiteral("/qb-itemmenu.xml"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                  "  <mime-type type=\"" +
                      OwnType +
                      "\">\n"
                      "    <comment>Quillbox item menu sample</comment>\n"
                      "    <glob pattern=\"*.qbim\"/>\n"
                      "  </mime-type>\n"
                      "</mime-info>\n") &&
        runTool(QStringLiteral("update-mime-database"),
                {root.filePath(QStringLiteral("data/mime"))}) &&
        installMarkerApplication(home, root.filePath(QStringLiteral("opened")),
                                 QStringLiteral("qb-1-open.desktop"), "Opener",
                                 {OwnType, TextType}) &&
        installApplication(home, QStringLiteral("qb-2-broken.desktop"), "Broken",
                           root.filePath(QStringLiteral("broken")), "/nonexistent/interpreter") &&
        installApplication(home, QStringLiteral("qb-3-with.desktop"), "Chosen",
                           root.filePath(QStringLiteral("with"))) &&
        QProcess::execute(QStringLiteral("update-desktop-database"),
                          {root.filePath(QStringLiteral("data/applications"))}) == 0;
}

// Moves the keyboard to Open With in the open `menu` and opens its submenu with Right; the
// submenu once it lists the home's three applications (and any of the system's after them): they
// are fetched as the menu opens. None with `failure` set when it never did.
std::optional<QString> openApplicationsSubmenu(ProgramSession &session, const QString &menu,
                                               QString *failure)
{
    if (!session.menus().highlight({QStringLiteral("Open With")}, failure))
        return std::nullopt;
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    if (!give({QStringLiteral("Right")})) {
        *failure = QStringLiteral("xdotool cannot press Right");
        return std::nullopt;
    }
    const std::optional<QString> submenu = waitForOneOtherWindow(known);
    if (!submenu ||
        !fixtures::waitUntil([&] { return windowGeometry(*submenu).height() >= 3 * 22; })) {
        *failure = QStringLiteral("Right opened no submenu of the applications beside ") + menu;
        return std::nullopt;
    }
    return submenu;
}

} // namespace

// Stands in for the desktop's file manager, which shows Get Info's properties windows.
class StandInFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> propertiesAsked;

public Q_SLOTS:
    void ShowItemProperties(const QStringList &uris, const QString &) { propertiesAsked << uris; }
};

class TestItemMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void itemsOfTheIconView_data();
    void itemsOfTheIconView();
    void tagsInEveryView_data();
    void tagsInEveryView();
    void openInNewTab();
    void failuresAreSaid_data();
    void failuresAreSaid();

private:
    // Empties the shown folder, makes `names` in it (a name ending in "/" a folder) and waits
    // until the icon view shows exactly them.
    bool showOnly(const QStringList &names, QString *failure);
    // Selects the first `count` items and right-clicks the first: the menu's window, none when
    // no menu showed.
    std::optional<QString> openMenuOnItems(int count);
    bool waitForMenuToClose(const QString &menu);
    // Quits the first program and starts a second one whose default folder is a file system
    // with no room left, holding report.txt.
    bool startOnAFullFileSystem(QString *failure);

    ProgramSession m_session;
    StandInFileManager m_fileManager;
    QString m_busName;
    std::optional<ShownPopover> m_shown;
    QRect m_body;
    QString m_folder;
    QString m_elsewhere;
    std::unique_ptr<TmpfsMount> m_full;
    std::unique_ptr<ProgramSession> m_failing;
    std::optional<ShownPopover> m_failingShown;
};

void TestItemMenu::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    QVERIFY(m_session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    const QDir home(m_session.home());
    m_folder = home.absoluteFilePath(DefaultFolder);
    m_elsewhere = home.absoluteFilePath(QStringLiteral("Elsewhere"));
    QVERIFY(QDir().mkpath(m_folder));
    QVERIFY(QDir().mkpath(m_elsewhere));
    QVERIFY(installApplications(m_session.home()));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    m_busName = QStringLiteral("e2e-itemmenu-file-manager");
    QDBusConnection bus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + m_session.home() + QStringLiteral("/runtime/bus"),
        m_busName);
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    m_shown = showPopover(m_session, &error);
    QVERIFY2(m_shown, qPrintable(error));
    m_body = bodyOf(m_shown->frame);
    QVERIFY2(!settledPicture(m_body).isNull(), "the popover never settled");
}

void TestItemMenu::cleanupTestCase()
{
    QString error;
    if (m_shown)
        QVERIFY2(quitFromMenu(m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), &error),
                 qPrintable(error));
    if (m_failingShown)
        QVERIFY2(quitFromMenu(*m_failing, m_failingShown->icon,
                              shownWindowsBesides(m_failingShown->icon), &error),
                 qPrintable(error));
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
}

bool TestItemMenu::showOnly(const QStringList &names, QString *failure)
{
    // The names differ from row to row: the view's picture changes once it shows the new ones.
    const QImage before = grab(m_body);
    empty(m_folder);
    for (const QString &name : names) {
        const QString path = m_folder + QLatin1Char('/') + name;
        if (!(name.endsWith(QLatin1Char('/')) ? QDir().mkpath(path) : writeBytes(path))) {
            *failure = QStringLiteral("cannot make ") + name;
            return false;
        }
    }
    const qsizetype count = names.size();
    QImage last;
    const QImage shown = settledPicture(
        m_body,
        [count, &before](const QImage &body) {
            if (body == before)
                return false;
            for (int i = 0; i <= count; ++i)
                if (itemShownIn(body, i) != (i < count))
                    return false;
            return true;
        },
        &last);
    if (shown.isNull()) {
        save(last, QStringLiteral("itemmenu-not-shown.png"));
        *failure = QStringLiteral("the view never showed just ") + names.join(QLatin1Char(','));
        return false;
    }
    return true;
}

std::optional<QString> TestItemMenu::openMenuOnItems(int count)
{
    if (!clickAt(item(m_body, 0), 1))
        return std::nullopt;
    for (int i = 1; i < count; ++i) {
        const QPoint at = item(m_body, i);
        if (!xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"),
                      QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                      QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("keyup"),
                      QStringLiteral("ctrl")}))
            return std::nullopt;
    }
    const QStringList known = shownWindowsBesides(m_shown->icon) << m_shown->icon.window;
    if (!clickAt(item(m_body, 0), 3))
        return std::nullopt;
    std::optional<QString> menu = waitForOneOtherWindow(known);
    if (menu && !fixtures::waitUntil([&] { return isViewable(*menu); }))
        return std::nullopt;
    return menu;
}

bool TestItemMenu::waitForMenuToClose(const QString &menu)
{
    return fixtures::waitUntil([&] { return !isViewable(menu); });
}

// What a row of the icon view does and what it then finds.
enum class Effect {
    Opened,
    OpenedWith,
    Trashed,
    PropertiesAsked,
    Renamed,
    Compressed,
    Duplicated,
    AliasMade,
    FolderWithSelection,
    AddressCopied,
    PathCopied,
    Pasted,
    MovedHere,
    PackageEntered,
};

void TestItemMenu::itemsOfTheIconView_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("selected");
    // Files on the clipboard when the menu opens, from the folder Elsewhere.
    QTest::addColumn<QStringList>("onClipboard");
    // The menu's item chosen (with Open With, the application in its submenu).
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<int>("effect");

    // One text file selected and no files on the clipboard show Open, Open With, Move to Trash,
    // Get Info, Rename, Compress, Duplicate, Make Alias, Copy and the tags.
    const auto row = [](const char *name, const QStringList &files, int selected,
                        const QString &menuItem, Effect effect, bool alt = false,
                        const QStringList &onClipboard = {}) {
        QTest::newRow(name) << files << selected << onClipboard << menuItem << alt << int(effect);
    };
    // Files of the home's own type go to their applications.
    row("Open", {QStringLiteral("open-me.qbim")}, 1, QStringLiteral("Open"), Effect::Opened);
    row("Open With", {QStringLiteral("with-me.qbim")}, 1, ChosenApplication, Effect::OpenedWith);
    row("Move to Trash", {QStringLiteral("trash-me.txt")}, 1, QStringLiteral("Move to Trash"),
        Effect::Trashed);
    row("Get Info", {QStringLiteral("info me.txt")}, 1, QStringLiteral("Get Info"),
        Effect::PropertiesAsked);
    row("Rename", {QStringLiteral("rename-me.txt")}, 1, QStringLiteral("Rename"), Effect::Renamed);
    row("Compress", {QStringLiteral("compress-me.txt")}, 1, QStringLiteral("Compress"),
        Effect::Compressed);
    row("Duplicate", {QStringLiteral("duplicate-me.txt")}, 1, QStringLiteral("Duplicate"),
        Effect::Duplicated);
    row("Make Alias", {QStringLiteral("alias-me.txt")}, 1, QStringLiteral("Make Alias"),
        Effect::AliasMade);
    row("Copy", {QStringLiteral("copy-me.txt")}, 1, QStringLiteral("Copy"), Effect::AddressCopied);
    // Files on the clipboard add Paste.
    row("Paste", {QStringLiteral("here.txt")}, 1, QStringLiteral("Paste Item"), Effect::Pasted,
        false, {QStringLiteral("pasted.txt")});
    // Alt held shows each alternate in its primary's place.
    row("Copy as Pathname", {QStringLiteral("path me.txt")}, 1, QStringLiteral("Copy as Pathname"),
        Effect::PathCopied, true);
    row("Move Here", {QStringLiteral("there.txt")}, 1, QStringLiteral("Move Item Here"),
        Effect::MovedHere, true, {QStringLiteral("moved.txt")});
    // A package shows Show Package Contents.
    row("Show Package Contents", {QStringLiteral("Letter.rtfd/")}, 1,
        QStringLiteral("Show Package Contents"), Effect::PackageEntered);
    // Two selected show New Folder with Selection, counted. The new folder's name is then
    // edited in place.
    row("New Folder with Selection", {QStringLiteral("one.txt"), QStringLiteral("two.txt")}, 2,
        QStringLiteral("New Folder with Selection (2 Items)"), Effect::FolderWithSelection);
}

void TestItemMenu::itemsOfTheIconView()
{
    QFETCH(QStringList, files);
    QFETCH(int, selected);
    QFETCH(QStringList, onClipboard);
    QFETCH(QString, menuItem);
    QFETCH(bool, alt);
    QFETCH(int, effect);

    QString error;
    QVERIFY2(showOnly(files, &error), qPrintable(error));
    const QString first = m_folder + QLatin1Char('/') + files.first();
    // What a package holds, which the view shows once it went into it.
    const QStringList packaged {QStringLiteral("TXT.rtf"), QStringLiteral("a.txt"),
                                QStringLiteral("b.txt")};
    if (effect == int(Effect::PackageEntered))
        for (const QString &name : packaged)
            QVERIFY(writeBytes(first + name));
    const QDir home(m_session.home());
    for (const char *marker : {"opened", "with"})
        QFile::remove(home.filePath(QLatin1String(marker)));
    QList<QUrl> clipboardFiles;
    for (const QString &name : onClipboard) {
        const QString path = m_elsewhere + QLatin1Char('/') + name;
        QVERIFY(writeBytes(path));
        clipboardFiles << QUrl::fromLocalFile(path);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboardFiles.isEmpty())
        clipboard->setText(QStringLiteral("before"));
    else
        putFilesOnClipboard(clipboardFiles);

    const std::optional<QString> menu = openMenuOnItems(selected);
    QVERIFY2(menu, "no menu after a right-click on the item");
    if (effect == int(Effect::OpenedWith)) {
        const std::optional<QString> submenu = openApplicationsSubmenu(m_session, *menu, &error);
        QVERIFY2(submenu, qPrintable(error));
        const QRect both = windowGeometry(*menu).united(windowGeometry(*submenu));
        QVERIFY(save(settledPicture(both), QStringLiteral("itemmenu-open-with.png")));
        QVERIFY2(m_session.menus().choose(menuItem, &error), qPrintable(error));
    } else {
        if (alt)
            QVERIFY(holdKey("alt", true));
        // Never left held for the rows after, whatever happens here.
        auto letGo = qScopeGuard([alt] {
            if (alt)
                holdKey("alt", false);
        });
        QVERIFY2(m_session.menus().highlight({menuItem}, &error), qPrintable(error));
        QVERIFY(save(grab(windowGeometry(*menu)),
                     QStringLiteral("itemmenu-%1.png")
                         .arg(QTest::currentDataTag())
                         .replace(QLatin1Char(' '), QLatin1Char('-'))));
        QVERIFY(give({QStringLiteral("Return")}));
        if (alt) {
            letGo.dismiss();
            QVERIFY(holdKey("alt", false));
            // Alt let go alone may hand the keyboard to a menu bar: Escape takes it back.
            QVERIFY(give({QStringLiteral("Escape")}));
        }
    }
    QVERIFY2(waitForMenuToClose(*menu), "the menu stayed open");

    const QString path = m_folder + QLatin1Char('/');
    switch (Effect(effect)) {
    case Effect::Opened:
    case Effect::OpenedWith: {
        const QString marker =
            home.filePath(QLatin1String(effect == int(Effect::Opened) ? "opened" : "with"));
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(marker); }),
                 "the application was never started");
        QCOMPARE(QString::fromLocal8Bit(bytesOf(marker)), first);
        break;
    }
    case Effect::Trashed:
        QVERIFY2(fixtures::waitUntil([&] { return !QFile::exists(first); }),
                 "the file stayed in its folder");
        QVERIFY(entries(home.filePath(QStringLiteral("data/Trash/files"))).contains(files.first()));
        break;
    case Effect::PropertiesAsked:
        QVERIFY2(fixtures::waitUntil([&] { return !m_fileManager.propertiesAsked.isEmpty(); }),
                 "the file manager was asked for nothing");
        QCOMPARE(m_fileManager.propertiesAsked.takeFirst(),
                 QStringList {QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded)});
        break;
    case Effect::Renamed:
        // The name is edited in place.
        QVERIFY(give({QStringLiteral("ctrl+a"), QStringLiteral("type:renamed.txt"),
                      QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(path + "renamed.txt"); }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        QCOMPARE(entries(m_folder), QStringList {QStringLiteral("renamed.txt")});
        QCOMPARE(bytesOf(path + "renamed.txt"), Bytes);
        break;
    case Effect::Compressed:
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(path + "compress-me.zip"); },
                                     std::chrono::seconds(60)),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        QVERIFY(fixtures::waitUntil(
            [&] { return bytesOf(path + "compress-me.zip").startsWith("PK"); }));
        QCOMPARE(bytesOf(first), Bytes);
        break;
    case Effect::Duplicated: {
        QStringList names;
        QVERIFY2(fixtures::waitUntil([&] {
                     names = entries(m_folder);
                     return names.size() == 2;
                 }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        names.removeAll(files.first());
        QCOMPARE(names.size(), 1);
        QVERIFY2(names.first().contains(QLatin1String("copy")), qPrintable(names.first()));
        QVERIFY(fixtures::waitUntil([&] { return bytesOf(path + names.first()) == Bytes; }));
        break;
    }
    case Effect::AliasMade: {
        QStringList names;
        QVERIFY2(fixtures::waitUntil([&] {
                     names = entries(m_folder);
                     return names.size() == 2;
                 }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        names.removeAll(files.first());
        const QFileInfo alias(path + names.first());
        QVERIFY2(alias.isSymLink(), qPrintable(names.first()));
        QCOMPARE(alias.symLinkTarget(), first);
        break;
    }
    case Effect::FolderWithSelection: {
        QStringList names;
        QVERIFY2(fixtures::waitUntil([&] {
                     names = entries(m_folder);
                     return names.size() == 1 && QFileInfo(path + names.first()).isDir() &&
                         entries(path + names.first()) == files;
                 }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        // Its name, edited in place once it was made, takes what is typed.
        QVERIFY(!settledPicture(m_body).isNull());
        QVERIFY(give({QStringLiteral("type:Both"), QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return entries(path + "Both") == files; }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        break;
    }
    case Effect::AddressCopied:
        QVERIFY2(fixtures::waitUntil([&] {
                     const QMimeData *data = clipboard->mimeData();
                     return data && data->urls() == QList<QUrl> {QUrl::fromLocalFile(first)};
                 }),
                 qPrintable(QStringLiteral("the clipboard holds: ") + clipboard->text()));
        break;
    case Effect::PathCopied:
        QVERIFY2(fixtures::waitUntil([&] { return clipboard->text() == first; }),
                 qPrintable(QStringLiteral("the clipboard holds: ") + clipboard->text()));
        break;
    case Effect::PackageEntered: {
        // The view shows what the package holds; Back takes it out again.
        QImage last;
        const QImage inside = settledPicture(
            m_body,
            [&](const QImage &body) {
                for (int i = 0; i <= packaged.size(); ++i)
                    if (itemShownIn(body, i) != (i < packaged.size()))
                        return false;
                return true;
            },
            &last);
        if (inside.isNull())
            save(last, QStringLiteral("itemmenu-package-not-entered.png"));
        QVERIFY2(!inside.isNull(), "the view never showed the package's contents");
        QVERIFY(save(inside, QStringLiteral("itemmenu-package-contents.png")));
        QVERIFY(clickAt(m_body.topLeft() + BackButton, 1));
        QVERIFY(!settledPicture(m_body, [](const QImage &body) {
                     return itemShownIn(body, 0) && !itemShownIn(body, 1);
                 }).isNull());
        break;
    }
    case Effect::Pasted:
    case Effect::MovedHere: {
        const QString arrived = path + onClipboard.first();
        const QString source = m_elsewhere + QLatin1Char('/') + onClipboard.first();
        QVERIFY2(fixtures::waitUntil([&] {
                     return bytesOf(arrived) == Bytes &&
                         QFile::exists(source) == (effect == int(Effect::Pasted));
                 }),
                 qPrintable(entries(m_folder).join(QLatin1Char(','))));
        QFile::remove(source);
        break;
    }
    }
    clipboard->setText(QStringLiteral("after"));
}

void TestItemMenu::tagsInEveryView_data()
{
    QTest::addColumn<QPoint>("viewButton");
    // Where the one file shows, and where a second item would.
    QTest::addColumn<QPoint>("shown");
    QTest::addColumn<QPoint>("next");
    QTest::newRow("list") << ListButton << FirstListRow << FirstListRow + QPoint(0, RowPitch);
    QTest::newRow("columns") << ColumnsButton << FirstColumnRow
                             << FirstColumnRow + QPoint(0, RowPitch);
    QTest::newRow("icons") << IconsButton << FirstItem << FirstItem + QPoint(ItemPitch, 0);
}

void TestItemMenu::tagsInEveryView()
{
    QFETCH(QPoint, viewButton);
    QFETCH(QPoint, shown);
    QFETCH(QPoint, next);

    QVERIFY(clickAt(m_body.topLeft() + viewButton, 1));
    empty(m_folder);
    const QString name = QStringLiteral("tag-%1.txt").arg(QTest::currentDataTag());
    const QString file = m_folder + QLatin1Char('/') + name;
    QVERIFY(writeBytes(file));
    const auto around = [](QPoint point) { return QRect(point - QPoint(30, 7), QSize(60, 14)); };
    QImage last;
    QVERIFY2(!settledPicture(
                  m_body,
                  [&](const QImage &body) {
                      return showsAnything(body.copy(around(shown))) &&
                          !showsAnything(body.copy(around(next)));
                  },
                  &last)
                  .isNull(),
             "the view never showed the file alone");

    const QStringList known = shownWindowsBesides(m_shown->icon) << m_shown->icon.window;
    QVERIFY(clickAt(m_body.topLeft() + shown, 1));
    QVERIFY(clickAt(m_body.topLeft() + shown, 3));
    const std::optional<QString> menu = waitForOneOtherWindow(known);
    QVERIFY2(menu, "no menu after a right-click on the file");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = windowGeometry(*menu);
        return isViewable(*menu) && !frame.isEmpty();
    }));
    QVERIFY(save(settledPicture(frame),
                 QStringLiteral("itemmenu-tags-%1.png").arg(QTest::currentDataTag())));
    // The red dot of the chooser, at the menu's foot.
    QVERIFY(clickAt(QPoint(frame.left(), frame.bottom() + 1) + RedFromMenuFoot, 1));
    QVERIFY2(fixtures::waitUntil([&] { return tagsOf(file) == "Red"; }),
             qPrintable(QStringLiteral("the file's tags: ") + QString::fromUtf8(tagsOf(file))));
    // The menu closes with the choice.
    QVERIFY2(waitForMenuToClose(*menu), "the menu stayed open");
}

void TestItemMenu::openInNewTab()
{
    QString error;
    QVERIFY2(showOnly({QStringLiteral("Inside/")}, &error), qPrintable(error));
    const QString inside = m_folder + QStringLiteral("/Inside");
    const QImage before = grab(TabStripBand.translated(m_body.topLeft()));
    QVERIFY(!showsAnything(before));
    const std::optional<QString> menu = openMenuOnItems(1);
    QVERIFY2(menu, "no menu after a right-click on the folder");
    QVERIFY2(m_session.menus().choose(QStringLiteral("Open in New Tab"), &error),
             qPrintable(error));
    QVERIFY2(waitForMenuToClose(*menu), "the menu stayed open");
    // The tab strip shows with the second tab.
    QVERIFY2(fixtures::waitUntil(
                 [&] { return showsAnything(grab(TabStripBand.translated(m_body.topLeft()))); }),
             "no tab strip after Open in New Tab");
    QVERIFY(save(settledPicture(m_body), QStringLiteral("itemmenu-new-tab.png")));

    // Both tabs are kept at Quit: the new one on the folder.
    QVERIFY2(quitFromMenu(m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), &error),
             qPrintable(error));
    m_shown.reset();
    const QByteArray tabs = platform::PropertyList::fromFile(m_session.settingsFile())
                                .toMap()
                                .value(TabsKey)
                                .toByteArray();
    QVERIFY2(tabs.contains(inside.toUtf8()), tabs.constData());
}

void TestItemMenu::failuresAreSaid_data()
{
    // The menu's item chosen; with Open With, the application in its submenu. None: the red dot
    // of the tag chooser is clicked.
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("inSubmenu");
    QTest::addColumn<QString>("said");

    QTest::newRow("Open With a broken application")
        << BrokenApplication << true << QStringLiteral("Open With");
    QTest::newRow("Compress into a full folder")
        << QStringLiteral("Compress") << false << QStringLiteral("Compress");
    QTest::newRow("Make Alias in a full folder")
        << QStringLiteral("Make Alias") << false << QStringLiteral("Make Alias");
    QTest::newRow("Tags in a full folder") << QString() << false << QStringLiteral("Tags");
}

bool TestItemMenu::startOnAFullFileSystem(QString *failure)
{
    // The first program goes first: one icon in the tray.
    if (m_shown &&
        !quitFromMenu(m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), failure))
        return false;
    m_shown.reset();
    m_full = std::make_unique<TmpfsMount>("size=1m,nr_inodes=8,mode=0777");
    if (!m_full->isMounted()) {
        *failure = QStringLiteral("no tmpfs mount (needs root)");
        return false;
    }
    m_failing = std::make_unique<ProgramSession>();
    ProgramSession &session = *m_failing;
    if (!session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}})) {
        *failure = QStringLiteral("the settings cannot be seeded");
        return false;
    }
    const QDir home(session.home());
    // The default folder is the full file system.
    if (!installApplications(session.home()) ||
        !QDir().mkpath(home.absoluteFilePath(QStringLiteral("Documents"))) ||
        !QFile::link(m_full->path(), home.absoluteFilePath(DefaultFolder)) ||
        !writeBytes(m_full->path() + QStringLiteral("/report.txt"))) {
        *failure = QStringLiteral("the full file system cannot be made");
        return false;
    }
    // Hidden ballast takes the rest: the blocks, then the inodes.
    {
        QFile ballast(m_full->path() + QStringLiteral("/.ballast"));
        const QByteArray block(4096, 'b');
        if (ballast.open(QIODevice::WriteOnly))
            while (ballast.write(block) == block.size() && ballast.flush()) { }
    }
    for (int i = 0; writeBytes(m_full->path() + QStringLiteral("/.inode-%1").arg(i), {}); ++i) { }
    if (!session.start(QStringLiteral(QB_PROGRAM), failure))
        return false;
    m_failingShown = showPopover(session, failure);
    return m_failingShown.has_value();
}

// A file system whose every inode and block is taken: nothing more can be made in its folder.
void TestItemMenu::failuresAreSaid()
{
    QFETCH(QString, menuItem);
    QFETCH(bool, inSubmenu);
    QFETCH(QString, said);

    if (!m_failing) {
        QString error;
        const bool started = startOnAFullFileSystem(&error);
        if (!started && m_full && !m_full->isMounted())
            QSKIP("a full file system needs a tmpfs mount (root)");
        QVERIFY2(started, qPrintable(error));
    }
    QVERIFY2(m_failingShown, "the program on the full file system did not start");
    const ShownPopover &shown = *m_failingShown;
    const QRect body = bodyOf(shown.frame);
    QVERIFY(!settledPicture(body, [](const QImage &picture) {
                 return itemShownIn(picture, 0);
             }).isNull());
    const QStringList before = entries(m_full->path());
    const QDir home(m_failing->home());

    const QStringList known = shownWindowsBesides(shown.icon) << shown.icon.window;
    QVERIFY(clickAt(item(body, 0), 1));
    QVERIFY(clickAt(item(body, 0), 3));
    const std::optional<QString> menu = waitForOneOtherWindow(known);
    QVERIFY2(menu, "no menu after a right-click on the file");
    QString error;
    if (menuItem.isEmpty()) {
        QRect menuFrame;
        QVERIFY(fixtures::waitUntil([&] {
            menuFrame = windowGeometry(*menu);
            return isViewable(*menu) && !menuFrame.isEmpty();
        }));
        QVERIFY(clickAt(QPoint(menuFrame.left(), menuFrame.bottom() + 1) + RedFromMenuFoot, 1));
    } else {
        if (inSubmenu)
            QVERIFY2(openApplicationsSubmenu(*m_failing, *menu, &error).has_value(),
                     qPrintable(error));
        QVERIFY2(m_failing->menus().choose(menuItem, &error), qPrintable(error));
    }

    // The alert's window is titled with the item's name.
    const std::optional<QString> alert = waitForOneOtherWindow(known);
    QVERIFY2(alert,
             qPrintable(QStringLiteral("no alert; the program said: ") +
                        QString::fromLocal8Bit(m_failing->output())));
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    }));
    const QString title =
        xdotool({QStringLiteral("getwindowname"), *alert}).value_or(QString()).trimmed();
    QVERIFY2(title.startsWith(said), qPrintable(title));
    const QImage picture = settledPicture(frame);
    QVERIFY2(!picture.isNull(), "the alert never settled");
    QVERIFY(save(picture,
                 QStringLiteral("itemmenu-alert-%1.png")
                     .arg(QString::fromLatin1(QTest::currentDataTag()))
                     .replace(QLatin1Char(' '), QLatin1Char('-'))));
    QVERIFY(give({QStringLiteral("Return")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*alert); }), "the alert stayed");
    // Nothing was made, nothing was started, nothing was tagged.
    QCOMPARE(entries(m_full->path()), before);
    QCOMPARE(tagsOf(m_full->path() + QStringLiteral("/report.txt")), QByteArray());
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("broken"))));
}

QTEST_MAIN(TestItemMenu)
#include "tst_e2e_itemmenu.moc"
