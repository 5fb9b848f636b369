// Takes a screenshot of the copy window on a real X server, to look at: two jobs copying (held
// partway) and a third waiting.
//   scripts/xvfb-run --tray build/bin/copywindow_screenshot OUTPUT.png
#include "CopyJobFixtures.h"
#include "WindowScreenshot.h"

#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include <QProgressBar>
#include <QWidget>

using namespace copyfixtures;

// Each held job stops a little way into its first file, so that its row shows progress.
constexpr qint64 HeldAfterBytes = 1024 * 1024;

int main(int argc, char **argv)
{
    screenshot::Program program(argc, argv,
                                {QStringLiteral("Holiday Photos"), QStringLiteral("Backup")});
    if (program.output.isEmpty())
        return 2;
    const QTemporaryDir &dir = program.dir;
    auto *controller =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    const QUrl backup = folderUrl(dir.filePath(QStringLiteral("Backup")));

    CopyGate gate;
    QList<QUrl> photos;
    for (const char *name : {"beach.jpg", "harbour.jpg", "sunset.jpg"})
        photos.append(
            url(writeFile(dir.filePath(QStringLiteral("Holiday Photos/") + QLatin1String(name)),
                          QByteArray(8 * 1024 * 1024, 'p'))));
    controller->beginToCopyItemsAtURLs(photos, backup, nullptr, {});
    gate.holdAfter(controller->filesCopyingProgressViewControllers().last()->fileManager(),
                   HeldAfterBytes);
    const QString report = writeFile(dir.filePath(QStringLiteral("Annual report.pdf")),
                                     QByteArray(8 * 1024 * 1024, 'r'));
    controller->beginToCopyItemsAtURLs({url(report)}, backup, nullptr, {});
    gate.holdAfter(controller->filesCopyingProgressViewControllers().last()->fileManager(),
                   HeldAfterBytes);
    const QString notes = writeFile(dir.filePath(QStringLiteral("notes.txt")), "notes");
    controller->beginToCopyItemsAtURLs({url(notes)}, backup, nullptr, {});

    QWidget *window = controller->window();
    const auto rows = controller->filesCopyingProgressViewControllers();
    const bool saved = screenshot::saveWindowOnceReady(
        window,
        [&] {
            return rows[0]->progressIndicator()->value() > 0 &&
                rows[1]->progressIndicator()->value() > 0;
        },
        program.output);
    gate.open();
    fixtures::waitUntil(
        [&] { return controller->filesCopyingProgressViewControllers().isEmpty(); });
    return saved ? 0 : 1;
}
