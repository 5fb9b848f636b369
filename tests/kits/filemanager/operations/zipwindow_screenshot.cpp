// Takes a screenshot of the compress window on a real X server, to look at: two jobs held running
// by a stand-in for zip, one folder on its own and two items into one archive, each row showing
// the stand-in's latest output line.
//   scripts/xvfb-run --tray build/bin/zipwindow_screenshot OUTPUT.png
#include "CopyJobFixtures.h"
#include "WindowScreenshot.h"
#include "ZipJobFixtures.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"

#include <QLabel>
#include <QWidget>

using namespace copyfixtures;

int main(int argc, char **argv)
{
    screenshot::Program program(argc, argv, {QStringLiteral("Photos"), QStringLiteral("Drafts")});
    if (program.output.isEmpty())
        return 2;
    const QTemporaryDir &dir = program.dir;
    QTemporaryDir standInDir;
    zipfixtures::ZipStandIn zip(standInDir.path());
    zip.hold();

    auto *controller = LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController();
    LHFileManagementUndoManager undoManager;
    controller->compressFileAtURL(folderUrl(dir.filePath(QStringLiteral("Photos"))), &undoManager,
                                  {});
    controller->compressFilesAtURLsToSingleArchive(
        {url(writeFile(dir.filePath(QStringLiteral("Drafts/chapter 1.txt")), "one")),
         url(writeFile(dir.filePath(QStringLiteral("Drafts/chapter 2.txt")), "two"))},
        false, &undoManager, {});

    const auto rows = controller->compressFilesViewControllers();
    const bool saved = screenshot::saveWindowOnceReady(
        controller->window(),
        [&] {
            return rows.size() == 2 &&
                rows[0]->subtitleLabel()->text().contains(QLatin1String("adding")) &&
                rows[1]->subtitleLabel()->text().contains(QLatin1String("adding"));
        },
        program.output);
    zip.release();
    fixtures::waitUntil([&] { return controller->allPendingItemsToZip().isEmpty(); });
    return saved ? 0 : 1;
}
