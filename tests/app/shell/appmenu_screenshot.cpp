// Takes screenshots of the program's menus on an X server with a tray, to look at
// (scripts/xvfb-run --tray): the tray icon's menu of the program in a confined run, with the
// alias-folder item (tray-menu.png), and a document window's menu bar with its File menu open
// (window-menubar.png).
//   scripts/xvfb-run --tray build/bin/appmenu_screenshot OUTPUT_FOLDER
#include "ProgramDriver.h"

#include "shell/QBApplicationMenuBar.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTextEdit>
#include <QTextStream>

using namespace programdriver;

namespace {

// Runs two shoots in turn, each giving a process exit code, and a failed tray shoot ends the run
// before the second. The tray shoot starts the built program as a session of its own and finds its
// windows from outside, while the menu bar shoot builds its window in this process. Both wait for
// the menu, let painting settle and then grab a rectangle of the screen, so anything else covering
// that rectangle is in the picture too.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool shoot(const QRect &area, const QString &path)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Callers add margins that can reach past the screen, so the area is clipped first. On a
    // screen 1000 pixels wide, an area starting at x 900 and 120 wide is grabbed 100 wide.
    const QRect shot = area.intersected(screen->geometry());
    if (!screen->grabWindow(0, shot.x(), shot.y(), shot.width(), shot.height()).save(path))
        return false;
    out() << "wrote " << path << " (" << shot.x() << "," << shot.y() << " " << shot.width() << "x"
          << shot.height() << ")\n";
    out().flush();
    return true;
}

void settle()
{
    // The condition ignores the screen and turns true on its 41st check, so this passes time for
    // painting.
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 40; });
}

int shootTrayMenu(const QDir &folder)
{
    ProgramSession session;
    QString error;
    if (!session.start(QStringLiteral(QB_PROGRAM), &error, {QStringLiteral("--sandboxed")})) {
        out() << error << "\n";
        return 1;
    }
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    if (!icon) {
        out() << "the icon never showed in the tray\n" << session.output() << "\n";
        return 1;
    }
    if (!clickAt(icon->frame.center(), 3))
        return 1;
    // The icon has a window of its own, which is left out here so that the menu is the one that
    // remains.
    const std::optional<QString> menu = waitForOneOtherWindow({icon->window});
    if (!menu) {
        out() << "no menu after a right-click on the icon\n";
        return 1;
    }
    settle();
    const QRect frame = windowGeometry(*menu);
    out() << "menu at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
          << frame.height() << "\n";
    // Uniting the menu with the panel keeps the icon in the picture. The margin is 20 pixels on
    // three sides and none at the top.
    return shoot(frame.united(icon->panel).adjusted(-20, 0, 20, 20),
                 folder.filePath(QStringLiteral("tray-menu.png")))
        ? 0
        : 1;
}

int shootWindowMenuBar(const QDir &folder)
{
    QBApplicationMenuBar menuBar;
    menuBar.awakeFromNib();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Notes.txt"));
    auto *editor = new QTextEdit;
    editor->setPlainText(QStringLiteral("A text document window with the program's menus."));
    window.setCentralWidget(editor);
    menuBar.installMenuBarInWindow(&window);
    window.setGeometry(200, 200, 560, 380);
    window.show();
    if (!QTest::qWaitForWindowActive(&window))
        return 1;
    editor->setFocus();
    QMenu *file = window.menuBar()->actions().constFirst()->menu();
    // Activating the action pops the menu up and returns, where exec() would block before the
    // grab.
    window.menuBar()->setActiveAction(file->menuAction());
    if (!fixtures::waitUntil([file] { return file->isVisible(); }))
        return 1;
    settle();
    const QRect area = window.frameGeometry().united(file->geometry()).adjusted(-10, -10, 10, 10);
    return shoot(area, folder.filePath(QStringLiteral("window-menubar.png"))) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        out() << "usage: appmenu_screenshot OUTPUT_FOLDER\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    if (const int failed = shootTrayMenu(folder))
        return failed;
    return shootWindowMenuBar(folder);
}
