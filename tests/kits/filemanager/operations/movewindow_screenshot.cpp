// Takes a screenshot of the move window on a real X server, to look at: a move into a folder and
// the put back of items from the trash (an undone move to the trash), both held partway.
//   scripts/xvfb-run --tray build/bin/movewindow_screenshot OUTPUT.png
#include "CopyJobFixtures.h"
#include "WindowScreenshot.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/files/Trash.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QWidget>

using namespace copyfixtures;

int main(int argc, char **argv)
{
    screenshot::Program program(argc, argv, {QStringLiteral("Drafts"), QStringLiteral("Archive")});
    if (program.output.isEmpty())
        return 2;
    const QTemporaryDir &dir = program.dir;

    // Each job stops before its item named here until the picture is taken.
    const QStringList holdAt {QStringLiteral("chapter 3.txt"), QStringLiteral("budget.ods")};
    MoveGate gate([holdAt](const QUrl &item) {
        return holdAt.contains(QFileInfo(item.toLocalFile()).fileName());
    });

    auto *controller = LHMovesFilesInBackgroundProgressWindowController::
        sharedMovesFilesProgressWindowController();
    LHFileManagementUndoManager undoManager;

    QList<QUrl> chapters;
    for (int i = 1; i <= 5; ++i)
        chapters << url(
            writeFile(dir.filePath(QStringLiteral("Drafts/chapter %1.txt").arg(i)), "text"));
    controller->moveFilesAtURLsToDirectory(
        chapters, folderUrl(dir.filePath(QStringLiteral("Archive"))), &undoManager, {});

    LHFileManagementUndoActionMoveToTrashList trashed;
    for (const char *name : {"agenda.txt", "budget.ods", "minutes.odt", "slides.odp"}) {
        const QString path = writeFile(dir.filePath(QLatin1String(name)), "office");
        trashed << LHFileManagementUndoActionMoveToTrash::moveToTrashActionWithSourceURL(
            url(path), url(platform::Trash::trashItem(path)), true);
    }
    controller->registerUndoMoveFilesToTrashGroupAction(
        std::make_shared<LHFileManagementUndoActionMoveToTrashGroup>(trashed), &undoManager, {});
    undoManager.undo();

    QWidget *window = controller->window();
    const auto rows = controller->moveFilesProgressViewControllers();
    const bool saved = screenshot::saveWindowOnceReady(
        window,
        [&] {
            return rows.size() == 2 && rows[0]->progressIndicator()->value() == 2 &&
                rows[1]->progressIndicator()->value() == 1;
        },
        program.output);
    gate.open();
    fixtures::waitUntil([&] { return controller->moveFilesProgressViewControllers().isEmpty(); });
    return saved ? 0 : 1;
}
