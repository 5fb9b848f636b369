// Takes a screenshot of the icon view on a real X server, to look at: a folder of a few files in
// which a new folder was just made and its title is being edited in place.
//   scripts/xvfb-run --tray build/bin/iconview_newfolder_screenshot OUTPUT.png
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    fixtures::TestFolder folder;
    for (const char *name : {"Notes.txt", "Report.pdf", "Photos", "Budget.ods"}) {
        const QString file = QString::fromLatin1(name);
        if (file == QLatin1String("Photos") ? !QDir().mkpath(folder.path(file))
                                            : !folder.file(file, "x"))
            return 1;
    }
    LHFileManagerImageBrowserViewController controller(folder.folderURL(), 0);
    controller.setIsActiveViewController(true);
    QWidget *view = controller.view();
    view->resize(520, 320);
    view->setWindowTitle(QStringLiteral("Icon view"));
    view->show();
    const auto shows = [&](qint64 count) {
        return fixtures::waitUntil([&] {
            return controller.fileTree() && !controller.fileTree()->isProcessing() &&
                controller.imageBrowserView()->numberOfItemsInSection(0) == count;
        });
    };
    if (!shows(4))
        return 1;
    controller.createNewUntitledDirectory(nullptr);
    const bool editing = shows(5) &&
        fixtures::waitUntil([&] { return controller.imageBrowserView()->inEditingSession(); });
    // Let the editor and the icons paint.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const QRect frame = view->frameGeometry();
    const QPixmap shot =
        view->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(QString::fromLocal8Bit(argv[1])) && editing ? 0 : 1;
}
