// Fills the column browser's cells with each file's icon, tag dots and hidden-file fading without
// touching the disk on the main thread: a cell takes what the memory caches hold, or
// placeholders, and the missing values are read on a background queue and put into the cell at
// the same row and column when they arrive, which alone is redrawn.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileSystemBrowserCell.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/Cache.h"
#include "platform/runtime/OperationQueue.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LHFileSystemBrowserView;

// What the loader needs of a column browser. Used on the main thread only.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHColumnRowDataLoaderBrowser
{
public:
    virtual ~LHColumnRowDataLoaderBrowser() = default;
    virtual qint64 lastColumn() const = 0;
    virtual LHFileURLImageBrowserItemPtr parentForItemsInColumn(qint64 column) const = 0;
    // The cell the browser already made for that row, without filling it again; null for none.
    virtual BaseFileSystemBrowserCell *loadedCellAtRow(qint64 row, qint64 column) const = 0;
    // Redraws that row's rectangle only.
    virtual void redrawRow(qint64 row, qint64 column) = 0;
};

// The column browser widget seen through the interface above.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileSystemBrowserViewRowDataTarget
    : public LHColumnRowDataLoaderBrowser
{
public:
    explicit LHFileSystemBrowserViewRowDataTarget(LHFileSystemBrowserView *browser);
    qint64 lastColumn() const override;
    LHFileURLImageBrowserItemPtr parentForItemsInColumn(qint64 column) const override;
    BaseFileSystemBrowserCell *loadedCellAtRow(qint64 row, qint64 column) const override;
    void redrawRow(qint64 row, qint64 column) override;

private:
    QPointer<LHFileSystemBrowserView> m_browser;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerColumnViewRowDataLoader
    : public std::enable_shared_from_this<LHFileManagerColumnViewRowDataLoader>
{
public:
    struct TagsAndHiddenState
    {
        QStringList tagNames;
        bool isHidden = false;
    };
    // The readers of the disk, called on the metadata queue only. Tests wrap them to count
    // calls and see which thread makes them.
    using IconReader = std::function<QImage(const QString &path)>;
    using TagsAndHiddenStateReader =
        std::function<std::optional<TagsAndHiddenState>(const QString &path)>;
    static IconReader defaultIconReader();
    static TagsAndHiddenStateReader defaultTagsAndHiddenStateReader();

    // `browser` must outlive the loader; the loader is shared so that late results can tell it
    // is gone.
    static std::shared_ptr<LHFileManagerColumnViewRowDataLoader>
    create(std::shared_ptr<LHColumnRowDataLoaderBrowser> browser);
    static std::shared_ptr<LHFileManagerColumnViewRowDataLoader>
    initWithBrowser(LHFileSystemBrowserView *browser);
    ~LHFileManagerColumnViewRowDataLoader();

    void setIconReader(IconReader reader) { m_iconReader = std::move(reader); }
    void setTagsAndHiddenStateReader(TagsAndHiddenStateReader reader)
    {
        m_tagsReader = std::move(reader);
    }

    void loadImagesForCell(BaseFileSystemBrowserCell *cell, qint64 row, qint64 column);
    QImage iconImageForBrowserItem(const LHFileURLImageBrowserItemPtr &item, qint64 row,
                                   qint64 column);
    TagsAndHiddenState
    fileTagsAndHiddenFileStateForBrowserItem(const LHFileURLImageBrowserItemPtr &item, qint64 row,
                                             qint64 column);
    void removeCachedFileTagsForItems(const LHFileURLImageBrowserItemArray &items);
    void removeCachedFileTagsForURLs(const QList<QUrl> &urls);

    std::shared_ptr<LHColumnRowDataLoaderBrowser> browser() const { return m_browser; }
    platform::OperationQueue &metadataLoaderQueue() { return *m_queue; }
    platform::Cache<QString, QImage> &iconImagesCache() { return m_caches->icons; }
    platform::Cache<QString, QStringList> &fileTagNamesCache() { return m_caches->tagNames; }
    platform::Cache<QString, bool> &isHiddenFileCache() { return m_caches->hidden; }
    QImage genericIconPlaceholderImage() const { return m_placeholder; }
    bool hasRunningFileTagOperationForURL(const QUrl &url) const
    {
        return m_runningFileTagOperations.contains(cacheKeyForURL(url));
    }
    // The caches are keyed by the file's path (a folder's without its trailing slash), which
    // the items keep ready; hashing a whole URL for every cell would cost more than the fill.
    static QString cacheKeyForURL(const QUrl &url);

    // The dots of a list of tag names, made once per list and kept. Main thread only.
    static QImage tagImageForTagNames(const QStringList &tagNames);

private:
    explicit LHFileManagerColumnViewRowDataLoader(
        std::shared_ptr<LHColumnRowDataLoaderBrowser> browser);
    void doLoadIconImageForBrowserItemInBackground(const LHFileURLImageBrowserItemPtr &item,
                                                   qint64 row, qint64 column);
    void doLoadFileTagsAndHiddenFileStateForBrowserItemInBackground(
        const LHFileURLImageBrowserItemPtr &item, qint64 row, qint64 column);
    // The cell still showing that row of that column, or null when the column closed or the row
    // is past its loaded children.
    BaseFileSystemBrowserCell *cellForArrivingResult(qint64 row, qint64 column) const;
    void forgetRunningOperation(const QString &path, const platform::Operation *operation);
    // What a cell of that item shows once every value is cached, kept so that drawing the same
    // rows again does not look each value up in the locked caches; dropped as soon as one of its
    // values leaves its cache. Main thread only.
    struct ShownValues
    {
        std::weak_ptr<LHFileURLImageBrowserItem> item;
        QString path;
        QImage icon;
        QImage tagImage;
        bool isHidden = false;
    };
    const ShownValues *shownValuesForItem(const LHFileURLImageBrowserItemPtr &item);
    void rememberShownValues(const LHFileURLImageBrowserItemPtr &item, const QString &path,
                             const QImage &icon, const QImage &tagImage, bool isHidden);
    void forgetShownValuesOfLeftKeys();

    std::shared_ptr<LHColumnRowDataLoaderBrowser> m_browser;
    // Shared with the background work, which may end after the loader.
    struct Caches
    {
        platform::Cache<QString, QImage> icons {10000};
        platform::Cache<QString, QStringList> tagNames {2500};
        platform::Cache<QString, bool> hidden {2500};
        // Keys whose values left a cache, on any thread, since the main thread last looked.
        std::mutex leftKeysMutex;
        QSet<QString> leftKeys;
        std::atomic<bool> anyKeyLeft {false};
        void noteKeyLeft(const QString &key);
    };
    std::unique_ptr<platform::OperationQueue> m_queue;
    std::shared_ptr<Caches> m_caches;
    QImage m_placeholder;
    QHash<QString, std::shared_ptr<platform::Operation>> m_runningFileTagOperations;
    QHash<const LHFileURLImageBrowserItem *, ShownValues> m_shownValues;
    QHash<QString, QList<const LHFileURLImageBrowserItem *>> m_shownItemsByPath;
    IconReader m_iconReader;
    TagsAndHiddenStateReader m_tagsReader;
};
