/*
 * Supplies the values shown in the list's cells from caches keyed by file URL and reads missing
 * ones on a background queue. A cell request returns at once with the cached value or a
 * placeholder; a miss starts one read, whose result is stored and then redraws the cell from the
 * main thread. One mutex covers the set of pending reads, a generation count per URL and the
 * storing of results, so a value read before its file was invalidated is dropped. Reads asked for
 * while the rows are painted wait until painting ends, and redraws wait while a scroll bar is held
 * or a title is being renamed.
 */
#include "LHFileManagerListOutlineViewRowDataLoader.h"

#include "LHFileManagerListOutlineView.h"
#include "LHFileManagerListViewCellDelegate.h"

#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"
#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMimeDatabase>
#include <QScrollBar>

namespace {

using Value = LHFileManagerListOutlineViewRowDataLoader::Value;

// The column whose cell shows a value, used both to match a column identifier and to choose the
// cell to redraw. Icon and Tags have no column of their own: they are drawn in the Name cell, so a
// finished tag read redraws "Name".
QString columnOf(Value value)
{
    switch (value) {
    case Value::DateModified:
        return QStringLiteral("Date Modified");
    case Value::DateCreated:
        return QStringLiteral("Date Created");
    case Value::DateLastOpened:
        return QStringLiteral("Date Last Opened");
    case Value::DateAdded:
        return QStringLiteral("Date Added");
    case Value::Size:
        return QStringLiteral("Size");
    case Value::Kind:
        return QStringLiteral("Kind");
    case Value::Icon:
    case Value::Tags:
        break;
    }
    return QStringLiteral("Name");
}

uint listFontSize()
{
    // The list font size setting belongs to the list view controller; until it exists the
    // loader starts at the default.
    return 13;
}

} // namespace

// What one background read found.
struct LHFileManagerListOutlineViewRowDataLoader::Loaded
{
    // Stays false when the file is gone or the value could not be found. Nothing is stored then,
    // so the next request for the cell misses again and starts a new read.
    bool ok = false;
    LHDisplayDate date;
    // Empty with ok set means the item was read and has no size to show, as for a folder.
    std::optional<quint64> size;
    QString text;
    // Icon names in order of preference.
    QStringList iconNames;
    // Tags and the hidden flag come from one read, that of Value::Tags; the other reads leave both
    // untouched.
    QStringList tags;
    bool hidden = false;
};

LHFileManagerListOutlineViewRowDataLoader::LHFileManagerListOutlineViewRowDataLoader(
    QObject *parent)
    : QObject(parent)
    , m_fontSize(listFontSize())
    , m_queue(QStringLiteral("com.lh.filemanagerappkit.listview.metadataloader.queue"), QueueWidth)
{
    m_dateModifiedCache.setName(QStringLiteral("com.lh.datemodifiedcache"));
    m_dateCreatedCache.setName(QStringLiteral("com.lh.datecreatedcache"));
    m_dateLastOpenedCache.setName(QStringLiteral("com.lh.datelastopenedcache"));
    m_dateAddedCache.setName(QStringLiteral("com.lh.dateaddedcache"));
    m_fileSizeInBytesCache.setName(QStringLiteral("com.lh.filesizeinbytescache"));
    m_fileKindCache.setName(QStringLiteral("com.lh.filekindcache"));
    m_fileTagNamesCache.setName(QStringLiteral("com.lh.filetagscache"));
    m_isHiddenFileCache.setName(QStringLiteral("com.lh.hiddenfilecache"));
    m_iconNamesCache.setName(QStringLiteral("com.lh.filelistview.iconimagescache"));
    // Themed icons need a theme, which a bare X session does not set.
    platform::FileIcons::ensureIconTheme();
    m_genericIconPlaceholderImage = QIcon::fromTheme(QStringLiteral("text-x-generic"));
}

LHFileManagerListOutlineViewRowDataLoader::~LHFileManagerListOutlineViewRowDataLoader()
{
    *m_alive = false;
    // The queued work uses this object's mutex and caches, so it must have ended before the
    // members go. Cancelling first lets work that has not begun skip its file access, which keeps
    // the wait short.
    m_queue.cancelAllOperations();
    m_queue.waitUntilAllOperationsAreFinished();
}

void LHFileManagerListOutlineViewRowDataLoader::setOutlineView(
    LHFileManagerListOutlineView *outlineView)
{
    // Loads held for the old view would lose the rowsPainted() signal that releases them. They are
    // already marked as pending, so left behind they would block every later read of the same
    // values.
    queueLoadsHeldForPainting();
    for (const QMetaObject::Connection &connection : std::as_const(m_outlineConnections))
        disconnect(connection);
    m_outlineConnections.clear();
    m_outlineView = outlineView;
    if (!outlineView)
        return;
    outlineView->setItemDelegate(new LHFileManagerListViewCellDelegate(this, outlineView));
    // A held scroll bar is a live scroll.
    QScrollBar *bar = outlineView->verticalScrollBar();
    m_outlineConnections
        << connect(bar, &QScrollBar::sliderPressed, this,
                   &LHFileManagerListOutlineViewRowDataLoader::outlineViewWillStartLiveScroll)
        << connect(bar, &QScrollBar::sliderReleased, this,
                   &LHFileManagerListOutlineViewRowDataLoader::outlineViewDidEndLiveScroll);
    // Releases the loads that startLoad() held back while this view was painting.
    m_outlineConnections << connect(
        outlineView, &LHFileManagerListOutlineView::rowsPainted, this,
        &LHFileManagerListOutlineViewRowDataLoader::queueLoadsHeldForPainting);
    // Values that came during a rename are shown when it ends, not at some later scroll.
    m_outlineConnections << connect(outlineView,
                                    &LHFileManagerListOutlineView::inEditingSessionChanged, this,
                                    [this](bool editing) {
                                        // If the scroll bar is still held, the rows stay held and
                                        // outlineViewDidEndLiveScroll() flushes them.
                                        if (!editing && !m_liveScroll)
                                            flushHeldRows();
                                    });
}

// Cells

std::unique_ptr<LHFileManagerListViewRow>
LHFileManagerListOutlineViewRowDataLoader::outlineViewViewForTableColumnItem(
    const QString &identifier, const LHFileURLImageBrowserItemPtr &item)
{
    // Stays null for an identifier that is none of the list's columns; the caller then gets no
    // cell.
    std::unique_ptr<LHFileManagerListViewRow> cell;
    if (identifier == QLatin1String("Name"))
        cell = std::make_unique<LHFileManagerListViewRow>();
    else if (identifier == QLatin1String("Size"))
        cell = std::make_unique<LHFileManagerListViewFileSizeInfoRow>();
    else if (identifier == QLatin1String("Kind"))
        cell = std::make_unique<LHFileManagerListViewInfoRow>();
    else {
        for (Value value :
             {Value::DateModified, Value::DateCreated, Value::DateLastOpened, Value::DateAdded}) {
            if (identifier == columnOf(value))
                cell = std::make_unique<LHFileManagerListViewDisplayDateInfoRow>();
        }
    }
    if (cell)
        fillCellForTableColumnItem(*cell, identifier, item);
    return cell;
}

// Fills a cell made by the caller. Name and Kind are chosen by the identifier, dates and size by
// the cell's type, so type and identifier must fit together: a plain LHFileManagerListViewRow
// passed for "Size" matches no branch and is left as it was.
void LHFileManagerListOutlineViewRowDataLoader::fillCellForTableColumnItem(
    LHFileManagerListViewRow &cell, const QString &identifier,
    const LHFileURLImageBrowserItemPtr &item)
{
    // The font is rebuilt only when the size differs, so cells filled between two size changes
    // share one font.
    if (m_font.pixelSize() != int(m_fontSize)) {
        m_font = QApplication::font();
        m_font.setPixelSize(int(m_fontSize));
    }
    const QFont &font = m_font;
    // Made once per cell: building a file URL costs more than a cache look-up.
    const QUrl url = item ? item->fileURL() : QUrl();
    if (identifier == QLatin1String("Name")) {
        cell.setRepresentedItem(item);
        cell.setFont(font);
        cell.titleLabel().text = item ? item->fileTitle() : QString();
        cell.setImage(iconFor(item, url));
        // Until the first tag read ends this gives no tags and not hidden, so a hidden file's icon
        // is drawn at full opacity first and dimmed when the Name cell is redrawn.
        const auto [tags, hidden] = tagsAndHiddenStateFor(item, url);
        cell.setFinderTagNames(tags);
        cell.setImageAlpha(hidden ? HiddenFileIconAlpha : 1.0);
        return;
    }
    if (auto *date = dynamic_cast<LHFileManagerListViewDisplayDateInfoRow *>(&cell)) {
        for (Value value :
             {Value::DateModified, Value::DateCreated, Value::DateLastOpened, Value::DateAdded}) {
            if (identifier == columnOf(value))
                date->setDisplayDate(dateFor(value, item, url));
        }
        date->setFont(font);
        return;
    }
    if (auto *size = dynamic_cast<LHFileManagerListViewFileSizeInfoRow *>(&cell)) {
        // The cell gets an empty size both while the read is pending and for an item without one;
        // the two cases are told apart only in the return value of fileSizeFor().
        const auto bytes = fileSizeFor(item, url);
        size->setFileSizeInBytes(bytes ? *bytes : std::nullopt);
        size->setFont(font);
        return;
    }
    if (identifier == QLatin1String("Kind")) {
        cell.titleLabel().text = fileKindFor(item, url).value_or(QString());
        cell.setFont(font);
    }
}

// Cache or load

namespace {

QUrl urlOf(const LHFileURLImageBrowserItemPtr &item)
{
    return item ? item->fileURL() : QUrl();
}

} // namespace

// Null means either no item or not read yet. The value must be one of the four dates: the choice
// of cache ends in the date-added cache for anything that is not one of the first three.
LHDisplayDate LHFileManagerListOutlineViewRowDataLoader::dateFor(
    Value value, const LHFileURLImageBrowserItemPtr &item, const QUrl &url)
{
    if (!item)
        return nullptr;
    platform::Cache<QUrl, LHDisplayDate> &cache = value == Value::DateModified ? m_dateModifiedCache
        : value == Value::DateCreated                                          ? m_dateCreatedCache
        : value == Value::DateLastOpened ? m_dateLastOpenedCache
                                         : m_dateAddedCache;
    if (const auto hit = cache.objectForKey(url))
        return *hit;
    startLoad(value, item, url);
    return nullptr;
}

LHDisplayDate LHFileManagerListOutlineViewRowDataLoader::dateModifiedForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return dateFor(Value::DateModified, item, urlOf(item));
}

LHDisplayDate LHFileManagerListOutlineViewRowDataLoader::dateCreatedForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return dateFor(Value::DateCreated, item, urlOf(item));
}

LHDisplayDate LHFileManagerListOutlineViewRowDataLoader::dateLastOpenedForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return dateFor(Value::DateLastOpened, item, urlOf(item));
}

LHDisplayDate LHFileManagerListOutlineViewRowDataLoader::dateAddedForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return dateFor(Value::DateAdded, item, urlOf(item));
}

// The outer optional tells whether the size is known, the inner one whether the item has a size. A
// regular file of 4096 bytes gives 4096 in both layers, a folder a set outer with an empty inner,
// and a pending read an empty outer.
std::optional<std::optional<quint64>>
LHFileManagerListOutlineViewRowDataLoader::fileSizeInBytesForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return fileSizeFor(item, urlOf(item));
}

std::optional<std::optional<quint64>>
LHFileManagerListOutlineViewRowDataLoader::fileSizeFor(const LHFileURLImageBrowserItemPtr &item,
                                                       const QUrl &url)
{
    if (!item)
        return std::nullopt;
    // A hit always sets the outer optional, even when the cached size is empty, so a folder counts
    // as known and is not read again on each request.
    if (const auto hit = m_fileSizeInBytesCache.objectForKey(url))
        return *hit;
    startLoad(Value::Size, item, url);
    return std::nullopt;
}

std::optional<QString> LHFileManagerListOutlineViewRowDataLoader::fileTypeDescriptionForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return fileKindFor(item, urlOf(item));
}

std::optional<QString>
LHFileManagerListOutlineViewRowDataLoader::fileKindFor(const LHFileURLImageBrowserItemPtr &item,
                                                       const QUrl &url)
{
    if (!item)
        return std::nullopt;
    if (const auto hit = m_fileKindCache.objectForKey(url))
        return *hit;
    startLoad(Value::Kind, item, url);
    return std::nullopt;
}

QPair<QStringList, bool>
LHFileManagerListOutlineViewRowDataLoader::getFileTagsAndHiddenFileStateForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return tagsAndHiddenStateFor(item, urlOf(item));
}

QPair<QStringList, bool> LHFileManagerListOutlineViewRowDataLoader::tagsAndHiddenStateFor(
    const LHFileURLImageBrowserItemPtr &item, const QUrl &url)
{
    if (!item)
        return {};
    // The two caches are asked separately but filled by one read. If only one of them misses, the
    // value that is there is still returned while the read fetches both again.
    const auto tags = m_fileTagNamesCache.objectForKey(url);
    const auto hidden = m_isHiddenFileCache.objectForKey(url);
    if (!tags || !hidden)
        startLoad(Value::Tags, item, url);
    return {tags.value_or(QStringList()), hidden.value_or(false)};
}

QIcon LHFileManagerListOutlineViewRowDataLoader::iconImageForBrowserItem(
    const LHFileURLImageBrowserItemPtr &item)
{
    return iconFor(item, urlOf(item));
}

QIcon LHFileManagerListOutlineViewRowDataLoader::iconFor(const LHFileURLImageBrowserItemPtr &item,
                                                         const QUrl &url)
{
    if (!item)
        return m_genericIconPlaceholderImage;
    // The cache holds icon names rather than icons, since the background read must not touch the
    // icon theme; the names become an icon here, on the main thread.
    if (const auto names = m_iconNamesCache.objectForKey(url))
        return iconForNames(*names);
    startLoad(Value::Icon, item, url);
    return m_genericIconPlaceholderImage;
}

QIcon LHFileManagerListOutlineViewRowDataLoader::iconForNames(const QStringList &names)
{
    // Files with the same list of names share one icon. For "image-png" followed by
    // "image-x-generic" the key is both names with a line break between them; if the theme has
    // only the second, that one is used. When the theme has none, the placeholder is kept under
    // the key, so the theme is not searched again.
    const QString key = names.join(u'\n');
    auto it = m_iconsByName.constFind(key);
    if (it == m_iconsByName.cend()) {
        QIcon icon = m_genericIconPlaceholderImage;
        for (const QString &name : names) {
            if (QIcon::hasThemeIcon(name)) {
                icon = QIcon::fromTheme(name);
                break;
            }
        }
        it = m_iconsByName.insert(key, icon);
    }
    return *it;
}

// Returns true only when this call created a read, whether queued now or held for painting. The
// item must not be null, as delivery uses its URL; the callers check that before they come here.
bool LHFileManagerListOutlineViewRowDataLoader::startLoad(Value value,
                                                          const LHFileURLImageBrowserItemPtr &item,
                                                          const QUrl &url)
{
    quint64 generation = 0;
    {
        // The pending check, the cache check and the insertion have to be one step under the lock
        // that the work also takes to store its result and clear its mark. Otherwise a read ending
        // between the checks could be seen as neither pending nor cached, and would be done twice.
        std::lock_guard lock(m_stateMutex);
        // A miss while the same read is pending asks nothing more: scrolling through many rows
        // must not pile up duplicate reads.
        if (m_inFlight.contains({url, int(value)}))
            return false;
        // A read may have stored the value since the caller missed it.
        if (isCached(value, url))
            return false;
        m_inFlight.insert({url, int(value)});
        // A URL that was never invalidated has generation 0. If removeCachedValuesForURL() runs
        // while the read is under way, the count goes to 2, as the tag removal it calls adds one
        // more; 0 no longer equals 2 and the result is dropped.
        generation = m_generation.value(url);
    }
    ++m_loadsQueued;
    const std::weak_ptr<bool> alive = m_alive;
    // The work holds the item itself, so the item lives until its cell has been redrawn, even if
    // the directory tree has let go of it by then.
    LoadWork work = [this, alive, value, url, item,
                     generation](const platform::Operation &operation) {
        // A cancelled operation skips the read and leaves ok false, but still goes on to clear its
        // pending mark.
        Loaded loaded;
        if (alive.lock() && !operation.isCancelled())
            read(value, url, loaded);
        bool stored = false;
        {
            std::lock_guard lock(m_stateMutex);
            m_inFlight.remove({url, int(value)});
            // Values read before the file's values were dropped may be stale.
            if (loaded.ok && !operation.isCancelled() && m_generation.value(url) == generation) {
                store(value, url, loaded);
                stored = true;
            }
        }
        // This goes to the main thread even when nothing was stored: the table of running tag
        // operations is not guarded by the mutex, so its entry has to be removed there.
        platform::mainQueue().async(this, [this, alive, value, url, item, stored] {
            if (!alive.lock())
                return;
            if (value == Value::Tags)
                m_runningFileTagOperations.remove(url);
            if (stored)
                deliver(item, columnOf(value));
        });
    };
    // A held load is already marked as pending, so a second miss for the same value during this
    // paint adds nothing to the list.
    if (m_outlineView && m_outlineView->isPaintingRows())
        m_loadsHeldForPainting.push_back(HeldLoad {value, url, std::move(work)});
    else
        queueLoad(value, url, std::move(work));
    return true;
}

void LHFileManagerListOutlineViewRowDataLoader::queueLoad(Value value, const QUrl &url,
                                                          LoadWork work)
{
    std::shared_ptr<platform::Operation> operation =
        m_queue.addCancellableOperation(std::move(work));
    // Only tag reads are kept by URL, as removeCachedFileTagsForURL() cancels them one by one. The
    // read may end before this insertion, but its entry is removed by a main-thread call that runs
    // after this function has returned.
    if (value == Value::Tags)
        m_runningFileTagOperations.insert(url, std::move(operation));
}

void LHFileManagerListOutlineViewRowDataLoader::queueLoadsHeldForPainting()
{
    // The list is emptied before anything is queued, so each held load is queued exactly once
    // however often this is called.
    std::vector<HeldLoad> held = std::exchange(m_loadsHeldForPainting, {});
    for (HeldLoad &load : held)
        queueLoad(load.value, load.url, std::move(load.work));
}

void LHFileManagerListOutlineViewRowDataLoader::read(Value value, const QUrl &url,
                                                     Loaded &loaded) const
{
    std::function<void(Value, const QUrl &)> hook;
    {
        // The hook is copied under the lock and called without it, so a hook that blocks does not
        // stop the main thread from starting or invalidating reads.
        std::lock_guard lock(m_stateMutex);
        hook = m_beforeReadHook;
    }
    if (hook)
        hook(value, url);
    ++m_reads[int(value)];
    QString path = url.toLocalFile();
    // Folder URLs may end in a slash: "/home/docs/" becomes "/home/docs". The size check keeps the
    // root path "/" from becoming empty.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // An invalid time, such as a creation date the file system does not record, leaves ok false
    // and is therefore not cached.
    const auto dateOf = [&](const platform::FileTime &time) {
        if (time.isValid()) {
            loaded.date = std::make_shared<const QDateTime>(time.toDateTime());
            loaded.ok = true;
        }
    };
    switch (value) {
    case Value::DateModified:
    case Value::DateCreated:
    case Value::DateLastOpened: {
        const platform::FileFacts::Facts facts = platform::FileFacts::read(path);
        if (!facts.exists())
            return;
        dateOf(value == Value::DateModified      ? facts.modificationTime
                   : value == Value::DateCreated ? facts.birthTime
                                                 : facts.accessTime);
        return;
    }
    case Value::DateAdded: {
        const QDateTime added = platform::FileFacts::dateAdded(path);
        if (added.isValid()) {
            loaded.date = std::make_shared<const QDateTime>(added);
            loaded.ok = true;
        }
        return;
    }
    case Value::Size: {
        const platform::FileFacts::Facts facts = platform::FileFacts::readTarget(path);
        if (!facts.exists())
            return;
        // Set before the type check so that "no size" is cached as a result too; only a regular
        // file also gets a number.
        loaded.ok = true;
        if (facts.isRegular())
            loaded.size = facts.size;
        return;
    }
    case Value::Kind:
    case Value::Icon: {
        const platform::FileFacts::Facts facts = platform::FileFacts::readTarget(path);
        if (!facts.exists())
            return;
        // A folder's type is taken by name, without a look at its contents. For other files Qt may
        // open the file to judge its type, which is one reason this belongs on the background
        // queue.
        const QMimeType type = facts.isDirectory()
            ? QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"))
            : QMimeDatabase().mimeTypeForFile(path);
        if (value == Value::Kind) {
            loaded.text = type.comment();
            // A type without a description is not cached, so an empty text is never stored as a
            // file's kind.
            loaded.ok = !loaded.text.isEmpty();
            return;
        }
        // Only the names: the icon theme is looked up on the main thread, as Qt's icon loader
        // and its theme caches are not safe to use from several threads at once.
        if (facts.isDirectory()) {
            loaded.iconNames = {QStringLiteral("folder")};
        } else {
            // The specific name comes before the generic one because iconForNames() takes the
            // first that the theme has. Empty names and repeats are left out.
            for (const QString &name : {type.iconName(), type.genericIconName()}) {
                if (!name.isEmpty() && !loaded.iconNames.contains(name))
                    loaded.iconNames << name;
            }
        }
        loaded.ok = !loaded.iconNames.isEmpty();
        return;
    }
    case Value::Tags:
        if (!platform::FileFacts::read(path).exists())
            return;
        // Invalidated before both look-ups, so that facts kept from an earlier read do not answer
        // for a file whose tags or hidden state have just changed.
        platform::FileFacts::shared().invalidate(path);
        loaded.tags = platform::FileFacts::tags(path);
        loaded.hidden = platform::FileFacts::shared().isHidden(path);
        loaded.ok = true;
        return;
    }
}

// Called with m_stateMutex held, so the answer stays true against store() until the caller has
// marked its read as pending.
bool LHFileManagerListOutlineViewRowDataLoader::isCached(Value value, const QUrl &url)
{
    switch (value) {
    case Value::DateModified:
        return m_dateModifiedCache.objectForKey(url).has_value();
    case Value::DateCreated:
        return m_dateCreatedCache.objectForKey(url).has_value();
    case Value::DateLastOpened:
        return m_dateLastOpenedCache.objectForKey(url).has_value();
    case Value::DateAdded:
        return m_dateAddedCache.objectForKey(url).has_value();
    case Value::Size:
        return m_fileSizeInBytesCache.objectForKey(url).has_value();
    case Value::Kind:
        return m_fileKindCache.objectForKey(url).has_value();
    case Value::Icon:
        return m_iconNamesCache.objectForKey(url).has_value();
    case Value::Tags:
        // Both halves must be there, matching the test in tagsAndHiddenStateFor(): with only one
        // cached, a new read has to be allowed.
        return m_fileTagNamesCache.objectForKey(url).has_value() &&
            m_isHiddenFileCache.objectForKey(url).has_value();
    }
    return false;
}

// Called with m_stateMutex held, in the same locked step as the generation check. Without that, an
// invalidation could slip in between and the old value would be cached after it.
void LHFileManagerListOutlineViewRowDataLoader::store(Value value, const QUrl &url,
                                                      const Loaded &loaded)
{
    switch (value) {
    case Value::DateModified:
        m_dateModifiedCache.setObjectForKey(loaded.date, url);
        break;
    case Value::DateCreated:
        m_dateCreatedCache.setObjectForKey(loaded.date, url);
        break;
    case Value::DateLastOpened:
        m_dateLastOpenedCache.setObjectForKey(loaded.date, url);
        break;
    case Value::DateAdded:
        m_dateAddedCache.setObjectForKey(loaded.date, url);
        break;
    case Value::Size:
        m_fileSizeInBytesCache.setObjectForKey(loaded.size, url);
        break;
    case Value::Kind:
        m_fileKindCache.setObjectForKey(loaded.text, url);
        break;
    case Value::Icon:
        m_iconNamesCache.setObjectForKey(loaded.iconNames, url);
        break;
    case Value::Tags:
        m_fileTagNamesCache.setObjectForKey(loaded.tags, url);
        m_isHiddenFileCache.setObjectForKey(loaded.hidden, url);
        break;
    }
}

// Delivery

void LHFileManagerListOutlineViewRowDataLoader::deliver(const LHFileURLImageBrowserItemPtr &item,
                                                        const QString &columnIdentifier)
{
    // Held by URL, so several values arriving for one file during a scroll lead to a single reload
    // of its row. The values are already in the caches; only the redraw waits. Held items are
    // reported by heldRowsReloaded() instead of cellReloaded().
    if (m_liveScroll || (m_outlineView && m_outlineView->inEditingSession())) {
        m_itemsToReloadAfterLiveScroll.insert(item->fileURL(), item);
        return;
    }
    if (m_outlineView)
        m_outlineView->reloadItemJustForColumnWithIdentifier(item, columnIdentifier);
    Q_EMIT cellReloaded(item->fileURL(), columnIdentifier);
}

void LHFileManagerListOutlineViewRowDataLoader::outlineViewWillStartLiveScroll()
{
    m_liveScroll = true;
}

void LHFileManagerListOutlineViewRowDataLoader::outlineViewDidEndLiveScroll()
{
    m_liveScroll = false;
    flushHeldRows();
}

void LHFileManagerListOutlineViewRowDataLoader::flushHeldRows()
{
    if (m_itemsToReloadAfterLiveScroll.isEmpty())
        return;
    // Taken out before the reloads, so that anything held from now on goes into a fresh table
    // rather than the one being walked.
    const auto held = std::exchange(m_itemsToReloadAfterLiveScroll, {});
    if (m_outlineView) {
        for (const LHFileURLImageBrowserItemPtr &item : held) {
            // The row is looked up again because it may have moved or gone since the value
            // arrived; an item without a row is skipped. The whole row is reloaded, as the columns
            // that changed were not kept.
            const qint64 row = m_outlineView->rowForItem(item);
            if (row >= 0)
                m_outlineView->reloadItem(m_outlineView->itemAtRow(row), false);
        }
    }
    // Lists every held URL, including those whose item had no row any more.
    Q_EMIT heldRowsReloaded(held.keys());
}

// Invalidation

void LHFileManagerListOutlineViewRowDataLoader::removeCachedValuesForURL(const QUrl &url,
                                                                         bool reloadItem)
{
    {
        // The block releases the lock before removeCachedFileTagsForURL(), which takes the same
        // mutex itself. Dates and size are dropped here and tags and the hidden flag there; kind
        // and icon names stay cached.
        std::lock_guard lock(m_stateMutex);
        m_generation[url] += 1;
        m_dateModifiedCache.removeObjectForKey(url);
        m_dateCreatedCache.removeObjectForKey(url);
        m_dateLastOpenedCache.removeObjectForKey(url);
        m_dateAddedCache.removeObjectForKey(url);
        m_fileSizeInBytesCache.removeObjectForKey(url);
    }
    removeCachedFileTagsForURL(url);
    if (reloadItem && m_outlineView) {
        // Rows are found by the file's URL; the fresh item stands for the shown one.
        const qint64 row =
            m_outlineView->rowForItem(LHFileURLImageBrowserItem::itemWithFileURL(url));
        if (row >= 0)
            m_outlineView->reloadItem(m_outlineView->itemAtRow(row), false);
    }
}

void LHFileManagerListOutlineViewRowDataLoader::removeCachedFileTagsForURL(const QUrl &url)
{
    // There is an operation only while a queued tag read has not been reported back; otherwise
    // take() gives null and there is nothing to cancel.
    if (const auto operation = m_runningFileTagOperations.take(url))
        operation->cancel();
    std::lock_guard lock(m_stateMutex);
    // A cancelled tag read no longer blocks the next one.
    m_inFlight.remove({url, int(Value::Tags)});
    // Also covers a tag read still held for painting, which has no operation to cancel yet: it
    // will run, but its result no longer matches the generation. The count is per file, not per
    // value, so date or size reads under way for this URL are dropped as well.
    m_generation[url] += 1;
    m_fileTagNamesCache.removeObjectForKey(url);
    m_isHiddenFileCache.removeObjectForKey(url);
}

void LHFileManagerListOutlineViewRowDataLoader::removeCachedFileTagsForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        removeCachedFileTagsForURL(url);
}

void LHFileManagerListOutlineViewRowDataLoader::removeCachedFileTagsForItems(
    const LHFileURLImageBrowserItemArray &items)
{
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (item)
            removeCachedFileTagsForURL(item->fileURL());
    }
}

void LHFileManagerListOutlineViewRowDataLoader::noteRootDirectoryWillChangeEvent()
{
    // The held rows belong to the directory being left, so their reloads are dropped without a
    // signal. Their values remain cached.
    m_itemsToReloadAfterLiveScroll.clear();
}

void LHFileManagerListOutlineViewRowDataLoader::cacheFolderImageForNewlyCreatedDirectoryAtURL(
    const QUrl &url)
{
    // The same single name that read() finds for a folder, put in ahead of time so that the new
    // row shows a folder icon at its first paint instead of the placeholder.
    m_iconNamesCache.setObjectForKey({QStringLiteral("folder")}, url);
}

void LHFileManagerListOutlineViewRowDataLoader::setBeforeReadHook(
    std::function<void(Value, const QUrl &)> hook)
{
    // The lock pairs with the copy made in read(): a read that has already copied the old hook
    // still calls that one.
    std::lock_guard lock(m_stateMutex);
    m_beforeReadHook = std::move(hook);
}

// Font size

void LHFileManagerListOutlineViewRowDataLoader::setFontSize(uint size)
{
    if (size == m_fontSize)
        return;
    // Stored before the reload, because the cells filled after it take their font from this value.
    // Without a view the size is only remembered.
    m_fontSize = size;
    if (!m_outlineView)
        return;
    m_outlineView->setRowHeight(int(preferredRowHeightForFontSize(size)));
    // Row numbers are taken before the reload and selected again after it; selectRowIndexes() does
    // so without scrolling. With nothing selected that step is skipped.
    const platform::IndexSet selected = m_outlineView->selectedRowIndexes();
    m_outlineView->reloadData();
    if (!selected.isEmpty())
        m_outlineView->selectRowIndexes(selected);
}
