// An effect on a 24-megapixel photo in its image window: the main thread's time for applying
// "mono" from the effects panel, its undo snapshot included, against the same effect alone on the
// same picture. The snapshot's PNG is written off the main thread; when its file was complete is
// reported beside.
#include "BenchPictures.h"
#include "BenchUtil.h"

#include "documents/DocumentController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"
#include "documents/ImageEditPanel.h"

#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    platform::PrivateTemporaryFolder::setRootPathForTesting(dir.filePath(QStringLiteral("cache")));
    const QString path = dir.filePath(QStringLiteral("photo.bmp"));
    if (!QImageWriter(path, "bmp").write(bench::photo(6000, 4000)))
        return 1;
    constexpr int Rounds = 5;

    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new ImageDocument; });
    ImageDocument *document = nullptr;
    controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                             [&](Document *opened, bool, const platform::Error &) {
                                                 document = qobject_cast<ImageDocument *>(opened);
                                             });
    ImageDocumentWindowController *window = document ? document->imageWindowController() : nullptr;
    if (!window)
        return 1;
    window->window()->repaint();
    window->imageFiltersToolbarAction();
    ImageEditPanel *panel = ImageEditPanel::sharedImageEditPanel();
    const QImage original = window->image();

    double ours = 1e300;
    double complete = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!panel->applyEffect(imageeffects::Effect::Mono))
            return 1;
        ours = std::min(ours, timer.nsecsElapsed() / 1e6);
        fixtures::waitUntil([&] { return window->snapshotQueue()->operationCount() == 0; },
                            fixtures::WaitTimeout, fixtures::Turn::Spin);
        complete = std::min(complete, timer.nsecsElapsed() / 1e6);
        // Each round applies the effect to the same picture.
        window->window()->repaint();
        document->undoManager()->undo();
        fixtures::waitUntil([&] { return window->snapshotQueue()->operationCount() == 0; });
    }
    const double baseline = bench::bestOf(Rounds, [&] {
        if (imageeffects::applied(original, imageeffects::Effect::Mono).isNull())
            std::abort();
    });
    std::printf("imageedit-snapshot: PNG file complete %.3fms after the edit began\n", complete);
    bench::report("imageedit", ours, baseline, "ms");
    // The snapshots go with the window, before the scratch folder does.
    const QString folder = window->snapshotFolder();
    document->close();
    fixtures::waitUntil([&] { return !QFileInfo::exists(folder); });
    return 0;
}
