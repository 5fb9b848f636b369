#include "LHDirectoryStateRestoreCleanUpUtility.h"

#include "LHDirectoryStateRestore.h"
#include "LHDirectoryStateRestoreDatabase.h"
#include "UrlExtras.h"

#include "platform/files/Bookmark.h"
#include "platform/runtime/Error.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QStringList>

namespace {

platform::SerialQueue &cleanUpQueue()
{
    // Never destroyed: the clean-up may still be running when static objects go.
    static auto *queue = new platform::SerialQueue(
        QString::fromLatin1(LHDirectoryStateRestoreCleanUpUtility::QueueLabel));
    return *queue;
}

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
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFromData(data, true);
    if (!record || record->bookmarkData().isEmpty())
        return false;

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
        return named == name;
    }
    return record->isVolumeMount() &&
        error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError) && young;
}

} // namespace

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
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    if (entries.isEmpty())
        return;
    const qint64 maxAge = maxAgeSecondsForEntryCount(entries.size());
    for (const QString &name : entries) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!shouldKeepEntry(path, name, now, maxAge))
            platform::FileOps::removeItem(path);
    }
}

void LHDirectoryStateRestoreCleanUpUtility::waitUntilFinishedForTesting()
{
    cleanUpQueue().waitUntilAllOperationsAreFinished();
}
