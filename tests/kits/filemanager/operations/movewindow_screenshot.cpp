// Takes a screenshot of the move window on a real X server, to look at: a move into a folder and
// the put back of items from the trash (an undone move to the trash), both held partway.
//   scripts/xvfb-run --tray build/bin/movewindow_screenshot OUTPUT.png
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/files/Trash.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <condition_variable>
#include <cstdio>
#include <mutex>

using namespace copyfixtures;

using Row = LHMovesFilesInBackgroundProgressViewController;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir home, dir;
    usePrivateHome(home);
    QDir(dir.path()).mkpath(QStringLiteral("Drafts"));
    QDir(dir.path()).mkpath(QStringLiteral("Archive"));

    // Each job stops before its item named here until the picture is taken.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    const QStringList holdAt {QStringLiteral("chapter 3.txt"), QStringLiteral("budget.ods")};
    Row::setTestHookBeforeItem([gate, holdAt](const QUrl &item) {
        if (!holdAt.contains(QFileInfo(item.toLocalFile()).fileName()))
            return;
        std::unique_lock lock(gate->mutex);
        gate->cv.wait_for(lock, std::chrono::minutes(2), [&] { return gate->open; });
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
    const bool ready = rows.size() == 2 && fixtures::waitUntil([&] {
                           return window->isVisible() &&
                               window->frameGeometry().height() > window->geometry().height() &&
                               rows[0]->progressIndicator()->value() == 2 &&
                               rows[1]->progressIndicator()->value() == 1;
                       });
    if (!ready)
        std::fprintf(stderr, "the window did not reach the state to show\n");
    // Let the last layout and paint happen.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const QPixmap shot = window->screen()->grabWindow(
        0, window->frameGeometry().x(), window->frameGeometry().y(),
        window->frameGeometry().width(), window->frameGeometry().height());
    const bool saved = shot.save(QString::fromLocal8Bit(argv[1]));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->cv.notify_all();
    fixtures::waitUntil([&] { return controller->moveFilesProgressViewControllers().isEmpty(); });
    Row::setTestHookBeforeItem({});
    return saved && ready ? 0 : 1;
}
