// Takes a screenshot of one browser column whose cells are filled by the row data loader: file
// icons, tag dots and faded hidden files.
//   scripts/xvfb-run --tray build/bin/columncells_screenshot OUTPUT.png
#include "filemanager/listcolumn/LHFileManagerColumnViewRowDataLoader.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHFileSystemBrowserDelegate.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using ItemPtr = LHFileURLImageBrowserItemPtr;

// Fills one browser column from a hand-built list of items and grabs it from the screen. main
// makes sample entries in a temporary folder, tags three of them and stores one item for each in
// the child cache of a root item. The delegate answers the browser's questions from that cache and
// passes each cell it is told about to the row data loader. Both root and loader are plain fields
// set by main, and the loader has to be there before cells are displayed, because willDisplayCell
// uses it without a null check.
class FillingDelegate : public LHFileSystemBrowserDelegate
{
public:
    ItemPtr root;
    std::shared_ptr<LHFileManagerColumnViewRowDataLoader> loader;

    ItemPtr rootItemForBrowser(LHFileSystemBrowserView *) override { return root; }
    qint64 numberOfChildrenOfItem(LHFileSystemBrowserView *, const ItemPtr &item) override
    {
        // A null item, or one whose cache was not set, counts as having no children. A caller that
        // stays within this count therefore never reaches the unchecked cache access in child().
        const auto children = item ? item->childrenCache() : nullptr;
        return children ? children->count() : 0;
    }
    ItemPtr child(LHFileSystemBrowserView *, qint64 index, const ItemPtr &item) override
    {
        return item->childrenCache()->at(index);
    }
    bool isLeafItem(LHFileSystemBrowserView *, const ItemPtr &item) override
    {
        return !item->doesFileURLRepresentDirectory();
    }
    void willDisplayCell(LHFileSystemBrowserView *, LHFileSystemBrowserCell *cell, qint64 row,
                         qint64 column) override
    {
        loader->loadImagesForCell(cell, row, column);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("columncells.png");
    QTemporaryDir dir;
    const QString tags = QLatin1String(platform::FileFacts::TagsAttribute);
    // The files stay empty, since only names and tags matter here. The leading dot makes .profile
    // the hidden entry.
    for (const char *name : {"Budget.ods", "Holiday.png", "Notes.txt", "Report.pdf", ".profile",
                             "script.sh", "song.mp3"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
    }
    QDir(dir.path()).mkdir(QStringLiteral("Projects"));
    // Tags are stored as one comma-separated value, so the rows end up with none, one, two or
    // three tags.
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Report.pdf")), tags,
                                           "Red,Blue");
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Notes.txt")), tags,
                                           "Green");
    platform::ExtendedAttributes::setValue(dir.filePath(QStringLiteral("Projects")), tags,
                                           "Orange,Purple,Yellow");

    ItemPtr root = LHFileURLImageBrowserItem::itemWithFileURL(fixtures::folderURL(dir.path()));
    QList<ItemPtr> children;
    // Without QDir::Hidden the listing would leave out .profile, and without NoDotAndDotDot the
    // folder itself and its parent would become rows. The result is eight children: seven files
    // and Projects.
    for (const QFileInfo &each :
         QDir(dir.path())
             .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        children.append(LHFileURLImageBrowserItem::itemWithFileURL(
            each.isDir() ? fixtures::folderURL(each.filePath())
                         : QUrl::fromLocalFile(each.filePath())));
    root->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));

    auto delegate = std::make_shared<FillingDelegate>();
    delegate->root = root;
    LHFileSystemBrowserView browser;
    browser.resize(420, 260);
    browser.setDelegate(delegate);
    // The loader is built from the browser, so it cannot be set together with the root above. It
    // still has to come before show() and loadColumnZero().
    delegate->loader = LHFileManagerColumnViewRowDataLoader::initWithBrowser(&browser);
    browser.show();
    browser.loadColumnZero();
    // Every value loaded, then every cell filled again so that the hidden file fades.
    fixtures::waitUntil([&] {
        // An empty queue alone could also mean that loading has not begun, so the hidden-file
        // cache must hold an entry for all eight children as well.
        return delegate->loader->metadataLoaderQueue().operationCount() == 0 &&
            delegate->loader->isHiddenFileCache().count() == children.size();
    });
    for (int row = 0; row < children.size(); ++row)
        browser.cellForRow(row, 0);
    browser.update();
    // The condition never holds, so this is a plain 300 ms pause for the repaint.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // The grab reads pixels from the screen, so the browser must be shown and not covered by
    // another window.
    const QPixmap shot = browser.screen()->grabWindow(browser.winId());
    if (!shot.save(output)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
