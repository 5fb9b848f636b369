// Takes a screenshot of the column browser on a real X server, to look at: three columns deep,
// files with tag dots, and one file being copied in (dimmed name and progress bar).
//   scripts/xvfb-run --tray build/bin/columnbrowser_screenshot OUTPUT.png
#include "filemanager/display/LHFinderTagKit.h"
#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/thumbnails/FileIcons.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

// Lets the tree scan with a delegate set while the browser is driven by hand in main().
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// Stands in for the column controller: icons from the theme, tags by file name.
class ShowingController : public QObject, public LHDirectoryTreeFileSystemBrowserDelegate
{
public:
    // Keyed by file title. A title that isn't listed yields an empty list, so its cell gets the
    // image made for no tags.
    QHash<QString, QStringList> tags;
    void willDisplayCell(LHFileSystemBrowserView *, LHFileSystemBrowserCell *cell, qint64,
                         qint64) override
    {
        // A cell can come without an item, and is then left as it is.
        const auto item = cell->itemValue();
        if (!item)
            return;
        cell->setImage(platform::FileIcons::iconForFile(item->fileURL().toLocalFile())
                           .pixmap(32, 32)
                           .toImage());
        cell->setTagImage(imageFromFinderTagNames(tags.value(item->fileTitle())));
    }
};

// Makes the parent folders first, so callers can write a deep path directly. A file that can't be
// opened is skipped silently.
void write(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

// Builds a sample folder, opens it column by column, grabs the window from the screen and saves
// the picture. Returns 2 without an output path, 1 if the picture couldn't be saved or the window
// never became ready, and 0 otherwise.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Prepared before the first cell asks for an icon.
    platform::FileIcons::ensureIconTheme();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Home"));
    for (const char *name : {"Documents/", "Music/", "Pictures/", "Projects/2026/",
                             "Projects/Archive/", "Projects/Website/", "readme.txt", "todo.md"})
        QLatin1String(name).endsWith(QLatin1Char('/'))
            ? void(QDir().mkpath(root + u'/' + QLatin1String(name)))
            : write(root + u'/' + QLatin1String(name));
    for (const char *name :
         {"Budget.ods", "Q1 report.pdf", "Q2 draft.odt", "Roadmap.md", "Team photo.jpg"})
        write(root + QStringLiteral("/Projects/2026/") + QLatin1String(name));
    const QString copying = root + QStringLiteral("/Projects/2026/Q2 draft.odt");
    CopyFileInBackgroundProgressPoster poster(QUrl::fromLocalFile(copying));

    QuietTreeDelegate treeDelegate;
    auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(root + u'/'));
    tree->setDelegate(&treeDelegate);
    tree->setArrangeFilesPolicy(1);
    tree->startScanning();
    // The result is not checked here: if the scan fails, the columns don't open and the readiness
    // test near the end yields exit code 1.
    fixtures::waitUntil([&] { return !tree->isDoingHardScan() && !tree->isProcessing(); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Columns"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *browser = new LHFileSystemBrowserView(&window);
    layout->addWidget(browser);
    ShowingController controller;
    const QStringList colours = LHFinderTagMenuItem::colourTagNames();
    // mid(0, 2) takes the first two colour names, so this file shows two dots and the others one
    // each.
    controller.tags.insert(QStringLiteral("Q1 report.pdf"), colours.mid(0, 2));
    controller.tags.insert(QStringLiteral("Roadmap.md"), colours.mid(3, 1));
    controller.tags.insert(QStringLiteral("Projects"), colours.mid(4, 1));
    controller.tags.insert(QStringLiteral("Q2 draft.odt"), colours.mid(1, 1));
    auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
    // The tree's adapter and the cell delegate are both attached before column zero is loaded, so
    // its first rows already have their data, icons and tags.
    side->registerTreeAsDelegateOfBrowser(browser);
    side->setBrowserDelegate(&controller);
    browser->setRowHeight(13 + 6);
    window.resize(760, 300);
    window.show();
    browser->loadColumnZero();

    const auto rowOf = [&](const QString &name, qint64 column) -> qint64 {
        for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row) {
            if (browser->itemAtRow(row, column)->fileTitle() == name)
                return row;
        }
        return -1;
    };
    browser->selectRow(rowOf(QStringLiteral("Projects"), 0), 0);
    // A column fills only after its parent is selected, so each level is awaited before the next
    // selection. The 5 awaited below is the number of files written to the 2026 folder.
    fixtures::waitUntil([&] { return rowOf(QStringLiteral("2026"), 1) >= 0; });
    browser->selectRow(rowOf(QStringLiteral("2026"), 1), 1);
    fixtures::waitUntil([&] { return browser->numberOfRowsInColumn(2) == 5; });
    // Progress is posted once the file's row exists, and the wait that follows lets the report
    // reach the item.
    poster.postProgress(0.45);
    fixtures::waitUntil([&] {
        const auto item = browser->itemAtRow(rowOf(QStringLiteral("Q2 draft.odt"), 2), 2);
        return item && item->isFileURLCurrentlyBeingCopied();
    });
    // Reloaded once the item knows it is being copied, so the column is shown in that state. A
    // different file is then selected, which keeps the highlight off the copied one.
    browser->reloadColumn(2);
    browser->selectRow(rowOf(QStringLiteral("Q1 report.pdf"), 2), 2);
    browser->columnListView(2)->setFocus();

    // The frame is taller than the content only once the window manager has added its title bar.
    // The grab below uses the frame's rectangle, so it has to wait for that.
    const bool ready = fixtures::waitUntil([&] {
        return window.isVisible() && window.frameGeometry().height() > window.geometry().height() &&
            browser->lastColumn() == 2;
    });
    // The condition is never true, so this is a fixed pause of 400 ms that leaves time for the
    // last repaints.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    const QRect frame = window.frameGeometry();
    // Window 0 is the whole screen, cut to the frame's rectangle, so the title bar is in the
    // picture too.
    const QPixmap shot =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(output);
    // Finished only after the grab, since the progress bar has to be showing in the picture.
    poster.postFinished();
    tree->invalidateFolderWatch();
    return saved && ready ? 0 : 1;
}
