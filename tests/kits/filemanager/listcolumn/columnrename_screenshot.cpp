// Takes two screenshots of the column browser driven by the column controller over a scanned
// tree: the cells as the controller fills them (icons, tag dots, a faded hidden file) and a rename
// open in place on a file.
//   scripts/xvfb-run --tray build/bin/columnrename_screenshot OUTPUT-PREFIX
// writes OUTPUT-PREFIX-cells.png and OUTPUT-PREFIX-rename.png.
#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Shows a scanned folder in a column browser run by the editing controller, and saves one picture
// of the filled cells and one with a rename open. main makes tagged sample files, scans them,
// links tree, browser and controller, and waits for the row data loader before the first shot. It
// then selects Report.pdf, starts editing its name and takes the second. The tree's notices go to
// QuietTreeDelegate, which ignores them, because main polls the tree to learn when the scan is
// over.
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// Repaints the window, waits a fixed time and grabs it from the screen, so the window must be
// visible and uncovered. It returns false only when the picture cannot be written.
bool save(QWidget *window, const QString &path)
{
    window->update();
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (!shot.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString prefix =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("columnrename");
    QTemporaryDir dir;
    const QString tags = QLatin1String(platform::FileFacts::TagsAttribute);
    for (const char *name : {"Budget.ods", "Holiday.png", "Notes.txt", "Report.pdf", ".profile",
                             "script.sh", "song.mp3"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
    }
    QDir(dir.path()).mkdir(QStringLiteral("Projects"));
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Report.pdf")), tags,
                                           "Red,Blue");
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Notes.txt")), tags,
                                           "Green");
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Projects")), tags,
                                           "Orange,Purple,Yellow");

    // The tree is given the plain address of this object, so it is declared first and destroyed
    // after main's own handle to the tree.
    QuietTreeDelegate treeDelegate;
    // Hidden files shown, so that the hidden one appears faded.
    const auto tree = LHDirectoryTree::initWithRootURL(fixtures::folderURL(dir.path()), 2);
    tree->setDelegate(&treeDelegate);
    tree->startScanning();
    // Both states must be clear at the same moment, because the rows are counted once below and
    // that count has to be final.
    fixtures::waitUntil([&] { return !tree->isDoingHardScan() && !tree->isProcessing(); });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Column"));
    // The browser needs no delete here: adding it to the layout makes the controller's view its
    // parent. That view goes into the window in the same way.
    auto *browser = new LHFileSystemBrowserView;
    LHNSBrowserEditingSessionHandlerBaseClassViewController controller;
    controller.setBrowser(browser);
    controller.view()->layout()->addWidget(browser);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller.view());
    controller.setFileTree(tree);
    // The tree's browser-side object is registered with the browser and gets the controller as its
    // own delegate. These links must be in place before loadColumnZero() asks for rows.
    const auto side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
    side->registerTreeAsDelegateOfBrowser(browser);
    side->setBrowserDelegate(&controller);
    window.resize(420, 260);
    window.show();
    browser->loadColumnZero();
    browser->setWidthOfColumn(260, 0);

    // Eight rows are expected, seven files and Projects, since the hidden .profile is shown too.
    const qint64 rows = browser->numberOfRowsInColumn(0);
    const auto loader = controller.rowDataLoader();
    // Every value loaded, then every cell filled again so that the hidden file fades.
    fixtures::waitUntil([&] {
        // The queue can also be empty before any loading has started, so the cache must hold as
        // many entries as there are rows.
        return loader->metadataLoaderQueue().operationCount() == 0 &&
            loader->isHiddenFileCache().count() == rows;
    });
    for (qint64 row = 0; row < rows; ++row)
        browser->cellForRow(row, 0);
    if (!save(&window, prefix + QStringLiteral("-cells.png")))
        return 1;

    // The row is found by its title, so the sort order does not matter. It is selected first and
    // then opened for editing.
    for (qint64 row = 0; row < rows; ++row) {
        if (browser->itemAtRow(row, 0)->fileTitle() == QLatin1String("Report.pdf")) {
            browser->selectRow(row, 0);
            browser->editItemAtIndexPath(row, 0, true);
        }
    }
    const bool saved = save(&window, prefix + QStringLiteral("-rename.png"));
    // The edit is ended without a rename once it has been pictured, before the tree and the
    // widgets go away.
    browser->cancelOperation();
    tree->invalidateFolderWatch();
    // A failed first shot has already returned 1, so only the second one decides here.
    return saved ? 0 : 1;
}
