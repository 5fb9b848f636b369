// Takes a screenshot of the list right after New Folder on a real X server, to look at: the new
// row selected and its name open for editing.
//   scripts/xvfb-run --tray build/bin/listnewfolder_screenshot OUTPUT_FOLDER
#include "../display/PaneHost.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "support/FolderFixtures.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

using namespace fixtures;

// Starts New Folder in a list of five entries and grabs the window while the new row's name is
// being edited. main makes the entries in a temporary folder, lets the tree scan them and calls
// the controller only when the list has settled. The steps depend on each other, so a wait that
// fails ends the run with 1, while a missing argument gives 2.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir home;
    QTemporaryDir dir;
    if (!useAsHome(home) || !dir.isValid())
        return 1;
    for (const char *name : {"Budget.ods", "Notes.txt", "Photos", "Report.pdf", "Zebra.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Photos becomes the one folder, and each of the other names becomes a file of one byte.
        if (!(QString::fromLatin1(name) == QLatin1String("Photos") ? makeFolder(path)
                                                                   : makeFile(path, "x")))
            return 1;
    }
    Host host;
    auto tree = LHDirectoryTree::initWithRootURL(folderURL(dir.path()));
    tree->restoreState();
    LHFileManagerListViewController controller(tree);
    controller.setIsActiveViewController(true);
    host.resize(760, 320);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller.view());
    host.show();
    LHFileManagerListOutlineView *outline = controller.outlineView();
    tree->startScanning();
    // The five rows match the five names above. Waiting for processing to end as well keeps a late
    // update from disturbing the edit.
    if (!waitUntil([&] { return !tree->isProcessing() && outline->numberOfRows() == 5; }))
        return 1;
    controller.createNewUntitledDirectory(nullptr);
    // titleEditor() can be null until editing starts, so the pointer is tested before its
    // visibility.
    if (!waitUntil([&] { return outline->titleEditor() && outline->titleEditor()->isVisible(); }))
        return 1;
    // repaint() draws at once, and processEvents() handles what is still queued, so the grab does
    // not catch an older state of the window.
    host.repaint();
    QApplication::processEvents();
    // The frame is in screen coordinates and includes the title bar, which fits a grab of window
    // 0, the whole screen.
    const QRect frame = host.frameGeometry();
    const bool saved = host.screen()
                           ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                           .save(out.filePath(QStringLiteral("list-new-folder.png")));
    tree->invalidateFolderWatch();
    return saved ? 0 : 1;
}
