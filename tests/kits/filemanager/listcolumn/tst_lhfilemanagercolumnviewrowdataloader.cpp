// The column cells' icons, tag dots and hidden-file fading: placeholders at once, the file's own
// values from background loads into the same row only, caches forgotten on tag changes, late
// results kept out of closed columns, and never a disk read on the main thread.
#include "filemanager/listcolumn/LHFileManagerColumnViewRowDataLoader.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHFileSystemBrowserDelegate.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <map>

using ItemPtr = LHFileURLImageBrowserItemPtr;
using Loader = LHFileManagerColumnViewRowDataLoader;

namespace {

// Builds the folder's item with its children already in place, read here in name order, so no
// model loading is involved. Row numbers in the tests are positions in this list, and files
// created after the call have no row.
ItemPtr folderItemWithChildren(const QString &path)
{
    ItemPtr folder = LHFileURLImageBrowserItem::itemWithFileURL(fixtures::folderURL(path));
    QList<ItemPtr> children;
    for (const QFileInfo &each : QDir(path).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
        children.append(LHFileURLImageBrowserItem::itemWithFileURL(
            each.isDir() ? fixtures::folderURL(each.filePath())
                         : QUrl::fromLocalFile(each.filePath())));
    folder->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));
    return folder;
}

// A column browser of one or more columns whose cells are made on demand.
class TestBrowser : public LHColumnRowDataLoaderBrowser
{
public:
    // The folder shown by each column, indexed by column number. The same folder may stand in it
    // twice.
    QList<ItemPtr> parents;
    // Kept apart from the size of parents, so a test can close a column by lowering this number
    // while its parent and cells are still there to be found.
    qint64 last = 0;
    // Owns the cells, keyed by row and then column. Each cell is held by pointer, so its address
    // stays the same while others are added.
    std::map<std::pair<qint64, qint64>, std::unique_ptr<BaseFileSystemBrowserCell>> cells;
    // Every redraw request in the order it came, for checking both that a row was redrawn and that
    // no other was.
    QList<std::pair<qint64, qint64>> redrawn;

    qint64 lastColumn() const override { return last; }
    ItemPtr parentForItemsInColumn(qint64 column) const override
    {
        return column >= 0 && column < parents.size() ? parents.at(column) : nullptr;
    }
    // Only looks cells up and gives null where none was made. The loader must cope with that, as a
    // result can arrive for a row that has no cell.
    BaseFileSystemBrowserCell *loadedCellAtRow(qint64 row, qint64 column) const override
    {
        const auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : it->second.get();
    }
    void redrawRow(qint64 row, qint64 column) override { redrawn.append({row, column}); }

    // Makes the cell on first use and gives the same one afterwards. The column needs an entry in
    // parents and the row must lie within its children.
    BaseFileSystemBrowserCell *cell(qint64 row, qint64 column)
    {
        auto &slot = cells[{row, column}];
        if (!slot) {
            slot = std::make_unique<BaseFileSystemBrowserCell>();
            slot->setItemValue(parents.at(column)->childrenCache()->at(row));
        }
        return slot.get();
    }
};

// Counts the readers' calls, notes any made on the main thread, and can hold them at a gate.
struct ReadHook
{
    // The counters are atomic because the readers run on background threads while the test reads
    // the numbers on the main thread.
    std::atomic<int> mainThreadReads {0};
    std::atomic<int> iconReads {0};
    std::atomic<int> tagReads {0};
    // Looked at once per read. Clearing it lets later reads through but does not wake those
    // already waiting, so opening the gate takes both steps: clear this, then release permits.
    std::atomic<bool> gated {false};
    // Starts without permits, so a gated read blocks. The tests release 100, more than the reads
    // they hold; the surplus stays in the semaphore, so the same hook cannot hold reads again
    // afterwards.
    QSemaphore gate;

    void noteRead()
    {
        if (platform::isMainThread())
            ++mainThreadReads;
        if (gated.load())
            gate.acquire();
    }
    // Wraps the default readers, so the real values are still read from disk. Each counter goes up
    // before the gate is reached, which lets a test see that a read has begun while it is held.
    // The readers keep a pointer to this hook, so it must outlive their last call.
    void install(Loader &loader)
    {
        loader.setIconReader([this, real = Loader::defaultIconReader()](const QString &path) {
            ++iconReads;
            noteRead();
            return real(path);
        });
        loader.setTagsAndHiddenStateReader(
            [this, real = Loader::defaultTagsAndHiddenStateReader()](const QString &path) {
                ++tagReads;
                noteRead();
                return real(path);
            });
    }
};

// Writes the names as one comma-separated value straight into the file's attribute, without
// telling any loader. False means the value could not be stored.
bool setTags(const QString &path, const QByteArray &tags)
{
    return platform::ExtendedAttributes::setValue(
        path, QLatin1String(platform::FileFacts::TagsAttribute), tags);
}

} // namespace

class TestLHFileManagerColumnViewRowDataLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before each test function and each data row, and cleanup after it, so
    // caches, counters and the gate start fresh every time.
    void init();
    void cleanup();

    void firstDisplayShowsPlaceholdersThenTheFilesOwnValues();
    void sameRowTwiceStartsOneTagLoadButTwoIconLoads();
    void hiddenFileIsFadedOnceItsFlagIsCached_data();
    void hiddenFileIsFadedOnceItsFlagIsCached();
    void changedTagsAreForgottenAndLoadedAgain();
    void refillShowsWhatTheCachesHoldNow_data();
    void refillShowsWhatTheCachesHoldNow();
    void forgettingCancelsARunningLoad();
    void lateResultChangesNoCellButStaysCached_data();
    void lateResultChangesNoCellButStaysCached();
    void unreadableTagsKeepPlaceholdersAndAreTriedAgain();
    void fillsTheColumnBrowsersOwnCells();

private:
    // Row of the file in column 0, or -1 if it is not among the children.
    int rowOf(const QString &name) const;
    void waitForQueue();

    std::unique_ptr<fixtures::TestFolder> m_folder;
    std::shared_ptr<TestBrowser> m_browser;
    std::shared_ptr<Loader> m_loader;
    std::unique_ptr<ReadHook> m_hook;
};

void TestLHFileManagerColumnViewRowDataLoader::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileManagerColumnViewRowDataLoader::init()
{
    m_folder = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_folder->isValid());
    for (const char *name : {"Report.pdf", "plain.txt", ".dotfile", "listed.txt"})
        QVERIFY(m_folder->file(QString::fromLatin1(name)));
    QVERIFY(m_folder->folder(QStringLiteral("Sub")));
    // A folder's .hidden file lists names to be treated as hidden. It makes listed.txt hidden
    // although its name has no leading dot.
    QFile hiddenList(m_folder->path(QStringLiteral(".hidden")));
    QVERIFY(hiddenList.open(QIODevice::WriteOnly));
    hiddenList.write("listed.txt\n");
    hiddenList.close();
    // Tagging Report.pdf also probes the file system: without user attributes none of the tag
    // checks could hold, so the test is skipped.
    if (!setTags(m_folder->path(QStringLiteral("Report.pdf")), "Red,Blue"))
        QSKIP("This file system keeps no user attributes.");

    m_browser = std::make_shared<TestBrowser>();
    // Must come after all the files are made, because the children are read once, here.
    m_browser->parents.append(folderItemWithChildren(m_folder->path()));
    m_loader = Loader::create(m_browser);
    m_hook = std::make_unique<ReadHook>();
    // Installed before any cell is filled, so no read escapes the counters.
    m_hook->install(*m_loader);
}

void TestLHFileManagerColumnViewRowDataLoader::cleanup()
{
    // The hook is still null if init ended early, for instance by skipping.
    if (m_hook) {
        // A test that failed half-way may have left reads waiting at the gate. They have to be let
        // go before waiting for the queue, or it would never become empty.
        m_hook->gated = false;
        m_hook->gate.release(100);
        if (m_loader)
            waitForQueue();
        // Filling cells never reads the disk on the main thread.
        QCOMPARE(m_hook->mainThreadReads.load(), 0);
    }
    // The loader goes before the hook because its readers point into the hook.
    m_loader.reset();
    m_browser.reset();
    m_hook.reset();
    m_folder.reset();
}

int TestLHFileManagerColumnViewRowDataLoader::rowOf(const QString &name) const
{
    const auto children = m_browser->parents.at(0)->childrenCache();
    for (int row = 0; row < children->count(); ++row) {
        // Matches on either the name on disk or the shown title, so a test finds its row even
        // where the two differ.
        if (children->at(row)->fileURL().fileName() == name ||
            children->at(row)->fileTitle() == name)
            return row;
    }
    return -1;
}

// Icon loads ask the main thread for images, so the wait serves events.
void TestLHFileManagerColumnViewRowDataLoader::waitForQueue()
{
    // An empty queue means the background part is over, but the results may still be waiting for
    // their turn on the main thread.
    QVERIFY(
        fixtures::waitUntil([&] { return m_loader->metadataLoaderQueue().operationCount() == 0; }));
    // The main-queue steps of the finished loads.
    bool drained = false;
    // This block is queued behind the steps that finished loads have already posted, so once it
    // has run, those have run too.
    platform::mainQueue().async([&] { drained = true; });
    QVERIFY(fixtures::waitUntil([&] { return drained; }));
}

void TestLHFileManagerColumnViewRowDataLoader::firstDisplayShowsPlaceholdersThenTheFilesOwnValues()
{
    const int row = rowOf(QStringLiteral("Report.pdf"));
    QVERIFY(row >= 0);
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    m_loader->loadImagesForCell(cell, row, 0);

    // No events are served between the fill and these checks, so no background result can have
    // reached the cell yet.
    QCOMPARE(cell->image(), m_loader->genericIconPlaceholderImage());
    QVERIFY(cell->tagImage().isNull());
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);

    // Icon and tags come from separate loads that may finish in either order, so the wait asks for
    // both.
    QVERIFY(fixtures::waitUntil([&] {
        return !cell->tagImage().isNull() &&
            cell->image() != m_loader->genericIconPlaceholderImage();
    }));
    QCOMPARE(cell->tagImage(),
             Loader::tagImageForTagNames({QStringLiteral("Red"), QStringLiteral("Blue")}));
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);
    QVERIFY(m_browser->redrawn.contains(std::make_pair(qint64(row), qint64(0))));
    // Only that row was redrawn.
    for (const auto &each : m_browser->redrawn)
        QCOMPARE(each, std::make_pair(qint64(row), qint64(0)));

    // Filled again, everything comes from the caches.
    waitForQueue();
    // Taken once the queue is idle, so any later increase can only come from the refill.
    const int iconReads = m_hook->iconReads, tagReads = m_hook->tagReads;
    auto *again = m_browser->cell(row, 0);
    again->setImage({});
    m_loader->loadImagesForCell(again, row, 0);
    QVERIFY(again->image() != m_loader->genericIconPlaceholderImage());
    QVERIFY(!again->tagImage().isNull());
    // Checked straight after the fill, before a load could have finished: the refill did not even
    // queue one.
    QCOMPARE(m_loader->metadataLoaderQueue().operationCount(), 0);
    QCOMPARE(m_hook->iconReads.load(), iconReads);
    QCOMPARE(m_hook->tagReads.load(), tagReads);
}

void TestLHFileManagerColumnViewRowDataLoader::sameRowTwiceStartsOneTagLoadButTwoIconLoads()
{
    const int row = rowOf(QStringLiteral("plain.txt"));
    // Holding the reads keeps the first fill's loads unfinished while the second fill arrives.
    // Otherwise the second might find the values already cached and the counts would prove
    // nothing.
    m_hook->gated = true;
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    m_loader->loadImagesForCell(cell, row, 0);
    m_loader->loadImagesForCell(cell, row, 0);
    QVERIFY(m_loader->hasRunningFileTagOperationForURL(cell->itemValue()->fileURL()));
    m_hook->gated = false;
    m_hook->gate.release(100);
    waitForQueue();
    // A tag load already running for the URL is not started twice. Icon loads have no such check,
    // so two fills give two reads.
    QCOMPARE(m_hook->tagReads.load(), 1);
    QCOMPARE(m_hook->iconReads.load(), 2);
    QVERIFY(!m_loader->hasRunningFileTagOperationForURL(cell->itemValue()->fileURL()));
}

void TestLHFileManagerColumnViewRowDataLoader::hiddenFileIsFadedOnceItsFlagIsCached_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("alpha");
    // The alpha expected on the second fill: 0.6 for a hidden file, 1.0 for a shown one.
    QTest::newRow("leading dot") << ".dotfile" << 0.6;
    QTest::newRow("in the folder's hidden list") << "listed.txt" << 0.6;
    QTest::newRow("shown file") << "plain.txt" << 1.0;
}

void TestLHFileManagerColumnViewRowDataLoader::hiddenFileIsFadedOnceItsFlagIsCached()
{
    QFETCH(QString, name);
    QFETCH(double, alpha);
    const int row = rowOf(name);
    QVERIFY(row >= 0);
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    m_loader->loadImagesForCell(cell, row, 0);
    // Full alpha even for the hidden files, since the flag is not known on the first fill.
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);
    const QUrl url = cell->itemValue()->fileURL();
    // Waits for the flag to be present, not for it to be true. For plain.txt the stored value is
    // false, and has_value still holds.
    QVERIFY(fixtures::waitUntil([&] {
        return m_loader->isHiddenFileCache().objectForKey(Loader::cacheKeyForURL(url)).has_value();
    }));
    waitForQueue();
    // The arriving flag alone does not touch the alpha; the next fill does.
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);
    m_loader->loadImagesForCell(cell, row, 0);
    QCOMPARE(cell->alphaValueForIconImage(), alpha);
}

void TestLHFileManagerColumnViewRowDataLoader::changedTagsAreForgottenAndLoadedAgain()
{
    const int row = rowOf(QStringLiteral("Report.pdf"));
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    const QUrl url = cell->itemValue()->fileURL();
    m_loader->loadImagesForCell(cell, row, 0);
    waitForQueue();
    QCOMPARE(m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)),
             QStringList({QStringLiteral("Red"), QStringLiteral("Blue")}));

    // Another view tags the file, then tells the column view.
    QVERIFY(setTags(url.toLocalFile(), "Green"));
    // Drops what is cached for the file but starts no load and leaves the cell as it is; the next
    // fill does the reading.
    m_loader->removeCachedFileTagsForItems({cell->itemValue()});
    // Tags and hidden flag come from one reader, so they are forgotten together and loaded
    // together again.
    QVERIFY(!m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(!m_loader->isHiddenFileCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(m_loader->iconImagesCache().objectForKey(Loader::cacheKeyForURL(url))); // icons stay
    // Nothing is redrawn until the cell is shown again.
    QCOMPARE(cell->tagImage(),
             Loader::tagImageForTagNames({QStringLiteral("Red"), QStringLiteral("Blue")}));

    m_loader->loadImagesForCell(cell, row, 0);
    const QImage green = Loader::tagImageForTagNames({QStringLiteral("Green")});
    QVERIFY(fixtures::waitUntil([&] { return cell->tagImage() == green; }));
    QCOMPARE(m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)),
             QStringList {QStringLiteral("Green")});

    // The same through URLs, as attribute-change events give them: no tags left.
    waitForQueue();
    // Takes the whole attribute away instead of storing an empty list, so the file ends up as one
    // that was never tagged.
    QVERIFY(platform::ExtendedAttributes::remove(
        url.toLocalFile(), QLatin1String(platform::FileFacts::TagsAttribute)));
    m_loader->removeCachedFileTagsForURLs({url});
    m_loader->loadImagesForCell(cell, row, 0);
    QVERIFY(fixtures::waitUntil([&] { return cell->tagImage().isNull(); }));
}

// Cells filled again and again from warm caches must still follow every change to the caches,
// whoever makes it: a stored replacement, a removal, or the count limit pushing a value out.
void TestLHFileManagerColumnViewRowDataLoader::refillShowsWhatTheCachesHoldNow_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("tags replaced") << "tags";
    QTest::newRow("hidden flag replaced") << "hidden";
    QTest::newRow("icon replaced") << "icon";
    QTest::newRow("tags removed") << "remove";
    QTest::newRow("tags pushed out by the limit") << "limit";
}

void TestLHFileManagerColumnViewRowDataLoader::refillShowsWhatTheCachesHoldNow()
{
    QFETCH(QString, change);
    const int row = rowOf(QStringLiteral("Report.pdf"));
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    const QString key = Loader::cacheKeyForURL(cell->itemValue()->fileURL());
    m_loader->loadImagesForCell(cell, row, 0);
    waitForQueue();
    // The caches are warm by now, so these fills start from known values and repeat them. A cell
    // or loader that remembered its last fill would have its chance to do so here, before the
    // change.
    for (int i = 0; i < 2; ++i)
        m_loader->loadImagesForCell(cell, row, 0);
    const QImage redBlue =
        Loader::tagImageForTagNames({QStringLiteral("Red"), QStringLiteral("Blue")});
    QCOMPARE(cell->tagImage(), redBlue);
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);
    // The baseline for the last two cases, which must cause exactly one more read.
    const int tagReads = m_hook->tagReads;

    QImage otherIcon(8, 8, QImage::Format_ARGB32);
    otherIcon.fill(Qt::red);
    if (change == QLatin1String("tags")) {
        m_loader->fileTagNamesCache().setObjectForKey({QStringLiteral("Green")}, key);
    } else if (change == QLatin1String("hidden")) {
        // Set against the file's real state, as Report.pdf is not hidden. A faded icon therefore
        // shows that the fill went by the cache.
        m_loader->isHiddenFileCache().setObjectForKey(true, key);
    } else if (change == QLatin1String("icon")) {
        m_loader->iconImagesCache().setObjectForKey(otherIcon, key);
    } else if (change == QLatin1String("remove")) {
        m_loader->fileTagNamesCache().removeObjectForKey(key);
    } else {
        // With room for one entry, storing a value under another key pushes out the tags of
        // Report.pdf, without any call that names its key.
        m_loader->fileTagNamesCache().setCountLimit(1);
        m_loader->fileTagNamesCache().setObjectForKey({}, QStringLiteral("/elsewhere"));
    }
    // For the three replaced values this single fill must show the new one at once, so the checks
    // below do not wait.
    m_loader->loadImagesForCell(cell, row, 0);

    if (change == QLatin1String("tags")) {
        QCOMPARE(cell->tagImage(), Loader::tagImageForTagNames({QStringLiteral("Green")}));
    } else if (change == QLatin1String("hidden")) {
        QCOMPARE(cell->alphaValueForIconImage(), 0.6);
    } else if (change == QLatin1String("icon")) {
        QCOMPARE(cell->image(), otherIcon);
    } else {
        // Gone from the cache: no dots until the file's tags are read again.
        QVERIFY(cell->tagImage().isNull());
        waitForQueue();
        QCOMPARE(m_hook->tagReads.load(), tagReads + 1);
        QVERIFY(fixtures::waitUntil([&] { return cell->tagImage() == redBlue; }));
    }
}

void TestLHFileManagerColumnViewRowDataLoader::forgettingCancelsARunningLoad()
{
    const int row = rowOf(QStringLiteral("Report.pdf"));
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    const QUrl url = cell->itemValue()->fileURL();
    m_hook->gated = true;
    m_loader->loadImagesForCell(cell, row, 0);
    // Waits until the tag read has begun, so that what is cancelled next is a running load and not
    // one still in the queue.
    QVERIFY(fixtures::waitUntil([&] { return m_hook->tagReads.load() == 1; }));
    m_loader->removeCachedFileTagsForURLs({url});
    // The load stops counting as running at once, although its reader is still held at the gate.
    QVERIFY(!m_loader->hasRunningFileTagOperationForURL(url));
    m_hook->gated = false;
    m_hook->gate.release(100);
    waitForQueue();
    // The read finished after the cancel: nothing stored, no cell changed.
    QVERIFY(!m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(!m_loader->isHiddenFileCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(cell->tagImage().isNull());
}

void TestLHFileManagerColumnViewRowDataLoader::lateResultChangesNoCellButStaysCached_data()
{
    QTest::addColumn<bool>("closeColumn");
    QTest::newRow("column closed") << true;
    QTest::newRow("row beyond the loaded children") << false;
}

void TestLHFileManagerColumnViewRowDataLoader::lateResultChangesNoCellButStaysCached()
{
    QFETCH(bool, closeColumn);
    const int fileRow = rowOf(QStringLiteral("Report.pdf"));
    // A second column showing the same folder, the result addressed to it.
    m_browser->parents.append(m_browser->parents.at(0));
    // Opens column 1, so that in the second case the column is open and only the row is wrong.
    m_browser->last = 1;
    const qint64 childCount = m_browser->parents.at(0)->childrenCache()->count();
    // With the six entries init makes, rows 0 to 5 exist, so the second case uses row 8. The first
    // keeps the file's real row and closes the column instead.
    const qint64 row = closeColumn ? fileRow : childCount + 2;
    auto cell = std::make_unique<BaseFileSystemBrowserCell>();
    // The cell carries Report.pdf whatever row it is filed under, so the load reads a real file
    // and only the place for its result is invalid.
    cell->setItemValue(m_browser->parents.at(0)->childrenCache()->at(fileRow));
    // The browser would hand out this cell at that place if asked.
    BaseFileSystemBrowserCell *target = cell.get();
    // Because a cell can be found at this place, an unchanged one shows that the loader checked
    // column and row, not that it found nothing to fill. The map owns the cell from here on;
    // target still points to it.
    m_browser->cells[{row, 1}] = std::move(cell);

    // Gated before the fill, so that the column is closed while the reads are held and the results
    // are certain to come late.
    m_hook->gated = true;
    m_loader->loadImagesForCell(target, row, 1);
    if (closeColumn)
        m_browser->last = 0;
    m_hook->gated = false;
    m_hook->gate.release(100);
    waitForQueue();

    QCOMPARE(target->image(), m_loader->genericIconPlaceholderImage());
    QVERIFY(target->tagImage().isNull());
    QVERIFY(m_browser->redrawn.isEmpty());
    const QUrl url = target->itemValue()->fileURL();
    // The caches are keyed by file and not by place, so a result without a cell to go to is still
    // worth keeping.
    QVERIFY(m_loader->iconImagesCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)));

    // The next display uses what was kept, without loading.
    const int reads = m_hook->iconReads + m_hook->tagReads;
    // The same file in column 0, which is open in both cases and so may be filled from what the
    // late load stored.
    BaseFileSystemBrowserCell *shown = m_browser->cell(fileRow, 0);
    m_loader->loadImagesForCell(shown, fileRow, 0);
    QVERIFY(shown->image() != m_loader->genericIconPlaceholderImage());
    QVERIFY(!shown->tagImage().isNull());
    waitForQueue();
    QCOMPARE(m_hook->iconReads + m_hook->tagReads, reads);
}

void TestLHFileManagerColumnViewRowDataLoader::unreadableTagsKeepPlaceholdersAndAreTriedAgain()
{
    const int row = rowOf(QStringLiteral("Report.pdf"));
    BaseFileSystemBrowserCell *cell = m_browser->cell(row, 0);
    const QUrl url = cell->itemValue()->fileURL();
    // Gone from the disk under the open column.
    QVERIFY(QFile::remove(url.toLocalFile()));
    m_loader->loadImagesForCell(cell, row, 0);
    waitForQueue();
    // The read was tried and failed, and the load no longer counts as running. If it did, the next
    // fill would take it for a load in progress and start none.
    QCOMPARE(m_hook->tagReads.load(), 1);
    QVERIFY(!m_loader->hasRunningFileTagOperationForURL(url));
    // A failed read stores nothing, not even an empty list. An empty list would count as a known
    // answer and keep the file from being tried again.
    QVERIFY(!m_loader->fileTagNamesCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(!m_loader->isHiddenFileCache().objectForKey(Loader::cacheKeyForURL(url)));
    QVERIFY(cell->tagImage().isNull());
    QCOMPARE(cell->alphaValueForIconImage(), 1.0);

    m_loader->loadImagesForCell(cell, row, 0);
    waitForQueue();
    QCOMPARE(m_hook->tagReads.load(), 2);
}

namespace {

// Serves the real column browser from children caches filled beforehand and passes each cell about
// to be shown to the loader.
class FillingDelegate : public LHFileSystemBrowserDelegate
{
public:
    ItemPtr root;
    // Used without a null check when a cell is displayed, so it must be set before the browser
    // shows its first rows.
    std::shared_ptr<Loader> loader;

    ItemPtr rootItemForBrowser(LHFileSystemBrowserView *) override { return root; }
    qint64 numberOfChildrenOfItem(LHFileSystemBrowserView *, const ItemPtr &item) override
    {
        // A null item or one whose children were not filled in, such as Sub, counts as empty.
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

void TestLHFileManagerColumnViewRowDataLoader::fillsTheColumnBrowsersOwnCells()
{
    auto delegate = std::make_shared<FillingDelegate>();
    // Uses the folder item from init, so rowOf gives row numbers that are valid in this browser's
    // first column too.
    delegate->root = m_browser->parents.at(0);
    LHFileSystemBrowserView browser;
    browser.resize(600, 300);
    browser.setDelegate(delegate);
    delegate->loader = Loader::initWithBrowser(&browser);
    // The new loader starts with the default readers, so the hook is installed again to count its
    // reads and check their thread.
    m_hook->install(*delegate->loader);
    m_loader = delegate->loader; // cleanup waits for this loader's queue
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.loadColumnZero();

    const int tagged = rowOf(QStringLiteral("Report.pdf"));
    const int hidden = rowOf(QStringLiteral(".dotfile"));
    QVERIFY(fixtures::waitUntil([&] {
        // Null until the browser has made a cell for the row, hence the check before its images
        // are looked at.
        auto *cell = browser.loadedCellAtRow(tagged, 0);
        return cell && !cell->tagImage().isNull() &&
            cell->image() != m_loader->genericIconPlaceholderImage();
    }));
    waitForQueue();
    // Shown again (as a repaint does), the hidden file is faded.
    LHFileSystemBrowserCell *cell = browser.cellForRow(hidden, 0);
    QVERIFY(cell);
    QCOMPARE(cell->alphaValueForIconImage(), 0.6);
    // The lookup gives the very cell that was just shown. A column that is not open has none, so
    // it gives null there.
    QCOMPARE(browser.loadedCellAtRow(hidden, 0), cell);
    QVERIFY(!browser.loadedCellAtRow(hidden, 3));
}

QTEST_MAIN(TestLHFileManagerColumnViewRowDataLoader)
#include "tst_lhfilemanagercolumnviewrowdataloader.moc"
