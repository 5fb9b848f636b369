// Takes screenshots of the popover holding the tabbed browser, to look at: three saved tabs
// coming back under the restoring overlay (tabs-restoring.png), then restored with the sidebar in
// its drawer, light and dark (tabs-light.png, tabs-dark.png), and, with the popover too narrow for
// the toolbar's search field, that field offered in its own popup (tabs-clipped-search.png); and
// each view of the first tab with the drawer open, light and dark (view-TYPE-APPEARANCE.png), the
// columns with an empty text file selected.
//   scripts/xvfb-run --tray build/bin/tabbedpopover_screenshot OUTPUT_FOLDER
#include "app/shell/PopoverFixtures.h"
#include "app/shell/PopoverScreenshot.h"

#include "shell/LHHoverButton.h"
#include "shell/QBPopoverController.h"
#include "shell/RVPopover.h"
#include "shell/RVPopoverWindow.h"
#include "shell/StandInPopoverController.h"
#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"
#include "tabs/QBFileManagerViewControllerLayoutManager.h"
#include "tabs/QBFileManagerViewControllerToolbarController.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "documents/settings/RVSettingsWindowController.h"
#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

using popoverfixtures::FakeAnchor;
using namespace popoverscreenshot;

namespace {

QString makeFolder(const QTemporaryDir &dir, const QString &name, const QStringList &files)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    for (const QString &file : files) {
        QFile f(path + QLatin1Char('/') + file);
        f.open(QIODevice::WriteOnly);
        f.write("Quillbox");
    }
    return path;
}

QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = outputFolder(argc, argv);

    QTemporaryDir files;
    const QStringList folders {
        // Made out of name order: a folder shown for the first time lists in name order.
        makeFolder(files, QStringLiteral("Projects"),
                   {QStringLiteral("todo.txt"), QStringLiteral("file10.txt"),
                    QStringLiteral("Budget 2024.ods"), QStringLiteral("Report.pdf"),
                    QStringLiteral("file2.txt"), QStringLiteral("Notes.md"),
                    QStringLiteral("file1.txt")}),
        makeFolder(files, QStringLiteral("Photos"),
                   {QStringLiteral("Beach.png"), QStringLiteral("Hills.jpg")}),
        makeFolder(
            files, QStringLiteral("Scripts"),
            {QStringLiteral("backup.sh"), QStringLiteral("deploy.py"), QStringLiteral("README")})};
    // An empty text file: the column view's preview of it shows its icon and facts.
    const QString emptyFile = QDir(folders.first()).filePath(QStringLiteral("todo.txt"));
    QFile(emptyFile).resize(0);
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
        folderURL(folders.first()), nullptr);
    store->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    QList<QUrl> urls;
    for (const QString &path : folders)
        urls << folderURL(path);
    store->setObjectForKey(
        QBFileManagerViewControllerTabsRestoration::archivedDataForDirectoryURLs(urls),
        QString::fromLatin1(QBTabsRestorationKey));
    store->setObjectForKey(QStringLiteral("{760, 460}"), SavedSizeForContentViewControllerKey);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    FakeAnchor anchor(QRectF(screen.right() + 1 - 60, screen.top(), 24, panelBand()));
    RVPopover popover;
    popover.setAnchorToViewDuringResize(&anchor);
    QBPopoverController controller(&popover);
    QBFileManagerViewController *content = controller.popoverContentViewController();

    ShotReport report;
    auto shoot = [&](const QString &name) {
        const QString path = QDir(folder).filePath(name);
        const QPixmap pixmap =
            grabScreen(popover.window()->frame().toRect().adjusted(-200, -10, 10, 10));
        report.add(pixmap.save(path), path);
    };

    showAndSettle(popover, [content] {
        return content->layoutManager()->restoringTabsProgressView() != nullptr;
    });
    shoot(QStringLiteral("tabs-restoring.png"));

    fixtures::waitUntil(
        [content] { return !content->tabRestoration()->isRestoringTabInformation(); },
        std::chrono::seconds(20));
    content->tabBarView()->selectTabViewItemAtIndex(0);
    int turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 100; });
    shoot(QStringLiteral("tabs-light.png"));

    // Each view of the first tab, light and then dark: icons, list, columns, cover flow.
    const char *viewNames[] = {"icons", "list", "columns", "coverflow"};
    auto shootViews = [&](const QString &appearance) {
        LHFileManagerViewController *pane = content->selectedFileManagerViewController();
        if (!pane)
            return;
        // As the View menu switches: the toolbar's view control selects the view shown.
        void (LHFileManagerViewController::*const viewAs[])(QObject *) = {
            &LHFileManagerViewController::viewAsIcons, &LHFileManagerViewController::viewAsList,
            &LHFileManagerViewController::viewAsColumns,
            &LHFileManagerViewController::viewAsCoverFlow};
        for (qint64 type = 0; type < 4; ++type) {
            (pane->*viewAs[type])(nullptr);
            turns = 0;
            fixtures::waitUntil([&turns] { return ++turns > 100; });
            // The columns with the empty file selected, its preview beside them.
            if (type == 2) {
                pane->attemptToSelectURLs({QUrl::fromLocalFile(emptyFile)});
                turns = 0;
                fixtures::waitUntil([&turns] { return ++turns > 100; });
            }
            shoot(QStringLiteral("view-%1-%2.png")
                      .arg(QString::fromLatin1(viewNames[type]), appearance));
        }
        // The list again in name order, z to a: the header's arrow says which way.
        pane->viewAsList();
        if (LHBaseDirectoryDisplayViewController *list =
                pane->currentVisibleChildViewController()) {
            list->arrangeFilesByPolicy(21);
            turns = 0;
            fixtures::waitUntil([&turns] { return ++turns > 100; });
            shoot(QStringLiteral("view-list-by-name-descending-%1.png").arg(appearance));
            // Back to a to z before the manual order, which keeps the order it is given.
            list->arrangeFilesByPolicy(1);
            turns = 0;
            fixtures::waitUntil([&turns] { return ++turns > 100; });
            list->arrangeFilesByPolicy(0);
        }
        pane->viewAsIcons();
    };
    // Up to the enclosing folder and back, so that Forward is enabled beside a disabled Back.
    if (LHFileManagerViewController *pane = content->selectedFileManagerViewController()) {
        pane->goToEnclosingFolder();
        turns = 0;
        fixtures::waitUntil([&turns] { return ++turns > 50; });
        pane->goBackward();
    }
    shootViews(QStringLiteral("light"));

    RVSettingsWindowController::sharedSettingsWindowController()->setDarkModeEnabled(true);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr);
    turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 100; });
    shoot(QStringLiteral("tabs-dark.png"));
    shootViews(QStringLiteral("dark"));

    RVSettingsWindowController::sharedSettingsWindowController()->setDarkModeEnabled(false);
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(EnableDarkModePreferenceChangedNotification), nullptr);
    // Narrow enough that the toolbar has no room for the search field.
    const QRectF frame = popover.window()->frame();
    popover.window()->setFrame(QRectF(frame.right() - 470, frame.y(), 470, frame.height()), true);
    turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 100; });
    QBFileManagerViewControllerToolbarController *toolbar = content->toolbarController();
    if (QLineEdit *search = toolbar->searchField())
        search->setText(QStringLiteral("Note"));
    toolbar->showSearchFieldInPopoverAction();
    fixtures::waitUntil(
        [toolbar] {
            return toolbar->searchFieldPopoverWhenClipped() &&
                toolbar->searchFieldPopoverWhenClipped()->isVisible();
        },
        std::chrono::seconds(5));
    turns = 0;
    fixtures::waitUntil([&turns] { return ++turns > 100; });
    shoot(QStringLiteral("tabs-clipped-search.png"));
    return report.exitCode();
}
