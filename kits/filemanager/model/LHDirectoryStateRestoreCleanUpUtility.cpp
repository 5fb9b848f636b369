/*
 * Sweeps the container of state files and deletes each entry that is no longer wanted. A sweep
 * lists the names, sets one age limit from their number, then reads and judges each entry before
 * removing it. The verdict rests on the record's bookmark: the folder it leads to must still name
 * this very file in its extended attribute. Age counts only where the folder cannot be reached for
 * now. Sweeps started through the utility share one serial queue, so they run one after another.
 */
#include "LHDirectoryStateRestoreCleanUpUtility.h"

#include "LHDirectoryStateRestore.h"
#include "LHDirectoryStateRestoreDatabase.h"
#include "UrlExtras.h"

#include "platform/files/Bookmark.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/SelfChangeRegistry.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QList>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

platform::SerialQueue &cleanUpQueue()
{
    // Never destroyed: the clean-up may still be running when static objects go.
    static auto *queue = new platform::SerialQueue(
        QString::fromLatin1(LHDirectoryStateRestoreCleanUpUtility::QueueLabel));
    return *queue;
}

// Comparing with the path itself matters: a plain folder left at the mount point belongs to the
// volume around it, whose mount point differs.
bool isMountedAt(const QString &mountPoint)
{
    return platform::FileFacts::shared().volume(mountPoint).mountPoint == mountPoint;
}

// Whether the state file `name` is still wanted.
bool shouldKeepEntry(const QString &path, const QString &name, const QDateTime &now, qint64 maxAge)
{
    QByteArray data;
    switch (LHDirectoryStateRestoreDatabase::readStateFile(path, &data)) {
    case LHDirectoryStateRestoreDatabase::ReadResult::Read:
        break;
    case LHDirectoryStateRestoreDatabase::ReadResult::NotAFile:
        return false;
    case LHDirectoryStateRestoreDatabase::ReadResult::Missing:
    case LHDirectoryStateRestoreDatabase::ReadResult::Failed:
        // Gone already, or not readable now: nothing is known against it.
        return true;
    }
    // The flag must be true: the bookmark is decoded only along with the manual order, and without
    // it the next check would condemn every record.
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFromData(data, true);
    if (!record || record->bookmarkData().isEmpty())
        return false;

    // A record without a valid save date is never young, while one dated after `now` gives a
    // negative age and is. With 600 entries the limit is 864000 seconds, so a save 9 days ago
    // (777600) is young and one exactly 10 days ago is not.
    const QDateTime saved = record->lastSaveDate();
    const bool young = saved.isValid() && saved.secsTo(now) < maxAge;
    // The folder's volume is not mounted now: what is at its path, if anything, is not it.
    if (record->isVolumeMount() && !record->volumeMountPoint().isEmpty() &&
        !isMountedAt(record->volumeMountPoint()))
        return young;

    bool isStale = false;
    platform::Error error;
    const QUrl folder =
        platform::Bookmark::URLByResolvingBookmarkData(record->bookmarkData(), &isStale, &error);
    if (!folder.isEmpty()) {
        platform::Bookmark::startAccessingSecurityScopedResource(folder);
        const QString named = lhfmk_extendedAttributeStringValueForKey(
            folder, QString::fromLatin1(LHDirectoryStateRestoreExtendedAttributeName));
        platform::Bookmark::stopAccessingSecurityScopedResource(folder);
        // A folder that now names another state file has no more use for this one, however recent
        // it is.
        return named == name;
    }
    // An unresolved bookmark spares the file only for a folder on a mounted volume, when the item
    // was not found and the record is young.
    return record->isVolumeMount() &&
        error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError) && young;
}

// The names in `folder` as the kernel keeps them, so that names that are not UTF-8 are listed
// (and later removed) as exactly themselves.
QList<QByteArray> entryNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(QByteArray(name));
    }
    ::closedir(listing);
    return names;
}

// Removes the entry `name` of the folder `parent` and, for a folder, all it holds, never
// following a link. Answers 0 or the first errno value met.
int removeEntry(int parent, const char *name)
{
    // Tried first without asking for the type: this removes files and links themselves, and a
    // folder is refused with EISDIR or EPERM, depending on the system.
    if (::unlinkat(parent, name, 0) == 0)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return errno;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        // A failed fdopendir leaves the descriptor to be closed here, and close may overwrite
        // errno. After success the listing owns it, and closedir closes both.
        const int err = errno;
        ::close(fd);
        return err;
    }
    int err = 0;
    // Names are gathered before anything is removed, since changing a folder while reading it can
    // make readdir miss entries.
    QList<QByteArray> children;
    while (const dirent *entry = ::readdir(listing)) {
        const char *child = entry->d_name;
        if (!(child[0] == '.' && (child[1] == 0 || (child[1] == '.' && child[2] == 0))))
            children.append(QByteArray(child));
    }
    for (const QByteArray &child : std::as_const(children)) {
        if (const int childErr = removeEntry(::dirfd(listing), child.constData()); childErr && !err)
            err = childErr;
    }
    ::closedir(listing);
    // Tried even after a child failed; that child's error is kept, as it explains more than the
    // "not empty" that follows from it.
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && !err)
        err = errno;
    return err;
}

} // namespace

// The limits are inclusive and the larger is tested first: 499 entries give 30 days, 500 and 999
// give 10, 1000 gives 5.
qint64 LHDirectoryStateRestoreCleanUpUtility::maxAgeSecondsForEntryCount(qsizetype count)
{
    if (count >= ManyEntriesCount)
        return ManyEntriesMaxAgeSeconds;
    if (count >= SomeEntriesCount)
        return SomeEntriesMaxAgeSeconds;
    return FewEntriesMaxAgeSeconds;
}

void LHDirectoryStateRestoreCleanUpUtility::runUtility()
{
    cleanUpQueue().async([] { cleanUpStateFiles(QDateTime::currentDateTimeUtc()); });
}

void LHDirectoryStateRestoreCleanUpUtility::cleanUpStateFiles(const QDateTime &now)
{
    const QUrl container =
        LHDirectoryStateRestoreDatabase::stateRestoreDatabaseContainerDirectory();
    if (container.isEmpty())
        return;
    const QString folder = QDir::cleanPath(container.toLocalFile());
    const QByteArray nativeFolder = platform::encodeFileName(folder);
    const QList<QByteArray> entries = entryNames(nativeFolder);
    if (entries.isEmpty())
        return;
    // Fixed before the first removal, so the limit does not grow as the sweep thins the entries
    // out.
    const qint64 maxAge = maxAgeSecondsForEntryCount(entries.size());
    const int folderFd = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    for (const QByteArray &nativeName : entries) {
        const QString name = platform::decodeFileName(nativeName);
        const QString path = folder + QLatin1Char('/') + name;
        if (shouldKeepEntry(path, name, now, maxAge))
            continue;
        platform::SelfChangeRegistry::shared().noteChange(path);
        // Uses the native name, as a decoded one might not lead back to the same bytes. ENOENT
        // means the entry is already gone, which is the result wanted.
        if (const int err = removeEntry(folderFd, nativeName.constData()); err && err != ENOENT)
            qWarning("Error: the stale state entry %s could not be removed: %s",
                     qPrintable(platform::displayFileName(path)), std::strerror(err));
        platform::FileFacts::shared().invalidate(path);
    }
    ::close(folderFd);
}

void LHDirectoryStateRestoreCleanUpUtility::waitUntilFinishedForTesting()
{
    cleanUpQueue().waitUntilAllOperationsAreFinished();
}
