// Takes a screenshot of the copy window on a real X server, to look at: two jobs copying (held
// partway) and a third waiting.
//   scripts/xvfb-run --tray build/bin/copywindow_screenshot OUTPUT.png
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace copyfixtures;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir home, dir;
    usePrivateHome(home);
    QDir(dir.path()).mkpath(QStringLiteral("Holiday Photos"));
    QDir(dir.path()).mkpath(QStringLiteral("Backup"));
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
    gate.hold(controller->filesCopyingProgressViewControllers().last()->fileManager());
    const QString report = writeFile(dir.filePath(QStringLiteral("Annual report.pdf")),
                                     QByteArray(8 * 1024 * 1024, 'r'));
    controller->beginToCopyItemsAtURLs({url(report)}, backup, nullptr, {});
    gate.hold(controller->filesCopyingProgressViewControllers().last()->fileManager());
    const QString notes = writeFile(dir.filePath(QStringLiteral("notes.txt")), "notes");
    controller->beginToCopyItemsAtURLs({url(notes)}, backup, nullptr, {});

    QWidget *window = controller->window();
    const auto rows = controller->filesCopyingProgressViewControllers();
    const bool ready = fixtures::waitUntil([&] {
        return window->isVisible() &&
            window->frameGeometry().height() > window->geometry().height() &&
            rows[0]->progressIndicator()->value() > 0 && rows[1]->progressIndicator()->value() > 0;
    });
    if (!ready)
        std::fprintf(stderr, "the window did not reach the state to show\n");
    // Let the last layout and paint happen.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const QPixmap shot = window->screen()->grabWindow(
        0, window->frameGeometry().x(), window->frameGeometry().y(),
        window->frameGeometry().width(), window->frameGeometry().height());
    const bool saved = shot.save(QString::fromLocal8Bit(argv[1]));
    gate.open();
    fixtures::waitUntil(
        [&] { return controller->filesCopyingProgressViewControllers().isEmpty(); });
    return saved && ready ? 0 : 1;
}
