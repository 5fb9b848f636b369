// Takes two screenshots of the column view controller over a scanned tree, three folders deep
// with a text file selected in the last folder so that the preview column shows: light, then
// dark.
//   scripts/xvfb-run --tray build/bin/columnview_screenshot OUTPUT-PREFIX
// writes OUTPUT-PREFIX-light.png and OUTPUT-PREFIX-dark.png.
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Opens a folder tree three levels down in the column view controller, selects a text file at the
// bottom and saves the window in the light and then the dark look. main builds and scans the
// sample folders, then calls open() once per level. Each call depends on the one before, because
// the next column appears only after a row in the current one is selected. QuietTreeDelegate
// ignores the tree's notices, since main polls the tree and the browser instead.
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// Without bytes this creates an empty file: write() returns 0, which equals the size 0, so the
// result is true. A failed open or a short write gives false.
bool write(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The grab reads the screen, so the window must be visible and uncovered. The result is false only
// when the picture cannot be written.
bool save(QWidget *window, const QString &path)
{
    window->update();
    // Lets the preview and the cells finish drawing.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (!shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Returns the first row with this title, or -1 when there is none. open() polls on that -1 while
// the column is still filling.
qint64 rowOf(LHFileSystemBrowserView *browser, const QString &name, qint64 column)
{
    for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row)
        if (browser->itemAtRow(row, column)->fileTitle() == name)
            return row;
    return -1;
}

// Waits for the row, selects it, and then waits until the column to its right is the last one. For
// Garden in column 0 that means lastColumn() is 1. The row is looked up again after the wait, so
// the selection uses its current position.
bool open(LHFileSystemBrowserView *browser, const QString &name, qint64 column)
{
    if (!fixtures::waitUntil([&] { return rowOf(browser, name, column) >= 0; }))
        return false;
    browser->selectRow(rowOf(browser, name, column), column);
    return fixtures::waitUntil([&] { return browser->lastColumn() == column + 1; });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString prefix =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("columnview");
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Projects"));
    const QString deep = root + QStringLiteral("/Garden/Plans/Spring");
    // mkpath() also makes missing parents, so the first call creates Projects, Garden, Plans and
    // Spring in one go.
    bool made = QDir().mkpath(deep) && QDir().mkpath(root + QStringLiteral("/Archive")) &&
        QDir().mkpath(root + QStringLiteral("/Garden/Photos"));
    for (const QString &name :
         {QStringLiteral("/Budget.txt"), QStringLiteral("/Notes.md"),
          QStringLiteral("/Garden/Soil report.txt"), QStringLiteral("/Garden/Plans/Summer.txt"),
          QStringLiteral("/Garden/Plans/Spring/Seeds.txt")})
        made = made && write(root + name);
    // This is the one file with text in it, which gives the preview column something to show.
    made = made &&
        write(deep + QStringLiteral("/Planting list.txt"),
              "Tomatoes: 12\nBasil: 6\nCarrots: 2 rows\nSweet peas along the fence\n");
    if (!made) {
        std::fprintf(stderr, "could not make the folders\n");
        return 1;
    }

    QuietTreeDelegate treeDelegate;
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(root + u'/'));
    tree->setDelegate(&treeDelegate);
    tree->startScanning();
    // Opening columns starts only when neither a scan nor processing is under way, so rows do not
    // shift between lookup and selection.
    fixtures::waitUntil([&] { return !tree->isDoingHardScan() && !tree->isProcessing(); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Column view"));
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    LHFileManagerColumnBrowserViewController controller(tree);
    // This is turned off before the window is shown, so that column widths kept from an earlier
    // run do not change the picture.
    controller.setShouldRestoreColumnWidthsBetweenApplicationLaunches(false);
    window.layout()->addWidget(controller.view());
    window.resize(1100, 420);
    window.show();
    LHFileSystemBrowserView *browser = controller.browser();
    // Column 0 must exist before the first open(). The || chain stops at the first level that
    // fails. Spring's contents are in column 3, so selecting the text file there has to produce
    // column 4, the preview.
    if (!fixtures::waitUntil([&] { return browser->lastColumn() >= 0; }) ||
        !open(browser, QStringLiteral("Garden"), 0) || !open(browser, QStringLiteral("Plans"), 1) ||
        !open(browser, QStringLiteral("Spring"), 2) ||
        !open(browser, QStringLiteral("Planting list.txt"), 3)) {
        std::fprintf(stderr, "could not open the columns\n");
        return 1;
    }
    // Five columns may be wider than the 1100-pixel window, so the view is scrolled until the
    // preview is visible.
    browser->scrollColumnToVisible(browser->lastColumn());
    std::printf("status: %s\n", qPrintable(controller.selectionStatusDisplayString()));
    bool saved = save(&window, prefix + QStringLiteral("-light.png"));
    controller.setDarkModeEnabled(true);
    // save() stands before && saved, so the dark picture is taken even if the light one could not
    // be written.
    saved = save(&window, prefix + QStringLiteral("-dark.png")) && saved;
    tree->invalidateFolderWatch();
    return saved ? 0 : 1;
}
