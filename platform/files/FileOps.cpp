#include "FileOps.h"

#include "CopyEngine.h"
#include "DirectoryEntries_p.h"
#include "FileFacts.h"
#include "FileNames.h"
#include "FileOps_p.h"
#include "FileWriting.h"
#include "OpenFolder.h"
#include "Paths.h"
#include "SelfChangeRegistry.h"
#include "UniqueFd.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <thread>
#include <vector>

namespace platform {

namespace fileops {

QString tr(const char *text)
{
    return QCoreApplication::translate("FileOps", text);
}

QString displayName(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? clean : clean.mid(slash + 1);
    return displayFileName(name.isEmpty() ? clean : name);
}

Error makeError(qint64 code, const QString &description, const QString &path, int err)
{
    QVariantMap info;
    info.insert(QLatin1String(FilePathErrorKey), path);
    if (err != 0) {
        info.insert(QLatin1String(UnderlyingErrorKey),
                    QVariant::fromValue(Error(QLatin1String(PosixErrorDomain), err,
                                              QString::fromLocal8Bit(strerror(err)))));
    }
    return Error(QLatin1String(CocoaErrorDomain), code, description, info);
}

QByteArray native(const QString &path)
{
    return encodeFileName(QDir::cleanPath(path));
}

QString decoded(const QByteArray &path)
{
    return decodeFileName(path);
}

SelfChangeRegistry::Token touch(const QByteArray &path)
{
    const QString name = decoded(path);
    SelfChangeRegistry::Token note = SelfChangeRegistry::shared().noteChange(name);
    FileFacts::shared().invalidate(name);
    return note;
}

SelfChangeRegistry::Token touchCreating(const QByteArray &path)
{
    const QString name = decoded(path);
    SelfChangeRegistry::Token note = SelfChangeRegistry::shared().noteCreation(name);
    FileFacts::shared().invalidate(name);
    return note;
}

// The note of a rename's two ends, made from what the caller already knows: the item it looked
// up at `from`, and nothing at `to` (a rename that finds an item there fails and withdraws it).
std::pair<SelfChangeRegistry::Token, SelfChangeRegistry::Token>
touchRename(const QByteArray &from, const struct stat &st, const QByteArray &to)
{
    const QString fromName = decoded(from);
    const QString toName = decoded(to);
    auto &registry = SelfChangeRegistry::shared();
    SelfChangeRegistry::Token fromNote =
        registry.noteChangeOfItem(fromName, FileIdentity(quint64(st.st_dev), quint64(st.st_ino)));
    SelfChangeRegistry::Token toNote = registry.noteCreation(toName);
    FileFacts::shared().invalidate(fromName);
    FileFacts::shared().invalidate(toName);
    return {fromNote, toNote};
}

void withdraw(const SelfChangeRegistry::Token &note)
{
    const int err = errno;
    SelfChangeRegistry::shared().withdrawChange(note);
    errno = err;
}

QByteArray parentOf(const QByteArray &path)
{
    // System calls want a folder to open: the working folder for a bare name, "/" for the root.
    if (!path.contains('/'))
        return ".";
    const QByteArray parent = parentPath(path);
    return parent.isEmpty() ? QByteArray("/") : parent;
}

namespace {

QByteArray realPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

} // namespace

bool isSameOrInside(const QByteArray &inner, const QByteArray &outer)
{
    const QByteArray realOuter = realPath(outer);
    const QByteArray innerParent = realPath(parentOf(inner));
    if (realOuter.isEmpty() || innerParent.isEmpty())
        return false;
    const qsizetype slash = inner.lastIndexOf('/');
    const QByteArray realInner = childPath(innerParent, inner.mid(slash + 1));
    return realInner.startsWith(realOuter + '/') || innerParent == realOuter ||
        innerParent.startsWith(realOuter + '/');
}

} // namespace fileops

using namespace fileops;

namespace {

std::atomic<bool> g_noReplaceUnsupported {false};

// renameat2 with RENAME_NOREPLACE; -1 with errno as the call sets it. EINVAL also stands for
// a file system that lacks the flag.
// What a move or a rename checks before it touches anything: the source is there (`st` gets
// its facts) and a folder does not go into itself.
Error checkMovable(const QByteArray &from, const QByteArray &to, const QString &source,
                   const QString &destination, struct stat *st)
{
    if (lstat(from.constData(), st) != 0)
        return FileOps::errorForErrno(errno, source, FileOps::Access::Read);
    if (S_ISDIR(st->st_mode) && isSameOrInside(to, from))
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be moved into itself.").arg(displayName(source)),
                         destination, EINVAL);
    return {};
}

// The path a failed rename's error is about. The new path where the fault lies there: its name
// too long, a file where its folder should be, a folder in its place, the place taken, or its
// folder gone while the item itself is still where it was. The item's own path otherwise.
const QString &renameErrorPath(int err, const QByteArray &from, const QString &source,
                               const QString &destination)
{
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR:
        return destination;
    case ENOENT: {
        struct stat st
        { };
        return lstat(from.constData(), &st) == 0 ? destination : source;
    }
    default:
        return source;
    }
}

int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (g_noReplaceUnsupported.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

// Both ends of a rename named in folders the caller holds open: no walk of either folder's path.
struct RenameAt
{
    int fromFolder = -1;
    const char *fromName = nullptr;
    int toFolder = -1;
    const char *toName = nullptr;
};

int renameNoReplaceAt(const RenameAt &at)
{
    if (g_noReplaceUnsupported.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    return renameat2(at.fromFolder, at.fromName, at.toFolder, at.toName, RENAME_NOREPLACE);
}

// A same-file rename that differs only in letter case, on a file system that ignores case:
// the new name "exists" because it is the item itself. Go through a free temporary name.
int renameCaseOnly(const QByteArray &from, const QByteArray &to)
{
    struct stat a
    {
    }, b {};
    if (lstat(from.constData(), &a) != 0 || lstat(to.constData(), &b) != 0 ||
        a.st_dev != b.st_dev || a.st_ino != b.st_ino || from == to ||
        parentOf(from) != parentOf(to)) {
        errno = EEXIST;
        return -1;
    }
    for (int i = 0; i < 100; ++i) {
        const QByteArray temporary = childPath(parentOf(from), QByteArrayLiteral(".qb-rename-")) +
            QByteArray::number(getpid()) + '-' + QByteArray::number(i);
        if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, temporary.constData(),
                      RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, to.constData(),
                      RENAME_NOREPLACE) == 0)
            return 0;
        const int err = errno;
        renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE);
        errno = err;
        return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

void FileOps::Job::addBytes(qint64 bytes)
{
    const qint64 done = m_bytesDone.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (m_progress)
        m_progress(done);
}

void FileOps::Job::addNote(const QString &note)
{
    std::lock_guard lock(m_notesMutex);
    m_notes.append(note);
}

QStringList FileOps::Job::notes() const
{
    std::lock_guard lock(m_notesMutex);
    return m_notes;
}

namespace {

Error removeTree(int parentDir, const char *name, const QByteArray &path, FileOps::Job *job)
{
    if (job && job->isStopped())
        return FileOps::stoppedError(decoded(path));
    const SelfChangeRegistry::Token note = touch(path);
    if (unlinkat(parentDir, name, 0) == 0)
        return {};
    if (errno != EISDIR && errno != EPERM) {
        const int err = errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }
    UniqueFd dir(openat(parentDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        // EPERM from unlink on something that is no folder is the real answer.
        const int err = errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Write);
    }
    UniqueDir listing(fdopendir(dir.get()));
    if (!listing) {
        const int err = errno;
        withdraw(note);
        return FileOps::errorForErrno(err, decoded(path), FileOps::Access::Read);
    }
    dir.release();
    Error error = forEachEntry(listing.get(), path, [&](const dirent &entry) {
        return removeTree(dirfd(listing.get()), entry.d_name,
                          childPath(path, QByteArray(entry.d_name)), job);
    });
    listing.reset();
    if (!error && unlinkat(parentDir, name, AT_REMOVEDIR) != 0)
        error = FileOps::errorForErrno(errno, decoded(path), FileOps::Access::Write);
    if (error) {
        // The folder stays, changed at most in place (what went from it has notes of its own).
        withdraw(note);
        SelfChangeRegistry::shared().noteChange(decoded(path), SelfChangeRegistry::Modified);
    }
    return error;
}

} // namespace

Error FileOps::copyItem(const QString &source, const QString &destination, Job *job)
{
    CopyEngine engine(job, false);
    const QByteArray destinationPath = native(destination);
    Error error = engine.copy(native(source), destinationPath);
    if (!error)
        FileFacts::recordDateAdded(decoded(destinationPath));
    return error;
}

namespace {

// parentOf(a) == parentOf(b) without making either: a move asks it of every item it renames.
bool inSameFolder(const QByteArray &a, const QByteArray &b)
{
    const qsizetype slashA = a.lastIndexOf('/');
    const qsizetype slashB = b.lastIndexOf('/');
    // The plain case of clean paths: a name after a single slash, not at the root.
    const auto plain = [](const QByteArray &path, qsizetype slash) {
        return slash > 0 && slash + 1 < path.size() && path.at(slash - 1) != '/';
    };
    if (!plain(a, slashA) || !plain(b, slashB))
        return parentOf(a) == parentOf(b);
    return QByteArrayView(a).first(slashA) == QByteArrayView(b).first(slashB);
}

// The rest of a move once it was checked and its two ends noted: a rename, else a hard link and
// an unlink where RENAME_NOREPLACE is missing, else a copy. `arrived` records the date the item
// was added to its new folder; `renamed` reports a rename to the job. `at`, where given, names
// the same two paths in open folders for the rename.
Error moveNoted(const QByteArray &from, const QByteArray &to, const QString &source,
                const QString &destination, struct stat &st,
                const SelfChangeRegistry::Token &fromNote, const SelfChangeRegistry::Token &toNote,
                FileOps::Job *job, const std::function<void(const QByteArray &)> &arrived,
                const std::function<void()> &renamed, const RenameAt *at = nullptr)
{
    using Access = FileOps::Access;
    // A failed rename changed neither path.
    const auto renameFailed = [&](int err, const QString &path) {
        withdraw(fromNote);
        withdraw(toNote);
        return FileOps::errorForErrno(err, path, Access::Write);
    };
    int result = at ? renameNoReplaceAt(*at) : renameNoReplace(from, to);
    if (result != 0 && errno == EEXIST)
        result = renameCaseOnly(from, to);
    if (result == 0) {
        if (!inSameFolder(from, to))
            arrived(to);
        renamed();
        return {};
    }
    int err = errno;
    if (err == EINVAL && !S_ISDIR(st.st_mode)) {
        // No RENAME_NOREPLACE here: a hard link cannot replace anything either.
        if (link(from.constData(), to.constData()) == 0) {
            if (unlink(from.constData()) != 0) {
                err = errno;
                unlink(to.constData());
                withdraw(fromNote);
                return FileOps::errorForErrno(err, source, Access::Write);
            }
            if (!inSameFolder(from, to))
                arrived(to);
            return {};
        }
        err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != EMLINK && err != EXDEV)
            return renameFailed(err, destination);
    } else if (err != EXDEV && err != EINVAL) {
        return renameFailed(err, renameErrorPath(err, from, source, destination));
    }

    // Across file systems (or without any safe rename): copy, check, flush, then remove. The
    // copy notes each step it takes itself, so that what it leaves untouched keeps no note.
    withdraw(fromNote);
    withdraw(toNote);
    CopyEngine engine(job, true);
    Error error = engine.copy(from, to);
    if (error)
        return error;
    bool copyKept = false;
    error = engine.finishMove(&copyKept);
    if (copyKept)
        arrived(to);
    return error;
}

void recordDateAddedNow(const QByteArray &path)
{
    FileFacts::recordDateAdded(decoded(path));
}

} // namespace

Error FileOps::moveItem(const QString &source, const QString &destination, Job *job)
{
    const QByteArray from = native(source);
    const QByteArray to = native(destination);
    struct stat st
    { };
    if (Error error = checkMovable(from, to, source, destination, &st))
        return error;
    const auto [fromNote, toNote] = touchRename(from, st, to);
    return moveNoted(from, to, source, destination, st, fromNote, toNote, job, recordDateAddedNow,
                     [job] {
                         if (job)
                             job->addBytes(0);
                     });
}

namespace {

// Items noted at a time: enough to take the registry's lock rarely, few enough that a note is
// made only moments before its change.
constexpr qsizetype MoveBatchRun = 64;
// Runs a batch's own thread prepares ahead of its moves, at most.
constexpr qsizetype MoveBatchRunsAhead = 4;
// Dates handed to the writing thread at a time. Each hand-off wakes the writer, which looks for
// more work a moment before it sleeps again: handed 64 at a time, the waking and looking took
// nearly a tenth of the CPU a move of thousands of items used.
constexpr qsizetype MoveBatchDates = 512;

} // namespace

struct FileOps::MoveBatch::Private
{
    struct Item
    {
        QString source;
        QString destination;
        // What the caller's look-up of the source found, where it looked.
        bool lookedUp = false;
        mode_t mode = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // What the look-up ahead learnt of an item. Kept for its run only, so that a batch of
    // thousands holds no more per item than its two paths.
    struct Prepared
    {
        QByteArray from;
        QByteArray to;
        struct stat st
        { };
        bool found = false; // the look-up ahead found the item
        bool noted = false; // its notes are made and not yet used or withdrawn
        SelfChangeRegistry::Token fromNote;
        SelfChangeRegistry::Token toNote;
    };
    // Items start to end, looked up and noted together.
    struct Run
    {
        qsizetype start = 0;
        qsizetype end = 0;
        std::array<Prepared, MoveBatchRun> items;
    };

    Job *job = nullptr;
    InspectHandler inspect;
    // Given more than a run of items at its start: a thread of the batch's own is to prepare
    // them once the first run is prepared. The moving thread's.
    bool preparesAhead = false;

    // Shared with the preparing thread, under `mutex`. The runs numbered firstRun to runCount
    // are prepared and not yet passed by the moves, run r in slot r % MoveBatchRunsAhead; the
    // preparing thread fills only a free slot, and the moving thread reads only those runs.
    std::mutex mutex;
    std::condition_variable changed;
    QList<Item> items;
    std::array<Run, MoveBatchRunsAhead> runs;
    qsizetype firstRun = 0;
    qsizetype runCount = 0;
    // Items before this one are prepared, or were passed before their turn to be.
    qsizetype preparedEnd = 0;
    bool stopping = false;
    std::thread preparer;

    // Whoever prepares: the preparing thread while it runs, else the moving thread.
    OpenFolder lookUpFolder;

    // The moving thread's. The folders of the items of the run being moved: a batch mostly
    // moves runs of items from one folder to another. Opened again for each run, so that a
    // folder renamed meanwhile is soon found by its path again.
    OpenFolder fromFolder;
    OpenFolder toFolder;
    qsizetype movingRun = -1;
    // Items before this one were moved or left out.
    qsizetype next = 0;
    // Arrived items by their native paths, for the date writer.
    QList<QByteArray> dates;
    std::unique_ptr<SerialQueue> dateWriter;

    ~Private() { stopPreparing(); }

    // lstat() of `path`, by its name in its open folder where it has one.
    static int lookUp(OpenFolder &folder, const QByteArray &path, struct stat *st)
    {
        const char *name = nullptr;
        const int fd = folder.folderOf(path, &name);
        return fd >= 0 ? fstatat(fd, name, st, AT_SYMLINK_NOFOLLOW) : lstat(path.constData(), st);
    }

    // The path the kernel knows as `bytes`, as text: the caller's own `path` where that is the
    // same text, so that the notes of thousands of items share the batch's strings instead of
    // each making a copy that the registry then keeps for as long as it remembers.
    static QString decodedAs(const QByteArray &bytes, const QString &path)
    {
        // Equal to the bytes read as Latin-1 only where every byte is ASCII (a longer UTF-8
        // sequence is more bytes than characters), and ASCII decodes as itself.
        if (path == QLatin1StringView(bytes))
            return path;
        return decoded(bytes);
    }

    // Looks up and notes `paths`, the items from `start` on, into `run`.
    void prepareRun(Run &run, qsizetype start, const QList<Item> &paths)
    {
        run.start = start;
        run.end = start + paths.size();
        lookUpFolder.close();
        QList<SelfChangeRegistry::ItemChange> changes;
        changes.reserve(2 * paths.size());
        for (qsizetype k = 0; k < paths.size(); ++k) {
            const Item &item = paths.at(k);
            Prepared &prepared = run.items[size_t(k)];
            prepared.from = native(item.source);
            prepared.to = native(item.destination);
            if (item.lookedUp) {
                prepared.st = {};
                prepared.st.st_mode = item.mode;
                prepared.st.st_dev = item.device;
                prepared.st.st_ino = item.inode;
                prepared.found = true;
            } else {
                prepared.found = lookUp(lookUpFolder, prepared.from, &prepared.st) == 0;
            }
            prepared.noted = false;
            if (!prepared.found)
                continue;
            if (inspect)
                inspect(start + k);
            changes.append(
                {decodedAs(prepared.from, item.source),
                 FileIdentity(quint64(prepared.st.st_dev), quint64(prepared.st.st_ino))});
            changes.append({decodedAs(prepared.to, item.destination), FileIdentity()});
        }
        const QList<SelfChangeRegistry::Token> tokens =
            SelfChangeRegistry::shared().noteChangesOfItems(changes);
        qsizetype t = 0;
        for (qsizetype k = 0; k < paths.size(); ++k) {
            Prepared &prepared = run.items[size_t(k)];
            if (!prepared.found)
                continue;
            prepared.fromNote = tokens.at(t++);
            prepared.toNote = tokens.at(t++);
            prepared.noted = true;
        }
    }

    // The preparing thread: a run after another, while slots are free, until stopped.
    void prepareAhead()
    {
        for (;;) {
            qsizetype start = 0;
            QList<Item> paths;
            Run *run = nullptr;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] {
                    return stopping ||
                        (preparedEnd < items.size() && runCount - firstRun < MoveBatchRunsAhead);
                });
                if (stopping)
                    return;
                start = preparedEnd;
                paths = items.mid(start, MoveBatchRun);
                run = &runs[size_t(runCount % MoveBatchRunsAhead)];
            }
            prepareRun(*run, start, paths);
            {
                std::lock_guard lock(mutex);
                ++runCount;
                preparedEnd = start + paths.size();
            }
            changed.notify_all();
        }
    }

    void stopPreparing()
    {
        if (!preparer.joinable())
            return;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        preparer.join();
    }

    // The notes of the prepared items of `run` from `from` to `to` that were not used.
    static void collectUnused(Run &run, qsizetype from, qsizetype to,
                              QList<SelfChangeRegistry::Token> &unused)
    {
        for (qsizetype i = std::max(from, run.start); i < std::min(to, run.end); ++i) {
            Prepared &item = run.items[size_t(i - run.start)];
            if (item.noted) {
                unused << item.fromNote << item.toNote;
                item.noted = false;
            }
        }
    }

    // The run holding item `index`, prepared: the runs wholly before it are let go, their unused
    // notes withdrawn. Moving thread.
    Run &runOf(qsizetype index)
    {
        QList<SelfChangeRegistry::Token> unused;
        std::unique_lock lock(mutex);
        for (;;) {
            bool letGo = false;
            while (firstRun < runCount &&
                   runs[size_t(firstRun % MoveBatchRunsAhead)].end <= index) {
                collectUnused(runs[size_t(firstRun % MoveBatchRunsAhead)], 0, index, unused);
                ++firstRun;
                letGo = true;
            }
            if (letGo)
                changed.notify_all();
            if (firstRun < runCount)
                break;
            if (preparer.joinable()) {
                changed.wait(lock);
                continue;
            }
            // Prepared here: from the item asked for, since the items before it are passed.
            const qsizetype start = std::max(preparedEnd, index);
            const QList<Item> paths = items.mid(start, MoveBatchRun);
            Run &run = runs[size_t(runCount % MoveBatchRunsAhead)];
            lock.unlock();
            prepareRun(run, start, paths);
            lock.lock();
            ++runCount;
            preparedEnd = start + paths.size();
        }
        Run &run = runs[size_t(firstRun % MoveBatchRunsAhead)];
        // Asked for each item once, in order: a run before the one asked for is let go above.
        Q_ASSERT(run.start <= index && index < run.end);
        if (movingRun != firstRun) {
            movingRun = firstRun;
            fromFolder.close();
            toFolder.close();
        }
        lock.unlock();
        if (!unused.isEmpty())
            SelfChangeRegistry::shared().withdrawChanges(unused);
        return run;
    }

    void arrived(const QByteArray &path)
    {
        dates.append(path);
        if (dates.size() >= MoveBatchDates)
            flushDates();
    }

    void flushDates()
    {
        if (dates.isEmpty())
            return;
        if (!dateWriter)
            dateWriter = std::make_unique<SerialQueue>(QStringLiteral("qb.fileops.dateadded"));
        dateWriter->async(
            [paths = std::exchange(dates, {})] { FileFacts::recordDateAdded(paths); });
    }
};

FileOps::MoveBatch::MoveBatch(QList<std::pair<QString, QString>> moves, Job *job)
    : d(std::make_unique<Private>())
{
    d->job = job;
    d->preparesAhead = moves.size() > MoveBatchRun;
    d->items.reserve(moves.size());
    for (auto &[source, destination] : moves) {
        Private::Item item;
        item.source = std::move(source);
        item.destination = std::move(destination);
        d->items.append(std::move(item));
    }
}

void FileOps::MoveBatch::setInspectHandler(InspectHandler inspect)
{
    Q_ASSERT(d->runCount == 0);
    d->inspect = std::move(inspect);
}

void FileOps::MoveBatch::append(QString source, QString destination, const struct stat *lookedUp)
{
    Private::Item item;
    item.source = std::move(source);
    item.destination = std::move(destination);
    if (lookedUp) {
        item.lookedUp = true;
        item.mode = lookedUp->st_mode;
        item.device = lookedUp->st_dev;
        item.inode = lookedUp->st_ino;
    }
    {
        std::lock_guard lock(d->mutex);
        d->items.append(std::move(item));
    }
    d->changed.notify_all();
}

FileOps::MoveBatch::~MoveBatch()
{
    finish();
}

Error FileOps::MoveBatch::move(qsizetype index, bool *isFolder)
{
    Q_ASSERT(index >= d->next && index < d->items.size());
    Private::Run &run = d->runOf(index);
    // A batch given more than a run of items at its start prepares the rest on a thread of its
    // own, a few runs ahead, once this one has prepared the first: the look-ups and notes then
    // take no time from the moves.
    if (d->preparesAhead && d->items.size() > run.end) {
        d->preparesAhead = false;
        d->preparer = std::thread([d = d.get()] { d->prepareAhead(); });
    }
    QList<SelfChangeRegistry::Token> unused;
    Private::collectUnused(run, d->next, index, unused);
    if (!unused.isEmpty())
        SelfChangeRegistry::shared().withdrawChanges(unused);
    d->next = index + 1;
    // Only this thread appends, so the list is read without the lock.
    const Private::Item &paths = d->items.at(index);
    Private::Prepared &item = run.items[size_t(index - run.start)];
    if (!item.found) {
        // Gone when looked up ahead, or not there yet: the plain move looks again.
        if (d->inspect)
            d->inspect(index);
        struct stat st
        { };
        if (isFolder)
            *isFolder = lstat(item.from.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        return moveItem(paths.source, paths.destination, d->job);
    }
    item.noted = false;
    if (isFolder)
        *isFolder = S_ISDIR(item.st.st_mode);
    if (S_ISDIR(item.st.st_mode) && isSameOrInside(item.to, item.from)) {
        SelfChangeRegistry::shared().withdrawChanges({item.fromNote, item.toNote});
        return makeError(FileWriteUnknownError,
                         tr("“%1” can't be moved into itself.").arg(displayName(paths.source)),
                         paths.destination, EINVAL);
    }
    FileFacts::shared().invalidate(item.fromNote.path);
    FileFacts::shared().invalidate(item.toNote.path);
    RenameAt at;
    at.fromFolder = d->fromFolder.folderOf(item.from, &at.fromName);
    at.toFolder = d->toFolder.folderOf(item.to, &at.toName);
    const bool named = at.fromFolder >= 0 && at.toFolder >= 0;
    return moveNoted(
        item.from, item.to, paths.source, paths.destination, item.st, item.fromNote, item.toNote,
        d->job, [this](const QByteArray &path) { d->arrived(path); },
        [job = d->job] {
            if (job)
                job->addBytes(0);
        },
        named ? &at : nullptr);
}

void FileOps::MoveBatch::finish()
{
    d->stopPreparing();
    QList<SelfChangeRegistry::Token> unused;
    {
        std::lock_guard lock(d->mutex);
        for (qsizetype r = d->firstRun; r < d->runCount; ++r)
            Private::collectUnused(d->runs[size_t(r % MoveBatchRunsAhead)], d->next,
                                   d->items.size(), unused);
        d->firstRun = d->runCount;
        d->preparedEnd = d->items.size();
        d->next = d->items.size();
    }
    if (!unused.isEmpty())
        SelfChangeRegistry::shared().withdrawChanges(unused);
    d->fromFolder.close();
    d->toFolder.close();
    d->movingRun = -1;
    d->flushDates();
    if (d->dateWriter)
        d->dateWriter->waitUntilAllOperationsAreFinished();
}

namespace {

// The rename itself, once the item was looked up (`st`) and both ends were noted; withdraws the
// notes where neither path changed.
// A batch names both ends by their names in the folders it holds open (`at`).
Error renameLookedUp(const QByteArray &from, const QByteArray &to, const QString &source,
                     const QString &destination, const struct stat &st,
                     const SelfChangeRegistry::Token &fromNote,
                     const SelfChangeRegistry::Token &toNote, const RenameAt *at = nullptr)
{
    int result = at ? renameNoReplaceAt(*at) : renameNoReplace(from, to);
    if (result != 0 && errno == EEXIST)
        result = renameCaseOnly(from, to);
    if (result == 0)
        return {};
    int err = errno;
    if (err == EINVAL && !S_ISDIR(st.st_mode)) {
        if (link(from.constData(), to.constData()) == 0) {
            if (unlink(from.constData()) == 0)
                return {};
            err = errno;
            unlink(to.constData());
            withdraw(fromNote);
            return FileOps::errorForErrno(err, source, FileOps::Access::Write);
        }
        err = errno;
    } else if (err == EINVAL) {
        // A folder on a file system without RENAME_NOREPLACE: no rename here can be made safe.
        err = EOPNOTSUPP;
    }
    // Neither path changed (a case-only rename that failed half-way put the item back).
    withdraw(fromNote);
    withdraw(toNote);
    return FileOps::errorForErrno(err, renameErrorPath(err, from, source, destination),
                                  FileOps::Access::Write);
}

Error renameOne(const QString &source, const QString &destination, const QByteArray &from,
                const QByteArray &to, struct stat *st)
{
    if (Error error = checkMovable(from, to, source, destination, st))
        return error;
    const auto [fromNote, toNote] = touchRename(from, *st, to);
    return renameLookedUp(from, to, source, destination, *st, fromNote, toNote);
}

// Cleans paths as QDir::cleanPath does, cleaning a folder once for a run of items in it.
class FolderPathCleaner
{
public:
    QString clean(const QString &path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QStringView name = QStringView(path).mid(slash + 1);
        // Only a plain name after a folder can be joined to the folder's cleaned path.
        if (slash <= 0 || name.isEmpty() || name == u"." || name == u"..")
            return QDir::cleanPath(path);
        const QStringView folder = QStringView(path).left(slash);
        if (folder != m_folder) {
            m_folder = folder.toString();
            m_cleanFolder = QDir::cleanPath(m_folder);
        }
        if (!m_cleanFolder.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(path);
        // Cleaning only takes away: a folder as long as before was clean, and so is the path,
        // unless the folder is the root ("//name").
        if (m_cleanFolder.size() == slash && slash > 1)
            return path;
        return childPath(m_cleanFolder, name.toString());
    }

private:
    QString m_folder;
    QString m_cleanFolder;
};

} // namespace

Error FileOps::renameItem(const QString &source, const QString &destination)
{
    struct stat st
    { };
    return renameOne(source, destination, native(source), native(destination), &st);
}

namespace {

// A batch's items are looked up and noted a run at a time, shortly before their renames.
constexpr qsizetype RunLength = 64;

// One run of a batch, looked up and noted, ready for its renames.
struct PreparedRun
{
    struct Item
    {
        // The path the item goes to, as the batch names it.
        QString destination;
        QByteArray from;
        QByteArray to;
        struct stat st;
        bool found = false;
        // Where the names begin after their folders; 0 where a path names no item in a folder.
        qsizetype fromName = 0;
        qsizetype toName = 0;
    };
    qsizetype start = 0;
    qsizetype count = 0;
    std::vector<Item> items = std::vector<Item>(RunLength);
    QList<SelfChangeRegistry::Token> notes;
};

// A batch's renames as the batch reads them: pairs of paths, or items going into one folder under
// their own names. Those destinations are made where they are needed, by the thread that prepares
// the renames, not by the caller before the first rename. Copies share the lists.
class RenameBatch
{
public:
    explicit RenameBatch(const QList<FileOps::ItemRename> &renames)
        : m_renames(renames)
    { }
    RenameBatch(const QStringList &sources, const QString &folder)
        : m_sources(sources)
        , m_folder(folder)
        , m_intoFolder(true)
    { }

    qsizetype size() const { return m_intoFolder ? m_sources.size() : m_renames.size(); }
    const QString &source(qsizetype i) const
    {
        return m_intoFolder ? m_sources.at(i) : m_renames.at(i).source;
    }
    QString destination(qsizetype i) const
    {
        return m_intoFolder ? pathInFolder(m_folder, m_sources.at(i)) : m_renames.at(i).destination;
    }

private:
    QList<FileOps::ItemRename> m_renames;
    QStringList m_sources;
    QString m_folder;
    bool m_intoFolder = false;
};

// Where the item's name begins after its folder (with its slash), or 0.
qsizetype nameOffset(const QByteArray &path)
{
    const qsizetype name = path.lastIndexOf('/') + 1;
    return name > 0 && name < path.size() ? name : 0;
}

// The folder of the last items, held open for a run so that its items are looked up and renamed
// by name, with no walk of the folder's path each time. Opened afresh for each run, so that a
// folder renamed meanwhile is soon found by its path again.
class RunFolder
{
public:
    // -1 where the folder cannot be opened (the caller then goes by path).
    int open(const QByteArray &path, qsizetype nameOffset)
    {
        const QByteArrayView folder = QByteArrayView(path).first(nameOffset);
        if (!m_opened || folder != QByteArrayView(m_path)) {
            m_path = folder.toByteArray();
            m_fd = UniqueFd(::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            m_opened = true;
        }
        return m_fd ? m_fd.get() : -1;
    }
    void reset()
    {
        m_fd = UniqueFd();
        m_opened = false;
    }

private:
    QByteArray m_path;
    UniqueFd m_fd;
    bool m_opened = false;
};

void prepareRun(const RenameBatch &renames, qsizetype start, FolderPathCleaner &cleaner,
                QList<SelfChangeRegistry::ItemChange> &changes,
                const FileOps::InspectHandler &inspect, RunFolder &sources, PreparedRun &run)
{
    run.start = start;
    run.count = std::min(RunLength, renames.size() - start);
    changes.clear();
    sources.reset();
    for (qsizetype k = 0; k < run.count; ++k) {
        PreparedRun::Item &item = run.items[size_t(k)];
        item.destination = renames.destination(start + k);
        QString from = cleaner.clean(renames.source(start + k));
        QString to = cleaner.clean(item.destination);
        item.from = encodeFileName(from);
        item.to = encodeFileName(to);
        item.fromName = nameOffset(item.from);
        item.toName = nameOffset(item.to);
        const int folder = item.fromName > 0 ? sources.open(item.from, item.fromName) : -1;
        item.found = folder >= 0 ? fstatat(folder, item.from.constData() + item.fromName, &item.st,
                                           AT_SYMLINK_NOFOLLOW) == 0
                                 : lstat(item.from.constData(), &item.st) == 0;
        if (!item.found)
            continue;
        if (inspect)
            inspect(start + k);
        changes.append(
            {std::move(from), FileIdentity(quint64(item.st.st_dev), quint64(item.st.st_ino))});
        changes.append({std::move(to), FileIdentity()});
    }
    run.notes = SelfChangeRegistry::shared().noteChangesOfItems(changes);
    FileFacts &facts = FileFacts::shared();
    for (const SelfChangeRegistry::ItemChange &change : std::as_const(changes))
        facts.invalidate(change.path);
}

void renameRun(const RenameBatch &renames, PreparedRun &run, const FileOps::RenameHandler &done,
               const FileOps::InspectHandler &inspect)
{
    qsizetype note = 0;
    // The folders the items leave and enter, opened once for the run.
    RunFolder sources;
    RunFolder destinations;
    for (qsizetype k = 0; k < run.count; ++k) {
        const QString &source = renames.source(run.start + k);
        PreparedRun::Item &item = run.items[size_t(k)];
        const QString &destination = item.destination;
        FileOps::RenameOutcome outcome;
        if (!item.found) {
            // Missing when the run was looked up; an earlier rename of the batch may have put it
            // there since, so the single rename answers with a look-up of its own.
            if (inspect)
                inspect(run.start + k);
            outcome.error = renameOne(source, destination, item.from, item.to, &item.st);
            item.found = !outcome.error;
        } else {
            const SelfChangeRegistry::Token &fromNote = run.notes.at(note++);
            const SelfChangeRegistry::Token &toNote = run.notes.at(note++);
            if (S_ISDIR(item.st.st_mode) && isSameOrInside(item.to, item.from)) {
                withdraw(fromNote);
                withdraw(toNote);
                outcome.error =
                    makeError(FileWriteUnknownError,
                              tr("“%1” can't be moved into itself.").arg(displayName(source)),
                              destination, EINVAL);
            } else {
                RenameAt at;
                if (item.fromName > 0 && item.toName > 0) {
                    at.fromFolder = sources.open(item.from, item.fromName);
                    at.fromName = item.from.constData() + item.fromName;
                    at.toFolder = destinations.open(item.to, item.toName);
                    at.toName = item.to.constData() + item.toName;
                }
                const bool named = at.fromFolder >= 0 && at.toFolder >= 0;
                outcome.error = renameLookedUp(item.from, item.to, source, destination, item.st,
                                               fromNote, toNote, named ? &at : nullptr);
            }
        }
        if (item.found) {
            outcome.identity = FileIdentity(quint64(item.st.st_dev), quint64(item.st.st_ino));
            outcome.isDirectory = S_ISDIR(item.st.st_mode);
        }
        done(run.start + k, outcome);
    }
}

} // namespace

namespace {

void renameBatch(const RenameBatch &renames, const FileOps::RenameHandler &done,
                 const FileOps::InspectHandler &inspect = {})
{
    const qsizetype runs = (renames.size() + RunLength - 1) / RunLength;
    if (runs <= 1) {
        FolderPathCleaner cleaner;
        QList<SelfChangeRegistry::ItemChange> changes;
        RunFolder sources;
        PreparedRun run;
        for (qsizetype start = 0; start < renames.size(); start += RunLength) {
            prepareRun(renames, start, cleaner, changes, inspect, sources, run);
            renameRun(renames, run, done, inspect);
        }
        return;
    }
    // Many runs: a second thread looks up and notes the next runs while this one renames, a few
    // runs ahead (a few milliseconds of renames, well within the notes' retention). The renames
    // themselves and `done` stay on this thread, in order. This thread prepares the first run
    // itself while the other one starts: on a busy machine a new thread may wait milliseconds
    // for a core.
    constexpr qsizetype Slots = 8;
    PreparedRun slots[Slots];
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype prepared = 1;
    qsizetype renamed = 0;
    std::thread preparer([&] {
        FolderPathCleaner cleaner;
        QList<SelfChangeRegistry::ItemChange> changes;
        changes.reserve(2 * RunLength);
        RunFolder sources;
        for (qsizetype run = 1; run < runs; ++run) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return run - renamed < Slots; });
            }
            prepareRun(renames, run * RunLength, cleaner, changes, inspect, sources,
                       slots[run % Slots]);
            {
                std::lock_guard lock(mutex);
                prepared = run + 1;
            }
            changed.notify_all();
        }
    });
    {
        FolderPathCleaner cleaner;
        QList<SelfChangeRegistry::ItemChange> changes;
        RunFolder sources;
        prepareRun(renames, 0, cleaner, changes, inspect, sources, slots[0]);
    }
    for (qsizetype run = 0; run < runs; ++run) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return prepared > run; });
        }
        renameRun(renames, slots[run % Slots], done, inspect);
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            renamed = run + 1;
            // Woken once half the runs ahead are used up, then prepares all it may: a wake-up
            // per run would hand this thread's CPU to it run after run, and one at the last
            // moment leaves this thread waiting whenever the other is slow to be scheduled (a
            // busy machine).
            wake = prepared - renamed <= Slots / 2;
        }
        if (wake)
            changed.notify_all();
    }
    preparer.join();
}

} // namespace

void FileOps::renameItems(const QList<ItemRename> &renames, const RenameHandler &done,
                          const InspectHandler &inspect)
{
    renameBatch(RenameBatch(renames), done, inspect);
}

namespace {

// A rename cannot take the item there (another file system, or no safe rename): it is moved.
bool needsMoveInsteadOfRename(const Error &error)
{
    const auto underlying =
        error.userInfo().value(QLatin1String(UnderlyingErrorKey)).value<Error>();
    return underlying.is(PosixErrorDomain, EXDEV) || underlying.is(PosixErrorDomain, EOPNOTSUPP);
}

// The folder part of a clean path, without copying it.
QStringView folderPart(const QString &path)
{
    return QStringView(path).left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
}

} // namespace

namespace {

void moveBatch(const RenameBatch &moves, const FileOps::RenameHandler &done)
{
    static SerialQueue dateWriter(QStringLiteral("qb.fileops.movedates"));
    // Which items were renamed; the writer works out which of them changed folders, so that this
    // thread does nothing more per item than its rename.
    std::vector<bool> renamed(size_t(moves.size()), false);
    bool renamedAny = false;
    renameBatch(moves, [&](qsizetype index, const FileOps::RenameOutcome &outcome) {
        if (outcome.error && needsMoveInsteadOfRename(outcome.error)) {
            const QString destination = moves.destination(index);
            FileOps::RenameOutcome moved = outcome;
            moved.error = FileOps::moveItem(moves.source(index), destination);
            // Missing at its look-up, found by the rename itself: what arrived tells what it is.
            struct stat st
            { };
            if (!moved.error && !moved.identity.isValid() &&
                lstat(native(destination).constData(), &st) == 0)
                moved.isDirectory = S_ISDIR(st.st_mode);
            done(index, moved);
            return;
        }
        if (!outcome.error) {
            renamed[size_t(index)] = true;
            renamedAny = true;
        }
        done(index, outcome);
    });
    if (renamedAny)
        dateWriter.async([moves, renamed = std::move(renamed)] {
            for (qsizetype i = 0; i < moves.size(); ++i) {
                if (!renamed[size_t(i)])
                    continue;
                const QString destination = moves.destination(i);
                if (folderPart(moves.source(i)) != folderPart(destination))
                    FileFacts::recordDateAdded(destination);
            }
        });
}

} // namespace

void FileOps::moveItems(const QList<ItemRename> &moves, const RenameHandler &done)
{
    moveBatch(RenameBatch(moves), done);
}

void FileOps::moveItemsIntoFolder(const QStringList &sources, const QString &folder,
                                  const RenameHandler &done)
{
    moveBatch(RenameBatch(sources, folder), done);
}

Error FileOps::createFolder(const QString &path)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    if (mkdir(target.constData(), 0777) != 0) {
        const int err = errno;
        withdraw(note);
        return errorForErrno(err, path, Access::Write);
    }
    return {};
}

Error FileOps::createFileExclusively(const QString &path, const QByteArray &contents)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    UniqueFd fd(
        open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        const int err = errno;
        withdraw(note);
        return errorForErrno(err, path, Access::Write);
    }
    if (!writeAll(fd.get(), contents) || fd.close() != 0) {
        const int err = errno;
        unlink(target.constData());
        return errorForErrno(err, path, Access::Write);
    }
    return {};
}

Error FileOps::removeItem(const QString &path, Job *job)
{
    const QByteArray target = native(path);
    struct stat st
    { };
    if (lstat(target.constData(), &st) != 0)
        return errorForErrno(errno, path, Access::Write);
    const QByteArray parent = parentOf(target);
    const UniqueFd parentDir(open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentDir)
        return errorForErrno(errno, decoded(parent), Access::Write);
    return removeTree(parentDir.get(), target.constData() + target.lastIndexOf('/') + 1, target,
                      job);
}

Error FileOps::removeEmptyFolder(const QString &path)
{
    const QByteArray target = native(path);
    const SelfChangeRegistry::Token note = touch(target);
    if (rmdir(target.constData()) == 0)
        return {};
    const int err = errno;
    withdraw(note);
    if (err == ENOTEMPTY || err == EEXIST)
        return makeError(FileWriteUnknownError,
                         tr("The folder “%1” couldn't be removed because it isn't empty.")
                             .arg(displayName(path)),
                         path, err);
    return errorForErrno(err, path, Access::Write);
}

Error FileOps::stoppedError(const QString &path)
{
    return makeError(UserCancelledError, tr("The operation was stopped."), path, ECANCELED);
}

Error FileOps::errorForErrno(int err, const QString &path, Access access)
{
    const QString name = displayName(path);
    switch (err) {
    case ENOENT:
        return makeError(FileNoSuchFileError, tr("The file “%1” couldn't be found.").arg(name),
                         path, err);
    case EACCES:
    case EPERM:
        if (access == Access::Read)
            return makeError(FileReadNoPermissionError,
                             tr("The file “%1” couldn't be opened because you don't have "
                                "permission to view it.")
                                 .arg(name),
                             path, err);
        return makeError(FileWriteNoPermissionError,
                         tr("You don't have permission to change “%1”.").arg(name), path, err);
    case EEXIST:
    case ENOTEMPTY:
        return makeError(FileWriteFileExistsError,
                         tr("An item named “%1” already exists in this location.").arg(name), path,
                         err);
    case EROFS:
        return makeError(FileWriteVolumeReadOnlyError,
                         tr("“%1” couldn't be changed because the volume is read only.").arg(name),
                         path, err);
    case ENOSPC:
    case EDQUOT:
        return makeError(FileWriteOutOfSpaceError,
                         tr("There isn't enough space on the volume for “%1”.").arg(name), path,
                         err);
    case ENOTSUP:
        return makeError(FeatureUnsupportedError,
                         tr("The file system of “%1” doesn't support this operation.").arg(name),
                         path, err);
    case ENAMETOOLONG:
        return makeError(FileWriteInvalidFileNameError, tr("The name “%1” is too long.").arg(name),
                         path, err);
    case ECANCELED:
        return stoppedError(path);
    default:
        break;
    }
    const QString reason = QString::fromLocal8Bit(strerror(err));
    if (access == Access::Read)
        return makeError(FileReadUnknownError,
                         tr("The file “%1” couldn't be read: %2.").arg(name, reason), path, err);
    return makeError(FileWriteUnknownError, tr("“%1” couldn't be changed: %2.").arg(name, reason),
                     path, err);
}

void FileOps::setNoReplaceUnsupportedForTesting(bool unsupported)
{
    g_noReplaceUnsupported.store(unsupported, std::memory_order_relaxed);
}

} // namespace platform
