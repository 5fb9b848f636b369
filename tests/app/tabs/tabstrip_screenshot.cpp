// Takes a screenshot of tab strips on a real X server, to look at: an overflowing strip in the
// light theme with its list-all menu open, above three tabs in the dark theme.
//   scripts/xvfb-run --tray build/bin/tabstrip_screenshot OUTPUT-DIRECTORY
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewAddNewTabButton.h"

#include "shell/DarkAppearance.h"

#include "support/Wait.h"

#include <QDir>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace tabtests;

namespace {

// Window id 0 makes grabWindow read the screen itself at screen coordinates, so a popup menu lying
// over the windows is in the picture too. Grabbing a single widget would leave it out.
QPixmap grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                        area.height());
}

// The condition is never true, so the wait runs to its 300 ms limit. This gives the X server time
// to put the last changes on screen before a grab.
void settle()
{
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
}

// Twelve names are too many for a strip 640 wide, which is what makes it overflow. "Tom & Jerry"
// has an ampersand, which a QMenu would read as a mnemonic mark unless it is escaped, so the
// menu's entry for it is worth a look.
const QStringList Names = {"Documents",     "Pictures",  "Tom & Jerry",
                           "Music",         "Downloads", "Projects",
                           "Invoices 2024", "Desktop",   "Holiday photos from the seaside",
                           "Backups",       "Notes",     "Videos"};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));

    StripFixture light(640, 0, QBTabBarViewTheme::make());
    for (const QString &name : Names)
        light.addTab(name);
    light.tabView.selectTabViewItem(light.item(2));
    light.host.setWindowTitle(QStringLiteral("Overflowing tab strip"));
    // This window spans y 60 to 120 and the dark one starts at y 420, which leaves 300 pixels
    // between them for the open menu.
    light.host.setGeometry(40, 60, 680, 60);
    lhtb_setFrame(light.strip, QRectF(20, 19, 640, 22));

    StripFixture dark(640, 0, QBTabBarViewThemeDarkMode::make());
    dark.host.setPalette(qbp_darkAppearancePalette());
    for (int i = 0; i < 3; ++i)
        dark.addTab(Names.at(i));
    dark.tabView.selectTabViewItem(dark.item(1));
    dark.host.setWindowTitle(QStringLiteral("Dark tab strip"));
    dark.host.setGeometry(40, 420, 680, 60);
    lhtb_setFrame(dark.strip, QRectF(20, 19, 640, 22));

    const bool shown =
        fixtures::waitUntil([&] { return light.host.isVisible() && dark.host.isVisible(); });
    // Selecting a tab can scroll an overflowing strip. A picture taken before the animation stops
    // would show the tabs part of the way.
    fixtures::waitUntil(
        [&] { return light.strip->scrollAnimation()->state() == QAbstractAnimation::Stopped; });
    settle();

    LHTabBarViewListAllTabsPopUpButton *list = light.strip->listAllTabsPopUpButton();
    bool open = false;
    bool saved = false;
    // Queued before the click, because the click opens the menu and the results are read straight
    // after it. The callback runs from the event loop while the menu is up, takes the picture and
    // closes the menu, which lets the click return.
    QTimer::singleShot(0, list, [&] {
        QMenu *menu = list->tabsMenuformRepresentation();
        open = fixtures::waitUntil([menu] { return menu->isVisible(); });
        settle();
        // The menu may reach past both windows, so its rectangle joins theirs, with 10 pixels of
        // the surroundings on each side.
        const QRect area = light.host.frameGeometry()
                               .united(dark.host.frameGeometry())
                               .united(menu->geometry())
                               .adjusted(-10, -10, 10, 10);
        saved = grab(area).save(output.filePath(QStringLiteral("tabstrip-overflow-menu.png")));
        menu->close();
    });
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
    if (!shown || !open)
        std::fprintf(stderr, "the windows or the menu did not come up\n");
    return shown && open && saved ? 0 : 1;
}
