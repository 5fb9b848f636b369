/*
 * Lists folders with one recursive walker that reads directory entries and passes them to a
 * visitor, whose answer decides whether the walk goes on. The public functions differ in the
 * options they give the walker and in what their visitor does: collect URLs, add up sizes or fill
 * batches. Hidden entries and package contents are left out inside the walker, while the separate
 * filter on a leading period sits in the visitors. An unreadable folder shortens the result
 * instead of failing the call.
 */
#include "FileManagerExtras.h"

#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"

#include <QDebug>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::FileFacts;

namespace {

// A depth-first walk in listing order: each folder comes before what it holds. Entries that
// cannot be read are logged and skipped.
class Walker
{
public:
    using Visit = std::function<bool(const QUrl &url, const QString &name, bool isDirectory)>;
    // The entry as the listing gave it: its folder's descriptor and its name there, so that a
    // visitor can look at it without building its URL.
    using EntryVisit = std::function<bool(int folderFd, const char *rawName, const QString &path,
                                          const QString &name, bool isDirectory)>;

    // The visitor's parameters pick the constructor: three for this one, five for the next. This
    // one builds a URL for each visited entry, a cost the size count avoids by using the other.
    Walker(const QUrl &root, unsigned options, Visit visit)
        : m_root(root)
        , m_options(options)
        , m_visit([visit = std::move(visit)](int, const char *, const QString &path,
                                             const QString &name, bool isDirectory) {
            return visit(QUrl::fromLocalFile(isDirectory ? path + QLatin1Char('/') : path), name,
                         isDirectory);
        })
    { }
    Walker(const QUrl &root, unsigned options, EntryVisit visit)
        : m_root(root)
        , m_options(options)
        , m_visit(std::move(visit))
    { }

    void run() { walk(platform::localPathWithoutTrailingSlashes(m_root)); }

private:
    void logError(int err, const QString &path)
    {
        const platform::Error error =
            platform::FileOps::errorForErrno(err, path, platform::FileOps::Access::Read);
        qWarning().noquote() << QStringLiteral("Encountered error %1 for %2 when scanning %3")
                                    .arg(error.localizedDescription(),
                                         QUrl::fromLocalFile(path).toString(), m_root.toString());
    }

    // Answers false once the visitor asked to stop.
    bool walk(const QString &folder)
    {
        const QByteArray native = platform::encodeFileName(folder);
        // Each level of the recursion keeps its descriptor open until its own listing ends, so a
        // tree 50 folders deep holds about 50 at once.
        const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *listing = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!listing) {
            // Once fdopendir succeeds the listing owns the descriptor and closedir closes it; only
            // a failed fdopendir leaves it to be closed here.
            if (fd >= 0)
                close(fd);
            logError(errno, folder);
            return true;
        }
        QSet<QString> hiddenNames;
        if (m_options & LHDirectoryEnumerationSkipsHiddenFiles)
            hiddenNames = FileFacts::shared().hiddenNamesInFolder(folder);
        bool go = true;
        while (go) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. It is reset on each turn because the visitor or the nested walk may have set
            // it.
            errno = 0;
            const dirent *entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    logError(errno, folder);
                break;
            }
            const char *raw = entry->d_name;
            if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
                continue;
            const QString name = platform::decodeFileName(raw);
            // Skipped before the visitor and before the descent, so nothing inside a hidden folder
            // is seen either.
            if ((m_options & LHDirectoryEnumerationSkipsHiddenFiles) &&
                (raw[0] == '.' || hiddenNames.contains(name)))
                continue;
            const QString path = platform::childPath(folder, name);
            bool isDirectory = entry->d_type == DT_DIR;
            // Some file systems leave the type unknown. The lookup does not follow links, so a
            // link to a folder counts as no folder, just as with a known type, and cannot lead the
            // walk into a loop.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st
                { };
                if (fstatat(dirfd(listing), raw, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    logError(errno, path);
                    continue;
                }
                isDirectory = S_ISDIR(st.st_mode);
            }
            go = m_visit(dirfd(listing), raw, path, name, isDirectory);
            // The continue returns to the loop test, so a stop ends the loop and still reaches
            // closedir; the false result then ends the outer levels too.
            if (!go || !isDirectory ||
                (m_options & LHDirectoryEnumerationSkipsSubdirectoryDescendants))
                continue;
            // The package itself has already been visited; only its contents are left out.
            if ((m_options & LHDirectoryEnumerationSkipsPackageDescendants) &&
                FileFacts::isPackage(path))
                continue;
            go = walk(path);
        }
        closedir(listing);
        return go;
    }

    QUrl m_root;
    unsigned m_options;
    EntryVisit m_visit;
};

} // namespace

QList<QUrl> filesSavedInDirectoryRecursivelyIncludeSubDirectories(const QUrl &directory,
                                                                  bool includeSubDirectories)
{
    QList<QUrl> result;
    Walker(directory, LHDirectoryEnumerationSkipsHiddenFiles,
           [&](const QUrl &url, const QString &, bool isDirectory) {
               // The flag only decides whether folders appear in the list; the files inside them
               // are listed in either case.
               if (!isDirectory || includeSubDirectories)
                   result.append(url);
               return true;
           })
        .run();
    return result;
}

quint64 totalSizeOfFilesSavedInDirectoryRecursively(const QUrl &directory)
{
    quint64 total = 0;
    Walker(
        directory, LHDirectoryEnumerationSkipsHiddenFiles,
        [&](int folderFd, const char *rawName, const QString &, const QString &, bool isDirectory) {
            struct stat st
            { };
            // A link adds its own size, not its target's, and an entry that cannot be examined
            // adds nothing.
            if (!isDirectory && fstatat(folderFd, rawName, &st, AT_SYMLINK_NOFOLLOW) == 0)
                total += quint64(st.st_size);
            return true;
        })
        .run();
    return total;
}

QList<QUrl> shallowSearchFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefix(
    const QUrl &directory, bool includeHiddenFiles, bool includeFilesWithPeriodPrefix)
{
    unsigned options = LHDirectoryEnumerationSkipsSubdirectoryDescendants |
        LHDirectoryEnumerationSkipsPackageDescendants;
    if (!includeHiddenFiles)
        options |= LHDirectoryEnumerationSkipsHiddenFiles;
    QList<QUrl> result;
    Walker(directory, options, [&](const QUrl &url, const QString &name, bool) {
        // Matters only when includeHiddenFiles is true; otherwise the walker has already dropped
        // names with a leading period.
        if (includeFilesWithPeriodPrefix || !name.startsWith(QLatin1Char('.')))
            result.append(url);
        return true;
    }).run();
    return result;
}

void batchLoadShallowSearchForFilesInDirectoryIncludeHiddenFilesIncludeFilesWithPeriodPrefixResultBlock(
    const QUrl &directory, bool includeHiddenFiles, bool includeFilesWithPeriodPrefix,
    const LHBatchSearchResultBlock &resultBlock)
{
    unsigned options = LHDirectoryEnumerationSkipsSubdirectoryDescendants |
        LHDirectoryEnumerationSkipsPackageDescendants;
    if (!includeHiddenFiles)
        options |= LHDirectoryEnumerationSkipsHiddenFiles;
    batchLoadSearchForFilesInDirectoryWithOptionsIncludeFilesWithPeriodPrefixResultBlock(
        directory, options, includeFilesWithPeriodPrefix, resultBlock);
}

void batchLoadDeepSearchForFilesInDirectoryIncludeHiddenFilesResultBlock(
    const QUrl &directory, bool includeHiddenFiles, const LHBatchSearchResultBlock &resultBlock)
{
    batchLoadSearchForFilesInDirectoryWithOptionsIncludeFilesWithPeriodPrefixResultBlock(
        directory, includeHiddenFiles ? 0u : unsigned(LHDirectoryEnumerationSkipsHiddenFiles),
        false, resultBlock);
}

void batchLoadSearchForFilesInDirectoryWithOptionsIncludeFilesWithPeriodPrefixResultBlock(
    const QUrl &directory, unsigned options, bool includeFilesWithPeriodPrefix,
    const LHBatchSearchResultBlock &resultBlock)
{
    QList<QUrl> batch;
    batch.reserve(LHBatchSearchBatchLimit + 1);
    qsizetype total = 0;
    bool stop = false;
    Walker(directory, options, [&](const QUrl &url, const QString &name, bool) {
        if (!includeFilesWithPeriodPrefix && name.startsWith(QLatin1Char('.')))
            return true;
        batch.append(url);
        ++total;
        // With 25,000 matching entries the block gets 10,001, then 10,001, then 4,998 with isLast
        // true, and totals of 10,001, 20,002 and 25,000.
        if (batch.size() <= LHBatchSearchBatchLimit)
            return true;
        resultBlock(batch, false, total, &stop);
        if (stop)
            return false;
        batch.clear();
        batch.reserve(LHBatchSearchBatchLimit + 1);
        return true;
    }).run();
    // Sent even when the batch is empty, as for an empty folder or after exactly 10,001 entries,
    // so that the caller learns of the end; after a stop there is no last call.
    if (!stop)
        resultBlock(batch, true, total, &stop);
}
