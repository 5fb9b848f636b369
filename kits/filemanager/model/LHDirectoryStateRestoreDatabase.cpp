#include "LHDirectoryStateRestoreDatabase.h"

#include "LHDirectoryStateRestoreCleanUpUtility.h"
#include "MainBundle_p.h"
#include "UrlExtras.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileWriting.h"
#include "platform/files/Paths.h"
#include "platform/files/SelfChangeRegistry.h"
#include "platform/runtime/OperationQueue.h"

#include <QDir>
#include <QStandardPaths>
#include <QUuid>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files are written beside the container, not in it, so that the clean-up never sees
// a file that is still being written.
constexpr const char *StagingFilePrefix = ".staterestore-";

std::once_flag initializeOnce;
QString bundleIdentifier;

std::mutex willWriteHookMutex;
std::function<void(const QUrl &)> willWriteHook;

platform::SerialQueue &writeQueue()
{
    // Never destroyed: a write may still be running when static objects go.
    static auto *queue =
        new platform::SerialQueue(QString::fromLatin1(LHDirectoryStateRestoreWriteQueueLabel));
    return *queue;
}

void ensureInitialized()
{
    std::call_once(initializeOnce, [] {
        bundleIdentifier = QString::fromLatin1(filemanagerkit::MainBundleIdentifier);
        LHDirectoryStateRestoreCleanUpUtility::runUtility();
    });
}

QString attributeName()
{
    return QString::fromLatin1(LHDirectoryStateRestoreExtendedAttributeName);
}

QString containerPath()
{
    const QUrl container =
        LHDirectoryStateRestoreDatabase::stateRestoreDatabaseContainerDirectory();
    return container.isEmpty() ? QString() : QDir::cleanPath(container.toLocalFile());
}

bool writeNameIntoDirectory(const QUrl &directory, const QString &name)
{
    if (!directory.isLocalFile())
        return false;
    // The attribute is a change to the folder: the folder's watcher must not report it.
    platform::SelfChangeRegistry::shared().noteChange(QDir::cleanPath(directory.toLocalFile()),
                                                      platform::SelfChangeRegistry::Modified);
    return lhfmk_setExtendedAttributeStringValueForKey(directory, name, attributeName());
}

// Replaces the state file at `url` with `data` whole or not at all. Runs on the write queue.
bool writeNow(const QByteArray &data, const QUrl &url)
{
    if (data.isEmpty() || !url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QString container = platform::parentPath(path);
    if (!LHDirectoryStateRestoreDatabase::isStateFileName(platform::lastPathComponent(path)) ||
        container != containerPath())
        return false;
    std::function<void(const QUrl &)> hook;
    {
        std::lock_guard lock(willWriteHookMutex);
        hook = willWriteHook;
    }
    if (hook)
        hook(url);
    platform::SelfChangeRegistry::shared().noteChange(path);
    // Replacing is the point here: the rename swaps in the new file atomically, and a link
    // planted at the name is replaced itself, never written through.
    platform::AtomicWriteOptions options;
    options.stagingFolder = platform::parentPath(container);
    options.stagingPrefix = StagingFilePrefix;
    options.newFileMode = 0600;
    if (platform::writeFileAtomically(path, data, options) != 0)
        return false;
    platform::FileFacts::shared().invalidate(path);
    return true;
}

// Something that is not a plain file sits at a state file's name: no save could replace it (a
// folder) or it could never be read. It goes aside, under a name that is not a state file's, so
// the name is free for the next save; the clean-up removes it later. A rename, so that even a
// large folder costs nothing here.
void moveAsideWhatIsNotAStateFile(const QString &path)
{
    const QByteArray source = platform::encodeFileName(path);
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = path + QStringLiteral(".not-a-state-file-") +
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        platform::SelfChangeRegistry::shared().noteChange(path);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD,
                        platform::encodeFileName(aside).constData(), RENAME_NOREPLACE) == 0) {
            platform::FileFacts::shared().invalidate(path);
            return;
        }
        err = errno;
        if (err != EEXIST)
            break;
    }
    if (err == ENOENT)
        return;
    qWarning("Error: %s is not a state file and could not be moved aside (%s); the view state of "
             "its folder cannot be saved",
             qPrintable(platform::displayFileName(path)), std::strerror(err));
}

} // namespace

QString getNewUniqueFilenameForStateFile()
{
    const QString container = containerPath();
    if (container.isEmpty())
        return {};
    for (;;) {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (!platform::FileFacts::read(container + QLatin1Char('/') + name).exists())
            return name;
    }
}

void LHDirectoryStateRestoreDatabase::initialize()
{
    ensureInitialized();
}

QString LHDirectoryStateRestoreDatabase::mainAppBundleIdentifier()
{
    ensureInitialized();
    return bundleIdentifier;
}

QUrl LHDirectoryStateRestoreDatabase::stateRestoreDatabaseContainerDirectory()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty()) {
        qWarning("Error: %s", "the caches folder could not be found");
        return {};
    }
    // own path: the program's cache folder
    // own path: the program's cache folder
    const QString folder =
        // own path: the program's cache folder
        QDir(caches).filePath(mainAppBundleIdentifier() + QLatin1Char('/') +
                              QString::fromLatin1(LHDirectoryStateRestoreContainerFolderName));
    errno = 0;
    // own path: the program's cache folder
    if (!QDir().mkpath(folder)) {
        qWarning("Error: %s", errno ? std::strerror(errno) : "the folder could not be made");
        return {};
    }
    return QUrl::fromLocalFile(folder + QLatin1Char('/'));
}

bool LHDirectoryStateRestoreDatabase::isStateFileName(const QString &name)
{
    // The form QUuid draws: 8-4-4-4-12 upper-case hexadecimal digits.
    if (name.size() != 36)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

QString LHDirectoryStateRestoreDatabase::stateFileNameOfDirectory(const QUrl &directory)
{
    const QString name = lhfmk_extendedAttributeStringValueForKey(directory, attributeName());
    return isStateFileName(name) ? name : QString();
}

LHDirectoryStateRestorePtr
LHDirectoryStateRestoreDatabase::stateRestoreForDirectoryURL(const QUrl &directory,
                                                             bool unarchiveOrderedFilePaths)
{
    ensureInitialized();
    const QString name = stateFileNameOfDirectory(directory);
    if (name.isEmpty()) {
        const QString newName = getNewUniqueFilenameForStateFile();
        if (!newName.isEmpty())
            writeNameIntoDirectory(directory, newName);
        return LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(directory);
    }
    const QString container = containerPath();
    if (container.isEmpty())
        return LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(directory);

    const QString path = container + QLatin1Char('/') + name;
    QByteArray data;
    const ReadResult read = readStateFile(path, &data);
    if (read == ReadResult::NotAFile)
        moveAsideWhatIsNotAStateFile(path);
    if (read != ReadResult::Read)
        return LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(directory);
    const LHDirectoryStateRestorePtr record =
        LHDirectoryStateRestore::stateRestoreFromData(data, unarchiveOrderedFilePaths);
    if (record &&
        (!unarchiveOrderedFilePaths || record->validatesBookmarkAgainstDirectory(directory)))
        return record;
    if (record) {
        // Another folder's state (a copy carries its original's name): this folder gets a name
        // of its own, and the old file stays for the clean-up.
        const QString newName = getNewUniqueFilenameForStateFile();
        if (!newName.isEmpty())
            writeNameIntoDirectory(directory, newName);
    } else {
        platform::FileOps::removeItem(path);
    }
    return LHDirectoryStateRestore::createNewStateRestoreFileForDirectory(directory);
}

QUrl LHDirectoryStateRestoreDatabase::retrieveSaveURLForCachingRestoreObject(
    const LHDirectoryStateRestore *, const QUrl &directory)
{
    ensureInitialized();
    const QString name = stateFileNameOfDirectory(directory);
    if (!name.isEmpty()) {
        const QString container = containerPath();
        return container.isEmpty() ? QUrl()
                                   : QUrl::fromLocalFile(container + QLatin1Char('/') + name);
    }
    const QString newName = getNewUniqueFilenameForStateFile();
    if (newName.isEmpty() || !writeNameIntoDirectory(directory, newName))
        return {};
    const QString container = containerPath();
    return container.isEmpty() ? QUrl()
                               : QUrl::fromLocalFile(container + QLatin1Char('/') + newName);
}

LHDirectoryStateRestoreDatabase::ReadResult
LHDirectoryStateRestoreDatabase::readStateFile(const QString &path, QByteArray *data)
{
    // Non-blocking, so that a pipe planted at the name cannot hold the caller.
    const int fd = ::open(platform::encodeFileName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ReadResult::Missing;
        return errno == ELOOP ? ReadResult::NotAFile : ReadResult::Failed;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::NotAFile;
    }
    if (st.st_size > platform::PropertyList::MaxDataSize) {
        ::close(fd);
        return ReadResult::Failed;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        if (bytes.size() + n > platform::PropertyList::MaxDataSize) {
            ::close(fd);
            return ReadResult::Failed;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    *data = bytes;
    return ReadResult::Read;
}

void LHDirectoryStateRestoreDatabase::writeStateFileInBackground(
    std::function<QByteArray()> archive, const QUrl &url,
    std::function<void(bool written)> completion)
{
    writeQueue().async([archive = std::move(archive), url, completion = std::move(completion)] {
        const bool written = writeNow(archive(), url);
        if (completion)
            completion(written);
    });
}

bool LHDirectoryStateRestoreDatabase::writeStateFile(const QByteArray &data, const QUrl &url)
{
    bool written = false;
    writeQueue().sync([&] { written = writeNow(data, url); });
    return written;
}

void LHDirectoryStateRestoreDatabase::setWillWriteHookForTesting(
    std::function<void(const QUrl &url)> hook)
{
    std::lock_guard lock(willWriteHookMutex);
    willWriteHook = std::move(hook);
}

void LHDirectoryStateRestoreDatabase::waitUntilAllWritesAreFinishedForTesting()
{
    writeQueue().waitUntilAllOperationsAreFinished();
}
