// Takes a screenshot of the folder views' item menu on an X server, to look at: the menu for two
// selected text files with its Open With submenu expanded, listing fixture applications.
//   scripts/xvfb-run --tray build/bin/filemenu_screenshot OUTPUT.png
#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHOpenFileWithApplicationMenu.h"

#include "platform/desktop/Clipboard.h"
#include "platform/thumbnails/FileIcons.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// Builds a scratch set of applications and two text files, opens the item menu over a plain
// window, expands Open With and saves the part of the screen that holds all three. The environment
// is pointed at the fixtures before the menu exists, so that its application lookup finds them.
// After that each stage waits for the one before: window active, menu exposed, applications
// fetched, submenu shown. A stage that fails ends the program with 1, a missing argument with 2.
// The write helper counts a short write as a failure.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fixture applications for text files, in folders GIO reads instead of the system's.
bool makeApplications(const QString &root)
{
    const QString apps = root + QStringLiteral("/data/applications");
    // The system's MIME database is linked in because the data folders set below hide it, and file
    // types could not be told without it.
    if (!QDir().mkpath(apps) || !QDir().mkpath(root + QStringLiteral("/config")) ||
        !QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/data/mime")))
        return false;
    const struct
    {
        const char *id, *name, *icon;
    } entries[] = {{"notes.desktop", "Notes & Sketches", "text-x-generic"},
                   {"reader.desktop", "Reader", "text-x-preview"},
                   {"browser.desktop", "Web Browser", "text-html"}};
    for (const auto &entry : entries) {
        // The %F field accepts a list of files, which suits a selection of two. Launching an entry
        // would only run a command that does nothing.
        const QByteArray text = QByteArray("[Desktop Entry]\nType=Application\nName=") +
            entry.name + "\nExec=/bin/true %F\nIcon=" + entry.icon + "\nMimeType=text/plain;\n";
        if (!write(apps + u'/' + QString::fromLatin1(entry.id), text))
            return false;
    }
    // Notes is made the default application for plain text, so the choice does not depend on the
    // order of the entries.
    if (!write(root + QStringLiteral("/config/mimeapps.list"),
               "[Default Applications]\ntext/plain=notes.desktop\n"))
        return false;
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    // A folder that does not exist is named on purpose: with the variable unset or empty, the
    // standard system folders would be used and their applications would appear.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/none")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    // The tool writes the cache that maps MIME types to desktop files. If it is not installed the
    // result is negative, and the fixture counts as failed.
    return QProcess::execute(QStringLiteral("update-desktop-database"), {apps}) == 0;
}

class Delegate : public LHFileMenuDelegate
{
public:
    QList<QUrl> targets;
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *) override
    {
        // The same list is returned whichever menu asks, and the optional holds a value even when
        // the list is empty.
        return targets;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The icon theme is found in the system's folders before the fixture replaces them.
    platform::FileIcons::ensureIconTheme();
    QTemporaryDir root;
    if (!root.isValid() || !makeApplications(root.path()))
        return 1;
    QTextStream err(stderr);
    if (argc < 2) {
        err << "usage: filemenu_screenshot OUTPUT.png\n";
        return 2;
    }
    const QString files = root.path() + QStringLiteral("/files");
    if (!QDir().mkpath(files) || !write(files + QStringLiteral("/Budget.txt"), "1") ||
        !write(files + QStringLiteral("/Notes.txt"), "2"))
        return 1;
    // The clipboard holds a file before the menu is made, so the menu is built with something to
    // paste.
    platform::Clipboard::general()->writeFileURLs({QUrl::fromLocalFile(files + "/Notes.txt")});

    QWidget window;
    window.setWindowTitle(QStringLiteral("files"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Budget.txt\nNotes.txt\n(both selected)")));
    layout->addStretch(1);
    window.resize(640, 480);
    window.move(40, 40);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;

    // Declared before the menu, so the menu is destroyed first and its delegate pointer stays
    // valid for its whole life.
    Delegate delegate;
    delegate.targets = {QUrl::fromLocalFile(files + QStringLiteral("/Budget.txt")),
                        QUrl::fromLocalFile(files + QStringLiteral("/Notes.txt"))};
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu(&window));
    menu->setFileMenuDelegate(&delegate);
    menu->popup(window.mapToGlobal(QPoint(60, 70)));
    if (!QTest::qWaitForWindowExposed(menu.get()))
        return 1;
    LHOpenFileWithApplicationMenu *openWith = menu->openWithApplicationListMenu();
    // The application list arrives asynchronously, and a submenu opened earlier could be captured
    // without its entries.
    if (!fixtures::waitUntil([&] { return !openWith->fetchingApps(); }))
        return 1;
    // The pointer rests on Open With, as a user's would, and its submenu opens.
    QAction *openWithItem = menu->menuItemForActionType(LHFileMenuActionTypeOpenWith);
    // An action's geometry is relative to the menu, while xdotool needs screen coordinates.
    const QPoint over = menu->mapToGlobal(menu->actionGeometry(openWithItem).center());
    QProcess::execute(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    // The result of xdotool is not looked at; if the pointer did not move, the submenu stays
    // closed and this wait ends the run.
    if (!fixtures::waitUntil([&] { return openWith->isVisible(); }))
        return 1;
    if (!QTest::qWaitForWindowExposed(openWith))
        return 1;
    // Pending paint events are handled before the screen is read.
    QCoreApplication::processEvents();
    // The margin adds 20 to each dimension: if both menus lie within a frame of 640 by 480 at (40,
    // 40), the area is 660 by 500 at (30, 30).
    const QRect area = window.frameGeometry()
                           .united(menu->geometry())
                           .united(openWith->geometry())
                           .adjusted(-10, -10, 10, 10);
    // The screen is grabbed rather than the window, because the menu and its submenu are top-level
    // windows of their own.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    if (!shot.save(QString::fromLocal8Bit(argv[1])))
        return 1;
    QTextStream(stdout) << "saved " << argv[1] << "\n";
    return 0;
}
