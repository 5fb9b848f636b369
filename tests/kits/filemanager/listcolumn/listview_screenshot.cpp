// Takes screenshots of the list view controller on a real X server, to look at: mixed files
// sorted by size, largest first, with the Kind column hidden; a row while a file is copied in;
// a rename with the base name selected; the dark look.
//   scripts/xvfb-run --tray build/bin/listview_screenshot OUTPUT_FOLDER
#include "../display/PaneHost.h"
#include "../operations/CopyJobFixtures.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewCellDelegate.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "support/FolderFixtures.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <sys/xattr.h>

using namespace fixtures;

namespace {

// Takes four pictures of the list view controller: sorted by size, during a copy, during a rename
// and in the dark look. One window, tree and controller serve all four, so each step starts from
// the state the last one left, and their order matters. The results of waits gather in ok and
// those of grabs in saved. The new call always stands before the old value, so a failed step does
// not skip the later ones. tag() writes comma-separated names into an extended attribute with a
// system call.
bool tag(const QString &path, const char *tags)
{
    return ::setxattr(native(path).constData(), "user.xdg.tags", tags, strlen(tags), 0) == 0;
}

// Lets the loader fill the cells and the window repaint before the grab.
bool shoot(QWidget *window, const QString &path)
{
    // The condition never holds, so the full 700 ms pass whether or not the cells are ready
    // sooner.
    waitUntil([] { return false; }, std::chrono::milliseconds(700));
    // Grabbing the frame's rectangle from window 0, the whole screen, brings the title bar into
    // the picture.
    const QRect frame = window->frameGeometry();
    return window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(path);
}

} // namespace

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
    const QString root = dir.filePath(QStringLiteral("Projects"));
    const QString source = dir.filePath(QStringLiteral("source"));
    // The source folder lies beside Projects, so backup.tar is no row until it is copied in. Its
    // size, 32 << 20, is 33,554,432 bytes, which leaves room to hold the copy part of the way
    // through.
    bool ok = makeFolder(root) && makeFolder(source) &&
        makeFolder(root + QStringLiteral("/Drafts")) &&
        makeFile(root + QStringLiteral("/Report.pdf"), QByteArray(180000, 'r')) &&
        makeFile(root + QStringLiteral("/notes.txt"), QByteArray(1200, 'n')) &&
        makeFile(root + QStringLiteral("/photo.png"), QByteArray(2400000, 'p')) &&
        makeFile(root + QStringLiteral("/budget.csv"), QByteArray(56000, 'b')) &&
        makeFile(root + QStringLiteral("/song.mp3"), QByteArray(4100000, 's')) &&
        makeFile(root + QStringLiteral("/index.html"), QByteArray(9000, 'h')) &&
        makeFile(source + QStringLiteral("/backup.tar"), QByteArray(32 << 20, 't'));
    ok = ok && tag(root + QStringLiteral("/Report.pdf"), "Red,Blue") &&
        tag(root + QStringLiteral("/photo.png"), "Green");

    Host host;
    host.setWindowTitle(QStringLiteral("Projects"));
    host.resize(880, 330);
    auto tree = LHDirectoryTree::initWithRootURL(folderURL(root));
    tree->restoreState();
    LHFileManagerListViewController controller(tree);
    controller.setIsActiveViewController(true);
    controller.setCanArrangeFilesUsingArrangeFilesByPolicy(true);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller.view());
    host.show();
    tree->startScanning();
    LHFileManagerListOutlineView *outline = controller.outlineView();
    // Seven rows are expected: the folder Drafts and six files.
    ok = waitUntil([&] { return outline->numberOfRows() == 7 && !tree->isProcessing(); }) && ok;

    // 1. Sorted by size, largest first, Kind hidden.
    controller.arrangeFilesBySizeDescending(nullptr);
    // The column is hidden by triggering its entry in the header menu, as a click would. The entry
    // is found by its text, which therefore has to match exactly.
    for (QAction *item : controller.headerMenu()->actions()) {
        if (item->text() == QLatin1String("Kind"))
            item->trigger();
    }
    // song.mp3 has 4,100,000 bytes and the next largest file, photo.png, has 2,400,000. Seeing
    // song.mp3 in row 0 shows that the new order has taken effect.
    ok = waitUntil([&] {
             const auto first = outline->itemAtRow(0);
             return first && first->fileTitle() == QLatin1String("song.mp3");
         }) &&
        ok;
    bool saved = shoot(&host, out.filePath(QStringLiteral("listview-sorted-by-size.png")));

    // 2. A file being copied in, held half-way.
    copyfixtures::CopyGate gate;
    LHCopyFilesProgressWindowController *window =
        LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
    window->beginToCopyItemsAtURLs({QUrl::fromLocalFile(source + QStringLiteral("/backup.tar"))},
                                   folderURL(root), &host.manager, QStringLiteral("shot"));
    // The gate needs the job's file manager, which is reached through its progress controller, so
    // it can be set only after the copy has begun. last() must not be called on an empty list,
    // hence the check. 8 << 20 is 8,388,608 bytes, a quarter of the file.
    if (!window->filesCopyingProgressViewControllers().isEmpty())
        gate.holdAfter(window->filesCopyingProgressViewControllers().last()->fileManager(),
                       8 << 20);
    auto *cells = qobject_cast<LHFileManagerListViewCellDelegate *>(outline->itemDelegate());
    ok = waitUntil(
             [&] {
                 // The copy is ready to be pictured when a row titled backup.tar exists and its
                 // cell shows progress. Item and cell can both be null while the list is changing,
                 // so each is tested before use.
                 for (qint64 row = 0; row < outline->numberOfRows(); ++row) {
                     const auto item = outline->itemAtRow(row);
                     if (item && item->fileTitle() == QLatin1String("backup.tar")) {
                         const auto cell = cells->cellForIndex(outline->indexForRow(row));
                         return cell && !cell->progressHidden();
                     }
                 }
                 return false;
             },
             std::chrono::seconds(30)) &&
        ok;
    // The grab reads screen pixels, so the host has to lie above other windows, such as one
    // showing the copy's progress.
    host.raise();
    host.activateWindow();
    saved = shoot(&host, out.filePath(QStringLiteral("listview-copy-in-progress.png"))) && saved;
    // The gate must open before the wait, because a copy that is still held could not finish and
    // leave the list.
    gate.open();
    ok = waitUntil([&] { return window->filesCopyingProgressViewControllers().isEmpty(); },
                   std::chrono::seconds(30)) &&
        ok;

    // 3. A rename with the name before the extension selected.
    host.activateWindow();
    for (qint64 row = 0; row < outline->numberOfRows(); ++row) {
        if (outline->itemAtRow(row)->fileTitle() == QLatin1String("Report.pdf")) {
            // The row is selected before its title is opened for editing, so the picture shows
            // both.
            controller.attemptToSelectItems({outline->itemAtRow(row)});
            ok = outline->startTitleEditingSessionForRow(row) && ok;
        }
    }
    saved = shoot(&host, out.filePath(QStringLiteral("listview-rename.png"))) && saved;
    // The original name is put back before setFocus() takes the focus from the editor, so ending
    // the edit leaves the file's name as it was.
    if (outline->titleEditor())
        outline->titleEditor()->setText(QStringLiteral("Report.pdf"));
    outline->setFocus();

    // 4. Dark.
    controller.setDarkModeEnabled(true);
    saved = shoot(&host, out.filePath(QStringLiteral("listview-dark.png"))) && saved;
    tree->invalidateFolderWatch();
    // The status is 0 only if every picture was saved and each set-up step and wait succeeded.
    return saved && ok ? 0 : 1;
}
