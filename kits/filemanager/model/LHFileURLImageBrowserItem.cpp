/*
 * Represents one file URL in an image grid and answers questions about it: name, type, folder or
 * package, leaf or expandable, sort numbers, tags and copy progress. A URL is reduced to a key
 * string with a hash, the factories build a shared item from it, and finishCreation then hooks up
 * copy notices, which needs the shared pointer to exist. Answers from the disk are kept as pairs
 * of "known" and "value" bits in one atomic word, filled on first request and dropped together by
 * invalidateCachedFacts. State that few calls need sits in a separately allocated block, so
 * readers test for that block before using it. The leaf test decides whether an item can open, and
 * for an alias to a folder it also starts the tracker that the event key and the release path use
 * later.
 */
#include "LHFileURLImageBrowserItem.h"

#include "CopyFileInBackgroundProgress.h"
#include "LHFileURLImageBrowserItem_p.h"
#include "LHStableHash.h"
#include "StringExtras.h"
#include "UrlExtras.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileTypes.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QByteArrayList>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <mutex>
#include <shared_mutex>
#include <vector>

using platform::FileFacts;

const char LHFileURLBrowserItemDetectedCopyOperationDidStartNotification[] =
    "RVFileURLBrowserItemDetectedCopyOperationDidStartNotification";
const char LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification[] =
    "LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification";
const char LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey[] =
    "LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey";
const char LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey[] =
    "LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey";

const char FileTitleMetadataCacheKey[] = "FileTitleMetadataCacheKey";
const char IsFileURLPackageCacheKey[] = "IsFileURLPackageCacheKey";
const char IsFileURLDirectoryButNotPackageCacheKey[] = "IsFileURLDirectoryButNotPackageCacheKey";
const char IsLeafItemCacheKey[] = "IsLeafItemCacheKey";

namespace {

// Alpha of the icon of a hidden item.
constexpr double HiddenItemAlpha = 0.6;
// Seeds the hash of URLs that are not local files, so they never collide with a path.
constexpr quint64 NonLocalHashSeed = 0x9e3779b97f4a7c15ULL;

// Read each time a comparator is built, so a comparator made before a change goes on sorting by
// the old value.
std::atomic<bool> keepFoldersOnTop {false};
// Consulted when the leaf test computes an answer. An alias whose leaf answer is already known
// keeps it after this switch changes, until its facts are forgotten.
std::atomic<bool> canLoadAliasChildren {false};

// Type names are few and shared by many items: each item keeps a 16-bit index into this table,
// which is filled once per extension.
class TypeTable
{
public:
    // The table is allocated once and not destroyed, so a lookup made while the program shuts down
    // still finds it. The language makes the first call safe to race.
    static TypeTable &shared()
    {
        static auto *table = new TypeTable;
        return *table;
    }

    // The index of the extension's type; 0 when the extension declares none.
    quint16 indexForExtension(const QString &extension)
    {
        if (extension.isEmpty())
            return 0;
        {
            // The usual path: an extension seen before is answered under the shared lock, so many
            // threads can create items at once.
            std::shared_lock lock(m_mutex);
            const auto it = m_byExtension.constFind(extension);
            if (it != m_byExtension.cend())
                return it.value();
        }
        // The name is looked up with no lock held. Two threads may both miss the same extension
        // and get here; the second then finds the name already listed and inserts the same index
        // again, which changes nothing.
        const QString name = platform::FileTypes::typeNameForExtension(extension);
        std::unique_lock lock(m_mutex);
        // Index 0 stands for "no type" and is also the answer when the table is full. The size
        // test stops at 0xFFFF entries, so the highest index handed out is 0xFFFE and the cast to
        // 16 bits loses nothing.
        quint16 index = 0;
        if (!name.isEmpty()) {
            // Extensions that share a type name share one index, so the name is searched before a
            // new entry is made. The linear search runs once per new extension.
            const qsizetype found = m_names.indexOf(name);
            if (found >= 0) {
                index = quint16(found);
            } else if (m_names.size() < 0xFFFF) {
                index = quint16(m_names.size());
                // The two lists grow together under the exclusive lock: entry i of one describes
                // entry i of the other. Appending to one alone would shift every later image
                // answer.
                m_names.append(name);
                m_isImage.push_back(imageTypes().contains(name));
            }
        }
        // An extension without a type is recorded too, as 0, so it is not looked up again.
        m_byExtension.insert(extension, index);
        return index;
    }

    QString name(quint16 index) const
    {
        std::shared_lock lock(m_mutex);
        // An index outside the list gives a null string rather than a failure.
        return m_names.value(index);
    }

    bool isImage(quint16 index) const
    {
        std::shared_lock lock(m_mutex);
        return index < m_isImage.size() && m_isImage[index];
    }

private:
    // Fills slot 0 in both lists with "no name, not an image", so the first real type gets index 1
    // and 0 needs no special case in the readers.
    TypeTable()
    {
        m_names.append(QString());
        m_isImage.push_back(false);
    }

    // Every type the image reader reads, PDF left out.
    static const QSet<QString> &imageTypes()
    {
        // Built on the first new type name and fixed from then on; formats the image reader gains
        // later are not picked up.
        static const QSet<QString> types = [] {
            QSet<QString> set;
            for (const QByteArray &type : QImageReader::supportedMimeTypes())
                set.insert(QString::fromLatin1(type));
            set.remove(QStringLiteral("application/pdf"));
            return set;
        }();
        return types;
    }

    // Guards the three containers below. It is mutable so that the const readers can take the
    // shared lock.
    mutable std::shared_mutex m_mutex;
    QHash<QString, quint16> m_byExtension;
    QStringList m_names;
    std::vector<bool> m_isImage;
};

// Judges by the name alone, ignoring case. A plain file may carry the same extension, so callers
// also require a directory before they speak of a package.
bool isPackageName(QStringView urlKey)
{
    return LHArrangeFilesComparator::extensionOfKey(urlKey).compare(
               QLatin1String(FileFacts::PackageExtension), Qt::CaseInsensitive) == 0;
}

// Whether `other` lies below `base`: a string prefix that ends at a path boundary, so that
// "/a/b" never claims "/a/bc".
bool isBelow(const QString &base, const QString &other)
{
    if (base.isEmpty() || other.size() <= base.size() || !other.startsWith(base))
        return false;
    // With base "/a/b/" the prefix itself ends at the boundary and "/a/b/c" is accepted at once.
    // With base "/a/b" the character at index 4 decides: "/" in "/a/b/c".
    return base.endsWith(QLatin1Char('/')) || other.at(base.size()) == QLatin1Char('/');
}

} // namespace

LHFileURLImageBrowserItemChildrenLoaderDelegate::
    ~LHFileURLImageBrowserItemChildrenLoaderDelegate() = default;

// Creation and identity

LHFileURLImageBrowserItem::URLKey LHFileURLImageBrowserItem::urlKeyForURL(const QUrl &url)
{
    URLKey key;
    key.isLocal =
        url.isLocalFile() && !url.hasQuery() && !url.hasFragment() && url.host().isEmpty();
    key.string = key.isLocal ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    key.hash = lhfmk_stableHashOfString(key.string, key.isLocal ? 0 : NonLocalHashSeed);
    return key;
}

LHFileURLImageBrowserItem::LHFileURLImageBrowserItem(ConstructionTag tag, const QUrl &fileURL,
                                                     const std::optional<ListingFacts> &listing)
    : LHFileURLImageBrowserItem(tag, urlKeyForURL(fileURL), listing)
{ }

// Sets up identity and type from the key string. Fact bits are preset just when a listing is
// given; otherwise the first question about the file reads the disk. Nothing here may use
// weak_from_this, because no shared pointer owns the item yet.
LHFileURLImageBrowserItem::LHFileURLImageBrowserItem(ConstructionTag, URLKey key,
                                                     const std::optional<ListingFacts> &listing)
{
    m_key = std::move(key.string);
    // Built by appending, the path has room to grow that an item never uses: a large folder
    // holds one per file.
    m_key.squeeze();
    m_hash = key.hash;
    if (key.isLocal)
        m_flags |= IsLocalFlag;
    // Must follow the assignment of m_key, since the extension is cut out of it.
    m_fileUTI = TypeTable::shared().indexForExtension(
        LHArrangeFilesComparator::extensionOfKey(m_key).toString());
    if (TypeTable::shared().isImage(m_fileUTI))
        m_flags |= IsImageTypeFlag;
    if (listing) {
        // What the listing saw is the answer of the disk: the facts need no further look.
        const bool isPackage = listing->isDirectory && isPackageName(m_key);
        // These three are settled by the listing whether true or false. The leaf answer is left
        // unknown, because it also depends on copy state, delegate and alias switch.
        quint32 facts = TitleKnown | PackageKnown | DirectoryButNotPackageKnown;
        if (isPackage)
            facts |= PackageValue;
        if (listing->isDirectory && !isPackage)
            facts |= DirectoryButNotPackageValue;
        // Mirrors recommendsFileTypeIconImageForDragImage, which answers false for type 0 before
        // it looks at the bits. For a typed item the value is true only if it is neither an image
        // nor a directory.
        if (m_fileUTI != 0) {
            facts |= DragIconKnown;
            if (!isImageFileType() && !listing->isDirectory)
                facts |= DragIconValue;
        }
        // Relaxed order is enough while the constructor runs, as no other thread can hold the item
        // yet.
        m_facts.store(facts, std::memory_order_relaxed);
    }
}

LHFileURLImageBrowserItem::~LHFileURLImageBrowserItem()
{
    // Without the extra block there is no observer, tracker or operation to stop, which keeps the
    // release of plain items cheap.
    if (!m_extras)
        return;
    if (m_extras->copyObserver.isValid())
        platform::NotificationCenter::defaultCenter().removeObserver(m_extras->copyObserver);
    // May run on any thread: the tracker stops its watchers on the main thread.
    if (m_extras->aliasDirectoryTracker)
        m_extras->aliasDirectoryTracker->killTracker();
    // Operations are held weakly, so one that is already gone gives null here. One still alive is
    // told to stop, since its result has no item to go to.
    if (auto operation = m_extras->children.loadingChildrenOperation.lock())
        operation->cancel();
    if (auto operation = m_extras->children.sortChildrenOperation.lock())
        operation->cancel();
}

LHFileURLImageBrowserItemPtr LHFileURLImageBrowserItem::itemWithFileURL(const QUrl &fileURL)
{
    if (fileURL.isEmpty())
        return nullptr;
    // The item must be owned by a shared pointer before finishCreation runs, because the copy
    // observer captures a weak pointer to it.
    auto item = std::make_shared<LHFileURLImageBrowserItem>(ConstructionTag(), fileURL);
    item->finishCreation();
    return item;
}

// Takes a key the caller has already computed and so saves a second conversion. The URL is tested
// for emptiness and not otherwise used: the key alone decides the item's identity.
LHFileURLImageBrowserItemPtr LHFileURLImageBrowserItem::itemWithFileURL(const QUrl &fileURL,
                                                                        URLKey key)
{
    if (fileURL.isEmpty())
        return nullptr;
    auto item = std::make_shared<LHFileURLImageBrowserItem>(ConstructionTag(), std::move(key));
    item->finishCreation();
    return item;
}

LHFileURLImageBrowserItemPtr LHFileURLImageBrowserItem::itemWithListedFileURL(const QUrl &fileURL)
{
    if (fileURL.isEmpty())
        return nullptr;
    const QString encoded = fileURL.path();
    auto item = std::make_shared<LHFileURLImageBrowserItem>(
        ConstructionTag(), fileURL, ListingFacts {encoded.endsWith(QLatin1Char('/'))});
    item->finishCreation();
    return item;
}

LHFileURLImageBrowserItemPtr LHFileURLImageBrowserItem::itemWithListedFileURL(const QUrl &fileURL,
                                                                              URLKey key)
{
    if (fileURL.isEmpty())
        return nullptr;
    // Folders' keys end in "/" as their URLs do.
    const bool isDirectory = key.string.endsWith(QLatin1Char('/'));
    auto item = std::make_shared<LHFileURLImageBrowserItem>(ConstructionTag(), std::move(key),
                                                            ListingFacts {isDirectory});
    item->finishCreation();
    return item;
}

// Gives the new item an empty children set from the start, in place of no set at all. An empty URL
// yields null, which is passed through.
LHFileURLImageBrowserItemPtr
LHFileURLImageBrowserItem::newItemForFileURLRepresentingUntitledEmptyDirectory(const QUrl &fileURL)
{
    auto item = itemWithFileURL(fileURL);
    if (item)
        item->extras().children.childrenCache = std::make_shared<LHFileItemOrderedSet>();
    return item;
}

void LHFileURLImageBrowserItem::finishCreation()
{
    if (!isLocalFileURL())
        return;
    // An empty notice name means there is nothing to observe, and the item then stays without its
    // extra block.
    const QString noticeName = CopyFileInBackgroundDestinations::noticeNameForPath(m_key);
    if (noticeName.isEmpty())
        return;
    // The callback is reachable through the notification center, so a strong pointer in it would
    // keep the item alive for as long as it observes.
    std::weak_ptr<LHFileURLImageBrowserItem> weak = weak_from_this();
    extras().copyObserver = platform::NotificationCenter::defaultCenter().addObserver(
        noticeName, nullptr, [weak](const platform::Notification &note) {
            if (auto self = weak.lock())
                self->copyingURLOperationInProgressNotification(note.userInfo);
        });
}

// Creates the block on first use. Read accessors test m_extras instead of calling this, or a mere
// question would allocate. Creation takes no lock, so two threads must not make the first call at
// once.
LHFileURLImageBrowserItem::Extras &LHFileURLImageBrowserItem::extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Extras>();
    return *m_extras;
}

// The URL is rebuilt from the key on every call; code that needs just the path does better with
// the key or factsPath.
QUrl LHFileURLImageBrowserItem::fileURL() const
{
    if (isLocalFileURL())
        return QUrl::fromLocalFile(m_key);
    return QUrl::fromEncoded(m_key.toUtf8());
}

// The hash rejects most unequal pairs before the strings are compared, yet equal hashes prove
// nothing, so the key still decides. The local flag keeps a path apart from a non-local URL with
// the same text.
bool LHFileURLImageBrowserItem::isEqual(const LHFileURLImageBrowserItem &other) const
{
    return this == &other ||
        (m_hash == other.m_hash && isLocalFileURL() == other.isLocalFileURL() &&
         m_key == other.m_key);
}

// Folder keys may end in "/", and this cuts it off: "/p/dir/" is read as "/p/dir". Every read and
// the invalidation must use the same spelling to mean the same entry. Non-local items give an
// empty path.
QString LHFileURLImageBrowserItem::factsPath() const
{
    return isLocalFileURL() ? platform::pathWithoutTrailingSlashes(m_key) : QString();
}

// Avoids a new string for each item of a large sort. The view refers to the item's own key, so it
// must not outlive the item.
QStringView LHFileURLImageBrowserItem::factsPathView() const
{
    if (!isLocalFileURL())
        return {};
    return platform::pathWithoutTrailingSlashesView(m_key);
}

QString LHFileURLImageBrowserItem::description() const
{
    return QStringLiteral("<LHFileURLImageBrowserItem: 0x%1> Image Title: %2\nFile URL: %3")
        .arg(quintptr(this), 0, 16)
        .arg(fileTitle(), fileURL().toString());
}

QString LHFileURLImageBrowserItem::pathForNotificationUnregister() const
{
    return isLocalFileURL() ? m_key : QString();
}

// The identifier is random, made on the first request and the same on later ones. Asking for it
// allocates the extra block; hasCacheKey tells whether one exists without creating it.
QString LHFileURLImageBrowserItem::cacheKey()
{
    Extras &e = extras();
    if (e.cacheKey.isEmpty())
        e.cacheKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return e.cacheKey;
}

bool LHFileURLImageBrowserItem::hasCacheKey() const
{
    return m_extras && !m_extras->cacheKey.isEmpty();
}

QString LHFileURLImageBrowserItem::fileUTI() const
{
    return TypeTable::shared().name(m_fileUTI);
}

// Facts

bool LHFileURLImageBrowserItem::hasFact(quint32 known) const
{
    return m_facts.load(std::memory_order_acquire) & known;
}

bool LHFileURLImageBrowserItem::factValue(quint32 value) const
{
    return m_facts.load(std::memory_order_acquire) & value;
}

void LHFileURLImageBrowserItem::storeFact(quint32 known, quint32 value, bool answer) const
{
    // The old value bit goes first, then the known bit and the new value arrive in a single step.
    // A reader that sees a fact become known therefore sees its value as well. With a value mask
    // of 0, as for the title, the first step changes nothing.
    m_facts.fetch_and(~value, std::memory_order_acq_rel);
    m_facts.fetch_or(known | (answer ? value : 0), std::memory_order_acq_rel);
}

void LHFileURLImageBrowserItem::forgetFacts(quint32 bits) const
{
    m_facts.fetch_and(~bits, std::memory_order_acq_rel);
}

void LHFileURLImageBrowserItem::invalidateCachedFacts()
{
    // The file facts first: a sort reading meanwhile then keeps nothing older than this call.
    if (isLocalFileURL())
        FileFacts::shared().invalidate(factsPath());
    // Clears every bit, the leaf answer and the sort type included. The sort numbers stay in their
    // fields but are not used again until a new read sets the known bit.
    forgetFacts(~quint32(0));
}

FileFacts::SortFacts LHFileURLImageBrowserItem::sortFacts() const
{
    using platform::FileTime;
    FileFacts::SortFacts facts;
    // One load decides the whole answer. Its acquire pairs with the release that published the
    // bits, so the numbers loaded below belong to a finished store.
    const quint32 known = m_facts.load(std::memory_order_acquire);
    if (known & SortFactsKnown) {
        facts.type = FileFacts::Type((known & SortFactsTypeMask) >> SortFactsTypeShift);
        facts.size = quint64(m_sortSize.load(std::memory_order_relaxed));
        facts.modificationTime =
            FileTime::fromNSecsSinceEpoch(m_sortModificationTimeNs.load(std::memory_order_relaxed));
        facts.accessTime =
            FileTime::fromNSecsSinceEpoch(m_sortAccessTimeNs.load(std::memory_order_relaxed));
        // An absent birth time is told by its own bit, not by a special number, so the result
        // keeps its default birth time.
        if (known & SortFactsHasBirthTime)
            facts.birthTime =
                FileTime::fromNSecsSinceEpoch(m_sortBirthTimeNs.load(std::memory_order_relaxed));
        return facts;
    }
    // Nothing is recorded for a non-local item; it returns default facts each time.
    if (!isLocalFileURL())
        return facts;
    // Read straight from the disk: the item keeps the numbers, so an entry in the shared facts
    // cache would only hold them a second time, a path and all, for every item of the folder.
    facts = FileFacts::readSortFacts(factsPathView());
    // The numbers first: a reader that sees the known bit (acquire) sees them too.
    m_sortSize.store(qint64(facts.size), std::memory_order_relaxed);
    m_sortModificationTimeNs.store(facts.modificationTime.toNSecsSinceEpoch(),
                                   std::memory_order_relaxed);
    m_sortAccessTimeNs.store(facts.accessTime.toNSecsSinceEpoch(), std::memory_order_relaxed);
    m_sortBirthTimeNs.store(facts.birthTime.toNSecsSinceEpoch(), std::memory_order_relaxed);
    // The following step can only add bits, so the old type has to be cleared first. Otherwise a
    // new type 2 over an old type 1 would read back as 3.
    m_facts.fetch_and(~quint32(SortFactsTypeMask | SortFactsHasBirthTime),
                      std::memory_order_acq_rel);
    // Publishes the numbers stored above. The known bit is set without testing whether the file
    // exists, so the outcome for a missing file is kept too, until the facts are invalidated.
    m_facts.fetch_or(SortFactsKnown | (quint32(facts.type) << SortFactsTypeShift) |
                         (facts.birthTime.isValid() ? quint32(SortFactsHasBirthTime) : 0),
                     std::memory_order_acq_rel);
    return facts;
}

QString LHFileURLImageBrowserItem::fileTitle() const
{
    // Bytes of the name that are not UTF-8 show as U+FFFD; the key keeps them.
    const QString title = platform::displayFileName(LHArrangeFilesComparator::titleOfKey(m_key));
    // The bit records that the file once answered, not the title, which is derived from the key on
    // each call.
    if (hasFact(TitleKnown))
        return title;
    // The name shown is the stored name, once the file answers for it.
    if (!isLocalFileURL() || !FileFacts::read(factsPath()).exists())
        return QString(QLatin1String(""));
    storeFact(TitleKnown, 0, false);
    return title;
}

bool LHFileURLImageBrowserItem::doesFileURLRepresentPackage() const
{
    if (hasFact(PackageKnown))
        return factValue(PackageValue);
    const FileFacts::Facts facts =
        isLocalFileURL() ? FileFacts::read(factsPath()) : FileFacts::Facts();
    // A missing file gives false but is not recorded, so the question goes to the disk again and a
    // file that appears later is noticed.
    if (!facts.exists())
        return false;
    const bool isPackage = facts.isDirectory() && isPackageName(m_key);
    storeFact(PackageKnown, PackageValue, isPackage);
    return isPackage;
}

bool LHFileURLImageBrowserItem::doesFileURLRepresentDirectoryButNotPackage() const
{
    if (hasFact(DirectoryButNotPackageKnown))
        return factValue(DirectoryButNotPackageValue);
    const FileFacts::Facts facts =
        isLocalFileURL() ? FileFacts::read(factsPath()) : FileFacts::Facts();
    if (!facts.exists())
        return false;
    const bool isPackage = facts.isDirectory() && isPackageName(m_key);
    // One read settles both questions, so the package answer is stored along with the one asked
    // for.
    storeFact(PackageKnown, PackageValue, isPackage);
    storeFact(DirectoryButNotPackageKnown, DirectoryButNotPackageValue,
              facts.isDirectory() && !isPackage);
    return facts.isDirectory() && !isPackage;
}

bool LHFileURLImageBrowserItem::doesFileURLRepresentDirectory() const
{
    // No fact bit is kept here, unlike in the two methods above: the question is asked anew at
    // each call, and a package counts as a directory.
    return isFileDirectory(fileURL());
}

bool LHFileURLImageBrowserItem::isHiddenFile() const
{
    // The leading "::" is required. Without it the name would resolve to this member, which takes
    // no argument.
    return ::isHiddenFile(fileURL());
}

bool LHFileURLImageBrowserItem::isAliasFile() const
{
    return isURLFileAlias(fileURL());
}

QUrl LHFileURLImageBrowserItem::URLByResolvingAliasFile() const
{
    return URLByResolvingAliasFileURL(fileURL());
}

bool LHFileURLImageBrowserItem::isURLResolvedFromAliasFileDirectoryButNotPackage() const
{
    return ::isURLResolvedFromAliasFileDirectoryButNotPackage(fileURL());
}

QUrl LHFileURLImageBrowserItem::destinationDirectoryURLWhenDropTargetOrNil() const
{
    // The folder test comes first because it can often be answered from the stored bits. An alias
    // is resolved only after that fails, and the drop then goes to the folder it points to. An
    // empty URL means the item takes no drops.
    if (doesFileURLRepresentDirectoryButNotPackage())
        return fileURL();
    if (isURLResolvedFromAliasFileDirectoryButNotPackage())
        return URLByResolvingAliasFile();
    return {};
}

bool LHFileURLImageBrowserItem::doesFileURLExistAtPath() const
{
    return isLocalFileURL() && !m_key.isEmpty() && FileFacts::read(factsPath()).exists();
}

double LHFileURLImageBrowserItem::imageAlphaValue() const
{
    return isHiddenFile() ? HiddenItemAlpha : 1.0;
}

bool LHFileURLImageBrowserItem::isSelectable() const
{
    return !isFileURLCurrentlyBeingCopied();
}

bool LHFileURLImageBrowserItem::recommendsFileTypeIconImageForDragImage() const
{
    // Must come before the bit test: the constructor leaves the bit unknown for an item without a
    // type.
    if (m_fileUTI == 0 || isImageFileType())
        return false;
    if (hasFact(DragIconKnown))
        return factValue(DragIconValue);
    const bool recommends = !doesFileURLRepresentDirectory();
    storeFact(DragIconKnown, DragIconValue, recommends);
    return recommends;
}

// Icon grid protocol

QString LHFileURLImageBrowserItem::imageRepresentationStyle() const
{
    return QString::fromLatin1(LHImageBrowserNSURLRepresentationStyle);
}

QVariant LHFileURLImageBrowserItem::imageRepresentationObject() const
{
    return fileURL();
}

double LHFileURLImageBrowserItem::currentCopyOperationProgressValue() const
{
    return m_extras ? m_extras->copyProgress : 0.0;
}

QStringList LHFileURLImageBrowserItem::fileTagNames() const
{
    return isLocalFileURL() ? FileFacts::tags(factsPath()) : QStringList();
}

void LHFileURLImageBrowserItem::setMainFlag(quint8 flag, bool on)
{
    if (on)
        m_mainFlags |= flag;
    else
        m_mainFlags &= quint8(~flag);
}

// Copy progress

void LHFileURLImageBrowserItem::copyingURLOperationInProgressNotification(
    const QVariantMap &userInfo)
{
    // A notice may concern another path, so its URL is compared with the item's before any state
    // changes.
    const QUrl url =
        userInfo
            .value(QLatin1String(
                CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey))
            .toUrl();
    // Paths on Linux are case-sensitive: only the very path counts.
    if (!isLocalFileURL() || !url.isLocalFile() ||
        platform::localPathWithoutTrailingSlashes(url) != factsPath())
        return;
    const double progress =
        userInfo
            .value(QLatin1String(
                CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey))
            .toDouble();
    const bool finished =
        userInfo
            .value(QLatin1String(
                CopyFileInBackgroundFileManagerProgressReportingProgressDidFinishCopyingUserInfoKey))
            .toBool();
    Extras &e = extras();
    // Posts only when the value differs from the last one: two notices in a row with 0.25 produce
    // at most one post.
    const auto setProgress = [&](double value) {
        if (e.copyProgress == value)
            return;
        e.copyProgress = value;
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification),
            this);
    };
    if (finished) {
        // The last progress is posted while the copying flag is still set. The flag then goes
        // before the facts do, so the next leaf test looks at the finished file.
        setProgress(1.0);
        setMainFlag(CopyingFlag, false);
        // Whatever was read of the file while it was being written (its size, its dates, whether
        // a folder opens) is read again: the copy's writes never reach the watcher.
        invalidateCachedFacts();
        // Copied in: the item observes nothing any more.
        platform::NotificationCenter::defaultCenter().removeObserver(e.copyObserver);
        // An empty token tells the destructor that there is no observer left to remove.
        e.copyObserver = platform::ObserverToken();
        return;
    }
    // The first unfinished notice marks the start. The flag is set before posting, so receivers
    // that ask the item find it copying and not selectable, and the progress post comes after the
    // start post.
    if (!isFileURLCurrentlyBeingCopied()) {
        setMainFlag(CopyingFlag, true);
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(LHFileURLBrowserItemDetectedCopyOperationDidStartNotification),
            this);
    }
    setProgress(progress);
}

// Tags

platform::Error LHFileURLImageBrowserItem::setFileTagNames(const QStringList &tagNames)
{
    platform::Error error;
    if (!isLocalFileURL())
        return error;
    const QString name = QLatin1String(FileFacts::TagsAttribute);
    // A missing attribute that was read without error is left alone, so clearing tags twice is no
    // failure. If the read reports an error, the removal is still tried and the error it leaves is
    // returned.
    if (tagNames.isEmpty()) {
        // No tags left: the attribute goes, when there is one.
        if (platform::ExtendedAttributes::value(factsPath(), name, &error) || error)
            platform::ExtendedAttributes::remove(factsPath(), name, &error);
        return error;
    }
    // The names are stored as one value, so "red" and "blue" become "red,blue".
    platform::ExtendedAttributes::setValue(factsPath(), name,
                                           tagNames.join(QLatin1Char(',')).toUtf8(), &error);
    return error;
}

bool LHFileURLImageBrowserItem::doItemsHaveTheSameFileTagNames(
    const LHFileURLImageBrowserItemArray &items)
{
    // Fewer than two items agree by definition. Longer lists must hold no null entries, as each is
    // dereferenced.
    if (items.size() < 2)
        return true;
    QStringList previous = items.first()->fileTagNames();
    for (qsizetype i = 1; i < items.size(); ++i) {
        QStringList tags = items.at(i)->fileTagNames();
        // Comparing each item with the one before is enough, since equality carries along the
        // list. The order of names counts: "a, b" differs from "b, a".
        if (tags != previous)
            return false;
        previous = std::move(tags);
    }
    return true;
}

// Leaf test and alias folders

bool LHFileURLImageBrowserItem::isLeafItem()
{
    return isLeafItemSettingChildLoaderDelegateIfNO(nullptr);
}

bool LHFileURLImageBrowserItem::isLeafItemSettingChildLoaderDelegateIfNO(
    const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &delegate)
{
    // Returned without being stored, so a folder being copied in cannot open yet but is judged
    // afresh once the copy ends.
    if (isFileURLCurrentlyBeingCopied())
        return true;
    if (hasFact(LeafKnown))
        return factValue(LeafValue);
    bool isLeaf = true;
    // Plain folders are tested first; resolving an alias is tried only if that fails and the
    // switch allows it. Packages and ordinary files fall through as leaves.
    if (doesFileURLRepresentDirectoryButNotPackage()) {
        if (delegate)
            setChildrenLoaderDelegate(delegate);
        isLeaf = false;
    } else if (canLoadAliasFolderChildren() && isURLResolvedFromAliasFileDirectoryButNotPackage()) {
        if (delegate)
            setChildrenLoaderDelegate(delegate);
        const QUrl target = URLByResolvingAliasFile();
        // Read after the new delegate was set, so that one has its say. If it refuses, the target
        // is remembered but the item stays a leaf. With no delegate alive, opening is allowed.
        const auto currentDelegate = childrenLoaderDelegate();
        if (target.isEmpty()) {
            setOriginalURLIfAliasDirectoryOrNil({});
        } else if (currentDelegate &&
                   !currentDelegate
                        ->shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(
                            shared_from_this(), target)) {
            setOriginalURLIfAliasDirectoryOrNil(target);
        } else {
            Extras &e = extras();
            // The tracker is made once and kept when the leaf test runs again. The original URL is
            // set before the tracker, which receives the item while it is being set up.
            if (!e.aliasDirectoryTracker) {
                e.originalURLIfAliasDirectoryOrNil = target;
                e.aliasDirectoryTracker =
                    LHFileURLImageBrowserItemAliasDirectoryTracker::initWithAliasDirectoryItem(
                        shared_from_this(), target);
            }
            setMainFlag(ExpandedFromAliasFlag, true);
            isLeaf = false;
        }
    }
    storeFact(LeafKnown, LeafValue, isLeaf);
    return isLeaf;
}

void LHFileURLImageBrowserItem::originalURLForAliasDirectoryDisappearedGoLeaf()
{
    // Overrules the stored answer without a new look at the disk. It holds until the facts are
    // forgotten, when the leaf test decides again.
    storeFact(LeafKnown, LeafValue, true);
}

void LHFileURLImageBrowserItem::informAliasDirectoryOfHiddenFilesPolicyChange()
{
    if (const auto tracker = aliasDirectoryTracker())
        tracker->updateIncludeHiddenFilesPolicy();
}

std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey>
LHFileURLImageBrowserItem::simEventUniqueKeyOrNil() const
{
    // An alias folder answers with its own tracker's key. An item expanded below one asks that
    // folder through the back reference, so both give the same key. All others give null.
    if (const auto tracker = aliasDirectoryTracker())
        return tracker->simEventUniqueKey();
    if (const auto backRef = rootAliasDirectoryItemExpandedBackRef()) {
        if (const auto tracker = backRef->aliasDirectoryTracker())
            return tracker->simEventUniqueKey();
    }
    return nullptr;
}

bool LHFileURLImageBrowserItem::isItemDescendant(const LHFileURLImageBrowserItem &other) const
{
    // An item is not its own descendant, and a local path is not compared with a URL string.
    if (isEqual(other) || isLocalFileURL() != other.isLocalFileURL())
        return false;
    if (isBelow(m_key, other.m_key))
        return true;
    const QUrl original = originalURLIfAliasDirectoryOrNil();
    if (original.isEmpty())
        return false;
    // Children of an alias folder may carry paths below its target. With an alias "/h/link" to
    // "/d/pics", the item "/d/pics/a.png" is no match for the first test but counts here.
    const URLKey target = urlKeyForURL(original);
    return target.isLocal == other.isLocalFileURL() && isBelow(target.string, other.m_key);
}

QUrl LHFileURLImageBrowserItem::originalURLIfAliasDirectoryOrNil() const
{
    return m_extras ? m_extras->originalURLIfAliasDirectoryOrNil : QUrl();
}

void LHFileURLImageBrowserItem::setOriginalURLIfAliasDirectoryOrNil(const QUrl &url)
{
    // Clearing something that was never set must not allocate the extra block. The setters for the
    // back reference and the delegate keep the same rule.
    if (url.isEmpty() && !m_extras)
        return;
    extras().originalURLIfAliasDirectoryOrNil = url;
}

void LHFileURLImageBrowserItem::setIsItemExpandedInColumnViewFromAliasDirectory(bool expanded)
{
    setMainFlag(ExpandedFromAliasFlag, expanded);
}

std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker>
LHFileURLImageBrowserItem::aliasDirectoryTracker() const
{
    return m_extras ? m_extras->aliasDirectoryTracker : nullptr;
}

void LHFileURLImageBrowserItem::willBeReleasedInBackground()
{
    // Trackers have to be stopped on the main thread, so call this before handing the last
    // references to another thread.
    Q_ASSERT(platform::isMainThread());
    if (const auto tracker = aliasDirectoryTracker())
        tracker->killTracker();
    // Walks down the children already loaded and starts no loading. Each level stops its own
    // tracker before its children do.
    if (!hasLoadedChildren())
        return;
    for (LHFileURLImageBrowserItem *child : childrenCache()->rawItems())
        child->willBeReleasedInBackground();
}

LHFileURLImageBrowserItemPtr
LHFileURLImageBrowserItem::rootAliasDirectoryItemExpandedBackRef() const
{
    return m_extras ? m_extras->rootAliasDirectoryItemExpandedBackRef.lock() : nullptr;
}

void LHFileURLImageBrowserItem::setRootAliasDirectoryItemExpandedBackRef(
    const LHFileURLImageBrowserItemPtr &item)
{
    if (!item && !m_extras)
        return;
    extras().rootAliasDirectoryItemExpandedBackRef = item;
}

LHFileURLImageBrowserItemChildrenLoaderDelegatePtr
LHFileURLImageBrowserItem::childrenLoaderDelegate() const
{
    // The delegate is not owned: once its owner lets go this gives null, and the leaf test treats
    // that as no delegate.
    return m_extras ? m_extras->childrenLoaderDelegate.lock() : nullptr;
}

void LHFileURLImageBrowserItem::setChildrenLoaderDelegate(
    const LHFileURLImageBrowserItemChildrenLoaderDelegatePtr &delegate)
{
    if (!delegate && !m_extras)
        return;
    extras().childrenLoaderDelegate = delegate;
}

// Policies

qint64 LHFileURLImageBrowserItem::arrangeFilesPolicy() const
{
    return m_arrangeFilesPolicy.load(std::memory_order_acquire);
}

void LHFileURLImageBrowserItem::setArrangeFilesPolicy(qint64 policy)
{
    // Values beyond 32 bits are clamped, not wrapped: 5000000000 is stored as 2147483647. The
    // exchange compares with the clamped value, so setting the same policy again leaves a clean
    // sort clean.
    const auto stored = qint32(std::clamp<qint64>(policy, INT32_MIN, INT32_MAX));
    if (m_arrangeFilesPolicy.exchange(stored, std::memory_order_acq_rel) != stored)
        setIsSortClean(false);
}

qint64 LHFileURLImageBrowserItem::includeHiddenFilesPolicy() const
{
    return m_includeHiddenFilesPolicy;
}

void LHFileURLImageBrowserItem::setIncludeHiddenFilesPolicy(qint64 policy)
{
    // Clamped to 8 bits, so 300 becomes 127. Children already cached are not touched here.
    m_includeHiddenFilesPolicy = qint8(std::clamp<qint64>(policy, INT8_MIN, INT8_MAX));
}

bool LHFileURLImageBrowserItem::shouldIncludeHiddenFilesInChildrenCache() const
{
    const qint64 policy = includeHiddenFilesPolicy();
    // Only 1 and 2 include hidden files; 0, negative and larger values leave them out.
    return policy == 1 || policy == 2;
}

bool LHFileURLImageBrowserItem::isSortClean() const
{
    return m_mainFlags & SortCleanFlag;
}

void LHFileURLImageBrowserItem::setIsSortClean(bool clean)
{
    setMainFlag(SortCleanFlag, clean);
}

bool LHFileURLImageBrowserItem::doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges()
    const
{
    return LHArrangeFilesComparator::doesPolicyRequireResortWhenMetadataChanges(
        arrangeFilesPolicy());
}

std::optional<LHArrangeFilesComparator>
LHFileURLImageBrowserItem::comparatorForCurentArrangeFilesPolicy() const
{
    return comparatorForArrangeFilesPolicy(arrangeFilesPolicy());
}

std::optional<LHArrangeFilesComparator>
LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(qint64 policy)
{
    return LHArrangeFilesComparator::forPolicy(policy, keepFoldersOnTopWhenSortingByName());
}

// Class-wide switches

void LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(bool keep)
{
    // The exchange both sets the value and tells whether it changed, so just one of two racing
    // callers with the same value posts. Receivers already read the new value. The items' sort
    // flags are not changed here; re-sorting is up to the receivers.
    if (keepFoldersOnTop.exchange(keep) == keep)
        return;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(
        LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification));
}

bool LHFileURLImageBrowserItem::keepFoldersOnTopWhenSortingByName()
{
    return keepFoldersOnTop.load();
}

void LHFileURLImageBrowserItem::setCanLoadAliasFolderChildren(bool canLoad)
{
    canLoadAliasChildren.store(canLoad);
}

bool LHFileURLImageBrowserItem::canLoadAliasFolderChildren()
{
    return canLoadAliasChildren.load();
}

// One queue serves all items. It runs at least two operations at once, even where the ideal count
// is 1, so a single slow folder does not hold up the next one.
platform::OperationQueue &LHFileURLImageBrowserItem::LoadChildrenOperationQueue()
{
    // Lives until the program quits: work still queued at exit is simply never run.
    static auto *queue = new platform::OperationQueue(
        QStringLiteral("com.LHFileURLImageBrowserItem.loadchildrenqueue"),
        std::max(2, QThread::idealThreadCount()));
    return *queue;
}

// Exported functions

LHFileURLImageBrowserItemPtr
LHFindImageBrowserItemInArrayForURL(const LHFileURLImageBrowserItemArray &items, const QUrl &url)
{
    if (url.isEmpty() || items.isEmpty())
        return nullptr;
    // The key is computed once and compared with each item as text, which avoids building a URL
    // per item. Null entries are skipped, and with duplicates the first match wins.
    const LHFileURLImageBrowserItem::URLKey key = LHFileURLImageBrowserItem::urlKeyForURL(url);
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (item && item->hasURLKey(key.string, key.isLocal))
            return item;
    }
    return nullptr;
}

// Call on the main thread while the array still holds the items; afterwards the last references
// may be dropped elsewhere.
void lhfmk_prepareItemsForBackgroundRelease(const LHFileURLImageBrowserItemArray &items)
{
    for (const LHFileURLImageBrowserItemPtr &item : items) {
        if (item)
            item->willBeReleasedInBackground();
    }
}

// Lists the direct children first, then the loaded subtree of each in turn, without the item
// itself. If the item holds b and c, and b holds d, the result is b, c, d. Folders not loaded yet
// add nothing below themselves.
LHFileURLImageBrowserItemArray
LHGatherAllNestedLoadedChildrenOfItem(const LHFileURLImageBrowserItemPtr &item)
{
    LHFileURLImageBrowserItemArray gathered;
    if (!item || !item->hasLoadedChildren())
        return gathered;
    // The local pointer keeps the set alive while its raw item pointers are walked.
    const auto children = item->childrenCache();
    gathered = children->toList();
    for (LHFileURLImageBrowserItem *child : children->rawItems()) {
        if (child->hasLoadedChildren())
            gathered.append(LHGatherAllNestedLoadedChildrenOfItem(child->shared_from_this()));
    }
    return gathered;
}
