#include "FileFacts.h"

#include "ExtendedAttributes.h"
#include "FileNames.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

// The facts cache holds at most this many entries: about 140 bytes each beside the path, which
// it often shares with the file items, so some 35 MB when full, 90 MB with paths of its own. Each
// shard keeps two generations of at most half its share; when the newer one fills up the older one
// is dropped, so entries used since the last turnover survive it and a working set of up to half
// the limit (a folder of 100,000 files and the folders open beside it) never has to be read again.
constexpr qsizetype MaxCachedFacts = 250000;
// Shards with a lock each, so that the threads of a sort do not queue on one lock.
constexpr qsizetype FactsShards = 16;
constexpr qsizetype MaxFactsPerGeneration = MaxCachedFacts / FactsShards / 2;
constexpr qsizetype MaxCachedHiddenLists = 1000;

constexpr unsigned FactsMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO |
    STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;

FileTime fileTime(const struct statx_timestamp &ts)
{
    return FileTime::fromNSecsSinceEpoch(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec);
}

FileFacts::Facts factsOf(QStringView path, int flags)
{
    FileFacts::Facts facts;
    struct statx st
    { };
    if (statx(AT_FDCWD, encodeFileName(path).constData(), flags | AT_NO_AUTOMOUNT, FactsMask,
              &st) != 0)
        return facts;
    switch (st.stx_mode & S_IFMT) {
    case S_IFREG:
        facts.type = FileFacts::Type::Regular;
        break;
    case S_IFDIR:
        facts.type = FileFacts::Type::Directory;
        break;
    case S_IFLNK:
        facts.type = FileFacts::Type::Symlink;
        break;
    default:
        facts.type = FileFacts::Type::Other;
        break;
    }
    facts.size = st.stx_size;
    facts.mode = st.stx_mode & 07777;
    facts.uid = st.stx_uid;
    facts.gid = st.stx_gid;
    facts.identity = FileIdentity(makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino);
    facts.modificationTime = fileTime(st.stx_mtime);
    facts.modificationTimeNs = facts.modificationTime.toNSecsSinceEpoch();
    facts.accessTime = fileTime(st.stx_atime);
    facts.statusChangeTime = fileTime(st.stx_ctime);
    if (st.stx_mask & STATX_BTIME)
        facts.birthTime = fileTime(st.stx_btime);
    return facts;
}

FileFacts::SortFacts sortFactsOf(const FileFacts::Facts &facts)
{
    FileFacts::SortFacts sort;
    sort.type = facts.type;
    sort.size = facts.size;
    sort.modificationTime = facts.modificationTime;
    sort.accessTime = facts.accessTime;
    sort.birthTime = facts.birthTime;
    return sort;
}

// A path with its hash, computed once: choosing the shard, looking in both generations, inserting
// and growing a table all reuse it, where hashing the path each time cost more than the lookups.
struct FactsKey
{
    QString path;
    size_t hash = 0;

    bool operator==(const FactsKey &other) const
    {
        return hash == other.hash && path == other.path;
    }
};

size_t qHash(const FactsKey &key, size_t seed)
{
    return key.hash ^ seed;
}

// A key for looking up `path` that borrows its characters instead of copying them; for lookups
// only, never stored.
FactsKey borrowedKey(QStringView path)
{
    return {QString::fromRawData(path.data(), path.size()), qHash(path, 0x5eed)};
}

FactsKey ownedKey(const FactsKey &key)
{
    return {QString(key.path.constData(), key.path.size()), key.hash};
}

using FactsTable = QHash<FactsKey, FileFacts::Facts>;

struct FactsShard
{
    std::mutex mutex;
    FactsTable current;
    FactsTable previous;

    // The entry of `key`, brought into the newer generation; null when neither holds it.
    const FileFacts::Facts *findLocked(const FactsKey &key)
    {
        if (const auto it = current.constFind(key); it != current.constEnd())
            return &it.value();
        const auto old = previous.find(key);
        if (old == previous.end())
            return nullptr;
        const FactsKey stored = old.key();
        FileFacts::Facts facts = std::move(old.value());
        previous.erase(old);
        return &insertLocked(stored, std::move(facts));
    }

    // `key` must own its characters.
    const FileFacts::Facts &insertLocked(const FactsKey &key, FileFacts::Facts facts)
    {
        if (current.size() >= MaxFactsPerGeneration) {
            previous = std::move(current);
            current = FactsTable();
            current.reserve(previous.size());
        }
        return current.insert(key, std::move(facts)).value();
    }

    void removeLocked(const FactsKey &key)
    {
        current.remove(key);
        previous.remove(key);
    }
};

QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return decodeFileName(out);
}

bool isNetworkFileSystem(const QString &type)
{
    static const QSet<QString> network = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("9p"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.s3fs"),
    };
    return network.contains(type);
}

QByteArray readSmallFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// A block device that is not removable, judged by sysfs (a partition asks its disk).
bool isFixedBlockDevice(const QString &source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    struct stat st
    { };
    if (stat(QFile::encodeName(source).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    const QByteArray base = QByteArray("/sys/dev/block/") + QByteArray::number(major(st.st_rdev)) +
        ':' + QByteArray::number(minor(st.st_rdev));
    char resolved[PATH_MAX];
    if (!realpath(base.constData(), resolved))
        return false;
    QByteArray device(resolved);
    if (access((device + "/partition").constData(), F_OK) == 0)
        device = device.left(device.lastIndexOf('/'));
    return readSmallFile(device + "/removable") == "0";
}

quint64 deviceOf(const QByteArray &path)
{
    struct stat st
    { };
    if (stat(path.constData(), &st) != 0)
        return quint64(-1);
    return st.st_dev;
}

struct HiddenList
{
    FileIdentity identity;
    qint64 modificationTimeNs = 0;
    qint64 statusChangeNs = 0;
    quint64 size = 0;
    bool exists = false;
    QSet<QString> names;
};

struct MountEntry
{
    QString mountPoint;
    QString fileSystemType;
    QString source;
};

// The lines of /proc/self/mountinfo, in the kernel's order.
QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        mounts.append({unescapeMountField(fields.at(4)), QString::fromUtf8(fields.at(dash + 1)),
                       unescapeMountField(fields.at(dash + 2))});
    }
    return mounts;
}

// The type of the file system at `path` as the mount table would name it, from the magic
// number statfs gives; empty when unknown.
QString fileSystemTypeAt(const char *path)
{
    struct statfs st
    { };
    if (statfs(path, &st) != 0)
        return {};
    static const QHash<quint64, QString> names = {
        {EXT4_SUPER_MAGIC, QStringLiteral("ext4")}, // ext2 and ext3 share the number
        {XFS_SUPER_MAGIC, QStringLiteral("xfs")},
        {BTRFS_SUPER_MAGIC, QStringLiteral("btrfs")},
        {F2FS_SUPER_MAGIC, QStringLiteral("f2fs")},
        {TMPFS_MAGIC, QStringLiteral("tmpfs")},
        {RAMFS_MAGIC, QStringLiteral("ramfs")},
        {OVERLAYFS_SUPER_MAGIC, QStringLiteral("overlay")},
        {SQUASHFS_MAGIC, QStringLiteral("squashfs")},
        {MSDOS_SUPER_MAGIC, QStringLiteral("vfat")},
        {NFS_SUPER_MAGIC, QStringLiteral("nfs")},
        {SMB_SUPER_MAGIC, QStringLiteral("smbfs")},
        {CIFS_SUPER_MAGIC, QStringLiteral("cifs")},
        {SMB2_SUPER_MAGIC, QStringLiteral("smb3")},
        {V9FS_MAGIC, QStringLiteral("9p")},
        {CEPH_SUPER_MAGIC, QStringLiteral("ceph")},
        {0x65735546, QStringLiteral("fuse")},
        {0x2fc12fc1, QStringLiteral("zfs")},
    };
    return names.value(quint64(quint32(st.f_type)));
}

} // namespace

struct FileFacts::Private
{
    std::array<FactsShard, FactsShards> shards;
    FactsShard &shardOf(const FactsKey &key)
    {
        // Other bits than the tables use, so that each shard's table spreads its entries.
        return shards[size_t((key.hash >> 48) % FactsShards)];
    }

    std::mutex mutex; // for the hidden lists
    QHash<QString, HiddenList> hiddenLists;

    std::mutex mountMutex;
    std::optional<QByteArray> mountInfoForTesting;
    int mountInfoFd = -1;
    QList<MountEntry> mounts;
    QHash<QString, bool> internalBySource;
    bool mountsRead = false;

    // Re-reads the mount table when the kernel says it changed (or on first use).
    void refreshMountsLocked()
    {
        if (mountInfoForTesting) {
            if (!mountsRead)
                mounts = parseMountInfo(*mountInfoForTesting);
            mountsRead = true;
            return;
        }
        if (mountInfoFd < 0)
            mountInfoFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (mountInfoFd < 0)
            return;
        pollfd pfd {mountInfoFd, POLLPRI, 0};
        const bool changed = poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLPRI | POLLERR));
        if (mountsRead && !changed)
            return;
        QByteArray text;
        char buffer[65536];
        off_t offset = 0;
        for (;;) {
            const ssize_t n = pread(mountInfoFd, buffer, sizeof buffer, offset);
            if (n <= 0)
                break;
            text.append(buffer, n);
            offset += n;
        }
        mounts = parseMountInfo(text);
        internalBySource.clear();
        mountsRead = true;
    }
};

FileFacts::FileFacts()
    : d(std::make_unique<Private>())
{ }

FileFacts::~FileFacts()
{
    if (d->mountInfoFd >= 0)
        close(d->mountInfoFd);
}

FileFacts &FileFacts::shared()
{
    static FileFacts facts;
    return facts;
}

FileFacts::Facts FileFacts::read(const QString &path)
{
    return factsOf(path, AT_SYMLINK_NOFOLLOW);
}

FileFacts::Facts FileFacts::readTarget(const QString &path)
{
    return factsOf(path, 0);
}

FileFacts::SortFacts FileFacts::readSortFacts(QStringView path)
{
    return sortFactsOf(factsOf(path, AT_SYMLINK_NOFOLLOW));
}

FileFacts::Facts FileFacts::facts(const QString &path)
{
    const FactsKey key {path, qHash(QStringView(path), 0x5eed)};
    FactsShard &shard = d->shardOf(key);
    {
        std::lock_guard lock(shard.mutex);
        if (const FileFacts::Facts *cached = shard.findLocked(key))
            return *cached;
    }
    FileFacts::Facts fresh = factsOf(path, AT_SYMLINK_NOFOLLOW);
    std::lock_guard lock(shard.mutex);
    return shard.insertLocked(key, std::move(fresh));
}

FileFacts::SortFacts FileFacts::sortFacts(QStringView path)
{
    const FactsKey borrowed = borrowedKey(path);
    FactsShard &shard = d->shardOf(borrowed);
    {
        std::lock_guard lock(shard.mutex);
        if (const FileFacts::Facts *cached = shard.findLocked(borrowed))
            return sortFactsOf(*cached);
    }
    const FactsKey key = ownedKey(borrowed);
    FileFacts::Facts fresh = factsOf(key.path, AT_SYMLINK_NOFOLLOW);
    std::lock_guard lock(shard.mutex);
    return sortFactsOf(shard.insertLocked(key, std::move(fresh)));
}

void FileFacts::invalidate(const QString &path)
{
    {
        const FactsKey key {path, qHash(QStringView(path), 0x5eed)};
        FactsShard &shard = d->shardOf(key);
        std::lock_guard lock(shard.mutex);
        shard.removeLocked(key);
    }
    // A view: this runs twice for every item a job moves.
    if (lastPathComponentView(path) == QLatin1String(HiddenListFileName)) {
        std::lock_guard lock(d->mutex);
        d->hiddenLists.remove(QDir::cleanPath(parentPath(path)));
    }
}

void FileFacts::invalidateAll()
{
    for (FactsShard &shard : d->shards) {
        std::lock_guard lock(shard.mutex);
        shard.current.clear();
        shard.previous.clear();
    }
    std::lock_guard lock(d->mutex);
    d->hiddenLists.clear();
}

bool FileFacts::isHiddenByName(const QString &path)
{
    return lastPathComponentView(path).startsWith(QLatin1Char('.'));
}

bool FileFacts::isHidden(const QString &path)
{
    if (isHiddenByName(path))
        return true;
    const QString name = lastPathComponent(path);
    const QString folder = parentPath(path);
    return !name.isEmpty() && !folder.isEmpty() && hiddenNamesInFolder(folder).contains(name);
}

QSet<QString> FileFacts::hiddenNamesInFolder(const QString &folder)
{
    const QString listPath =
        childPath(QDir::cleanPath(folder), QString::fromLatin1(HiddenListFileName));
    const Facts listFacts = readTarget(listPath);
    {
        std::lock_guard lock(d->mutex);
        const auto it = d->hiddenLists.constFind(QDir::cleanPath(folder));
        if (it != d->hiddenLists.constEnd() && it->exists == listFacts.isRegular() &&
            (!it->exists ||
             (it->identity == listFacts.identity &&
              it->modificationTimeNs == listFacts.modificationTimeNs &&
              it->size == listFacts.size &&
              it->statusChangeNs == listFacts.statusChangeTime.toMSecsSinceEpoch())))
            return it->names;
    }
    HiddenList list;
    list.exists = listFacts.isRegular();
    if (list.exists) {
        list.identity = listFacts.identity;
        list.modificationTimeNs = listFacts.modificationTimeNs;
        list.statusChangeNs = listFacts.statusChangeTime.toMSecsSinceEpoch();
        list.size = listFacts.size;
        // Read at most a bounded head, never through a link and never waiting on a pipe: the
        // list is a small file, and anything else at its name must not stall or exhaust us.
        constexpr qsizetype MaxHiddenListBytes = 1024 * 1024;
        QByteArray head;
        const int fd = ::open(encodeFileName(listPath).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st
        { };
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            head.resize(MaxHiddenListBytes);
            qsizetype filled = 0;
            while (filled < head.size()) {
                const ssize_t n = ::read(fd, head.data() + filled, size_t(head.size() - filled));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                filled += n;
            }
            head.truncate(filled);
            // A line cut at the bound is not a name.
            if (filled == MaxHiddenListBytes)
                head.truncate(head.lastIndexOf('\n') + 1);
        }
        if (fd >= 0)
            ::close(fd);
        for (QByteArray line : head.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                list.names.insert(decodeFileName(line));
        }
    }
    std::lock_guard lock(d->mutex);
    if (d->hiddenLists.size() >= MaxCachedHiddenLists)
        d->hiddenLists.clear();
    d->hiddenLists.insert(QDir::cleanPath(folder), list);
    return list.names;
}

QStringList FileFacts::tags(const QString &path)
{
    const auto value = ExtendedAttributes::value(path, QLatin1String(TagsAttribute));
    if (!value || value->isEmpty())
        return {};
    QStringList tags;
    for (const QByteArray &tag : value->split(',')) {
        const QString name = QString::fromUtf8(tag).trimmed();
        if (!name.isEmpty())
            tags.append(name);
    }
    return tags;
}

bool FileFacts::hasHiddenExtension(const QString &path)
{
    // Read for every item of a batch rename and its undo: one call into a small buffer, with the
    // attribute's full name made once. Only a value of exactly "0" (or none) means shown.
    static const QByteArray key =
        ExtendedAttributes::fullName(QLatin1String(HiddenExtensionAttribute));
    char value[8];
    const ssize_t size =
        lgetxattr(encodeFileName(path).constData(), key.constData(), value, sizeof value);
    if (size >= 0)
        return !(size == 1 && value[0] == '0');
    // ERANGE: a longer value, so not "0".
    return errno == ERANGE;
}

QDateTime FileFacts::dateAdded(const QString &path)
{
    if (const auto value = ExtendedAttributes::value(path, QLatin1String(DateAddedAttribute))) {
        const QDateTime recorded = parseDateAdded(*value);
        if (recorded.isValid())
            return recorded;
    }
    return read(path).birthTime.toDateTime();
}

FileTime FileFacts::timeAdded(const QString &path)
{
    if (const auto value = ExtendedAttributes::value(path, QLatin1String(DateAddedAttribute))) {
        const QDateTime recorded = parseDateAdded(*value);
        if (recorded.isValid())
            return FileTime(std::chrono::milliseconds(recorded.toMSecsSinceEpoch()));
    }
    return read(path).birthTime;
}

void FileFacts::recordDateAdded(const QString &path)
{
    ExtendedAttributes::setValue(path, QLatin1String(DateAddedAttribute),
                                 formatDateAdded(QDateTime::currentDateTimeUtc()));
}

void FileFacts::recordDateAdded(const QList<QByteArray> &nativePaths)
{
    if (nativePaths.isEmpty())
        return;
    const QByteArray name = ExtendedAttributes::fullName(QLatin1String(DateAddedAttribute));
    const QByteArray value = formatDateAdded(QDateTime::currentDateTimeUtc());
    for (const QByteArray &path : nativePaths)
        lsetxattr(path.constData(), name.constData(), value.constData(), size_t(value.size()), 0);
}

QDateTime FileFacts::parseDateAdded(const QByteArray &value)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
    return date.isValid() ? date.toUTC() : QDateTime();
}

QByteArray FileFacts::formatDateAdded(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs).toLatin1();
}

bool FileFacts::isPackage(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 ||
        name.mid(dot + 1).compare(QLatin1String(PackageExtension), Qt::CaseInsensitive) != 0)
        return false;
    return read(path).isDirectory();
}

void FileFacts::setMountInfoForTesting(std::optional<QByteArray> text)
{
    std::lock_guard lock(d->mountMutex);
    d->mountInfoForTesting = std::move(text);
    d->mountsRead = false;
}

FileFacts::Volume FileFacts::volume(const QString &path)
{
    const Facts item = read(path);
    if (!item.exists())
        return {};
    const QString canonical = canonicalItemPath(path);
    std::lock_guard lock(d->mountMutex);
    d->refreshMountsLocked();
    // The innermost mount point above the item; a later line over-mounts an earlier one.
    const MountEntry *best = nullptr;
    for (const MountEntry &entry : std::as_const(d->mounts)) {
        const QString &mp = entry.mountPoint;
        const bool above = canonical == mp || mp == QLatin1String("/") ||
            (canonical.startsWith(mp) && canonical.at(mp.size()) == QLatin1Char('/'));
        if (above && (!best || mp.size() >= best->mountPoint.size()))
            best = &entry;
    }
    // Where "/" is no mount point (a build chroot) or the table cannot be read, nothing lies above
    // the item but the root's own file system.
    const MountEntry entry =
        best ? *best : MountEntry {QStringLiteral("/"), fileSystemTypeAt("/"), {}};
    Volume volume;
    volume.mountPoint = entry.mountPoint;
    volume.fileSystemType = entry.fileSystemType;
    volume.source = entry.source;
    volume.isNetwork = isNetworkFileSystem(entry.fileSystemType);
    auto internal = d->internalBySource.constFind(entry.source);
    if (internal == d->internalBySource.constEnd())
        internal = d->internalBySource.insert(entry.source, isFixedBlockDevice(entry.source));
    volume.isInternal = !volume.isNetwork && internal.value();
    const quint64 device = item.identity.device();
    volume.isStartupVolume =
        device == deviceOf("/") || device == deviceOf(QFile::encodeName(QDir::homePath()));
    return volume;
}

} // namespace platform
