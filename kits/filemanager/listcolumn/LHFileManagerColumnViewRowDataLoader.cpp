/*
 * Each fill tries the values remembered per item first, then the locked caches, and falls back to
 * a placeholder icon while background loads are started. A worker stores its result in the shared
 * caches and then posts to the main queue, where the cell is looked up again by row and column and
 * redrawn. Workers hold the caches strongly and the loader weakly, so a load may end after the
 * loader is gone. Keys whose values leave a cache are collected under a mutex and purged from the
 * remembered values when the next cell is filled.
 */
#include "LHFileManagerColumnViewRowDataLoader.h"

#include "LHFileSystemBrowser.h"

#include "filemanager/display/LHFinderTagKit.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"
#include "platform/thumbnails/FileIconImages.h"

#include <QAbstractItemView>
#include <QHash>
#include <QThread>

#include <mutex>
#include <thread>

namespace {

constexpr double ColumnRowHiddenFileIconAlpha = 0.6;
constexpr int ColumnRowIconPixelSize = 32;

} // namespace

// ---- the column browser widget as the loader's target ----

LHFileSystemBrowserViewRowDataTarget::LHFileSystemBrowserViewRowDataTarget(
    LHFileSystemBrowserView *browser)
    : m_browser(browser)
{ }

// The browser is held by a QPointer, which turns null when the widget is destroyed. The answer is
// then -1, so cellForArrivingResult turns down column 0 and all after it, and a late result
// touches no cell.
qint64 LHFileSystemBrowserViewRowDataTarget::lastColumn() const
{
    return m_browser ? m_browser->lastColumn() : -1;
}

LHFileURLImageBrowserItemPtr
LHFileSystemBrowserViewRowDataTarget::parentForItemsInColumn(qint64 column) const
{
    return m_browser ? m_browser->parentForItemsInColumn(column) : nullptr;
}

BaseFileSystemBrowserCell *
LHFileSystemBrowserViewRowDataTarget::loadedCellAtRow(qint64 row, qint64 column) const
{
    return m_browser ? m_browser->loadedCellAtRow(row, column) : nullptr;
}

// The frame comes in the browser's coordinates and is mapped to the viewport that paints the rows;
// mapFrom needs the browser to be an ancestor of that viewport. A column without a list view or an
// empty frame ends the call without a repaint.
void LHFileSystemBrowserViewRowDataTarget::redrawRow(qint64 row, qint64 column)
{
    if (!m_browser)
        return;
    auto *list = qobject_cast<QAbstractItemView *>(m_browser->columnListView(column));
    if (!list)
        return;
    const QRect frame = m_browser->frameOfRow(row, column);
    if (frame.isEmpty())
        return;
    const QRect inViewport(list->viewport()->mapFrom(m_browser, frame.topLeft()), frame.size());
    list->viewport()->update(inViewport);
}

// ---- the loader ----

LHFileManagerColumnViewRowDataLoader::IconReader
LHFileManagerColumnViewRowDataLoader::defaultIconReader()
{
    return [](const QString &path) {
        return platform::FileIconImages::imageForFile(path, ColumnRowIconPixelSize);
    };
}

LHFileManagerColumnViewRowDataLoader::TagsAndHiddenStateReader
LHFileManagerColumnViewRowDataLoader::defaultTagsAndHiddenStateReader()
{
    // An empty optional means the file does not exist, and the caller then caches nothing for it.
    // An existing file without tags gives an empty list instead, which is cached like any other
    // answer.
    return [](const QString &path) -> std::optional<TagsAndHiddenState> {
        // The hidden state is read fresh: another program may have renamed or listed the file.
        platform::FileFacts::shared().invalidate(path);
        if (!platform::FileFacts::read(path).exists())
            return std::nullopt;
        // Attributes a file system does not keep read as no tags.
        return TagsAndHiddenState {platform::FileFacts::tags(path),
                                   platform::FileFacts::shared().isHidden(path)};
    };
}

std::shared_ptr<LHFileManagerColumnViewRowDataLoader>
LHFileManagerColumnViewRowDataLoader::create(std::shared_ptr<LHColumnRowDataLoaderBrowser> browser)
{
    return std::shared_ptr<LHFileManagerColumnViewRowDataLoader>(
        new LHFileManagerColumnViewRowDataLoader(std::move(browser)));
}

std::shared_ptr<LHFileManagerColumnViewRowDataLoader>
LHFileManagerColumnViewRowDataLoader::initWithBrowser(LHFileSystemBrowserView *browser)
{
    return create(std::make_shared<LHFileSystemBrowserViewRowDataTarget>(browser));
}

LHFileManagerColumnViewRowDataLoader::LHFileManagerColumnViewRowDataLoader(
    std::shared_ptr<LHColumnRowDataLoaderBrowser> browser)
    : m_browser(std::move(browser))
    , m_queue(std::make_unique<platform::OperationQueue>(
          QStringLiteral("com.lh.filemanagerappkit.listview.metadataloader.queue"),
          std::max(1, QThread::idealThreadCount())))
    , m_caches(std::make_shared<Caches>())
    , m_placeholder(
          BaseFileSystemBrowserCell::genericDocumentIcon().pixmap(ColumnRowIconPixelSize).toImage())
    , m_iconReader(defaultIconReader())
    , m_tagsReader(defaultTagsAndHiddenStateReader())
{
    m_caches->icons.setName(QStringLiteral("com.lh.filecolumnview.iconimagescache"));
    m_caches->tagNames.setName(QStringLiteral("com.lh.filetagscache.columnview"));
    m_caches->hidden.setName(QStringLiteral("com.lh.hiddenfilescache.columnview"));
    // The callbacks belong to the caches, which live as long as the struct they are kept in.
    Caches *caches = m_caches.get();
    // The plain pointer avoids a cycle: a shared pointer captured here would be stored inside the
    // very struct it owns and keep the caches alive for good.
    const auto noteLeft = [caches](const QString &key, const auto &) { caches->noteKeyLeft(key); };
    m_caches->icons.setEvictionCallback(noteLeft);
    m_caches->tagNames.setEvictionCallback(noteLeft);
    m_caches->hidden.setEvictionCallback(noteLeft);
}

// Operations still running can go on after this: they hold the caches themselves and find the
// loader gone when they lock their weak pointer. The moved queue is destroyed on the detached
// thread, so the wait for the last operation does not block the main event loop.
LHFileManagerColumnViewRowDataLoader::~LHFileManagerColumnViewRowDataLoader()
{
    m_queue->cancelAllOperations();
    // An icon load may be waiting for the main thread to make an image; waiting for it here, on
    // the main thread, would never end, so a running queue is let go of elsewhere.
    if (m_queue->operationCount() > 0)
        std::thread([queue = std::move(m_queue)] {}).detach();
}

// Remembered values are drawn without asking the locked caches. Otherwise each missing value
// starts its load and the cell shows what is known. With a cached icon and tags but no hidden
// state, for example, the cell gets the real icon at alpha 1.0, a tag load starts, and nothing is
// remembered yet.
void LHFileManagerColumnViewRowDataLoader::loadImagesForCell(BaseFileSystemBrowserCell *cell,
                                                             qint64 row, qint64 column)
{
    if (!cell)
        return;
    const LHFileURLImageBrowserItemPtr item = cell->itemValue();
    if (!item)
        return;
    if (const ShownValues *shown = shownValuesForItem(item)) {
        cell->setImage(shown->icon);
        cell->setAlphaValueForIconImage(shown->isHidden ? ColumnRowHiddenFileIconAlpha : 1.0);
        cell->setTagImage(shown->tagImage);
        return;
    }
    const QString key = item->factsPath();
    const auto icon = m_caches->icons.objectForKey(key);
    if (!icon)
        doLoadIconImageForBrowserItemInBackground(item, row, column);
    // Tags and hidden state are read from disk together, so one missing value reloads both; they
    // sit in separate caches and one can leave without the other.
    const auto tags = m_caches->tagNames.objectForKey(key);
    const auto hidden = m_caches->hidden.objectForKey(key);
    if (!hidden || !tags)
        doLoadFileTagsAndHiddenFileStateForBrowserItemInBackground(item, row, column);
    const bool isHidden = hidden.value_or(false);
    const QImage tagImage = tags && !tags->isEmpty() ? tagImageForTagNames(*tags) : QImage();
    cell->setImage(icon ? *icon : m_placeholder);
    cell->setAlphaValueForIconImage(isHidden ? ColumnRowHiddenFileIconAlpha : 1.0);
    cell->setTagImage(tagImage);
    // Remembering a partial fill would keep the placeholder on that item, since later fills return
    // before the caches are asked.
    if (icon && tags && hidden)
        rememberShownValues(item, key, *icon, tagImage, isHidden);
}

// Can run on any thread that makes a value leave. The key and the flag are both set under the
// mutex, so the clearing in forgetShownValuesOfLeftKeys cannot hide a key added after its swap.
void LHFileManagerColumnViewRowDataLoader::Caches::noteKeyLeft(const QString &key)
{
    std::lock_guard lock(leftKeysMutex);
    leftKeys.insert(key);
    anyKeyLeft.store(true, std::memory_order_release);
}

const LHFileManagerColumnViewRowDataLoader::ShownValues *
LHFileManagerColumnViewRowDataLoader::shownValuesForItem(const LHFileURLImageBrowserItemPtr &item)
{
    // The atomic flag spares the usual fill the mutex, which is taken once a value has really left
    // a cache. The purge must come before the lookup, or a cell could go on showing tags that were
    // removed.
    if (m_caches->anyKeyLeft.load(std::memory_order_acquire))
        forgetShownValuesOfLeftKeys();
    const auto it = m_shownValues.constFind(item.get());
    if (it == m_shownValues.cend())
        return nullptr;
    // The kept weak pointer holds the old item's control block, so a new item made at a freed
    // item's address has another owner.
    if (it->item.owner_before(item) || item.owner_before(it->item))
        return nullptr;
    return &it.value();
}

void LHFileManagerColumnViewRowDataLoader::rememberShownValues(
    const LHFileURLImageBrowserItemPtr &item, const QString &path, const QImage &icon,
    const QImage &tagImage, bool isHidden)
{
    // Bounded like the icon cache; items let go of leave their entries behind until then.
    if (m_shownValues.size() >= m_caches->icons.countLimit()) {
        // With the icon cache's initial limit of 10000, the call that finds 10000 remembered items
        // empties both maps and starts again with one entry. They are cleared together because the
        // second is the path index of the first.
        m_shownValues.clear();
        m_shownItemsByPath.clear();
    }
    m_shownValues.insert(item.get(), ShownValues {item, path, icon, tagImage, isHidden});
    QList<const LHFileURLImageBrowserItem *> &items = m_shownItemsByPath[path];
    if (!items.contains(item.get()))
        items.append(item.get());
}

// Takes the noted keys in one swap, so background threads wait for that alone and not for the map
// work below. A key noted after the swap raises the flag again and is handled at the next fill.
void LHFileManagerColumnViewRowDataLoader::forgetShownValuesOfLeftKeys()
{
    QSet<QString> left;
    {
        std::lock_guard lock(m_caches->leftKeysMutex);
        left.swap(m_caches->leftKeys);
        m_caches->anyKeyLeft.store(false, std::memory_order_relaxed);
    }
    for (const QString &path : std::as_const(left)) {
        const QList<const LHFileURLImageBrowserItem *> items = m_shownItemsByPath.take(path);
        for (const LHFileURLImageBrowserItem *each : items) {
            const auto it = m_shownValues.find(each);
            // The address may be another item's by now.
            if (it != m_shownValues.end() && it->path == path)
                m_shownValues.erase(it);
        }
    }
}

// Gives a folder the same key with or without its trailing slash: /tmp/a/ becomes /tmp/a, while
// the root / is kept because the loop stops at one character. A URL that is not local gives a null
// string.
QString LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Does not wait for the disk: a missing icon starts a load and the placeholder is returned, while
// the real icon reaches the cell later through the main queue.
QImage LHFileManagerColumnViewRowDataLoader::iconImageForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item, qint64 row, qint64 column)
{
    if (const auto icon = m_caches->icons.objectForKey(item->factsPath()))
        return *icon;
    doLoadIconImageForBrowserItemInBackground(item, row, column);
    return m_placeholder;
}

LHFileManagerColumnViewRowDataLoader::TagsAndHiddenState
LHFileManagerColumnViewRowDataLoader::fileTagsAndHiddenFileStateForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item, qint64 row, qint64 column)
{
    const QString key = item->factsPath();
    const auto tags = m_caches->tagNames.objectForKey(key);
    const auto hidden = m_caches->hidden.objectForKey(key);
    if (!hidden || !tags)
        doLoadFileTagsAndHiddenFileStateForBrowserItemInBackground(item, row, column);
    return {tags.value_or(QStringList()), hidden.value_or(false)};
}

// The browser may have changed while the disk was read, so column, parent, loaded children and row
// are checked in turn before a cell is asked for. With 3 children, row 2 passes and row 3 is
// refused.
BaseFileSystemBrowserCell *
LHFileManagerColumnViewRowDataLoader::cellForArrivingResult(qint64 row, qint64 column) const
{
    if (column < 0 || row < 0 || column > m_browser->lastColumn())
        return nullptr;
    const LHFileURLImageBrowserItemPtr parent = m_browser->parentForItemsInColumn(column);
    if (!parent || !parent->hasLoadedChildren())
        return nullptr;
    const auto children = parent->children();
    if (!children || children->count() <= row)
        return nullptr;
    return m_browser->loadedCellAtRow(row, column);
}

void LHFileManagerColumnViewRowDataLoader::doLoadIconImageForBrowserItemInBackground(
    const LHFileURLImageBrowserItemPtr &item, qint64 row, qint64 column)
{
    const QString key = item->factsPath();
    std::weak_ptr<LHFileManagerColumnViewRowDataLoader> weakSelf = weak_from_this();
    // The reader is copied into the task, so a later setIconReader affects new loads and not those
    // already queued.
    m_queue->addOperation([weakSelf, caches = m_caches, reader = m_iconReader, key, row, column] {
        if (key.isEmpty())
            return;
        const QImage icon = reader(key);
        if (icon.isNull())
            return;
        // Stored before the main thread is told, so an icon whose cell is gone by then still
        // serves a later fill.
        caches->icons.setObjectForKey(icon, key);
        platform::mainQueue().async([weakSelf, icon, row, column] {
            const auto self = weakSelf.lock();
            if (!self)
                return;
            if (BaseFileSystemBrowserCell *cell = self->cellForArrivingResult(row, column)) {
                cell->setImage(icon);
                self->m_browser->redrawRow(row, column);
            }
        });
    });
}

// A path with a registered load is not read a second time. The entry lives from the insert at the
// end until the worker's main-queue call forgets it or removeCachedFileTagsForURLs takes it out.
void LHFileManagerColumnViewRowDataLoader::
    doLoadFileTagsAndHiddenFileStateForBrowserItemInBackground(
        const LHFileURLImageBrowserItemPtr &item, qint64 row, qint64 column)
{
    const QString url = item->factsPath();
    if (m_runningFileTagOperations.contains(url))
        return;
    std::weak_ptr<LHFileManagerColumnViewRowDataLoader> weakSelf = weak_from_this();
    const auto started =
        m_queue->addCancellableOperation([weakSelf, caches = m_caches, reader = m_tagsReader, url,
                                          row, column](const platform::Operation &operation) {
            const std::optional<TagsAndHiddenState> state =
                !url.isEmpty() ? reader(url) : std::nullopt;
            // Checked after the read, which is the slow part: a load is cancelled when its values
            // are dropped from the caches, and storing its older reading would bring them back.
            if (operation.isCancelled())
                return;
            // The main thread compares this address and does not follow it, as the operation may
            // have ended by then.
            const platform::Operation *token = &operation;
            if (!state) {
                platform::mainQueue().async([weakSelf, url, token] {
                    if (const auto self = weakSelf.lock())
                        self->forgetRunningOperation(url, token);
                });
                return;
            }
            caches->tagNames.setObjectForKey(state->tagNames, url);
            caches->hidden.setObjectForKey(state->isHidden, url);
            platform::mainQueue().async([weakSelf, url, token, tags = state->tagNames, row,
                                         column] {
                const auto self = weakSelf.lock();
                if (!self)
                    return;
                self->forgetRunningOperation(url, token);
                if (BaseFileSystemBrowserCell *cell = self->cellForArrivingResult(row, column)) {
                    cell->setTagImage(tags.isEmpty() ? QImage() : tagImageForTagNames(tags));
                    self->m_browser->redrawRow(row, column);
                }
            });
        });
    // A fast worker cannot have its entry forgotten before it is inserted: that call goes through
    // the main queue and runs after this function has returned.
    m_runningFileTagOperations.insert(url, started);
}

void LHFileManagerColumnViewRowDataLoader::forgetRunningOperation(
    const QString &url, const platform::Operation *operation)
{
    // A load that was forgotten and started again must not drop its successor's entry.
    const auto it = m_runningFileTagOperations.constFind(url);
    if (it != m_runningFileTagOperations.cend() && it.value().get() == operation)
        m_runningFileTagOperations.remove(url);
}

void LHFileManagerColumnViewRowDataLoader::removeCachedFileTagsForItems(
    const LHFileURLImageBrowserItemArray &items)
{
    QList<QUrl> urls;
    for (const auto &item : items) {
        if (item)
            urls.append(item->fileURL());
    }
    removeCachedFileTagsForURLs(urls);
}

void LHFileManagerColumnViewRowDataLoader::removeCachedFileTagsForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &each : urls) {
        const QString url = cacheKeyForURL(each);
        // Taken out of the table as well as cancelled, so the next fill can start a fresh load
        // even while the old one is still reading.
        if (const auto operation = m_runningFileTagOperations.take(url))
            operation->cancel();
        m_caches->tagNames.removeObjectForKey(url);
        m_caches->hidden.removeObjectForKey(url);
    }
}

// The list itself is the key, so the same names in another order make a second image. The hash has
// no lock and keeps its images until the process ends.
QImage LHFileManagerColumnViewRowDataLoader::tagImageForTagNames(const QStringList &tagNames)
{
    static QHash<QStringList, QImage> images;
    auto it = images.constFind(tagNames);
    if (it == images.cend())
        it = images.insert(tagNames, imageFromFinderTagNames(tagNames));
    return it.value();
}
