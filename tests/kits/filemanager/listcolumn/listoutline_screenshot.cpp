// Takes screenshots of the list on a real X server, to look at: a folder with an expanded
// subfolder, tagged files and a hidden file, in the light and the dark look.
//   scripts/xvfb-run --tray build/bin/listoutline_screenshot LIGHT.png DARK.png
#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineViewRowDataLoader.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "support/FolderFixtures.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>
#include <sys/xattr.h>

using namespace fixtures;

namespace {

// Shows a folder with one expanded subfolder in the list outline view and saves the window in a
// light and a dark look. main makes and tags the files, then connects loader, view and tree by
// hand, without a view controller. After the scan it opens Projects, waits until the loader's
// queue is empty and calls shoot() before and after the switch to dark. tag() writes
// comma-separated names straight into an extended attribute and gives false when the system call
// fails.
bool tag(const QString &path, const char *tags)
{
    return ::setxattr(native(path).constData(), "user.xdg.tags", tags, strlen(tags), 0) == 0;
}

// setColor() without a colour group sets the active, inactive and disabled colours alike.
// Placeholder text is the normal text colour with an alpha of 0x90, 144 of 255, so it is a little
// over half opaque.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::PlaceholderText, QColor(0xe8, 0xe8, 0xe8, 0x90));
    palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x5f, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Waits a fixed 600 ms and then grabs the frame of the top-level window that holds the view.
// Window 0 is the whole screen, so the title bar is included and anything lying over the window
// would be too.
bool shoot(LHFileManagerListOutlineView &view, const QString &path)
{
    waitUntil([] { return false; }, std::chrono::milliseconds(600));
    QWidget *window = view.window();
    const QRect frame = window->frameGeometry();
    return window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(path);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LIGHT.png DARK.png\n", argv[0]);
        return 2;
    }
    // Setting the style keeps the look independent of the desktop's own. Fusion draws from the
    // palette, which the dark shot relies on.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QTemporaryDir home;
    useAsHome(home);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Documents");
    bool ok = makeFolder(root) && makeFolder(root + QStringLiteral("/Projects")) &&
        makeFile(root + QStringLiteral("/Projects/plan.md"), QByteArray(2400, 'p')) &&
        makeFile(root + QStringLiteral("/Projects/budget.csv"), QByteArray(18000, 'b')) &&
        makeFolder(root + QStringLiteral("/Receipts")) &&
        makeFile(root + QStringLiteral("/Annual report.pdf"), QByteArray(1200000, 'r')) &&
        makeFile(root + QStringLiteral("/holiday.png"), QByteArray(540000, 'h')) &&
        makeFile(root + QStringLiteral("/notes.txt"), QByteArray(320, 'n')) &&
        makeFile(root + QStringLiteral("/.private-notes"), QByteArray(90, 'x'));
    ok = ok && tag(root + QStringLiteral("/Annual report.pdf"), "red,blue") &&
        tag(root + QStringLiteral("/notes.txt"), "green");
    // A failure here does not end the run. The pictures are still taken, and ok turns the exit
    // status into 1.
    if (!ok)
        std::fprintf(stderr, "could not make the folder\n");

    // The loader is declared before the view, so it outlives the view when main returns.
    LHFileManagerListOutlineViewRowDataLoader loader;
    LHFileManagerListOutlineView view;
    view.setWindowTitle(QStringLiteral("Documents"));
    view.resize(980, 300);
    loader.setOutlineView(&view);
    loader.setFontSize(13);
    // The row height is worked out from the same size 13 that the loader's font uses, so the two
    // must be changed together. The cast drops any fraction.
    view.setRowHeight(int(loader.preferredRowHeightForFontSize(13)));
    // The value 2 makes the tree include hidden files, so .private-notes gets a row.
    const auto tree = LHDirectoryTree::initWithRootURL(folderURL(root), 2);
    tree->registerTreeAsDatasourceOfOutlineView(&view);
    view.syncTableHeaderStateWithArrangeFilesPolicy(1);
    view.show();
    tree->startScanning();
    waitUntil([&] {
        return !tree->isDoingHardScan() && !tree->isProcessing() && view.numberOfRows() >= 7;
    });
    // The widths are 220, 200 and five times 110, 970 pixels in all, which fits in the 980-pixel
    // view.
    view.header()->resizeSection(0, 220);
    for (int column = 1; column < 7; ++column)
        view.header()->resizeSection(column, column == 1 ? 200 : 110);

    // Open the subfolder once the tree has read it.
    for (qint64 row = 0; row < view.numberOfRows(); ++row) {
        const auto item = view.itemAtRow(row);
        if (item && item->fileTitle() == QLatin1String("Projects")) {
            // children() is called for its effect of getting the subfolder read, and its result is
            // dropped. The wait after it makes sure the contents are there before the row is
            // expanded.
            item->children();
            waitUntil([&] { return !item->isProcessingChildren(); });
            view.expand(view.indexForRow(row));
            // The index is fetched again, because a plain QModelIndex should not be kept across
            // changes to the model. If no child rows turn up within a second, the item is
            // reloaded.
            const QModelIndex index = view.indexForRow(row);
            if (!waitUntil([&] { return view.model()->rowCount(index) > 0; },
                           std::chrono::seconds(1)))
                view.reloadItem(item, true);
            // Once Projects is expanded, the row right after it is its first child, so that child
            // gets selected.
            view.selectRowIndexes(platform::IndexSet(row + 1));
            break;
        }
    }
    view.setFocus();
    // Let every visible value load.
    waitUntil([&] { return loader.metaDataLoaderQueue().operationCount() == 0; });
    view.viewport()->update();
    bool saved = shoot(view, QString::fromLocal8Bit(argv[1]));

    // Two switches are needed: the palette for what is drawn in the application's colours, and the
    // view's own dark mode.
    app.setPalette(darkPalette());
    view.setDarkModeEnabled(true);
    view.viewport()->update();
    // shoot() comes before && saved, so the dark picture is taken even if the light one failed.
    saved = shoot(view, QString::fromLocal8Bit(argv[2])) && saved;
    tree->invalidateFolderWatch();
    return saved && ok ? 0 : 1;
}
