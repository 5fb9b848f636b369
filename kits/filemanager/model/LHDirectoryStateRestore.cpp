/*
 * Keeps how a folder is shown, with its zoom, sizes, widths and manual order of names, and turns
 * that to and from a keyed archive. An update compares the view's values with the stored ones,
 * raises a change counter when they differ, and saves to the URL the database gives. A background
 * save archives a copy on the write queue and reports on the main queue, where the saved count is
 * advanced if nothing changed meanwhile. Reading goes through an unarchiver that must be told
 * before decoding whether to load the names and the bookmark.
 */
#include "LHDirectoryStateRestore.h"

#include "LHDirectoryStateRestoreDatabase.h"
#include "LHUserDefaults.h"

#include "platform/files/Bookmark.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QtDebug>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The keys are shared by encodeWithCoder and initWithCoderLoadingPaths. Changing a string makes
// that value read as missing in the records already saved.
const QString OrderKey = QStringLiteral("FilePathsOrderedPreservationKeyV2");
const QString VisibleRectKey = QStringLiteral("FilePathsInIconViewVisibleRectKey");
const QString ZoomKey = QStringLiteral("FilePathsInIconViewZoomValueKey");
const QString ItemSizeKey = QStringLiteral("ItemSizeInIconViewKey");
const QString ArrangePolicyKey = QStringLiteral("FilePathsArrangeByPolicyKey");
const QString ViewTypeKey = QStringLiteral("InitialViewTypeKey");
const QString ListWidthsKey = QStringLiteral("ListViewColumnWidthsKey");
const QString ColumnWidthsKey = QStringLiteral("ColumnViewColumnWidthsKey");
const QString HideDateModifiedKey = QStringLiteral("ListViewHideDateModifiedColumnKey");
const QString HideFileSizeKey = QStringLiteral("ListViewHideFileSizeColumnKey");
const QString HideFileKindKey = QStringLiteral("ListViewHideFileKindColumnKey");
const QString HideDateCreatedKey = QStringLiteral("ListViewHideDateCreatedColumnKey");
const QString HideDateLastOpenedKey = QStringLiteral("ListViewHideDateLastOpenedColumnKey");
const QString HideDateAddedKey = QStringLiteral("ListViewHideDateAddedColumnKey");
const QString BookmarkKey = QStringLiteral("dirBookmarkKey");
const QString IsVolumeMountKey = QStringLiteral("isVolumeMountKey");
const QString DateLastSavedKey = QStringLiteral("dateLastSavedKey");
// Where the folder's volume was mounted, so that the clean-up can tell a volume that is gone.
const QString VolumeMountPointKey = QStringLiteral("volumeMountPointKey");

// A key of the settings store, not of the archive.
const QString RestoreViewTypeSettingKey =
    QStringLiteral("ShouldRestoreViewTypeOnDirectoryChangeUserDefaultKey");

// Widths the list columns added last get when a saved string predates them.
constexpr double LegacyDateCreatedColumnWidth = 83;
constexpr double LegacyDateLastOpenedColumnWidth = 120;
constexpr double LegacyDateAddedColumnWidth = 86;
// The fields are read by position: the first four must be there, the last three may be missing.
constexpr int MinListWidthFields = 4;
constexpr int ListWidthFields = 7;

// The class setting, read once. Main thread.
bool restoreViewTypeWasRead = false;
// Means something only once restoreViewTypeWasRead is true.
bool restoreViewType = false;

// The name a folder's item has in the manual order.
QString lastPathComponent(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // Trailing slashes go first, or "/a/b/" would give an empty name instead of "b". The size test
    // keeps the root as "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return path;
    // Without any slash lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The leading decimal number of a field (0 when it has none), whatever the locale.
double leadingWidthField(const QString &field)
{
    const QByteArray text = field.trimmed().toLatin1();
    const char *begin = text.constData();
    const char *end = begin + text.size();
    // std::from_chars takes no leading plus sign, so it is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    // Parsing stops at the first character that does not fit: "83.5pt" gives 83.5.
    const auto result = std::from_chars(begin, end, value);
    // A number that a double cannot hold becomes infinity, which isUsableWidth then refuses.
    if (result.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    return result.ec == std::errc() ? value : 0;
}

// Zero, negative, infinite and NaN widths all fail.
bool isUsableWidth(double width)
{
    return std::isfinite(width) && width > 0;
}

bool isArchivedNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

// An integer field that may have been written as a real: finite reals are truncated (held at the
// type's limits), anything else gives `fallback`.
std::optional<qint64> integerField(const platform::KeyedUnarchiver &coder, const QString &key,
                                   qint64 fallback, bool *wrongKind)
{
    // A missing key is no error: the caller's value_or gives the default and `wrongKind` is left
    // alone.
    if (!coder.containsValueForKey(key))
        return std::nullopt;
    if (const std::optional<qint64> integer = coder.decodeIntegerForKey(key))
        return integer;
    const std::optional<double> real = coder.decodeDoubleForKey(key);
    if (!real) {
        *wrongKind = true;
        return std::nullopt;
    }
    if (!std::isfinite(*real))
        return fallback;
    // As a double this literal rounds up to 2^63, one more than the largest qint64, so >= stops
    // each value too large for the cast below. In between, 3.9 becomes 3 and -3.9 becomes -3.
    if (*real >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (*real <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(*real);
}

// QRectF's own == is approximate; the exact comparison lets even a tiny scroll count as a change.
bool sameRect(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Exact for the same reason as sameRect.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// The record as class "LHDirectoryStateRestore", decoded with or without its large parts.
template<bool LoadPaths>
struct StateRestoreDecoding
{
    LHDirectoryStateRestore record;
};

} // namespace

namespace platform {
// decode is handed nothing but the coder, so the choice to load the paths travels in the type.
// Both variants give the same class name and so read the same archives.
template<bool LoadPaths>
struct ArchiveTraits<StateRestoreDecoding<LoadPaths>>
{
    static QString className() { return LHDirectoryStateRestore::archiveClassName(); }
    static std::optional<StateRestoreDecoding<LoadPaths>> decode(const KeyedUnarchiver &coder)
    {
        std::optional<LHDirectoryStateRestore> record =
            LHDirectoryStateRestore::initWithCoderLoadingPaths(coder, LoadPaths);
        if (!record)
            return std::nullopt;
        return StateRestoreDecoding<LoadPaths> {std::move(*record)};
    }
};
} // namespace platform

// The order must match the reader below, which goes by position. With %f a width of 83 is written
// as 83.000000.
QString
NSStringFromLHDirectoryTreeListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &w)
{
    return QString::asprintf("{%f,%f,%f,%f,%f,%f,%f}", w.fileNameColumnWidth,
                             w.dateModifiedColumnWidth, w.fileSizeColumnWidth,
                             w.fileKindColumnWidth, w.dateCreatedColumnWidth,
                             w.dateLastOpenedColumnWidth, w.dateAddedColumnWidth);
}

// The string "{200,150,83,100}" gives these four widths, then 83, 120 and 86 for the three missing
// ones.
LHDirectoryTreeListViewColumnWidths
LHDirectoryTreeListViewColumnWidthsFromNSString(const QString &s)
{
    QString text = s;
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    const QStringList parts = text.split(QLatin1Char(','));
    // An empty string splits into one empty part, so it ends here too and gives the default
    // widths.
    if (parts.size() < MinListWidthFields || parts.size() > ListWidthFields) {
        qWarning("Error. String passed to LHDirectoryTreeListViewColumnWidthsFromNSString function "
                 "couldn't be parsed into a LHDirectoryTreeListViewColumnWidths");
        return {};
    }
    // Starts at zero, so fields that a shorter string lacks count as unset below.
    double values[ListWidthFields] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const double width = leadingWidthField(parts.at(i));
        values[i] = isUsableWidth(width) ? width : 0;
    }
    LHDirectoryTreeListViewColumnWidths widths {values[0], values[1], values[2], values[3],
                                                values[4], values[5], values[6]};
    // When the first four are all 0 nothing is filled in. Otherwise a 0 in the last three is taken
    // as missing and replaced.
    if (widths.fileNameColumnWidth != 0 || widths.dateModifiedColumnWidth != 0 ||
        widths.fileSizeColumnWidth != 0 || widths.fileKindColumnWidth != 0) {
        if (widths.dateCreatedColumnWidth == 0)
            widths.dateCreatedColumnWidth = LegacyDateCreatedColumnWidth;
        if (widths.dateLastOpenedColumnWidth == 0)
            widths.dateLastOpenedColumnWidth = LegacyDateLastOpenedColumnWidth;
        if (widths.dateAddedColumnWidth == 0)
            widths.dateAddedColumnWidth = LegacyDateAddedColumnWidth;
    }
    return widths;
}

// Stores the URL together with the identity of the item found there now, so that filePathURL can
// tell later whether it is still the same item. A URL that is not local, or an item without a
// valid identity, gives a null reference.
LHDirectoryStateRestoreFileReference
LHDirectoryStateRestoreFileReference::fileReferenceURLForURL(const QUrl &url)
{
    LHDirectoryStateRestoreFileReference reference;
    if (!url.isLocalFile())
        return reference;
    const platform::FileIdentity identity =
        platform::FileIdentity::ofItem(QDir::cleanPath(url.toLocalFile()));
    if (!identity.isValid())
        return reference;
    reference.m_url = url;
    reference.m_identity = identity;
    return reference;
}

// Looks at the stored path again and does not search for a folder that has moved. If another item
// has taken the path, the identities differ and the result is an empty URL.
QUrl LHDirectoryStateRestoreFileReference::filePathURL() const
{
    if (isNull())
        return {};
    const platform::FileIdentity now =
        platform::FileIdentity::ofItem(QDir::cleanPath(m_url.toLocalFile()));
    return now == m_identity ? m_url : QUrl();
}

LHDirectoryStateRestoreKeyedUnarchiver::LHDirectoryStateRestoreKeyedUnarchiver(
    const QByteArray &data)
    : platform::KeyedUnarchiver(data)
{ }

// The choice is a run-time flag but the decoding type is fixed at compile time, hence the two
// branches. The flag must be set before this call. Null means that the object could not be
// decoded.
LHDirectoryStateRestorePtr
LHDirectoryStateRestoreKeyedUnarchiver::decodeStateRestoreForKey(const QString &key) const
{
    std::optional<LHDirectoryStateRestore> record;
    if (_loadStateRestorePathsInMemory) {
        if (auto decoded = decodeObjectOfClassForKey<StateRestoreDecoding<true>>(key))
            record = std::move(decoded->record);
    } else {
        if (auto decoded = decodeObjectOfClassForKey<StateRestoreDecoding<false>>(key))
            record = std::move(decoded->record);
    }
    if (!record)
        return nullptr;
    return std::make_shared<LHDirectoryStateRestore>(std::move(*record));
}

LHDirectoryStateRestore::LHDirectoryStateRestore() = default;

LHDirectoryStateRestorePtr
LHDirectoryStateRestore::stateRestoreFileInDirectory(const QUrl &directory,
                                                     bool unarchiveOrderedFilePaths)
{
    return LHDirectoryStateRestoreDatabase::stateRestoreForDirectoryURL(directory,
                                                                        unarchiveOrderedFilePaths);
}

// Sets just the folder reference and leaves the other fields at their defaults. If the folder
// cannot be identified the reference stays null, and updateStateOrderWithNames tries again at the
// next save.
LHDirectoryStateRestorePtr
LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(const QUrl &directory)
{
    auto record = std::make_shared<LHDirectoryStateRestore>();
    record->_fileReferenceURLForParentDirectory =
        LHDirectoryStateRestoreFileReference::fileReferenceURLForURL(directory);
    return record;
}

LHDirectoryStateRestorePtr
LHDirectoryStateRestore::stateRestoreFromData(const QByteArray &data,
                                              bool unarchiveOrderedFilePaths)
{
    // Null data means that there is no record; data that is empty but not null still goes to the
    // unarchiver.
    if (data.isNull())
        return nullptr;
    LHDirectoryStateRestoreKeyedUnarchiver unarchiver(data);
    unarchiver.setLoadStateRestorePathsInMemory(unarchiveOrderedFilePaths);
    return unarchiver.decodeStateRestoreForKey(QString::fromLatin1(RootObjectKey));
}

// Writes under the same root key that stateRestoreFromData reads.
QByteArray
LHDirectoryStateRestore::archivedDataRepresentationOfStateRestore(const LHDirectoryStateRestore &r)
{
    platform::KeyedArchiver archiver;
    archiver.encodeObject(r, QString::fromLatin1(RootObjectKey));
    return archiver.encodedData();
}

// After the first call the answer comes from the cached value, so a change made straight in the
// settings store is not noticed.
bool LHDirectoryStateRestore::shouldRestoreViewTypeWhenDirectoryChanges()
{
    if (!restoreViewTypeWasRead) {
        restoreViewType =
            LHUserDefaults::standardUserDefaults()->boolForKey(RestoreViewTypeSettingKey);
        restoreViewTypeWasRead = true;
    }
    return restoreViewType;
}

void LHDirectoryStateRestore::setShouldRestoreViewTypeWhenDirectoryChanges(bool restore)
{
    restoreViewType = restore;
    // Marks the cache as filled, or the next query would read the store again.
    restoreViewTypeWasRead = true;
    LHUserDefaults::standardUserDefaults()->setBoolForKey(restore, RestoreViewTypeSettingKey);
}

// An order of names still to be made. A record and its copy share one, so the list that the write
// queue builds for the archive is the list the record takes later.
struct LHDirectoryStateRestore::PendingFilePathsOrdered
{
    std::function<QStringList()> make;
    std::once_flag once;
    QStringList names;

    const QStringList &resolved()
    {
        // Whichever thread asks first builds the list, while another that asks meanwhile waits for
        // it.
        std::call_once(once, [this] {
            names = make();
            // Frees what the function captured, such as a whole list of URLs, as soon as the names
            // exist.
            make = nullptr;
        });
        return names;
    }
};

// Reduces URLs to last path components and keeps the first of equal names: "/x/a", "/x/b", "/y/a"
// give "a", "b".
QStringList
LHDirectoryStateRestore::orderedFilePathsForURLs(qsizetype count,
                                                 const std::function<QUrl(qsizetype)> &urlAt)
{
    QStringList names;
    QSet<QString> seen;
    names.reserve(std::min(count, MaxOrderedFilePaths));
    for (qsizetype i = 0; i < count; ++i) {
        // The limit counts distinct names, so duplicates do not use it up.
        if (names.size() >= MaxOrderedFilePaths)
            break;
        const QString name = lastPathComponent(urlAt(i));
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

// Const because sorting and encoding call it: it replaces a pending order by its result. It may
// build the names here, or wait for another thread that is building them.
void LHDirectoryStateRestore::resolveFilePathsOrdered() const
{
    if (!_pendingFilePathsOrdered)
        return;
    _filePathsOrdered = _pendingFilePathsOrdered->resolved();
    _pendingFilePathsOrdered.reset();
}

void LHDirectoryStateRestore::updateStateOrder(const QList<QUrl> &order,
                                               const QUrl &parentDirectory,
                                               const QRectF &documentVisibleRect, double zoomValue,
                                               const QSizeF &itemSizeInIconView,
                                               qint64 arrangeFilesByPolicy, qint64 defaultViewType,
                                               bool inBackground)
{
    updateStateOrderWithNames(
        [order] {
            // The list is captured by value, since this may run on the write queue after the
            // caller's list is gone.
            return orderedFilePathsForURLs(order.size(),
                                           [&order](qsizetype i) { return order.at(i); });
        },
        !order.isEmpty(), parentDirectory, documentVisibleRect, zoomValue, itemSizeInIconView,
        arrangeFilesByPolicy, defaultViewType, inBackground);
}

void LHDirectoryStateRestore::updateStateOrderWithNames(
    std::function<QStringList()> orderedNames, bool hasOrder, const QUrl &parentDirectory,
    const QRectF &documentVisibleRect, double zoomValue, const QSizeF &itemSizeInIconView,
    qint64 arrangeFilesByPolicy, qint64 defaultViewType, bool inBackground)
{
    // beginContentAccess and endContentAccess keep this count of those now using the record.
    const qint64 holders = _discardableContentReferenceCount;
    // Comes before the test below, so the record takes the new values even when this call writes
    // nothing.
    _doMarkDirtyIfNecessarySettingZoomValue(zoomValue, itemSizeInIconView, arrangeFilesByPolicy,
                                            documentVisibleRect, defaultViewType);
    // While several trees show the folder, the last to leave saves; but the save at quit must
    // not lose what they all changed.
    if ((holders > 1 && inBackground) || !isDirty())
        return;

    // An order left pending by an earlier save would replace the names set below as soon as it was
    // resolved.
    _pendingFilePathsOrdered.reset();
    // Names are kept under policy 0 alone; any other policy, or an empty folder, drops the stored
    // order.
    if (arrangeFilesByPolicy != 0 || !hasOrder) {
        _filePathsOrdered.clear();
    } else if (inBackground) {
        // Made on the write queue while the copy is archived; the record takes them afterwards.
        _pendingFilePathsOrdered = std::make_shared<PendingFilePathsOrdered>();
        _pendingFilePathsOrdered->make = std::move(orderedNames);
    } else {
        _filePathsOrdered = orderedNames();
    }

    const LHDirectoryStateRestoreFileReference reference =
        LHDirectoryStateRestoreFileReference::fileReferenceURLForURL(parentDirectory);
    // A folder that cannot be identified now must not wipe out the reference held so far.
    if (!reference.isNull())
        _fileReferenceURLForParentDirectory = reference;

    const QUrl saveURL = LHDirectoryStateRestoreDatabase::retrieveSaveURLForCachingRestoreObject(
        this, parentDirectory);
    // Nothing was written and the saved count stays behind, so a later update can try again.
    if (saveURL.isEmpty())
        return;
    saveToURL(saveURL, inBackground);
}

// Archives and writes the record. In the foreground this is done on return; in the background the
// result arrives later on the main queue.
void LHDirectoryStateRestore::saveToURL(const QUrl &saveURL, bool inBackground)
{
    if (!inBackground) {
        const QByteArray data = archivedDataRepresentationOfStateRestore(*this);
        // If archiving or writing fails the saved count is not advanced, so the change still
        // counts as unsaved.
        if (!data.isEmpty() && LHDirectoryStateRestoreDatabase::writeStateFile(data, saveURL))
            _lastSavedChangeCount = _changeCount;
        return;
    }
    // Copy, count and weak pointer are taken together before the work is queued, so the count
    // matches what the copy holds.
    const LHDirectoryStateRestorePtr snapshot = copy();
    // Say this is 7. A change during the write makes _changeCount 8, the comparison at the end
    // fails, and the saved count is not moved up.
    const quint64 savedCount = _changeCount;
    // A weak pointer lets the record go away during the write. It works only for a record owned by
    // a shared_ptr.
    const std::weak_ptr<LHDirectoryStateRestore> weakSelf = weak_from_this();
    // The copy is archived on the write queue, so the main thread may go on changing the record.
    LHDirectoryStateRestoreDatabase::writeStateFileInBackground(
        [snapshot] { return archivedDataRepresentationOfStateRestore(*snapshot); }, saveURL,
        [weakSelf, savedCount](bool written) {
            // The record's fields are changed on the main thread, so the result is carried there
            // before touching them.
            platform::mainQueue().async([weakSelf, savedCount, written] {
                const LHDirectoryStateRestorePtr self = weakSelf.lock();
                // The names were made for the archive: taking them costs nothing now.
                if (self)
                    self->resolveFilePathsOrdered();
                if (!written)
                    return;
                // A change made during the write leaves the record dirty.
                if (self && self->_changeCount == savedCount)
                    self->_lastSavedChangeCount = savedCount;
            });
        });
}

// Compares first and stores afterwards; the other way round no difference would be found. The
// first visible rectangle a record gets does not make it dirty, and a new view type does so only
// while the setting to restore it is on, though both are stored either way.
void LHDirectoryStateRestore::_doMarkDirtyIfNecessarySettingZoomValue(
    double zoomValue, const QSizeF &itemSizeInIconView, qint64 arrangeFilesPolicy,
    const QRectF &documentVisibleRect, qint64 defaultViewType)
{
    const bool dirty = zoomValue != _zoomValue || std::isnan(zoomValue) || std::isnan(_zoomValue) ||
        !sameSize(itemSizeInIconView, _itemSizeInIconView) ||
        arrangeFilesPolicy != _arrangeFilesPolicy ||
        (_documentVisibleRectValue && !sameRect(*_documentVisibleRectValue, documentVisibleRect)) ||
        (shouldRestoreViewTypeWhenDirectoryChanges() && defaultViewType != _defaultViewType);
    if (dirty)
        markRestorableStateDirty();
    _defaultViewType = defaultViewType;
    _zoomValue = zoomValue;
    _itemSizeInIconView = itemSizeInIconView;
    _arrangeFilesPolicy = arrangeFilesPolicy;
    _documentVisibleRectValue = documentVisibleRect;
}

// A counter instead of a flag, so that saveToURL can see that the record changed again while a
// write was running.
void LHDirectoryStateRestore::markRestorableStateDirty()
{
    ++_changeCount;
}

// With the saved order "b", "a", the files a, c, b, d get the places 1, max, 0, max and come out
// as b, a, c, d.
QList<QUrl> LHDirectoryStateRestore::sortedFilesBasedOnCurrentStateOrderForFileURLS(
    const QList<QUrl> &urls) const
{
    resolveFilePathsOrdered();
    // Without a manual order the list goes back as it came.
    if (_filePathsOrdered.isEmpty())
        return urls;
    QHash<QString, qsizetype> positions;
    positions.reserve(_filePathsOrdered.size());
    for (qsizetype i = 0; i < _filePathsOrdered.size(); ++i)
        positions.insert(_filePathsOrdered.at(i), i);
    // Each URL's place is looked up once; names without one all come after, in their order.
    std::vector<std::pair<qsizetype, qsizetype>> places;
    places.reserve(size_t(urls.size()));
    for (qsizetype i = 0; i < urls.size(); ++i)
        places.emplace_back(
            positions.value(lastPathComponent(urls.at(i)), std::numeric_limits<qsizetype>::max()),
            i);
    // The sort must be stable, because files without a saved place share the same largest value
    // and would otherwise be shuffled.
    std::stable_sort(places.begin(), places.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QUrl> sorted;
    sorted.reserve(urls.size());
    for (const auto &place : places)
        sorted.append(urls.at(place.second));
    return sorted;
}

// Gives 0 when the folder has no entry, so 0 is to be read as "no saved width".
double LHDirectoryStateRestore::persistedColumnViewWidthForRestorableColumnAtURL(
    const QUrl &columnURL) const
{
    // Passing the URL through a record gives it the file-path form that stored entries have, so
    // the two can match.
    const QUrl key = LHColumnBrowserViewWidthRestore(0, columnURL).urlForColumn();
    for (const LHColumnBrowserViewWidthRestore &entry : _columnWidthsToPersist) {
        if (entry.isEqualToURL(key))
            return entry.columnWidth();
    }
    return 0;
}

// Keeps one entry per folder, with the one set last at the front. Setting a folder's width to the
// default removes its entry, as no record is needed for it.
void LHDirectoryStateRestore::persistColumnViewWidthForRestorableColumnViewWidthObject(
    const LHColumnBrowserViewWidthRestore &width)
{
    // Entries compare by folder and not by width, so this finds the folder's earlier entry.
    const qsizetype index = _columnWidthsToPersist.indexOf(width);
    if (index >= 0) {
        if (width.isDefaultColumnWidth()) {
            _columnWidthsToPersist.removeAt(index);
            markRestorableStateDirty();
            return;
        }
        // Taken out and put back at the front, which protects a folder in use from the trimming
        // below.
        LHColumnBrowserViewWidthRestore entry = _columnWidthsToPersist.takeAt(index);
        const bool changed = entry.columnWidth() != width.columnWidth();
        entry.setColumnWidth(width.columnWidth());
        _columnWidthsToPersist.prepend(entry);
        // Moving an entry without a new width is not worth a save.
        if (changed)
            markRestorableStateDirty();
        return;
    }
    if (width.isDefaultColumnWidth())
        return;
    _columnWidthsToPersist.prepend(width);
    // The entries at the end are those set longest ago, so they are the ones to drop.
    while (_columnWidthsToPersist.size() > MaxColumnViewWidths)
        _columnWidthsToPersist.removeLast();
    markRestorableStateDirty();
}

// Tells whether the saved bookmark still leads to `directory`. Decoding without the large parts
// leaves the bookmark out, so such a record fails at the first test.
bool LHDirectoryStateRestore::validatesBookmarkAgainstDirectory(const QUrl &directory) const
{
    if (directory.isEmpty() || _bookmarkData.isEmpty())
        return false;
    bool isStale = false;
    const QUrl resolved = platform::Bookmark::URLByResolvingBookmarkData(_bookmarkData, &isStale);
    if (resolved.isEmpty() || !directory.isLocalFile())
        return false;
    // A folder URL given without its trailing slash is still the same folder.
    return QDir::cleanPath(resolved.toLocalFile()) == QDir::cleanPath(directory.toLocalFile());
}

// Makes the snapshot that a background save archives. A field added to encodeWithCoder must be
// copied here as well, or background saves would write its default. The change counts and the
// number of holders are left out, as they belong to the live record.
LHDirectoryStateRestorePtr LHDirectoryStateRestore::copy() const
{
    auto record = std::make_shared<LHDirectoryStateRestore>();
    record->_zoomValue = _zoomValue;
    record->_itemSizeInIconView = _itemSizeInIconView;
    record->_documentVisibleRectValue = _documentVisibleRectValue;
    record->_arrangeFilesPolicy = _arrangeFilesPolicy;
    record->_listViewColumnWidths = _listViewColumnWidths;
    record->_hideDateModifiedListViewColumn = _hideDateModifiedListViewColumn;
    record->_hideDateCreatedListViewColumn = _hideDateCreatedListViewColumn;
    record->_hideDateLastOpenedListViewColumn = _hideDateLastOpenedListViewColumn;
    record->_hideFileSizeListViewColumn = _hideFileSizeListViewColumn;
    record->_hideFileKindListViewColumn = _hideFileKindListViewColumn;
    record->_hideDateAddedListViewColumn = _hideDateAddedListViewColumn;
    record->_bookmarkData = _bookmarkData;
    record->_fileReferenceURLForParentDirectory = _fileReferenceURLForParentDirectory;
    record->_filePathsOrdered = _filePathsOrdered;
    // Shares the pending order instead of resolving it, which keeps the work of making the names
    // off the calling thread.
    record->_pendingFilePathsOrdered = _pendingFilePathsOrdered;
    record->_defaultViewType = _defaultViewType;
    record->_columnWidthsToPersist = _columnWidthsToPersist;
    return record;
}

QString LHDirectoryStateRestore::description() const
{
    QString rect = QStringLiteral("(null)");
    if (_documentVisibleRectValue) {
        const QRectF &r = *_documentVisibleRectValue;
        rect = QString::asprintf("{{%g, %g}, {%g, %g}}", r.x(), r.y(), r.width(), r.height());
    }
    return QStringLiteral("LHDirectoryStateRestore zoom: %1 visible rect: %2")
        .arg(QString::asprintf("%f", _zoomValue), rect);
}

// Pair each call with endContentAccess. While the count stays above one, updateStateOrderWithNames
// skips background saves.
bool LHDirectoryStateRestore::beginContentAccess()
{
    ++_discardableContentReferenceCount;
    return true;
}

void LHDirectoryStateRestore::endContentAccess()
{
    --_discardableContentReferenceCount;
}

// Part of the saved format: the decoding traits above look records up by this name.
QString LHDirectoryStateRestore::archiveClassName()
{
    return QStringLiteral("LHDirectoryStateRestore");
}

void LHDirectoryStateRestore::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // In a background save this runs on the copy, so the names are made on the write queue at this
    // point.
    resolveFilePathsOrdered();
    // An empty order leaves its key out, and decoding a missing key gives an empty order again.
    if (!_filePathsOrdered.isEmpty())
        coder.encodeStringArray(_filePathsOrdered, OrderKey);
    if (_documentVisibleRectValue)
        coder.encodeRect(*_documentVisibleRectValue, VisibleRectKey);
    coder.encodeDouble(_zoomValue, ZoomKey);
    // Width first, then height; the decoder refuses an array that does not hold exactly two
    // numbers.
    coder.encodeArray({_itemSizeInIconView.width(), _itemSizeInIconView.height()}, ItemSizeKey);
    coder.encodeInteger(_arrangeFilesPolicy, ArrangePolicyKey);
    coder.encodeInteger(_defaultViewType, ViewTypeKey);
    coder.encodeString(NSStringFromLHDirectoryTreeListViewColumnWidths(_listViewColumnWidths),
                       ListWidthsKey);
    coder.encodeArrayOfObjects(_columnWidthsToPersist, ColumnWidthsKey);
    coder.encodeBool(_hideDateModifiedListViewColumn, HideDateModifiedKey);
    coder.encodeBool(_hideFileSizeListViewColumn, HideFileSizeKey);
    coder.encodeBool(_hideFileKindListViewColumn, HideFileKindKey);
    coder.encodeBool(_hideDateCreatedListViewColumn, HideDateCreatedKey);
    coder.encodeBool(_hideDateLastOpenedListViewColumn, HideDateLastOpenedKey);
    coder.encodeBool(_hideDateAddedListViewColumn, HideDateAddedKey);

    if (!_fileReferenceURLForParentDirectory.isNull()) {
        // A fresh bookmark each time, from where the folder is now.
        const QUrl folder = _fileReferenceURLForParentDirectory.filePathURL();
        // The folder is empty when its path no longer leads to the same item; the archive then
        // carries no bookmark.
        const QByteArray bookmark =
            folder.isEmpty() ? QByteArray() : platform::Bookmark::bookmarkDataForURL(folder);
        if (!bookmark.isEmpty()) {
            coder.encodeData(bookmark, BookmarkKey);
            const platform::FileFacts::Volume volume =
                platform::FileFacts::shared().volume(QDir::cleanPath(folder.toLocalFile()));
            // For the startup volume neither key is written, and the decoder reads that as false
            // and an empty mount point.
            if (volume.isValid() && !volume.isStartupVolume) {
                coder.encodeBool(true, IsVolumeMountKey);
                coder.encodeString(volume.mountPoint, VolumeMountPointKey);
            }
        }
    } else if (!_bookmarkData.isEmpty()) {
        // A decoded record has no folder reference until it is updated, so it hands on the
        // bookmark it was read with.
        coder.encodeData(_bookmarkData, BookmarkKey);
    }
    coder.encodeDate(QDateTime::currentDateTimeUtc(), DateLastSavedKey);
}

std::optional<LHDirectoryStateRestore>
LHDirectoryStateRestore::initWithCoder(const platform::KeyedUnarchiver &coder)
{
    return initWithCoderLoadingPaths(coder, true);
}

// Reads what encodeWithCoder writes. With `loadPaths` false the order and the bookmark are not
// looked at, so a value of the wrong kind under those keys goes unnoticed.
std::optional<LHDirectoryStateRestore>
LHDirectoryStateRestore::initWithCoderLoadingPaths(const platform::KeyedUnarchiver &coder,
                                                   bool loadPaths)
{
    // A key holding a value of another kind spoils the record, as a class that is not allowed
    // would; values of the right kind but out of range give the defaults.
    bool wrongKind = false;
    // A decoder gives no value both for a missing key and for a wrong kind; asking whether the key
    // exists tells them apart. The value is passed through unchanged.
    auto check = [&](const auto &value, const QString &key) {
        if (!value && coder.containsValueForKey(key))
            wrongKind = true;
        return value;
    };

    LHDirectoryStateRestore record;

    if (loadPaths) {
        if (const auto names = check(coder.decodeStringArrayForKey(OrderKey), OrderKey)) {
            QSet<QString> seen;
            for (const QString &name : *names) {
                // The first place of a repeated name counts, as in orderedFilePathsForURLs.
                if (!seen.contains(name)) {
                    seen.insert(name);
                    record._filePathsOrdered.append(name);
                }
            }
        }
        if (const auto bookmark = check(coder.decodeDataForKey(BookmarkKey), BookmarkKey))
            record._bookmarkData = *bookmark;
    }

    record._documentVisibleRectValue =
        check(coder.decodeRectForKey(VisibleRectKey), VisibleRectKey);

    // A missing zoom gives 0, while one that is not finite or lies outside 0 to 1 gives
    // DefaultZoomValue. So 1.5 is replaced, and 0 and 1 are kept.
    const std::optional<double> zoom = check(coder.decodeDoubleForKey(ZoomKey), ZoomKey);
    if (!zoom)
        record._zoomValue = 0;
    else if (!std::isfinite(*zoom) || *zoom > 1 || *zoom < 0)
        record._zoomValue = DefaultZoomValue;
    else
        record._zoomValue = *zoom;

    if (const auto size = check(coder.decodeArrayForKey(ItemSizeKey), ItemSizeKey)) {
        // A wrong count or element type spoils the whole record, unlike a bad number, which is
        // passed over below.
        if (size->size() != 2 || !isArchivedNumber(size->at(0)) || !isArchivedNumber(size->at(1))) {
            wrongKind = true;
        } else {
            const double width = size->at(0).toDouble();
            const double height = size->at(1).toDouble();
            // Both sides must be usable: a size of 0 by 64 is ignored and the default size stays.
            // NaN has to be stopped here, since std::clamp would let it through.
            if (isUsableWidth(width) && isUsableWidth(height)) {
                record._itemSizeInIconView =
                    QSizeF(std::clamp(width, MinItemSizeInIconView, MaxItemSizeInIconView),
                           std::clamp(height, MinItemSizeInIconView, MaxItemSizeInIconView));
                // Set only when the size really came from the archive, which tells it from the
                // default.
                record._dearchivedItemSizeInIconViewValue = true;
            }
        }
    }

    // integerField reports a wrong kind itself and also accepts reals, so `check` is not used
    // here.
    record._arrangeFilesPolicy = integerField(coder, ArrangePolicyKey, 0, &wrongKind).value_or(0);
    record._defaultViewType =
        integerField(coder, ViewTypeKey, NoDefaultViewType, &wrongKind).value_or(NoDefaultViewType);

    // Text that cannot be parsed gives the default widths and does not spoil the record.
    if (const auto widths = check(coder.decodeStringForKey(ListWidthsKey), ListWidthsKey))
        record._listViewColumnWidths = LHDirectoryTreeListViewColumnWidthsFromNSString(*widths);

    if (const auto entries =
            check(coder.decodeArrayOfObjectsOfClassForKey<LHColumnBrowserViewWidthRestore>(
                      ColumnWidthsKey),
                  ColumnWidthsKey)) {
        // Unusable widths are skipped. Of two entries for one folder the first stays, which is the
        // one set later, as new entries go to the front.
        for (const LHColumnBrowserViewWidthRestore &entry : *entries) {
            if (isUsableWidth(entry.columnWidth()) &&
                !record._columnWidthsToPersist.contains(entry))
                record._columnWidthsToPersist.append(entry);
        }
    }

    auto flag = [&](const QString &key, bool missing) {
        return check(coder.decodeBoolForKey(key), key).value_or(missing);
    };
    record._hideDateModifiedListViewColumn = flag(HideDateModifiedKey, false);
    record._hideFileSizeListViewColumn = flag(HideFileSizeKey, false);
    record._hideFileKindListViewColumn = flag(HideFileKindKey, false);
    // Without their keys these three columns are hidden, while the three above are shown.
    record._hideDateCreatedListViewColumn = flag(HideDateCreatedKey, true);
    record._hideDateLastOpenedListViewColumn = flag(HideDateLastOpenedKey, true);
    record._hideDateAddedListViewColumn = flag(HideDateAddedKey, true);
    record._isVolumeMount = flag(IsVolumeMountKey, false);
    record._volumeMountPoint =
        check(coder.decodeStringForKey(VolumeMountPointKey), VolumeMountPointKey)
            .value_or(QString());
    record._lastSaveDate =
        check(coder.decodeDateForKey(DateLastSavedKey), DateLastSavedKey).value_or(QDateTime());

    // Tested after all fields, so one value of the wrong kind anywhere rejects the record instead
    // of giving half of it.
    if (wrongKind)
        return std::nullopt;
    return record;
}
