/*
 * Keeps dated copies of files in one folder per store key, and finds names for autosaved copies of
 * unsaved changes in a folder of their own. A file's key comes from storeKeyForFile and is handed
 * to keepVersion and versionsForKey. A version's date exists only in its file name, so the code
 * that writes the name and the code that parses it must agree on DateFormat. Removal by age goes
 * through the same listing.
 */
#include "documents/DocumentVersions.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentVersions {

namespace {

constexpr const char *StoreKeyAttribute = "quillbox.versions-key";
constexpr const char *DateFormat = "yyyy-MM-ddTHH-mm-ss.zzz";

// Makes `path` and the folders above it that are missing; the names go to the system as their
// own bytes.
bool makeFolders(const QByteArray &path)
{
    struct stat st
    { };
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        // The stat succeeded and set no error, so one is set here for callers that report errno.
        errno = ENOTDIR;
        return false;
    }
    const qsizetype slash = path.lastIndexOf('/');
    // Works upward until a folder exists, then creates on the way back: for "/a/b/c" with only
    // "/a" present, "/a/b" is made before "/a/b/c".
    if (slash > 0 && !makeFolders(path.left(slash)))
        return false;
    // Another thread or process may have made the folder since the stat; that counts as success.
    return ::mkdir(path.constData(), 0777) == 0 || errno == EEXIST;
}

bool makePrivateFolder(const QString &path)
{
    const QByteArray native = platform::encodeFileName(platform::cleanAbsolutePath(path));
    // The mode is set on a folder that already existed as well, but only on the last one of the
    // path; parents made on the way keep the default.
    return makeFolders(native) && ::chmod(native.constData(), 0700) == 0;
}

// Whether anything, a link included, stands at `path`.
bool itemExists(const QString &path)
{
    struct stat st
    { };
    return ::lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

// The names in `folder` of the kind `type` (S_IFREG, S_IFDIR) that are not hidden; links are not
// followed.
QStringList namesIn(const QString &folder, mode_t type)
{
    QStringList names;
    const QByteArray native = platform::encodeFileName(folder);
    DIR *dir = ::opendir(native.constData());
    // A folder that cannot be opened, as before the first version is kept, gives an empty list.
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st
        { };
        if (::lstat((native + '/' + name).constData(), &st) == 0 && (st.st_mode & S_IFMT) == type)
            names.append(platform::decodeFileName(name));
    }
    ::closedir(dir);
    return names;
}

// Reads the first 23 characters and ignores what follows: "2024-05-01T10-20-30.123.txt" gives that
// moment. The time is then marked as UTC without shifting the clock, since keepVersion writes UTC.
// A name that does not fit gives an invalid date.
QDateTime dateOfVersionName(const QString &name)
{
    QDateTime date = QDateTime::fromString(
        name.left(QLatin1String("yyyy-MM-ddTHH-mm-ss.zzz").size()), QLatin1String(DateFormat));
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace

QString versionsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QLatin1String("/Penwick-Works-Inc.QuillboxPlus/Versions");
}

QString autosavedFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QLatin1String("/Penwick-Works-Inc.QuillboxPlus/Autosaved");
}

// Only chooses a free name and creates no file, so the caller should write there soon. "Notes"
// with suffix "txt" gives "Notes (unsaved 2024-05-01 10.20.30).txt", and if that is taken, "Notes
// (unsaved 2024-05-01 10.20.30) 2.txt". Empty when the folder cannot be made.
QString newAutosavedCopyPath(const QString &name, const QString &suffix, const QDateTime &date)
{
    const QString folder = autosavedFolder();
    if (!makePrivateFolder(folder))
        return {};
    const QString dated = QStringLiteral("%1 (unsaved %2)")
                              .arg(name, date.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    const QString dotSuffix = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    QString path = folder + QLatin1Char('/') + dated + dotSuffix;
    for (int n = 2; itemExists(path); ++n)
        path = folder + QLatin1Char('/') + dated + QStringLiteral(" %1").arg(n) + dotSuffix;
    return path;
}

QList<AutosavedCopy> autosavedCopies()
{
    QList<AutosavedCopy> copies;
    const QByteArray folder = platform::encodeFileName(autosavedFolder());
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return copies;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat st
        { };
        // Folders count too, because a package document is a folder; links and hidden names do
        // not.
        if (name.startsWith('.') || ::lstat((folder + '/' + name).constData(), &st) != 0 ||
            !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        copies.append(
            {platform::decodeFileName(name),
             QDateTime::fromMSecsSinceEpoch(
                 qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC)});
    }
    ::closedir(dir);
    // Oldest first, the opposite of versionsForKey.
    std::sort(copies.begin(), copies.end(), [](const AutosavedCopy &a, const AutosavedCopy &b) {
        return a.modified < b.modified;
    });
    return copies;
}

QString storeKeyForFile(const QString &path)
{
    // A key stored on the file wins over its identity, so the file keeps its versions when its
    // inode changes but the attribute stays with it. The key becomes a folder name, so one with a
    // slash would lead elsewhere and one with a leading dot would be passed over by namesIn.
    if (const std::optional<QByteArray> key =
            platform::ExtendedAttributes::value(path, QLatin1String(StoreKeyAttribute));
        key && !key->isEmpty() && !key->contains('/') && !key->startsWith('.'))
        return QString::fromLatin1(*key);
    const platform::FileIdentity identity = platform::FileIdentity::ofTarget(path);
    if (!identity.isValid())
        return {};
    // Device 2049 and inode 131 give "2049-131". The key is returned even if it cannot be stored
    // on the file.
    const QString key = QStringLiteral("%1-%2").arg(identity.device()).arg(identity.inode());
    platform::ExtendedAttributes::setValue(path, QLatin1String(StoreKeyAttribute), key.toLatin1());
    return key;
}

platform::Error keepVersion(const QString &path, const QString &storeKey, const QDateTime &date)
{
    const QString folder = versionsFolder() + QLatin1Char('/') + storeKey;
    // The store and the key's folder are made separately because makePrivateFolder restricts only
    // the last folder of its path.
    if (storeKey.isEmpty() || !makePrivateFolder(versionsFolder()) || !makePrivateFolder(folder))
        return platform::FileOps::errorForErrno(errno ? errno : EINVAL, folder,
                                                platform::FileOps::Access::Write);
    QString name = date.toUTC().toString(QLatin1String(DateFormat));
    const QString fileName = platform::lastPathComponent(path);
    // The suffix starts at the first dot, so "notes.tar.gz" keeps "tar.gz" after the date.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    QString destination = folder + QLatin1Char('/') + name;
    // A taken name gets a number in front, "2-2024-05-01T10-20-30.123.txt", which leaves the
    // suffix at the end and which versionsForKey strips again.
    for (int n = 2; itemExists(destination); ++n)
        destination = folder + QLatin1Char('/') + QString::number(n) + QLatin1Char('-') + name;
    return platform::FileOps::copyItem(path, destination);
}

QList<Version> versionsForKey(const QString &storeKey)
{
    QList<Version> versions;
    if (storeKey.isEmpty())
        return versions;
    const QString folder = versionsFolder() + QLatin1Char('/') + storeKey;
    QStringList names = namesIn(folder, S_IFREG);
    names.sort();
    for (const QString &name : names) {
        // A plain name has its first dash at index 4, after the year, while "2-2024-…" has it at
        // 1. A dash at 1 to 3 therefore marks a number, which covers numbers up to 999.
        QString dated = name;
        // "2-…" when two were kept in the same millisecond.
        if (const qsizetype dash = name.indexOf(QLatin1Char('-')); dash > 0 && dash < 4)
            dated = name.mid(dash + 1);
        const QDateTime date = dateOfVersionName(dated);
        if (date.isValid())
            versions.append({QUrl::fromLocalFile(folder + QLatin1Char('/') + name), date});
    }
    // Newest first; versions of the same millisecond keep the name order from the sort above.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const Version &a, const Version &b) { return a.date > b.date; });
    return versions;
}

void removeVersionsOlderThan(const QDateTime &cutoff)
{
    const QString store = versionsFolder();
    const QStringList keys = namesIn(store, S_IFDIR);
    for (const QString &key : keys) {
        for (const Version &version : versionsForKey(key)) {
            // A version dated exactly at the cutoff stays. Files whose names hold no valid date
            // are not listed, so they are not removed and their folder stays with them.
            if (version.date < cutoff)
                ::unlink(platform::encodeFileName(version.url.toLocalFile()).constData());
        }
        // Goes only when empty.
        ::rmdir(platform::encodeFileName(store + QLatin1Char('/') + key).constData());
    }
}

} // namespace DocumentVersions
