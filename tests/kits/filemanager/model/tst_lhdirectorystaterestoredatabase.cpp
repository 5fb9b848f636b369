// View-state records on disk: folders naming their state files, saves in the background and at
// quit, records shared by trees on one folder, attributes that try to lead elsewhere, and the
// clean-up of stale state files.
#include "support/TestFolder.h"

#include "StateFileData.h"

#include "filemanager/model/LHDirectoryStateRestore.h"
#include "filemanager/model/LHDirectoryStateRestoreCleanUpUtility.h"
#include "filemanager/model/LHDirectoryStateRestoreDatabase.h"
#include "filemanager/model/LHDirectoryStateRestoreInMemoryCache.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileNames.h"
#include "platform/files/SelfChangeRegistry.h"
#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using Database = LHDirectoryStateRestoreDatabase;
using CleanUp = LHDirectoryStateRestoreCleanUpUtility;

namespace {

using fixtures::drainMainQueue;
using fixtures::readFile;
using fixtures::setModificationTime;
using fixtures::writeFile;

const QString AttributeName = QString::fromLatin1(LHDirectoryStateRestoreExtendedAttributeName);
constexpr qint64 Day = 86400;

// A file item as a tree hands its root list to the record.
struct Item
{
    static QString objectKeyPathForFileURL() { return QStringLiteral("fileURL"); }
    QUrl fileURL() const { return url; }
    QUrl url;
};

QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(QDir::cleanPath(path) + QLatin1Char('/'));
}

QString containerPath()
{
    return QDir::cleanPath(Database::stateRestoreDatabaseContainerDirectory().toLocalFile());
}

QString attributeOf(const QString &path)
{
    return QString::fromUtf8(ExtendedAttributes::value(path, AttributeName).value_or(QByteArray()));
}

// The state file a folder's attribute names.
QString stateFileOf(const QString &folder)
{
    return containerPath() + QLatin1Char('/') + attributeOf(folder);
}

LHDirectoryStateRestorePtr recordInFile(const QString &path)
{
    return LHDirectoryStateRestore::stateRestoreFromData(readFile(path), true);
}

// A record of a folder on a volume that is gone, saved at `saved`.
QByteArray unmountedVolumeRecord(const QByteArray &bookmark, const QDateTime &saved,
                                 const QString &mountPoint = QString())
{
    QVariantMap fields {{QStringLiteral("dirBookmarkKey"), bookmark},
                        {QStringLiteral("isVolumeMountKey"), true},
                        {QStringLiteral("dateLastSavedKey"), saved}};
    if (!mountPoint.isEmpty())
        fields.insert(QStringLiteral("volumeMountPointKey"), mountPoint);
    return stateData(fields);
}

// Loads a folder's record as a directory tree does: shared through the in-memory cache.
LHDirectoryStateRestorePtr loadLikeTree(const QUrl &root)
{
    LHDirectoryStateRestoreInMemoryCache *cache =
        LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache();
    LHDirectoryStateRestorePtr record = cache->stateRestoreForURLKey(root);
    if (record) {
        cache->incrementStateRestoreRefCount(record);
        return record;
    }
    record = LHDirectoryStateRestore::stateRestoreFileInDirectory(root, false);
    cache->incrementStateRestoreRefCount(record);
    cache->addStateRestoreToInMemoryCacheForURLKey(record, root);
    return record;
}

void save(const LHDirectoryStateRestorePtr &record, const QUrl &folder, double zoom,
          bool inBackground, qint64 policy = 2, const QList<QUrl> &order = {})
{
    record->updateStateOrder(order, folder, QRectF(0, 0, 640, 480), zoom, QSizeF(150, 150), policy,
                             1, inBackground);
}

// Holds the first state-file write until released.
struct WriteGate
{
    QSemaphore entered;
    QSemaphore released;
    std::atomic<int> writes {0};

    static std::shared_ptr<WriteGate> install()
    {
        auto gate = std::make_shared<WriteGate>();
        Database::setWillWriteHookForTesting([gate](const QUrl &) {
            if (++gate->writes == 1) {
                gate->entered.release();
                gate->released.acquire();
            }
        });
        return gate;
    }
};

struct FileSnapshot
{
    bool exists = false;
    QByteArray bytes;
    QDateTime modified;

    static FileSnapshot of(const QString &path)
    {
        const QFileInfo info(path);
        return {info.exists(), readFile(path), info.lastModified()};
    }
    bool operator==(const FileSnapshot &other) const = default;
};

} // namespace

class TestLHDirectoryStateRestoreDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstReadNamesFolderOnly();
    void roundTripThroughStateFile();
    void otherPoliciesKeepNoOrder();
    void backgroundSaveLeavesLaterChangesDirty();
    void backgroundSaveKeepsTheManualOrderOfItsTurn();
    void writesLandInSubmissionOrder();
    void treesOnOneFolderShareOneRecord();
    void readOnlyFolderSavesNothing();
    void removesOnlyWhatWasReadAndDidNotDecode();
    void folderAtTheNameIsMovedAsideAndTheStateSaved_data();
    void folderAtTheNameIsMovedAsideAndTheStateSaved();
    void folderAtTheNameThatCannotBeMovedIsReported();
    void copiedFolderGetsNameOfItsOwn();
    void plantedAttributeStaysInside_data();
    void plantedAttributeStaysInside();

    void cleanUpKeepsNamedFilesOnly();
    void cleanUpAges_data();
    void cleanUpAges();
    void cleanUpKeepsUnmountedVolumes();
    void cleanUpRemovesJunkWhateverItsName();

private:
    QString makeFolder(const QString &name);
    QString m_unmountAtCleanup;
    QTemporaryDir m_home;
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHDirectoryStateRestoreDatabase::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(fixtures::useAsHome(m_home.path()));
    // The first use starts the once-per-launch clean-up; let it finish before planting files.
    LHDirectoryStateRestoreDatabase::initialize();
    CleanUp::waitUntilFinishedForTesting();
    QVERIFY(containerPath().startsWith(m_home.path()));
    QVERIFY(containerPath().endsWith(
        QStringLiteral("/Penwick-Works-Inc.QuillboxPlus/com.lhfilemanagerappkit.staterestore")));

    QTemporaryDir probe;
    if (!ExtendedAttributes::setValue(probe.path(), QStringLiteral("probe"), "1"))
        QSKIP("the temporary folder's file system keeps no user extended attributes");
}

void TestLHDirectoryStateRestoreDatabase::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    Database::waitUntilAllWritesAreFinishedForTesting();
    QDir container(containerPath());
    for (const QString &name : container.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot)) {
        const QString path = container.filePath(name);
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QVERIFY(QDir(path).removeRecursively());
        else
            QVERIFY(QFile::remove(path));
    }
}

void TestLHDirectoryStateRestoreDatabase::cleanup()
{
    Database::waitUntilAllWritesAreFinishedForTesting();
    Database::setWillWriteHookForTesting({});
    if (!m_unmountAtCleanup.isEmpty()) {
        ::umount2(QFile::encodeName(m_unmountAtCleanup).constData(), MNT_DETACH);
        m_unmountAtCleanup.clear();
    }
    if (m_dir) {
        ::chmod(QFile::encodeName(m_dir->path() + QStringLiteral("/readonly")).constData(), 0755);
        m_dir.reset();
    }
}

QString TestLHDirectoryStateRestoreDatabase::makeFolder(const QString &name)
{
    return m_dir->folder(name) ? m_dir->path(name) : QString();
}

void TestLHDirectoryStateRestoreDatabase::firstReadNamesFolderOnly()
{
    const QString folder = makeFolder(QStringLiteral("plain"));
    SelfChangeRegistry::shared().clear();
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(folder), false);
    QVERIFY(record);
    QCOMPARE(record->zoomValue(), 0.1);
    QCOMPARE(record->arrangeFilesPolicy(), -1);

    // The folder is named at once (a change of ours), its file only comes with the first save.
    const QString name = attributeOf(folder);
    QVERIFY(Database::isStateFileName(name));
    QVERIFY(SelfChangeRegistry::shared().didChangeWithin(folder, SelfChangeRegistry::RetentionMs));
    QVERIFY(!QFileInfo::exists(stateFileOf(folder)));

    // A second read keeps the name.
    LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(folder), true);
    QCOMPARE(attributeOf(folder), name);
}

void TestLHDirectoryStateRestoreDatabase::roundTripThroughStateFile()
{
    const QString folder = makeFolder(QStringLiteral("round trip"));
    const QUrl url = folderUrl(folder);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    record->setListViewColumnWidths({260, 150, 80, 120, 90, 125, 100});
    record->setHideFileKindListViewColumn(true);
    record->setHideDateCreatedListViewColumn(false);
    record->persistColumnViewWidthForRestorableColumnViewWidthObject(
        {230, folderUrl(folder + QStringLiteral("/sub"))});

    // 25,000 items, one name twice: the first 20,000 distinct names are kept, in order.
    QList<std::shared_ptr<Item>> items;
    for (int i = 0; i < 25000; ++i) {
        items.append(std::make_shared<Item>(Item {QUrl::fromLocalFile(
            folder + QStringLiteral("/file %1").arg(i == 5 ? 3 : i, 5, 10, QLatin1Char('0')))}));
    }
    SelfChangeRegistry::shared().clear();
    record->updateStateOrder(items, url, QRectF(0, 1200, 800, 600), 0.35, QSizeF(180, 170), 0, 2,
                             false);
    QVERIFY(!record->isDirty());
    const QString stateFile = stateFileOf(folder);
    QVERIFY(QFileInfo(stateFile).isFile());
    QVERIFY(
        SelfChangeRegistry::shared().didChangeWithin(stateFile, SelfChangeRegistry::RetentionMs));
    QCOMPARE(QFileInfo(stateFile).permissions() & (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    const LHDirectoryStateRestorePtr back =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, true);
    QVERIFY(back != record);
    QCOMPARE(back->zoomValue(), 0.35);
    QCOMPARE(back->itemSizeInIconView(), QSizeF(180, 170));
    QVERIFY(back->dearchivedItemSizeInIconViewValue());
    QCOMPARE(back->documentVisibleRectValue(), std::optional<QRectF>(QRectF(0, 1200, 800, 600)));
    QCOMPARE(back->arrangeFilesPolicy(), 0);
    QCOMPARE(back->defaultViewType(), 2);
    QCOMPARE(back->listViewColumnWidths(),
             (LHDirectoryTreeListViewColumnWidths {260, 150, 80, 120, 90, 125, 100}));
    QVERIFY(back->hideFileKindListViewColumn());
    QVERIFY(!back->hideDateCreatedListViewColumn());
    QCOMPARE(back->persistedColumnViewWidthForRestorableColumnAtURL(
                 folderUrl(folder + QStringLiteral("/sub"))),
             230.0);
    const QStringList order = back->filePathsOrdered();
    QCOMPARE(order.size(), 20000);
    QCOMPARE(order.at(0), QStringLiteral("file 00000"));
    QCOMPARE(order.at(5), QStringLiteral("file 00006"));
    QCOMPARE(order.last(), QStringLiteral("file 20000"));
    QVERIFY(!back->isVolumeMount());

    // A tree loads without the order; the scan reorders its batches by it.
    QVERIFY(LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false)
                ->filePathsOrdered()
                .isEmpty());
    const QList<QUrl> batch {QUrl::fromLocalFile(folder + QStringLiteral("/new")),
                             QUrl::fromLocalFile(folder + QStringLiteral("/file 00002")),
                             QUrl::fromLocalFile(folder + QStringLiteral("/file 00001"))};
    QCOMPARE(back->sortedFilesBasedOnCurrentStateOrderForFileURLS(batch),
             (QList<QUrl> {batch.at(2), batch.at(1), batch.at(0)}));

    // Nothing changed: the next save writes nothing.
    const QDateTime written = QFileInfo(stateFile).lastModified();
    const QByteArray bytes = readFile(stateFile);
    record->updateStateOrder(items, url, QRectF(0, 1200, 800, 600), 0.35, QSizeF(180, 170), 0, 2,
                             false);
    QCOMPARE(readFile(stateFile), bytes);
    QCOMPARE(QFileInfo(stateFile).lastModified(), written);
}

void TestLHDirectoryStateRestoreDatabase::otherPoliciesKeepNoOrder()
{
    const QString folder = makeFolder(QStringLiteral("policy"));
    const QUrl url = folderUrl(folder);
    const QList<QUrl> order {QUrl::fromLocalFile(folder + QStringLiteral("/b")),
                             QUrl::fromLocalFile(folder + QStringLiteral("/a"))};
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    save(record, url, 0.2, false, 0, order);
    QCOMPARE(recordInFile(stateFileOf(folder))->filePathsOrdered(),
             (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    save(record, url, 0.2, false, 4, order);
    QVERIFY(recordInFile(stateFileOf(folder))->filePathsOrdered().isEmpty());
    QCOMPARE(recordInFile(stateFileOf(folder))->arrangeFilesPolicy(), 4);
}

void TestLHDirectoryStateRestoreDatabase::backgroundSaveLeavesLaterChangesDirty()
{
    const QString folder = makeFolder(QStringLiteral("background"));
    const QUrl url = folderUrl(folder);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);

    save(record, url, 0.25, true);
    QTRY_VERIFY_WITH_TIMEOUT(!record->isDirty(), 10000);
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.25);

    // A change while the file is written: the file has the snapshot, the record stays dirty.
    const std::shared_ptr<WriteGate> gate = WriteGate::install();
    save(record, url, 0.45, true);
    QVERIFY(gate->entered.tryAcquire(1, 10000));
    record->setHideDateAddedListViewColumn(true);
    record->markRestorableStateDirty();
    gate->released.release();
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(drainMainQueue());
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.45);
    QVERIFY(!recordInFile(stateFileOf(folder))->hideDateAddedListViewColumn());
    QVERIFY(record->isDirty());

    // The next save writes the change.
    save(record, url, 0.45, true);
    QTRY_VERIFY_WITH_TIMEOUT(!record->isDirty(), 10000);
    QVERIFY(recordInFile(stateFileOf(folder))->hideDateAddedListViewColumn());
}

void TestLHDirectoryStateRestoreDatabase::backgroundSaveKeepsTheManualOrderOfItsTurn()
{
    const QString folder = makeFolder(QStringLiteral("manual"));
    const QUrl url = folderUrl(folder);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    // 25,000 items, one name twice: the first 20,000 distinct names are kept, in order.
    QList<std::shared_ptr<Item>> items;
    for (int i = 0; i < 25000; ++i) {
        items.append(std::make_shared<Item>(Item {QUrl::fromLocalFile(
            folder + QStringLiteral("/file %1").arg(i == 5 ? 3 : i, 5, 10, QLatin1Char('0')))}));
    }
    QList<std::shared_ptr<Item>> reversed(items.crbegin(), items.crend());

    // The first save is held while it is written; the record gives its order all the same.
    const std::shared_ptr<WriteGate> gate = WriteGate::install();
    record->updateStateOrder(items, url, QRectF(0, 40, 800, 600), 0.35, QSizeF(180, 170), 0, 2,
                             true);
    QVERIFY(gate->entered.tryAcquire(1, 10000));
    const QStringList first = record->filePathsOrdered();
    QCOMPARE(first.size(), 20000);
    QCOMPARE(first.at(5), QStringLiteral("file 00006"));
    QCOMPARE(first.last(), QStringLiteral("file 20000"));

    // A newer order saved meanwhile is the one that stays, in the file and in the record.
    record->updateStateOrder(reversed, url, QRectF(0, 80, 800, 600), 0.35, QSizeF(180, 170), 0, 2,
                             true);
    gate->released.release();
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(drainMainQueue());
    QTRY_VERIFY_WITH_TIMEOUT(!record->isDirty(), 10000);
    const QStringList second = record->filePathsOrdered();
    QCOMPARE(second.size(), 20000);
    QCOMPARE(second.first(), QStringLiteral("file 24999"));
    QCOMPARE(second.last(), QStringLiteral("file 05000"));
    const LHDirectoryStateRestorePtr back =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, true);
    QVERIFY(back != record);
    QCOMPARE(back->filePathsOrdered(), second);
    QCOMPARE(back->documentVisibleRectValue(), std::optional<QRectF>(QRectF(0, 80, 800, 600)));
    QCOMPARE(recordInFile(stateFileOf(folder))->filePathsOrdered(), second);
}

void TestLHDirectoryStateRestoreDatabase::writesLandInSubmissionOrder()
{
    const QString folder = makeFolder(QStringLiteral("order"));
    const QUrl url = folderUrl(folder);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);

    // The older snapshot is held mid-write while a newer one is asked for: the newer must land
    // last.
    const std::shared_ptr<WriteGate> gate = WriteGate::install();
    save(record, url, 0.3, true);
    QVERIFY(gate->entered.tryAcquire(1, 10000));
    save(record, url, 0.7, true);
    gate->released.release();
    Database::waitUntilAllWritesAreFinishedForTesting();
    QCOMPARE(gate->writes.load(), 2);
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.7);
    QTRY_VERIFY_WITH_TIMEOUT(!record->isDirty(), 10000);

    // A save at quit waits for the background writes before it, and lands after them.
    Database::setWillWriteHookForTesting({});
    save(record, url, 0.8, true);
    save(record, url, 0.9, false);
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.9);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.9);
}

void TestLHDirectoryStateRestoreDatabase::treesOnOneFolderShareOneRecord()
{
    LHDirectoryStateRestoreInMemoryCache *cache =
        LHDirectoryStateRestoreInMemoryCache::sharedStateRestoreInMemoryCache();
    QCOMPARE(cache->name(), QStringLiteral("com.lhfmak.stateresoteinmemcache"));
    const QString folder = makeFolder(QStringLiteral("shared"));
    const QUrl url = folderUrl(folder);

    const LHDirectoryStateRestorePtr first = loadLikeTree(url);
    const LHDirectoryStateRestorePtr second = loadLikeTree(url);
    QCOMPARE(first, second);
    QCOMPARE(first->discardableContentReferenceCount(), 2);
    // The URL without its trailing slash is another key.
    QVERIFY(!cache->stateRestoreForURLKey(QUrl::fromLocalFile(folder)));

    // While both hold it, a background save only records the values.
    save(first, url, 0.6, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(!QFileInfo::exists(stateFileOf(folder)));
    QCOMPARE(second->zoomValue(), 0.6);
    QVERIFY(first->isDirty());

    // The save at quit writes what they changed.
    save(second, url, 0.6, false);
    QVERIFY(!first->isDirty());
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.6);

    // Once one tree lets go, the other saves in the background again.
    save(first, url, 0.65, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.6);
    cache->decrementStateRestoreRefCountForURLKey(url);
    QCOMPARE(cache->stateRestoreForURLKey(url), first);
    save(first, url, 0.65, true);
    QTRY_VERIFY_WITH_TIMEOUT(!first->isDirty(), 10000);
    QCOMPARE(recordInFile(stateFileOf(folder))->zoomValue(), 0.65);

    // The last holder gone, the record leaves the cache; the next tree reads the file again.
    cache->decrementStateRestoreRefCountForURLKey(url);
    QVERIFY(!cache->stateRestoreForURLKey(url));
    cache->decrementStateRestoreRefCountForURLKey(url);
    cache->decrementStateRestoreRefCountForURLKey(QUrl());
    const LHDirectoryStateRestorePtr third = loadLikeTree(url);
    QVERIFY(third != first);
    QCOMPARE(third->zoomValue(), 0.65);
    cache->decrementStateRestoreRefCountForURLKey(url);
    QCOMPARE(cache->count(), 0);
}

void TestLHDirectoryStateRestoreDatabase::readOnlyFolderSavesNothing()
{
    const QString folder = makeFolder(QStringLiteral("readonly"));
    if (::geteuid() == 0) {
        // Root writes attributes whatever the mode: make the folder a read-only volume.
        QCOMPARE(
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_RDONLY, "size=64k"),
            0);
        m_unmountAtCleanup = folder;
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QUrl url = folderUrl(folder);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    QCOMPARE(record->zoomValue(), 0.1);
    QVERIFY(attributeOf(folder).isEmpty());

    save(record, url, 0.5, false);
    save(record, url, 0.55, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(drainMainQueue());
    QVERIFY(record->isDirty());
    QVERIFY(QDir(containerPath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
    QVERIFY(QDir(QFileInfo(containerPath()).path())
                .entryList({QStringLiteral(".staterestore-*")}, QDir::Hidden | QDir::Files)
                .isEmpty());
}

void TestLHDirectoryStateRestoreDatabase::removesOnlyWhatWasReadAndDidNotDecode()
{
    const QString container = containerPath();
    auto plantedFolder = [&](const QString &name) {
        const QString folder = makeFolder(name);
        const QString file = getNewUniqueFilenameForStateFile();
        ExtendedAttributes::setValue(folder, AttributeName, file.toUtf8());
        return std::pair {folderUrl(folder), container + QLatin1Char('/') + file};
    };

    // Read whole and not a record: removed.
    const auto [garbled, garbledFile] = plantedFolder(QStringLiteral("garbled"));
    QVERIFY(writeFile(garbledFile, "not a state file"));
    QCOMPARE(LHDirectoryStateRestore::stateRestoreFileInDirectory(garbled, false)->zoomValue(),
             0.1);
    QVERIFY(!QFileInfo::exists(garbledFile));

    // Not read whole: kept, whatever it holds.
    const auto [large, largeFile] = plantedFolder(QStringLiteral("large"));
    QFile sparse(largeFile);
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    QVERIFY(sparse.resize(PropertyList::MaxDataSize + 1));
    sparse.close();
    QCOMPARE(LHDirectoryStateRestore::stateRestoreFileInDirectory(large, true)->zoomValue(), 0.1);
    QVERIFY(QFileInfo::exists(largeFile));

    if (::geteuid() != 0) {
        const auto [locked, lockedFile] = plantedFolder(QStringLiteral("locked"));
        QVERIFY(writeFile(lockedFile, "x"));
        QVERIFY(QFile::setPermissions(lockedFile, QFile::Permissions()));
        LHDirectoryStateRestore::stateRestoreFileInDirectory(locked, false);
        QVERIFY(QFileInfo::exists(lockedFile));
    }
}

void TestLHDirectoryStateRestoreDatabase::folderAtTheNameIsMovedAsideAndTheStateSaved_data()
{
    QTest::addColumn<bool>("holdsFiles");
    QTest::newRow("empty folder") << false;
    QTest::newRow("folder holding files") << true;
}

void TestLHDirectoryStateRestoreDatabase::folderAtTheNameIsMovedAsideAndTheStateSaved()
{
    QFETCH(bool, holdsFiles);
    const QString container = containerPath();
    const QString folder = makeFolder(QStringLiteral("viewed"));
    const QUrl url = folderUrl(folder);
    const QString name = getNewUniqueFilenameForStateFile();
    QVERIFY(ExtendedAttributes::setValue(folder, AttributeName, name.toUtf8()));
    const QString statePath = container + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(statePath));
    if (holdsFiles)
        QVERIFY(writeFile(statePath + QStringLiteral("/inside"), "kept"));

    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    QCOMPARE(record->zoomValue(), 0.1);
    save(record, url, 0.5, false);
    QCOMPARE(attributeOf(folder), name);
    const LHDirectoryStateRestorePtr saved = recordInFile(statePath);
    QVERIFY(saved);
    QCOMPARE(saved->zoomValue(), 0.5);

    // What sat there is aside, whole, until the clean-up takes it.
    const QStringList aside = QDir(container).entryList(
        {name + QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(aside.size(), 1);
    const QString asidePath = container + QLatin1Char('/') + aside.first();
    QVERIFY(QFileInfo(asidePath).isDir());
    if (holdsFiles)
        QCOMPARE(readFile(asidePath + QStringLiteral("/inside")), QByteArray("kept"));
    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc());
    QVERIFY(!QFileInfo::exists(asidePath));
    QVERIFY(QFileInfo(statePath).isFile());
}

void TestLHDirectoryStateRestoreDatabase::folderAtTheNameThatCannotBeMovedIsReported()
{
    if (::geteuid() != 0)
        QSKIP("a mount point at the name, which nothing can move, needs root");
    const QString folder = makeFolder(QStringLiteral("viewed"));
    const QUrl url = folderUrl(folder);
    const QString name = getNewUniqueFilenameForStateFile();
    QVERIFY(ExtendedAttributes::setValue(folder, AttributeName, name.toUtf8()));
    const QString statePath = containerPath() + QLatin1Char('/') + name;
    QVERIFY(QDir().mkpath(statePath));
    QCOMPARE(::mount("tmpfs", QFile::encodeName(statePath).constData(), "tmpfs", 0, "size=1m"), 0);
    m_unmountAtCleanup = statePath;

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(name + QStringLiteral(".*could not be moved aside")));
    QCOMPARE(LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false)->zoomValue(), 0.1);
    QVERIFY(QFileInfo(statePath).isDir());
}

void TestLHDirectoryStateRestoreDatabase::copiedFolderGetsNameOfItsOwn()
{
    const QString original = makeFolder(QStringLiteral("original"));
    const QString copy = makeFolder(QStringLiteral("copy"));
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(original), false);
    save(record, folderUrl(original), 0.5, false);
    const QString name = attributeOf(original);
    const QString originalFile = stateFileOf(original);
    QVERIFY(ExtendedAttributes::setValue(copy, AttributeName, name.toUtf8()));

    // A tree's light read cannot tell; the scan's full read checks the bookmark.
    QCOMPARE(
        LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(copy), false)->zoomValue(),
        0.5);
    QCOMPARE(
        LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(copy), true)->zoomValue(),
        0.1);
    QVERIFY(Database::isStateFileName(attributeOf(copy)));
    QVERIFY(attributeOf(copy) != name);
    QCOMPARE(attributeOf(original), name);
    QVERIFY(QFileInfo::exists(originalFile));
    QCOMPARE(LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(original), true)
                 ->zoomValue(),
             0.5);
}

void TestLHDirectoryStateRestoreDatabase::plantedAttributeStaysInside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("victimIsStateFile");
    for (const char *kind : {"../../x", "absolute path", "up then our form", "our form, a link",
                             "container itself", "trailing slash"}) {
        QTest::addRow("%s, victim a state file", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, victim garbled", kind) << QString::fromLatin1(kind) << false;
    }
}

void TestLHDirectoryStateRestoreDatabase::plantedAttributeStaysInside()
{
    QFETCH(QString, kind);
    QFETCH(bool, victimIsStateFile);
    const QString container = containerPath();
    const QString folder = makeFolder(QStringLiteral("planted"));
    const QUrl url = folderUrl(folder);
    const QString ourForm = getNewUniqueFilenameForStateFile();

    QString planted;
    QString victim;
    if (kind == QLatin1String("../../x")) {
        planted = kind;
        victim = QDir::cleanPath(container + QStringLiteral("/../../x"));
    } else if (kind == QLatin1String("absolute path")) {
        victim = makeFolder(QStringLiteral("outside")) + QStringLiteral("/victim");
        planted = victim;
    } else if (kind == QLatin1String("up then our form")) {
        planted = QStringLiteral("../") + ourForm;
        victim = QDir::cleanPath(container + QStringLiteral("/../") + ourForm);
    } else if (kind == QLatin1String("our form, a link")) {
        victim = makeFolder(QStringLiteral("outside")) + QStringLiteral("/victim");
        planted = ourForm;
        QVERIFY(QFile::link(victim, container + QLatin1Char('/') + ourForm));
    } else if (kind == QLatin1String("container itself")) {
        planted = QStringLiteral(".");
        victim = makeFolder(QStringLiteral("outside")) + QStringLiteral("/victim");
    } else {
        planted = ourForm + QLatin1Char('/');
        victim = makeFolder(QStringLiteral("outside")) + QStringLiteral("/victim");
    }
    const QByteArray content = victimIsStateFile
        ? stateData({{QStringLiteral("FilePathsInIconViewZoomValueKey"), 0.77},
                     {QStringLiteral("dirBookmarkKey"), Bookmark::bookmarkDataForURL(url)}})
        : QByteArray("garbled");
    QVERIFY(writeFile(victim, content));
    QVERIFY(setModificationTime(victim, QDateTime::currentDateTimeUtc().addDays(-3)));
    const FileSnapshot before = FileSnapshot::of(victim);
    QVERIFY(ExtendedAttributes::setValue(folder, AttributeName, planted.toUtf8()));

    for (const bool full : {false, true}) {
        const LHDirectoryStateRestorePtr record =
            LHDirectoryStateRestore::stateRestoreFileInDirectory(url, full);
        QCOMPARE(record->zoomValue(), 0.1);
        QVERIFY(FileSnapshot::of(victim) == before);
    }
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFileInDirectory(url, false);
    save(record, url, 0.5, false);
    save(record, url, 0.55, true);
    Database::waitUntilAllWritesAreFinishedForTesting();
    QVERIFY(FileSnapshot::of(victim) == before);

    // The folder now names a plain state file of ours, inside the state folder.
    const QString name = attributeOf(folder);
    QVERIFY(Database::isStateFileName(name));
    const QFileInfo stateFile(container + QLatin1Char('/') + name);
    QVERIFY(stateFile.isFile());
    QVERIFY(!stateFile.isSymLink());
    QCOMPARE(recordInFile(stateFile.filePath())->zoomValue(), 0.55);

    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc());
    QVERIFY(FileSnapshot::of(victim) == before);
    QVERIFY(stateFile.exists());
}

void TestLHDirectoryStateRestoreDatabase::cleanUpKeepsNamedFilesOnly()
{
    const QString container = containerPath();
    auto savedFolder = [&](const QString &name) {
        const QString folder = makeFolder(name);
        const LHDirectoryStateRestorePtr record =
            LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(folder), false);
        save(record, folderUrl(folder), 0.5, false);
        return std::pair {folder, stateFileOf(folder)};
    };
    const auto [named, namedFile] = savedFolder(QStringLiteral("named"));
    const auto [renamed, renamedFile] = savedFolder(QStringLiteral("names another"));
    QVERIFY(ExtendedAttributes::setValue(renamed, AttributeName,
                                         getNewUniqueFilenameForStateFile().toUtf8()));
    const auto [vanished, vanishedFile] = savedFolder(QStringLiteral("vanished"));
    QVERIFY(QDir(vanished).removeRecursively());

    const QString noBookmark = container + QStringLiteral("/") + getNewUniqueFilenameForStateFile();
    QVERIFY(writeFile(noBookmark,
                      stateData({{QStringLiteral("FilePathsInIconViewZoomValueKey"), 0.4}})));
    const QString garbled = container + QStringLiteral("/.hidden garbage");
    QVERIFY(writeFile(garbled, "garbage"));
    const QString folderEntry = container + QStringLiteral("/a folder");
    QVERIFY(QDir().mkpath(folderEntry + QStringLiteral("/inside")));
    const QString outside = makeFolder(QStringLiteral("outside")) + QStringLiteral("/target");
    QVERIFY(writeFile(outside, readFile(namedFile)));
    const QString link = container + QLatin1Char('/') + getNewUniqueFilenameForStateFile();
    QVERIFY(QFile::link(outside, link));

    const QString gone = makeFolder(QStringLiteral("on a volume"));
    const QByteArray goneBookmark = Bookmark::bookmarkDataForURL(folderUrl(gone));
    QVERIFY(QDir(gone).removeRecursively());
    const QString unmounted = container + QLatin1Char('/') + getNewUniqueFilenameForStateFile();
    QVERIFY(writeFile(
        unmounted,
        unmountedVolumeRecord(goneBookmark, QDateTime::currentDateTimeUtc().addSecs(-Day))));

    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc());
    QVERIFY(QFileInfo::exists(namedFile));
    QVERIFY(QFileInfo::exists(unmounted));
    QVERIFY(!QFileInfo::exists(renamedFile));
    QVERIFY(!QFileInfo::exists(vanishedFile));
    QVERIFY(!QFileInfo::exists(noBookmark));
    QVERIFY(!QFileInfo::exists(garbled));
    QVERIFY(!QFileInfo::exists(folderEntry));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(outside), readFile(namedFile));
    QCOMPARE(QDir(container)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             2);
}

void TestLHDirectoryStateRestoreDatabase::cleanUpAges_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("kept");

    QTest::newRow("499 entries, 29 days") << 499 << 29 * Day << true;
    QTest::newRow("499 entries, exactly 30 days") << 499 << 30 * Day << false;
    QTest::newRow("500 entries, 9 days") << 500 << 9 * Day << true;
    QTest::newRow("500 entries, 11 days") << 500 << 11 * Day << false;
    QTest::newRow("999 entries, exactly 10 days") << 999 << 10 * Day << false;
    QTest::newRow("1000 entries, 4 days") << 1000 << 4 * Day << true;
    QTest::newRow("1000 entries, 6 days") << 1000 << 6 * Day << false;
}

void TestLHDirectoryStateRestoreDatabase::cleanUpAges()
{
    QFETCH(int, entries);
    QFETCH(qint64, age);
    QFETCH(bool, kept);

    const QString container = containerPath();
    const QString gone = makeFolder(QStringLiteral("on a volume"));
    const QByteArray bookmark = Bookmark::bookmarkDataForURL(folderUrl(gone));
    QVERIFY(QDir(gone).removeRecursively());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString record = container + QLatin1Char('/') + getNewUniqueFilenameForStateFile();
    QVERIFY(writeFile(record, unmountedVolumeRecord(bookmark, now.addSecs(-age))));
    for (int i = 1; i < entries; ++i)
        QVERIFY(writeFile(container + QStringLiteral("/junk %1").arg(i), QByteArray()));

    CleanUp::cleanUpStateFiles(now);
    QCOMPARE(QFileInfo::exists(record), kept);
    QCOMPARE(QDir(container).entryList(QDir::Files | QDir::Hidden).size(), kept ? 1 : 0);
}

void TestLHDirectoryStateRestoreDatabase::cleanUpKeepsUnmountedVolumes()
{
    if (::geteuid() != 0)
        QSKIP("mounting a volume needs root");
    const QString volume = makeFolder(QStringLiteral("volume"));
    QCOMPARE(::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=1m"), 0);
    m_unmountAtCleanup = volume;
    if (!ExtendedAttributes::setValue(volume, QStringLiteral("probe"), "1"))
        QSKIP("this kernel's tmpfs keeps no user extended attributes");
    const QString inside = volume + QStringLiteral("/inside");
    QVERIFY(QDir().mkpath(inside));

    // Saves on the volume note where it is mounted.
    QStringList stateFiles;
    for (const QString &folder : {volume, inside}) {
        const LHDirectoryStateRestorePtr record =
            LHDirectoryStateRestore::stateRestoreFileInDirectory(folderUrl(folder), false);
        save(record, folderUrl(folder), 0.5, false);
        stateFiles.append(stateFileOf(folder));
        const LHDirectoryStateRestorePtr saved = recordInFile(stateFiles.last());
        QVERIFY(saved->isVolumeMount());
        QCOMPARE(saved->volumeMountPoint(), QFileInfo(volume).canonicalFilePath());
    }

    // Mounted: the folders name their files.
    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc());
    for (const QString &file : stateFiles)
        QVERIFY(QFileInfo::exists(file));

    // Gone: even the volume's root, whose mount point is an empty folder of the start-up volume
    // now, keeps its state for the age limit, and not longer.
    QCOMPARE(::umount2(QFile::encodeName(volume).constData(), 0), 0);
    m_unmountAtCleanup.clear();
    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc().addSecs(29 * Day));
    for (const QString &file : stateFiles)
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc().addSecs(31 * Day));
    for (const QString &file : stateFiles)
        QVERIFY(!QFileInfo::exists(file));
}

void TestLHDirectoryStateRestoreDatabase::cleanUpRemovesJunkWhateverItsName()
{
    // Names that are not UTF-8, beside the name a replacement character would turn them into.
    const QByteArray container = encodeFileName(containerPath());
    auto make = [](const QByteArray &path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::write(fd, "junk", 4) == 4 && ::close(fd) == 0;
    };
    QVERIFY(make(container + "/junk\xff"));
    QVERIFY(make(container + "/junk\xef\xbf\xbd"));
    QCOMPARE(::mkdir(QByteArray(container + "/folder\xfe").constData(), 0755), 0);
    QVERIFY(make(container + "/folder\xfe/inside\xff"));

    CleanUp::cleanUpStateFiles(QDateTime::currentDateTimeUtc());
    for (const QByteArray name : {"junk\xff", "junk\xef\xbf\xbd", "folder\xfe"}) {
        struct stat st
        { };
        QVERIFY2(::lstat(QByteArray(container + '/' + name).constData(), &st) != 0,
                 name.constData());
    }
}

QTEST_MAIN(TestLHDirectoryStateRestoreDatabase)
#include "tst_lhdirectorystaterestoredatabase.moc"
