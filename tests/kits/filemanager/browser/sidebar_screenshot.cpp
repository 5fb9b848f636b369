// Takes a screenshot of two sidebars on an X server, to look at: the seeded Favorites with a
// selected row and a right-click highlight, and Devices with a tmpfs volume and its eject
// button; light on the left, dark on the right.
//   scripts/xvfb-run --tray build/bin/sidebar_screenshot OUTPUT.png
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/desktop/Volumes.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: sidebar_screenshot OUTPUT.png");
        return 2;
    }
    QTemporaryDir home;
    if (!fixtures::useAsHome(home))
        return 1;
    qunsetenv(LHSandboxedEnvironmentVariable);
    // The user's usual folders, so that the first run's Favorites are all there.
    for (const QUrl &url : {documentsDirectory(), desktopDirectory(), picturesDirectory(),
                            moviesDirectory(), musicDirectory(), downloadsDirectory()})
        QDir().mkpath(url.toLocalFile());

    // A tmpfs under /media stands for a removable disk.
    const QString mountPoint = QStringLiteral("/media/Backup Disk");
    QDir().mkpath(mountPoint);
    const bool mounted = mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                               "size=8m,mode=1777") == 0;
    // GIO leaves tmpfs out as a system mount: the volume is listed as a removable one would be.
    platform::VolumeInfo volume;
    volume.name = QStringLiteral("Backup Disk");
    volume.rootPath = mountPoint;
    volume.canUnmount = true;
    volume.canEject = true;
    volume.isRemovable = true;
    const QList<platform::VolumeInfo> listed {volume};
    LHSidebarFileManagerMountedVolumesWatcher::setMountedVolumesSourceForTesting(
        [listed] { return listed; });
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, LHFMAKFIncludeMountedVolumesSectionInSidebarKey);
    const auto sections = LHSidebarFileManagerSectionsController::sharedController();
    fixtures::waitUntil(
        [&] {
            const auto devices = sections->mountedVolumesSection();
            return devices && !devices->isCurrentlyProcessingMountedVolumes() &&
                sections->itemForURL(URLByAppendingTrailingSlash(QUrl::fromLocalFile(mountPoint)));
        },
        std::chrono::seconds(10));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Sidebars"));
    auto *layout = new QHBoxLayout(&window);
    LHSidebarFileManagerViewController light;
    LHSidebarFileManagerViewController dark;
    dark.setDarkModeEnabled(true);
    layout->addWidget(light.view());
    layout->addWidget(dark.view());
    window.resize(520, 460);
    window.move(40, 40);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    for (LHSidebarFileManagerViewController *sidebar : {&light, &dark}) {
        sidebar->setSelectedURL(documentsDirectory());
        LHSidebarFileManagerOutlineView *outline = sidebar->outlineView();
        const QRect downloads = outline->rectOfRow(
            outline->rowForItem(sections->itemForURL(downloadsDirectory()).get()));
        sidebar->menuForEventSidebarOutlineView(downloads.center(), outline);
    }
    // The menus' highlight and the rows are painted synchronously once the events are served.
    QCoreApplication::processEvents();
    window.repaint();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    const bool saved = shot.save(QString::fromLocal8Bit(argv[1]));
    if (mounted)
        umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    QDir().rmdir(mountPoint);
    return saved ? 0 : 1;
}
