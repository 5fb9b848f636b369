// Makes and fills the list's cells and loads what its columns show (dates, size, kind, tags,
// hidden flag, icon) off the main thread through count-limited caches, so that drawing never
// waits for the disk: a missing value shows a placeholder until its load delivers it, and then
// only that cell is drawn again. While the list scrolls or a title is renamed, deliveries are
// held and the rows redrawn once at the end. Main thread, apart from the background reads.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileManagerListViewRow.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/Cache.h"
#include "platform/runtime/OperationQueue.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LHFileManagerListOutlineView;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListOutlineViewRowDataLoader : public QObject
{
    Q_OBJECT

public:
    // The values loaded per file.
    enum class Value {
        DateModified,
        DateCreated,
        DateLastOpened,
        DateAdded,
        Size,
        Kind,
        Icon,
        Tags
    };
    static constexpr qsizetype MetadataCacheLimit = 2500;
    static constexpr qsizetype IconCacheLimit = 10000;
    static constexpr int QueueWidth = 6;
    static constexpr qreal HiddenFileIconAlpha = 0.6;

    explicit LHFileManagerListOutlineViewRowDataLoader(QObject *parent = nullptr);
    ~LHFileManagerListOutlineViewRowDataLoader() override;

    LHFileManagerListOutlineView *outlineView() const { return m_outlineView; }
    // Also follows the list's scrolling and renaming.
    void setOutlineView(LHFileManagerListOutlineView *outlineView);

    // A new cell for the item in that column; null for a column that is not one of the seven.
    std::unique_ptr<LHFileManagerListViewRow>
    outlineViewViewForTableColumnItem(const QString &columnIdentifier,
                                      const LHFileURLImageBrowserItemPtr &item);

    // Fills a cell made for that column (a reused one keeps what fits its column, such as a date
    // cell's format) with the item's values.
    void fillCellForTableColumnItem(LHFileManagerListViewRow &cell, const QString &columnIdentifier,
                                    const LHFileURLImageBrowserItemPtr &item);

    // Cached value, or nothing after starting a load.
    LHDisplayDate dateModifiedForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    LHDisplayDate dateCreatedForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    LHDisplayDate dateLastOpenedForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    LHDisplayDate dateAddedForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    // Outer empty: not loaded yet; inner empty: loaded, no size ("--", folders).
    std::optional<std::optional<quint64>>
    fileSizeInBytesForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    std::optional<QString>
    fileTypeDescriptionForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    // The tag names and the hidden flag, with empty and false until loaded.
    QPair<QStringList, bool>
    getFileTagsAndHiddenFileStateForBrowserItem(const LHFileURLImageBrowserItemPtr &item);
    // The icon, or the generic document icon while it loads.
    QIcon iconImageForBrowserItem(const LHFileURLImageBrowserItemPtr &item);

    // The file changed: its dates, size, tags and hidden flag are read again, its kind and icon
    // are kept. Loads already running for it store nothing.
    void removeCachedValuesForURL(const QUrl &url, bool reloadItem);
    void removeCachedFileTagsForURL(const QUrl &url);
    void removeCachedFileTagsForURLs(const QList<QUrl> &urls);
    void removeCachedFileTagsForItems(const LHFileURLImageBrowserItemArray &items);
    void noteRootDirectoryWillChangeEvent();
    void cacheFolderImageForNewlyCreatedDirectoryAtURL(const QUrl &url);

    uint fontSize() const { return m_fontSize; }
    void setFontSize(uint size);
    static qreal preferredRowHeightForFontSize(uint size) { return size + 6.0; }

    // Live scrolling of the list: deliveries wait for its end.
    bool isOutlineViewInLiveScroll() const { return m_liveScroll; }
    void outlineViewWillStartLiveScroll();
    void outlineViewDidEndLiveScroll();

    qsizetype numberOfItemsToReloadAfterLiveScroll() const
    {
        return m_itemsToReloadAfterLiveScroll.size();
    }
    platform::OperationQueue &metaDataLoaderQueue() { return m_queue; }
    // Loads queued and file reads done so far, for the benchmark and the tests.
    int loadsQueued() const { return m_loadsQueued.load(); }
    int readsDone(Value value) const { return m_reads[int(value)].load(); }
    // Runs on the loader's thread before each read; tests make reads slow with it.
    void setBeforeReadHook(std::function<void(Value, const QUrl &)> hook);

Q_SIGNALS:
    // A loaded value redrew its cell (column identifier).
    void cellReloaded(const QUrl &url, const QString &columnIdentifier);
    // Rows held back during a live scroll or a rename were redrawn.
    void heldRowsReloaded(const QList<QUrl> &urls);

private:
    struct Loaded;
    using LoadWork = std::function<void(const platform::Operation &)>;
    struct HeldLoad
    {
        Value value;
        QUrl url;
        LoadWork work;
    };
    bool startLoad(Value value, const LHFileURLImageBrowserItemPtr &item, const QUrl &url);
    void queueLoad(Value value, const QUrl &url, LoadWork work);
    void queueLoadsHeldForPainting();
    LHDisplayDate dateFor(Value value, const LHFileURLImageBrowserItemPtr &item, const QUrl &url);
    std::optional<std::optional<quint64>> fileSizeFor(const LHFileURLImageBrowserItemPtr &item,
                                                      const QUrl &url);
    std::optional<QString> fileKindFor(const LHFileURLImageBrowserItemPtr &item, const QUrl &url);
    QPair<QStringList, bool> tagsAndHiddenStateFor(const LHFileURLImageBrowserItemPtr &item,
                                                   const QUrl &url);
    QIcon iconFor(const LHFileURLImageBrowserItemPtr &item, const QUrl &url);
    void read(Value value, const QUrl &url, Loaded &loaded) const;
    void store(Value value, const QUrl &url, const Loaded &loaded);
    bool isCached(Value value, const QUrl &url);
    void deliver(const LHFileURLImageBrowserItemPtr &item, const QString &columnIdentifier);
    void flushHeldRows();
    QIcon iconForNames(const QStringList &names);

    QPointer<LHFileManagerListOutlineView> m_outlineView;
    QList<QMetaObject::Connection> m_outlineConnections;
    uint m_fontSize = 13;
    QFont m_font;

    platform::Cache<QUrl, LHDisplayDate> m_dateModifiedCache {MetadataCacheLimit};
    platform::Cache<QUrl, LHDisplayDate> m_dateCreatedCache {MetadataCacheLimit};
    platform::Cache<QUrl, LHDisplayDate> m_dateLastOpenedCache {MetadataCacheLimit};
    platform::Cache<QUrl, LHDisplayDate> m_dateAddedCache {MetadataCacheLimit};
    platform::Cache<QUrl, std::optional<quint64>> m_fileSizeInBytesCache {MetadataCacheLimit};
    platform::Cache<QUrl, QString> m_fileKindCache {MetadataCacheLimit};
    platform::Cache<QUrl, QStringList> m_fileTagNamesCache {MetadataCacheLimit};
    platform::Cache<QUrl, bool> m_isHiddenFileCache {MetadataCacheLimit};
    // Icon names in order of preference, read off the main thread; the theme is asked and the
    // icons built and kept by names on it.
    platform::Cache<QUrl, QStringList> m_iconNamesCache {IconCacheLimit};
    QHash<QString, QIcon> m_iconsByName;
    QIcon m_genericIconPlaceholderImage;

    // One load in flight per file and value, and each file's generation: a load started before
    // its file's values were dropped stores nothing. Guarded by m_stateMutex, which also covers
    // the check-then-store of a finished load.
    mutable std::mutex m_stateMutex;
    QSet<QPair<QUrl, int>> m_inFlight;
    QHash<QUrl, quint64> m_generation;
    std::function<void(Value, const QUrl &)> m_beforeReadHook;

    QHash<QUrl, std::shared_ptr<platform::Operation>> m_runningFileTagOperations;
    // Loads asked for while the list paints its rows, queued together once it is done, so that
    // painting is not interrupted by waking the queue's threads for every cell.
    std::vector<HeldLoad> m_loadsHeldForPainting;
    QHash<QUrl, LHFileURLImageBrowserItemPtr> m_itemsToReloadAfterLiveScroll;
    bool m_liveScroll = false;

    std::atomic<int> m_loadsQueued {0};
    mutable std::atomic<int> m_reads[8] {};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Last member: its destructor waits for running loads, which use the members above.
    platform::OperationQueue m_queue;
};
