// The list's row data loader over a real folder: placeholders until a value is read, one read in
// flight per file and value, deliveries held during a live scroll or a rename and shown once at
// its end, what an invalidation drops, a slow read overtaken by an invalidation, the hidden
// file's dimmed icon, the font size and the row height.

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListOutlineViewRowDataLoader.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/runtime/MainQueue.h"

#include "support/FolderFixtures.h"

#include <QLineEdit>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>

using namespace fixtures;
using Loader = LHFileManagerListOutlineViewRowDataLoader;
using Value = Loader::Value;
using ItemPtr = LHFileURLImageBrowserItemPtr;

namespace {

// Lets a test open the title editor on whatever row it picks: it reports that it can be asked and
// then answers yes, whichever row is given. Shown hands it to the outline before the first rename
// is tried.
struct AllowRenames : LHFileManagerListOutlineViewDataSource
{
    bool respondsToShouldBeginEditingTitle() const override { return true; }
    bool outlineViewShouldBeginEditingTitleForRowAtIndex(LHFileManagerListOutlineView *,
                                                         qint64) override
    {
        return true;
    }
};

// Reads of one value wait until released.
struct ReadGate
{
    void install(Loader &loader, Value gated)
    {
        loader.setBeforeReadHook([this, gated](Value value, const QUrl &) {
            // Other values pass straight through, so a test can stall the one read it cares about
            // while the rest go on as usual.
            if (value != gated)
                return;
            // Counted before the wait starts, so a test can see that a read is truly under way and
            // stuck, rather than merely queued. The overtaken-read test waits for this to reach 1
            // before it invalidates.
            ++entered;
            while (!open.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Written by the test and polled inside the reads, hence atomic. It starts closed, and a test
    // may close it again for a second round of reads.
    std::atomic<bool> open {false};
    std::atomic<int> entered {0};
};

ItemPtr itemAt(const QString &path)
{
    return LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(path));
}

} // namespace

class TestLHFileManagerListOutlineViewRowDataLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void folderSizeIsDashesAndReadOnce();
    void aMissWhileAReadIsPendingQueuesNothing();
    void hiddenFileIconDimsOnceItsFlagIsKnown();
    void iconReadsLeaveTheIconThemeToTheMainThread();
    void valuesHeldDuringLiveScrollOrRenameArriveOnceAtItsEnd_data();
    void valuesHeldDuringLiveScrollOrRenameArriveOnceAtItsEnd();
    void fontSizeSetsRowHeightAndKeepsSelection();
    void invalidationRereadsDatesSizeAndTagsOnly();
    void aSlowReadOvertakenByAnInvalidationStoresNothing();
    void cellsPerColumn();
    void everyValueAskedForWhilePaintingIsRead();

private:
    QString path(const QString &name) const { return m_dir->path() + u'/' + name; }

    QTemporaryDir m_home;
    // An optional so that init can replace the folder for each test, while the home folder above
    // stays the same for the whole run.
    std::optional<QTemporaryDir> m_dir;
};

void TestLHFileManagerListOutlineViewRowDataLoader::initTestCase()
{
    QVERIFY(useAsHome(m_home));
}

// Qt Test runs this before each test function and each data row. The folder gets four entries, but
// the outline is expected to show three rows, sub, f.txt and g.txt, since .secret is hidden. Row
// counts such as the 3 given to Shown rest on this.
void TestLHFileManagerListOutlineViewRowDataLoader::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(makeFolder(path(QStringLiteral("sub"))));
    QVERIFY(makeFile(path(QStringLiteral("f.txt")), QByteArray(10, 'x')));
    QVERIFY(makeFile(path(QStringLiteral(".secret")), "s"));
    QVERIFY(makeFile(path(QStringLiteral("g.txt")), "g"));
}

// The size getter returns an optional inside an optional. The outer one is empty until the read
// has ended; the inner one is empty when the item has no size to show, as with a folder. The
// dashes therefore look the same before and after the read, and only the getter tells the two
// states apart.
void TestLHFileManagerListOutlineViewRowDataLoader::folderSizeIsDashesAndReadOnce()
{
    Loader loader;
    const ItemPtr folder = itemAt(path(QStringLiteral("sub")) + u'/');
    auto cell = loader.outlineViewViewForTableColumnItem(QStringLiteral("Size"), folder);
    QCOMPARE(cell->titleLabel().text, QStringLiteral("--"));
    QVERIFY(waitUntil([&] { return loader.fileSizeInBytesForBrowserItem(folder).has_value(); }));
    QCOMPARE(*loader.fileSizeInBytesForBrowserItem(folder), std::nullopt);
    cell = loader.outlineViewViewForTableColumnItem(QStringLiteral("Size"), folder);
    QCOMPARE(cell->titleLabel().text, QStringLiteral("--"));
    // Waits for the queue so that a needless second read would have been counted by now. The
    // polling above and the second cell both asked again, and the count must still be 1: knowing
    // that there is no size is a cached answer too.
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    QCOMPARE(loader.readsDone(Value::Size), 1);

    // A file's size is its byte count.
    const ItemPtr file = itemAt(path(QStringLiteral("f.txt")));
    QVERIFY(waitUntil([&] { return loader.fileSizeInBytesForBrowserItem(file).has_value(); }));
    cell = loader.outlineViewViewForTableColumnItem(QStringLiteral("Size"), file);
    QCOMPARE(cell->titleLabel().text, QStringLiteral("10 bytes"));
}

void TestLHFileManagerListOutlineViewRowDataLoader::aMissWhileAReadIsPendingQueuesNothing()
{
    Loader loader;
    ReadGate gate;
    gate.install(loader, Value::DateModified);
    const ItemPtr file = itemAt(path(QStringLiteral("f.txt")));
    // The gate keeps the first read from ending, so all hundred asks are misses that fall inside
    // its time in flight. The first queues a load and the other 99 must find it pending, which
    // leaves the count at 1.
    for (int draw = 0; draw < 100; ++draw)
        QVERIFY(!loader.dateModifiedForBrowserItem(file));
    QCOMPARE(loader.loadsQueued(), 1);
    gate.open = true;
    QVERIFY(waitUntil([&] { return loader.dateModifiedForBrowserItem(file) != nullptr; }));
    QCOMPARE(loader.readsDone(Value::DateModified), 1);

    // A value that never comes is asked again once the earlier read has ended.
    gate.open = false;
    // No such file was made, so its read ends without a date and nothing is there to be found
    // later. The two asks below share one load, raising the count from 1 to 2; the ask after that
    // read has ended raises it to 3.
    const ItemPtr gone = itemAt(path(QStringLiteral("missing")));
    QVERIFY(!loader.dateModifiedForBrowserItem(gone));
    QVERIFY(!loader.dateModifiedForBrowserItem(gone));
    QCOMPARE(loader.loadsQueued(), 2);
    gate.open = true;
    QVERIFY(waitUntil([&] { return loader.readsDone(Value::DateModified) == 2; }));
    // The read count alone does not show that the operation itself is over, and an ask made before
    // its end could still be taken as pending.
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    QVERIFY(!loader.dateModifiedForBrowserItem(gone));
    QCOMPARE(loader.loadsQueued(), 3);
}

// The hidden flag is read together with the tags, as the second half of one pair. Holding the Tags
// read back guarantees that the first cell is built before the flag is known, so the icon must be
// drawn at full strength there and dimmed only in a cell built later.
void TestLHFileManagerListOutlineViewRowDataLoader::hiddenFileIconDimsOnceItsFlagIsKnown()
{
    Loader loader;
    ReadGate gate;
    gate.install(loader, Value::Tags);
    const ItemPtr hidden = itemAt(path(QStringLiteral(".secret")));
    const ItemPtr shown = itemAt(path(QStringLiteral("g.txt")));
    auto cell = loader.outlineViewViewForTableColumnItem(QStringLiteral("Name"), hidden);
    QCOMPARE(cell->imageAlpha(), 1.0);
    QCOMPARE(cell->titleLabel().text, QStringLiteral(".secret"));
    gate.open = true;
    QVERIFY(waitUntil(
        [&] { return loader.getFileTagsAndHiddenFileStateForBrowserItem(hidden).second; }));
    cell = loader.outlineViewViewForTableColumnItem(QStringLiteral("Name"), hidden);
    QCOMPARE(cell->imageAlpha(), Loader::HiddenFileIconAlpha);

    // This cell is thrown away; building it starts the reads for g.txt. Once they have ended, a
    // second cell must still be at full strength, which shows that the dimming follows the flag
    // and not just the arrival of a value.
    loader.outlineViewViewForTableColumnItem(QStringLiteral("Name"), shown);
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    QCOMPARE(loader.outlineViewViewForTableColumnItem(QStringLiteral("Name"), shown)->imageAlpha(),
             1.0);
}

// The icon theme is asked on the main thread only (Qt's icon loader is not thread-safe), while
// many icon reads of several types run beside a main thread that keeps using the theme: each
// file still gets its type's own icon, else the type's generic one. A race inside Qt shows only
// now and then, so this is no sure catch of a theme lookup moved back onto the reads.
void TestLHFileManagerListOutlineViewRowDataLoader::iconReadsLeaveTheIconThemeToTheMainThread()
{
    const QStringList suffixes = {"txt", "png",  "pdf", "html", "zip", "mp3", "cpp", "sh",
                                  "odt", "json", "xml", "jpg",  "tar", "py",  "ogg", "svg"};
    QList<ItemPtr> items;
    // 400 files over 16 suffixes give 25 files of each type, so file0.txt and file16.txt must end
    // up with the same icon name.
    for (int i = 0; i < 400; ++i) {
        const QString name =
            QStringLiteral("file%1.%2").arg(i).arg(suffixes.at(i % suffixes.size()));
        QVERIFY(makeFile(path(name), "x"));
        items << itemAt(path(name));
    }
    Loader loader;
    ReadGate gate;
    gate.install(loader, Value::Icon);
    // With the gate shut, all the loads are asked for before the first can finish, and opening it
    // then lets them go together, which gives the most overlap with the theme lookups below.
    for (const ItemPtr &item : std::as_const(items))
        loader.iconImageForBrowserItem(item);
    gate.open = true;
    QMimeDatabase mimes;
    // The order matters: the type's own icon wins, then its generic one, and text-x-generic is the
    // last resort when the theme has neither.
    const auto expectedIcon = [&](const ItemPtr &item) {
        const QMimeType type = mimes.mimeTypeForFile(item->fileURL().toLocalFile());
        for (const QString &name : {type.iconName(), type.genericIconName()}) {
            if (QIcon::hasThemeIcon(name))
                return name;
        }
        return QStringLiteral("text-x-generic");
    };
    // The main thread keeps asking the theme while the reads run.
    QVERIFY(waitUntil([&] {
        // The names are not used here. The calls are made for their theme lookups, which keep the
        // main thread busy in Qt's icon loader during the reads.
        for (const ItemPtr &item : std::as_const(items))
            expectedIcon(item);
        return loader.readsDone(Value::Icon) == items.size() &&
            loader.metaDataLoaderQueue().operationCount() == 0;
    }));
    // A finished read does not mean that its icon has been stored yet, so the names are polled.
    // The count after this must still be 400, which shows that the polling read nothing twice.
    QVERIFY(waitUntil([&] {
        for (const ItemPtr &item : std::as_const(items)) {
            if (loader.iconImageForBrowserItem(item).name() != expectedIcon(item))
                return false;
        }
        return true;
    }));
    QCOMPARE(loader.readsDone(Value::Icon), items.size());
}

// A tree on the test folder shown by the outline, with the loader attached.
struct Shown
{
    // The view, the tree and the loader are joined before the scan starts, so the rows arrive in a
    // list that is fully set up. A timeout leaves loaded false, and each test checks it, because a
    // constructor cannot end the test by itself.
    explicit Shown(const QString &folder, int rows)
    {
        view.resize(600, 300);
        view.setListDataSource(&renames);
        tree = LHDirectoryTree::initWithRootURL(folderURL(folder));
        tree->registerTreeAsDatasourceOfOutlineView(&view);
        loader.setOutlineView(&view);
        view.show();
        tree->startScanning();
        loaded = waitUntil([&] {
            return !tree->isDoingHardScan() && !tree->isProcessing() && view.numberOfRows() == rows;
        });
    }
    ~Shown() { tree->invalidateFolderWatch(); }
    // Gives -1 when no row has that title. Rows are looked up by name because their numbers depend
    // on the sorting.
    qint64 rowOf(const QString &name) const
    {
        for (qint64 row = 0; row < view.numberOfRows(); ++row) {
            if (view.itemAtRow(row)->fileTitle() == name)
                return row;
        }
        return -1;
    }

    AllowRenames renames;
    Loader loader;
    std::shared_ptr<LHDirectoryTree> tree;
    // Declared after the data source, the loader and the tree, so it is destroyed before them
    // while what it was given still exists.
    LHFileManagerListOutlineView view;
    bool loaded = false;
};

void TestLHFileManagerListOutlineViewRowDataLoader::
    valuesHeldDuringLiveScrollOrRenameArriveOnceAtItsEnd_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("live scroll") << false;
    QTest::newRow("rename") << true;
}

void TestLHFileManagerListOutlineViewRowDataLoader::
    valuesHeldDuringLiveScrollOrRenameArriveOnceAtItsEnd()
{
    QFETCH(bool, rename);
    Shown shown(m_dir->path(), 3);
    QVERIFY(shown.loaded);
    QSignalSpy cells(&shown.loader, &Loader::cellReloaded);
    QSignalSpy held(&shown.loader, &Loader::heldRowsReloaded);
    const qint64 row = shown.rowOf(QStringLiteral("f.txt"));
    const ItemPtr item = shown.view.itemAtRow(row);
    if (rename)
        QVERIFY(shown.view.startTitleEditingSessionForRow(row));
    else
        shown.loader.outlineViewWillStartLiveScroll();

    QVERIFY(!shown.loader.dateModifiedForBrowserItem(item));
    QVERIFY(!shown.loader.fileSizeInBytesForBrowserItem(item));
    // The list draws its visible rows too, so every row's values are read and held.
    QVERIFY(waitUntil([&] {
        return shown.loader.dateModifiedForBrowserItem(item) &&
            shown.loader.fileSizeInBytesForBrowserItem(item).has_value();
    }));
    shown.loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    // The main queue is FIFO: once this runs, every delivery queued before it has run.
    bool drained = false;
    platform::mainQueue().async([&] { drained = true; });
    QVERIFY(waitUntil([&] { return drained; }));
    QCOMPARE(cells.count(), 0);
    QCOMPARE(held.count(), 0);
    // At least one rather than an exact number, because how many rows have something held depends
    // on what the list has drawn by itself.
    QVERIFY(shown.loader.numberOfItemsToReloadAfterLiveScroll() >= 1);

    // The end of the scroll, or of the rename however it ends, shows them once.
    if (rename)
        QTest::keyClick(shown.view.titleEditor(), Qt::Key_Escape);
    else
        shown.loader.outlineViewDidEndLiveScroll();
    QCOMPARE(held.count(), 1);
    QVERIFY(held.first().first().value<QList<QUrl>>().contains(item->fileURL()));
    QCOMPARE(shown.loader.numberOfItemsToReloadAfterLiveScroll(), 0);
    // A second scroll with nothing held must not report again, so the count stays at 1 and no
    // single cell is reloaded late either.
    shown.loader.outlineViewWillStartLiveScroll();
    shown.loader.outlineViewDidEndLiveScroll();
    QCOMPARE(held.count(), 1);
    QCOMPARE(cells.count(), 0);
}

// The 20 added files and the three visible ones from init make 23 rows. A row is six pixels taller
// than the font in the sizes tested, so a font of 16 gives 16 + 6 = 22. The selection must survive
// the new layout.
void TestLHFileManagerListOutlineViewRowDataLoader::fontSizeSetsRowHeightAndKeepsSelection()
{
    QVERIFY(makeFiles(m_dir->path(), 20));
    Shown shown(m_dir->path(), 23);
    QVERIFY(shown.loaded);
    QCOMPARE(shown.loader.fontSize(), 13u);
    const platform::IndexSet selected {2, 3, 7};
    shown.view.selectRowIndexes(selected);
    shown.loader.setFontSize(16);
    QCOMPARE(shown.loader.fontSize(), 16u);
    QVERIFY(
        waitUntil([&] { return shown.view.visualRect(shown.view.indexForRow(5)).height() == 22; }));
    QCOMPARE(shown.view.selectedRowIndexes(), selected);
}

void TestLHFileManagerListOutlineViewRowDataLoader::invalidationRereadsDatesSizeAndTagsOnly()
{
    Loader loader;
    const ItemPtr file = itemAt(path(QStringLiteral("f.txt")));
    // Asks for all eight values and tells whether they have come. The getter stands before "&&
    // all" so that it runs even when an earlier value is missing. Icon and tags are judged by
    // their read counts. In the second round those counts are already met, so the wait for the
    // queue that follows is what makes the tags count final.
    const auto everything = [&] {
        bool all = loader.dateModifiedForBrowserItem(file) &&
            loader.dateCreatedForBrowserItem(file) && loader.dateLastOpenedForBrowserItem(file) &&
            loader.dateAddedForBrowserItem(file);
        all = loader.fileSizeInBytesForBrowserItem(file).has_value() && all;
        all = loader.fileTypeDescriptionForBrowserItem(file).has_value() && all;
        loader.iconImageForBrowserItem(file);
        loader.getFileTagsAndHiddenFileStateForBrowserItem(file);
        return all && loader.readsDone(Value::Icon) >= 1 && loader.readsDone(Value::Tags) >= 1;
    };
    QVERIFY(waitUntil(everything));
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    QCOMPARE(loader.fileTypeDescriptionForBrowserItem(file), QStringLiteral("plain text document"));

    QVERIFY(writeFile(path(QStringLiteral("f.txt")), QByteArray(2000, 'y')));
    loader.removeCachedValuesForURL(file->fileURL(), false);
    QVERIFY(waitUntil(everything));
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    // One read from before the invalidation and one after it make 2. Kind and icon are kept by the
    // invalidation and stay at 1, although they were asked for again.
    for (Value value : {Value::DateModified, Value::DateCreated, Value::DateLastOpened,
                        Value::DateAdded, Value::Size, Value::Tags})
        QVERIFY2(loader.readsDone(value) == 2, qPrintable(QString::number(int(value))));
    QCOMPARE(loader.readsDone(Value::Kind), 1);
    QCOMPARE(loader.readsDone(Value::Icon), 1);
    QCOMPARE(**loader.fileSizeInBytesForBrowserItem(file), quint64(2000));
}

void TestLHFileManagerListOutlineViewRowDataLoader::
    aSlowReadOvertakenByAnInvalidationStoresNothing()
{
    Loader loader;
    ReadGate gate;
    gate.install(loader, Value::Size);
    const ItemPtr file = itemAt(path(QStringLiteral("f.txt")));
    QVERIFY(!loader.fileSizeInBytesForBrowserItem(file));
    QVERIFY(waitUntil([&] { return gate.entered.load() == 1; }));
    // The file changes while its old size is being read.
    loader.removeCachedValuesForURL(file->fileURL(), false);
    gate.open = true;
    loader.metaDataLoaderQueue().waitUntilAllOperationsAreFinished();
    // The overtaken read has ended, yet this ask is still a miss, so its result was dropped. The
    // same ask starts a fresh read, and the final count of 2 is the dropped read plus the new one.
    QVERIFY(!loader.fileSizeInBytesForBrowserItem(file));
    QVERIFY(waitUntil([&] { return loader.fileSizeInBytesForBrowserItem(file).has_value(); }));
    QCOMPARE(loader.readsDone(Value::Size), 2);
}

// The loader is new and each column is asked for once, so the texts are placeholders: N/A for a
// date and nothing at all for the kind. An unknown column such as Comments gets no cell.
void TestLHFileManagerListOutlineViewRowDataLoader::cellsPerColumn()
{
    Loader loader;
    const ItemPtr file = itemAt(path(QStringLiteral("f.txt")));
    QVERIFY(!loader.outlineViewViewForTableColumnItem(QStringLiteral("Comments"), file));
    for (const QString &column :
         {QStringLiteral("Date Modified"), QStringLiteral("Date Created"),
          QStringLiteral("Date Last Opened"), QStringLiteral("Date Added")}) {
        auto cell = loader.outlineViewViewForTableColumnItem(column, file);
        QVERIFY(dynamic_cast<LHFileManagerListViewDisplayDateInfoRow *>(cell.get()));
        QCOMPARE(cell->titleLabel().text, QStringLiteral("N/A"));
    }
    QVERIFY(dynamic_cast<LHFileManagerListViewFileSizeInfoRow *>(
        loader.outlineViewViewForTableColumnItem(QStringLiteral("Size"), file).get()));
    auto kind = loader.outlineViewViewForTableColumnItem(QStringLiteral("Kind"), file);
    // Compares the exact type, because a cast would also accept a class derived from the plain
    // info row.
    QCOMPARE(typeid(*kind), typeid(LHFileManagerListViewInfoRow));
    QCOMPARE(kind->titleLabel().text, QString());
    QCOMPARE(kind->font().pixelSize(), 13);
}

// Loads asked for while the list paints wait for the end of the paint, and are not lost there.
// Only the list asks here: the loader's getters would start loads of their own.
void TestLHFileManagerListOutlineViewRowDataLoader::everyValueAskedForWhilePaintingIsRead()
{
    Shown shown(m_dir->path(), 3);
    QVERIFY(shown.loaded);
    // Wide enough for all seven columns.
    shown.view.resize(2000, 300);
    // A repaint is carried out before the call returns, so the asks made by the rows have been put
    // off and the paint is over when the next line runs.
    shown.view.viewport()->repaint();
    QVERIFY(!shown.view.isPaintingRows());
    for (Value value : {Value::DateModified, Value::DateCreated, Value::DateLastOpened,
                        Value::DateAdded, Value::Size, Value::Kind, Value::Icon, Value::Tags}) {
        // Three rows need at least three reads of each value. More are allowed, since the list may
        // have painted before at its narrower width.
        QVERIFY2(waitUntil([&] { return shown.loader.readsDone(value) >= 3; }),
                 qPrintable(QString::number(int(value))));
    }
}

QTEST_MAIN(TestLHFileManagerListOutlineViewRowDataLoader)
#include "tst_lhfilemanagerlistoutlineviewrowdataloader.moc"
