/*
 * Keeps a document's contents, its file and its change count in step. An edit moves the count and
 * starts the autosave timer; the timer or a save command takes a snapshot on the main thread, a
 * serial queue writes it, and the answer returns to the main thread, where the count drops by what
 * was written. Edits that the file cannot take go to a copy kept aside. Close, quit and revert can
 * use the same saves. Answers are taken in the order the saves were queued, since each one shifts
 * the counts of those behind it.
 */
#include "documents/Document.h"

#include "documents/BaseDocumentWindowController.h"
#include "documents/DocumentController.h"
#include "documents/DocumentVersions.h"
#include "documents/VersionsWindow.h"

#include "filemanager/model/DocumentNotices.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "documents/DocumentStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <utility>

Q_LOGGING_CATEGORY(lcAutosave, "quillbox.documents.autosave", QtInfoMsg)

namespace {

// One serial queue for the whole process: writes of different documents run one after another, and
// waiting for the queue also waits for the writes of other documents.
platform::SerialQueue &saveQueue()
{
    static platform::SerialQueue queue(
        QStringLiteral("Penwick-Works-Inc.QuillboxPlus.documents.save"));
    return queue;
}

// Tells every folder view of the process that a save made a new item at `path`. The event
// stream leaves out this process's own creations, so without this the views of that folder would
// not show a document saved there for the first time. Any thread.
void announceNewItem(const QString &path, bool isFolder)
{
    const QUrl url = isFolder ? platform::folderURL(path) : QUrl::fromLocalFile(path);
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForCreatedFileURL(
            url,
            LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                platform::folderURL(platform::parentPath(path)), nullptr),
            isFolder);
}

// Makes the folder `folder` (which must not exist) holding the wrapper's files; on failure
// nothing of it is left.
platform::Error createPackage(const QString &folder, const FileWrapper &wrapper)
{
    // A failure here returns without removing `folder`, which may then be somebody else's item.
    // The failures further down do remove it, because by then this call has made it.
    if (platform::Error error = platform::FileOps::createFolder(folder))
        return error;
    QSet<QString> madeFolders;
    for (auto it = wrapper.files.cbegin(); it != wrapper.files.cend(); ++it) {
        // A file read from a folder inside the package goes back into that folder.
        const QStringList parts = it.key().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Makes the inner folders from the top down, each once. For the key a/b/c.png the loop
        // makes a and then a/b and leaves c.png to the file step; a second key a/b/d.png finds
        // both in madeFolders. A key without a slash skips the loop.
        QString inner = folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            inner = platform::childPath(inner, parts[i]);
            if (madeFolders.contains(inner))
                continue;
            if (platform::Error error = platform::FileOps::createFolder(inner)) {
                platform::FileOps::removeItem(folder);
                return error;
            }
            madeFolders.insert(inner);
        }
        const QString file = folder + QLatin1Char('/') + it.key();
        if (platform::Error error = platform::FileOps::createFileExclusively(file, it.value())) {
            platform::FileOps::removeItem(folder);
            return error;
        }
    }
    return {};
}

platform::Error writePackage(const QString &path, const FileWrapper &wrapper)
{
    // The wrapper is captured by reference, which holds because placePackage calls the writer
    // before it returns and does not keep it.
    return Document::placePackage(
        path, [&wrapper](const QString &newPath) { return createPackage(newPath, wrapper); });
}

// Whether anything, a link included, stands at `path`.
bool itemExists(const QString &path)
{
    struct stat st
    { };
    return ::lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

// Reads the files in `folder` and the folders below it into `wrapper`, keyed by their paths
// below the package (`relative` is the folder's). Links to files are read as files; links to
// folders are not followed.
platform::Error readFolderFiles(const QString &folder, const QString &relative,
                                FileWrapper &wrapper)
{
    DIR *dir = ::opendir(platform::encodeFileName(folder).constData());
    if (!dir)
        return platform::FileOps::errorForErrno(errno, folder, platform::FileOps::Access::Read);
    // The names are collected and the folder closed before going deeper, so the recursion holds
    // one open folder at a time, however deep the package is.
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            names.append(platform::decodeFileName(name));
    }
    ::closedir(dir);
    for (const QString &name : std::as_const(names)) {
        const QString file = platform::childPath(folder, name);
        // A file img.png in the inner folder media gets the key media/img.png, the form that
        // createPackage splits again when the package is written.
        const QString key = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        const QByteArray native = platform::encodeFileName(file);
        struct stat st
        { };
        // An item that went away after the listing is left out rather than failing the whole read.
        if (::lstat(native.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (platform::Error error = readFolderFiles(file, key, wrapper))
                return error;
            continue;
        }
        // The lstat above saw a link as a link; stat now follows it. A link to a file passes as a
        // regular file, while a link to a folder, a dangling link, a socket or a pipe is skipped.
        // Opening a pipe could block the read.
        if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        QFile in;
        if (!platform::openForReading(in, file))
            return platform::FileOps::errorForErrno(EACCES, file, platform::FileOps::Access::Read);
        wrapper.files.insert(key, in.readAll());
    }
    return {};
}

} // namespace

// What a write needs, taken on the main thread and carried to the save queue.
struct Document::SaveRequest
{
    QString path;
    QByteArray data;
    std::optional<FileWrapper> wrapper;
    DeferredContents deferred;
    // True until one save since the file was last read has kept a version, so a run of autosaves
    // adds one version and not one for each write.
    bool keepVersion = false;
    QString storeKey;
    // The file as this document last read, wrote or moved it; a difference found at the time of
    // writing is a conflict.
    DiskState expected;
    bool ignoreConflict = false;

    struct Result
    {
        platform::Error error;
        DiskState state;
        bool conflict = false;
        bool removed = false;
        // Apart from `error`, because a version can be kept and the write after it still fail. The
        // next attempt must then not keep another.
        bool versionKept = false;
    };

    // Runs on the save queue, or on the main thread for a synchronous save, and uses only what the
    // request carries. The checks come before anything is touched: a missing file, then a
    // conflict, then the version, then the write.
    Result run() const
    {
        Result result;
        // Read now and not when the request was made, so a change by another program while the
        // request waited in the queue is still noticed.
        const DiskState now = diskStateOfPath(path);
        // No valid identity means that nothing could be found at the path. The save stops here, so
        // a file the user deleted is not made again by an autosave.
        if (!now.identity.isValid()) {
            result.removed = true;
            return result;
        }
        if (!ignoreConflict && now != expected) {
            result.conflict = true;
            return result;
        }
        if (keepVersion) {
            if (platform::Error error = DocumentVersions::keepVersion(path, storeKey)) {
                result.error = error;
                return result;
            }
            result.versionKept = true;
        }
        if (deferred.wrapper) {
            const std::optional<FileWrapper> made = deferred.wrapper();
            result.error = made ? writePackage(path, *made)
                                : platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4);
        } else {
            result.error = wrapper ? writePackage(path, *wrapper)
                                   : platform::FileOps::replaceFileContents(
                                         path, deferred.data ? deferred.data() : data);
        }
        // Read after the write, since writing changes the time and can change the identity. The
        // next save expects this state; the one from before would look like a conflict.
        result.state = diskStateOfPath(path);
        return result;
    }
};

// What a save handed to the save queue answers: written there before the answer is posted, read
// on the main thread when it arrives, or sooner by a synchronous save that waited for the queue.
struct Document::SaveAnswer
{
    // The change count the save wrote, less what saves answered since took off; none once the
    // changes were counted afresh after it started.
    std::optional<qint64> changeCount;
    SaveRequest::Result result;
    // The posted delivery and a synchronous save that waited can both bring the same answer.
    // Whichever comes second finds this set and does nothing.
    bool delivered = false;
};

// The contents as a write takes them: the data, or a package's files, or either made on the save
// queue from a snapshot.
struct Document::CopyContents
{
    QByteArray data;
    std::optional<FileWrapper> wrapper;
    DeferredContents deferred;

    // Writes them as a kept copy at `path`, in place of an earlier one there. Any thread.
    platform::Error write(const QString &path) const
    {
        // Works on local copies, as the method is const. Deferred contents are made here, on the
        // calling thread, and take the place of the stored ones.
        std::optional<FileWrapper> package = wrapper;
        QByteArray bytes = data;
        if (deferred.wrapper) {
            package = deferred.wrapper();
            if (!package)
                return platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4);
        } else if (deferred.data) {
            bytes = deferred.data();
        }
        // A package is announced to the folder views by placePackage; for a plain file this is
        // done below, and only when the file is new.
        if (package)
            return writePackage(path, *package);
        if (itemExists(path))
            return platform::FileOps::replaceFileContents(path, bytes);
        platform::Error error = platform::FileOps::createFileExclusively(path, bytes);
        if (!error)
            announceNewItem(path, false);
        return error;
    }
};

Document::QuestionScope::QuestionScope(Document *document)
    : m_document(document)
{
    // A count and not a flag, so one question can open while another is still up. Autosave writes
    // nothing while it is above zero.
    if (m_document)
        ++m_document->m_questionsOpen;
}

Document::QuestionScope::~QuestionScope()
{
    if (m_document)
        --m_document->m_questionsOpen;
}

Document::Document(QObject *parent)
    : QObject(parent)
    , m_autosaveTimer(new QTimer(this))
{
    // Single-shot, so nothing more is written until an edit, a save that left edits behind or a
    // postponed attempt starts it again.
    m_autosaveTimer->setSingleShot(true);
    connect(m_autosaveTimer, &QTimer::timeout, this, &Document::autosaveTimerFired);
    // Undo and redo reach the count through these signals. An edit itself is not seen from here
    // and has to be reported with updateChangeCount(ChangeDone).
    connect(&m_undoManager, &platform::UndoManager::didUndoChange, this,
            [this] { updateChangeCount(ChangeUndone); });
    connect(&m_undoManager, &platform::UndoManager::didRedoChange, this,
            [this] { updateChangeCount(ChangeRedone); });
}

Document::~Document()
{
    if (m_watcher)
        m_watcher->invalidate();
}

void Document::setFileURL(const QUrl &url)
{
    if (url == m_fileURL)
        return;
    const QUrl old = m_fileURL;
    // Stored before the signal, so a window that retitles itself in answer to it already reads the
    // new name.
    m_fileURL = url;
    Q_EMIT fileURLChanged(old, url);
}

QString Document::displayName() const
{
    if (m_fileURL.isEmpty())
        return documentsText("Untitled");
    return platform::lastPathComponent(m_fileURL.toLocalFile());
}

// Describes what is at `path` by device and inode, modification time and size, so that both a file
// rewritten in place and one replaced by another can be told from the file known before. Links are
// followed. An empty path or a failed stat gives a default state, whose identity callers test with
// isValid().
Document::DiskState Document::diskStateOfPath(const QString &path)
{
    struct stat st
    { };
    if (path.isEmpty() || ::stat(platform::encodeFileName(path).constData(), &st) != 0)
        return {};
    DiskState state;
    state.identity = platform::FileIdentity(quint64(st.st_dev), quint64(st.st_ino));
    // Seconds and nanoseconds in one number: 5 s and 20 ns give 5000000020. Two writes within the
    // same second can thus still differ.
    state.modifiedNanoseconds = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    state.size = qint64(st.st_size);
    return state;
}

// Lets `write` build the package under a hidden name in the same folder, and only then puts it at
// `path`. A failed build therefore leaves the old package as it was, and the final rename stays
// within one folder.
platform::Error Document::placePackage(const QString &path, const PackageWriter &write)
{
    const QString folder = platform::parentPath(path);
    const QString name = platform::lastPathComponent(path);
    QString side;
    platform::Error error;
    // Another random name is tried only when the last one was already taken; other errors end the
    // loop at once. For /d/Notes.rtfd and the random number 255 the side name is
    // /d/.Notes.rtfd.qbsave-73, as 255 is 73 in base 36.
    for (int attempt = 0; attempt < 16; ++attempt) {
        side =
            platform::childPath(folder,
                                QLatin1Char('.') + name + QLatin1String(".qbsave-") +
                                    QString::number(QRandomGenerator::global()->generate64(), 36));
        error = write(side);
        if (error.code() != platform::FileWriteFileExistsError)
            break;
    }
    if (error)
        return error;
    // Must be asked before the new package goes in, because afterwards something stands at `path`
    // in either case.
    const bool replacing = itemExists(path);
    error = replacing ? platform::FileOps::replaceItemWithPackage(path, side)
                      : platform::FileOps::renameItem(side, path);
    if (!error && !replacing)
        announceNewItem(path, true);
    // What is beside now is the new package, or the old one where only its removal failed.
    if (error && itemExists(side))
        platform::FileOps::removeItem(side);
    return error;
}

bool Document::isPackageType(const QString &) const
{
    return false;
}

// What stands at the path decides the form, not `type`: a folder is read into a wrapper, anything
// else is opened as a file. A missing item fails the stat, goes on to the open and is reported
// from there.
bool Document::readFromURL(const QUrl &url, const QString &type, platform::Error *error)
{
    const QString path = url.toLocalFile();
    struct stat st
    { };
    if (::stat(platform::encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        FileWrapper wrapper;
        if (platform::Error failed = readFolderFiles(path, QString(), wrapper)) {
            platform::setError(error, failed);
            return false;
        }
        return readFromFileWrapper(wrapper, type, error);
    }
    QFile in;
    if (!platform::openForReading(in, path)) {
        // Only a missing file keeps its own error; any other failure to open is reported as a lack
        // of access.
        platform::setError(error,
                           platform::FileOps::errorForErrno(errno == ENOENT ? ENOENT : EACCES, path,
                                                            platform::FileOps::Access::Read));
        return false;
    }
    return readFromData(in.readAll(), type, error);
}

bool Document::readFromData(const QByteArray &, const QString &, platform::Error *error)
{
    platform::setError(error,
                       platform::Error(QStringLiteral("NSCocoaErrorDomain"), 259,
                                       documentsText("The file couldn't be opened.")));
    return false;
}

bool Document::readFromFileWrapper(const FileWrapper &, const QString &type, platform::Error *error)
{
    return readFromData({}, type, error);
}

QByteArray Document::dataOfType(const QString &, platform::Error *error) const
{
    platform::setError(error,
                       platform::Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                                       documentsText("The document could not be saved.")));
    return {};
}

// Leaves `error` alone. takeContents turns a missing wrapper without an error into the general
// save error.
std::optional<FileWrapper> Document::fileWrapperOfType(const QString &, platform::Error *) const
{
    return std::nullopt;
}

// Empty means that the contents have to be taken on the main thread; takeContents tests for that.
Document::DeferredContents Document::deferredContentsOfType(const QString &) const
{
    return {};
}

// The count is the distance from the saved contents, and it may be negative. After a save it is 0;
// undoing an older edit gives -1, which is edited too, and redoing it gives 0 again, so the
// document is unedited without another save.
void Document::updateChangeCount(ChangeType change)
{
    switch (change) {
    case ChangeDone:
    case ChangeRedone:
        ++m_changeCount;
        break;
    case ChangeUndone:
        --m_changeCount;
        break;
    case ChangeCleared:
        // The contents are a file's now: the copy kept aside has nothing more to hold.
        countChangesAfresh();
        discardAutosavedCopy();
        break;
    }
    setEdited(isDocumentEdited());
    if (change != ChangeCleared)
        scheduleAutosave();
}

bool Document::isDocumentEdited() const
{
    // A document whose file was removed counts as edited even at 0, since no file holds its
    // contents any more.
    return m_changeCount != 0 || (m_fileRemoved && !m_fileURL.isEmpty());
}

void Document::countChangesAfresh()
{
    // Saves under way wrote contents that belong to the old count. Their figures are cleared, or
    // their answers would be subtracted from a count they have nothing to do with.
    m_changeCount = 0;
    for (const std::shared_ptr<SaveAnswer> &answer : std::as_const(m_answersDue))
        answer->changeCount.reset();
}

void Document::setEdited(bool edited)
{
    // m_wasEdited is the state last told. Callers may call this after each possible change; titles
    // and the signal follow only when the state turns.
    if (edited == m_wasEdited)
        return;
    m_wasEdited = edited;
    for (BaseDocumentWindowController *controller : windowControllers())
        controller->synchronizeWindowTitleWithDocumentName();
    Q_EMIT documentEditedChanged(edited);
}

void Document::scheduleAutosave()
{
    if (m_closed || !autosavesInPlace() || m_autosavePaused || !isDocumentEdited())
        return;
    // Starting a running timer restarts it, so the write waits until the edits have paused for the
    // whole delay.
    m_autosaveTimer->start(m_autosaveDelay);
}

bool Document::autosavesToFile() const
{
    return !m_fileURL.isEmpty() && !m_fileRemoved && autosavesInPlace();
}

void Document::autosaveTimerFired()
{
    if (m_savesInFlight > 0 || m_questionsOpen > 0) {
        // One write at a time, the next following this one; and none while the user decides
        // about the edits (a Revert must find the file as it was).
        m_autosaveTimer->start(m_autosaveDelay);
        return;
    }
    // The edits may have been undone or saved since the timer was started.
    if (!isDocumentEdited())
        return;
    // Edits no file can take now are kept aside, so that a program that ends unasked (the
    // display gone) loses none of them.
    if (!autosavesToFile() || !mayWriteOverFile(true)) {
        updateAutosavedCopy();
        return;
    }
    // A failure here (text the file's encoding cannot hold) was told; the edits are kept aside.
    if (!startSave(false, false, nullptr) && isDocumentEdited())
        updateAutosavedCopy();
}

// Takes the contents now and writes them at once if `synchronous`, else on the save queue. For a
// queued save true means only that it was handed over; its outcome goes to saveFinished. For a
// synchronous one true means written, and false covers an error, a conflict and a removed file,
// the last two without setting `error`.
bool Document::startSave(bool synchronous, bool ignoreConflict, platform::Error *error)
{
    if (synchronous && !m_answersDue.isEmpty()) {
        // The saves handed to the queue before this one write first: their answers, still on
        // their way to the main queue, are taken now, so that this one expects the file they
        // left and counts from what they wrote. This save counts as under way meanwhile, so that
        // a closed document is not let go before it.
        saveQueue().waitUntilAllOperationsAreFinished();
        ++m_savesInFlight;
        // A copy, because deliverAnswer takes each answer out of m_answersDue while this loop
        // runs.
        const QList<std::shared_ptr<SaveAnswer>> due = m_answersDue;
        for (const std::shared_ptr<SaveAnswer> &answer : due)
            deliverAnswer(answer);
        --m_savesInFlight;
    }
    // This save takes the edits the timer was waiting for.
    m_autosaveTimer->stop();
    // A refusal is returned as a cancellation and not passed to saveFinished, so no failure is
    // shown. reviewForQuit recognises it by that error.
    if (!mayWriteOverFile(false)) {
        platform::setError(error,
                           platform::Error(QString::fromLatin1(platform::CocoaErrorDomain),
                                           platform::UserCancelledError));
        return false;
    }
    SaveRequest request;
    request.path = m_fileURL.toLocalFile();
    platform::Error snapshotError;
    if (std::optional<CopyContents> contents = takeContents(&snapshotError)) {
        request.data = std::move(contents->data);
        request.wrapper = std::move(contents->wrapper);
        request.deferred = std::move(contents->deferred);
    }
    if (snapshotError) {
        // Told like any failed write. It comes before m_savesInFlight is raised, so there is
        // nothing to lower, and without a count, so the edits stay counted.
        saveFinished(snapshotError, std::nullopt, m_diskState, false, false);
        platform::setError(error, snapshotError);
        return false;
    }
    request.keepVersion = autosavesInPlace() && !m_versionKept;
    request.storeKey =
        request.keepVersion ? DocumentVersions::storeKeyForFile(request.path) : QString();
    request.expected = m_diskState;
    request.ignoreConflict = ignoreConflict;
    // Belongs to the snapshot just taken. Edits made while the write is under way raise
    // m_changeCount but not this figure, and so stay counted as unsaved.
    const qint64 savedChangeCount = m_changeCount;
    ++m_savesInFlight;
    if (m_watcher) {
        // Our own rename over the file would read as its removal.
        m_watcher->invalidate();
        m_watcher.reset();
    }

    if (synchronous) {
        // The write below runs on this thread, outside the queue, so queued writes, those of the
        // kept copy included, have to end first.
        saveQueue().waitUntilAllOperationsAreFinished();
        const SaveRequest::Result result = request.run();
        if (result.versionKept)
            m_versionKept = true;
        // Keeps presentConflictAlert silent; the caller of a synchronous save deals with the
        // conflict.
        const QScopedValueRollback quiet(m_savingSynchronously, true);
        // Lowered before saveFinished, which ends a closed document once no save is under way.
        --m_savesInFlight;
        saveFinished(result.error, savedChangeCount, result.state, result.conflict, result.removed);
        if (result.error)
            platform::setError(error, result.error);
        return !result.error && !result.conflict && !result.removed;
    }

    // Shared by the queue, the posted delivery and m_answersDue, so it stays alive whichever of
    // them lets go first.
    auto answer = std::make_shared<SaveAnswer>();
    answer->changeCount = savedChangeCount;
    m_answersDue.push_back(answer);
    QPointer<Document> self(this);
    // The queue only carries `self` along; it is tested on the main thread, where the document
    // lives. The write goes ahead even if the document has gone, as the request holds all it
    // needs.
    saveQueue().addOperation([request = std::move(request), self, answer] {
        answer->result = request.run();
        platform::mainQueue().async([self, answer] {
            if (self)
                self->deliverAnswer(answer);
        });
    });
    return true;
}

void Document::deliverAnswer(const std::shared_ptr<SaveAnswer> &answer)
{
    if (answer->delivered)
        return;
    // Marked and taken off the list before saveFinished. That call can show an alert or emit
    // signals, during which the posted delivery may arrive, and its loop over m_answersDue must
    // meet only the other saves.
    answer->delivered = true;
    m_answersDue.removeOne(answer);
    const SaveRequest::Result &result = answer->result;
    if (result.versionKept)
        m_versionKept = true;
    --m_savesInFlight;
    saveFinished(result.error, answer->changeCount, result.state, result.conflict, result.removed);
}

// Takes the outcome of a save in a fixed order: removed file, conflict, error, success. A success
// without a count, because the changes were counted afresh meanwhile, alters neither the count nor
// the known disk state. In the end the watcher that startSave dropped is set up again, and a
// closed document whose last save this was is let go.
void Document::saveFinished(const platform::Error &error, std::optional<qint64> savedChangeCount,
                            const DiskState &state, bool conflict, bool removed)
{
    if (removed) {
        m_fileRemoved = true;
        setEdited(isDocumentEdited());
    } else if (conflict) {
        // Paused before anyone is told, so that no timed save starts while the user has not chosen
        // a version.
        m_autosavePaused = true;
        Q_EMIT conflictDetected();
        presentConflictAlert();
    } else if (error) {
        Q_EMIT saveFailed(error);
        // One message for a run of failures; the next success clears it.
        if (!m_errorShown && !m_reportsNoSaveError) {
            m_errorShown = true;
            platform::beep();
            platform::Alert::presentError(error, windowForSheet());
        }
    } else if (savedChangeCount) {
        m_errorShown = false;
        m_diskState = state;
        // Suppose one save was queued at count 5 and another at 7. The first answer takes the
        // count from 7 to 2 and the second save's figure from 7 to 2; the second answer then takes
        // the count to 0. Without the loop below it would end at -5.
        m_changeCount -= *savedChangeCount;
        // Saves still under way count from the text this one wrote now.
        for (const std::shared_ptr<SaveAnswer> &answer : std::as_const(m_answersDue)) {
            if (answer->changeCount)
                *answer->changeCount -= *savedChangeCount;
        }
        setEdited(isDocumentEdited());
        Q_EMIT didSave();
        // Edits made during the write need another save. With none left the file holds everything,
        // and the copy kept aside has served its purpose.
        if (isDocumentEdited())
            scheduleAutosave();
        else
            discardAutosavedCopy();
    }
    if (!m_fileRemoved && !m_fileURL.isEmpty() && !m_closed)
        startWatching();
    if (m_closed && m_savesInFlight == 0)
        finishClose();
}

void Document::presentConflictAlert()
{
    // A synchronous save (quit) asks its own question.
    if (m_conflictAlertShown || m_closed || m_savingSynchronously)
        return;
    m_conflictAlertShown = true;
    platform::beep();
    platform::Alert alert;
    alert.setMessageText(
        documentsText("The file “%1” has been changed by another application.").arg(displayName()));
    alert.setInformativeText(
        documentsText("Click Keep This Version to save your changes over it, or Revert to read the "
                      "version on disk."));
    alert.addButtonWithTitle(documentsText("Keep This Version"));
    alert.addButtonWithTitle(documentsText("Revert"));
    QPointer<Document> self(this);
    // The sheet returns at once and the answer comes later, when the document may be gone. Until
    // then m_conflictAlertShown prevents a second alert.
    alert.beginSheetModalForWindow(windowForSheet(), [self](int response) {
        if (!self)
            return;
        self->m_conflictAlertShown = false;
        self->resolveConflict(response == platform::Alert::FirstButtonReturn);
    });
}

void Document::resolveConflict(bool keepThisVersion)
{
    // Lifted before either choice, since autosave is not scheduled while it is set.
    m_autosavePaused = false;
    if (keepThisVersion) {
        // The conflict is ignored for this one save; its answer records the new disk state, and
        // later saves compare with that.
        startSave(m_closed, true, nullptr);
        return;
    }
    platform::Error error;
    if (!revertToContentsOfURL(m_fileURL, m_fileType, &error)) {
        platform::beep();
        platform::Alert::presentError(error, windowForSheet());
    }
}

void Document::startWatching()
{
    // Does nothing while a watcher is set. To watch another URL the old one has to be dropped
    // first, as moveToURL does.
    if (m_watcher)
        return;
    QPointer<Document> self(this);
    std::shared_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> watcher;
    watcher = LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(
        m_fileURL, [self](const QUrl &newURL) {
            if (self)
                self->watcherReported(newURL);
        });
    m_watcher = watcher;
}

// An empty `newURL` stands for a removed file, another one for its new place after a rename. The
// watcher is dropped in both cases and a new one made where there is still a file to watch.
void Document::watcherReported(const QUrl &newURL)
{
    if (m_watcher) {
        m_watcher->invalidate();
        m_watcher.reset();
    }
    // saveFinished sets up a new watcher after a save, and a closed document needs none.
    if (m_savesInFlight > 0 || m_closed)
        return;
    if (newURL.isEmpty()) {
        // Something still stands at the path, as when another program saved by renaming a new file
        // over the old one. It is watched again, and the next save finds the difference from
        // m_diskState.
        if (diskStateOfPath(m_fileURL.toLocalFile()).identity.isValid()) {
            startWatching();
            return;
        }
        m_fileRemoved = true;
        m_autosaveTimer->stop();
        setEdited(isDocumentEdited());
        return;
    }
    // m_diskState stays, as a rename changes neither the identity nor the modification time or
    // size.
    setFileURL(newURL);
    startWatching();
}

// To be called once the contents were read from m_fileURL: it makes the file's present state the
// one that saves expect, and has the next save keep a version first.
void Document::noteFileRead()
{
    m_diskState = diskStateOfPath(m_fileURL.toLocalFile());
    m_fileRemoved = false;
    m_versionKept = false;
    startWatching();
}

void Document::makeWindowControllers() { }

void Document::addWindowController(BaseDocumentWindowController *controller)
{
    if (!controller || m_windowControllers.contains(controller))
        return;
    m_windowControllers.append(controller);
    controller->setDocument(this);
}

QList<BaseDocumentWindowController *> Document::windowControllers() const
{
    QList<BaseDocumentWindowController *> controllers;
    for (const QPointer<BaseDocumentWindowController> &controller : m_windowControllers) {
        if (controller)
            controllers.append(controller);
    }
    return controllers;
}

void Document::showWindows()
{
    for (BaseDocumentWindowController *controller : windowControllers())
        controller->showWindow();
}

QWidget *Document::windowForSheet() const
{
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    // Builds the first controller's window if it has none yet, so this is more than a lookup.
    return controllers.isEmpty() ? nullptr : controllers.first()->window();
}

bool Document::revertToContentsOfURL(const QUrl &url, const QString &type, platform::Error *error)
{
    // A write under way finishes first, and its answer is taken now: what is read is what it
    // left, and its answer cannot count the contents read as written.
    if (!m_answersDue.isEmpty()) {
        saveQueue().waitUntilAllOperationsAreFinished();
        // A copy again, as each delivery shortens m_answersDue.
        const QList<std::shared_ptr<SaveAnswer>> due = m_answersDue;
        for (const std::shared_ptr<SaveAnswer> &answer : due)
            deliverAnswer(answer);
    }
    // The state being left is written first, so a revert never loses it.
    if (isDocumentEdited() && !m_fileURL.isEmpty() && autosavesInPlace() && !m_autosavePaused &&
        !m_fileRemoved && url != m_fileURL)
        saveSynchronously(nullptr);
    if (!readFromURL(url, type, error))
        return false;
    // The undo steps belong to the contents just replaced. They go only after a successful read; a
    // failed one leaves them and the count as they were.
    m_undoManager.removeAllActions();
    if (url == m_fileURL) {
        m_diskState = diskStateOfPath(url.toLocalFile());
        m_fileRemoved = false;
        updateChangeCount(ChangeCleared);
    } else {
        // Contents from elsewhere (a version): they become the file's with the next autosave.
        countChangesAfresh();
        // From 0 to 1: the document is edited, which starts the autosave timer.
        updateChangeCount(ChangeDone);
    }
    return true;
}

bool Document::saveSynchronously(platform::Error *error)
{
    if (m_fileURL.isEmpty())
        return false;
    return startSave(true, false, error);
}

// Writes at once on the calling thread, without the save queue, and makes `url` the document's
// file. Nothing of the document's state changes until the write has succeeded, so a failure leaves
// it with its old file and its edits.
bool Document::saveToURL(const QUrl &url, platform::Error *error)
{
    const QString path = url.toLocalFile();
    platform::Error snapshotError;
    const QByteArray data = dataOfType(m_fileType, &snapshotError);
    if (snapshotError) {
        platform::setError(error, snapshotError);
        return false;
    }
    // Decides between replacing and creating, and is asked before the write, because afterwards
    // the file exists in either case.
    const bool replacing = diskStateOfPath(path).identity.isValid();
    platform::Error writeError = replacing ? platform::FileOps::replaceFileContents(path, data)
                                           : platform::FileOps::createFileExclusively(path, data);
    if (writeError) {
        platform::setError(error, writeError);
        return false;
    }
    if (!replacing)
        announceNewItem(path, false);
    setFileURL(url);
    m_fileRemoved = false;
    // The file holds this document's own contents, so the next autosave has no earlier version to
    // keep.
    m_versionKept = true;
    m_diskState = diskStateOfPath(path);
    updateChangeCount(ChangeCleared);
    startWatching();
    return true;
}

void Document::browseDocumentVersions()
{
    if (m_fileURL.isEmpty())
        return;
    auto *window = new VersionsWindow(this, windowForSheet());
    window->show();
    window->raise();
    window->activateWindow();
}

// Carries the contents over as data, the way a save and a read would, into a new untitled
// document. Unsaved edits go along, and the original and its file are not touched. Without a
// controller it returns null and leaves `error` alone.
Document *Document::duplicateDocument(platform::Error *error)
{
    if (!m_controller)
        return nullptr;
    platform::Error snapshotError;
    const QByteArray data = dataOfType(m_fileType, &snapshotError);
    if (snapshotError) {
        platform::setError(error, snapshotError);
        return nullptr;
    }
    Document *copy = m_controller->makeUntitledDocumentOfType(m_fileType, error);
    if (!copy)
        return nullptr;
    if (!copy->readFromData(data, m_fileType, error)) {
        m_controller->removeDocument(copy);
        copy->deleteLater();
        return nullptr;
    }
    // The count of 1 marks the copy as edited, since no file holds it yet.
    copy->updateChangeCount(ChangeDone);
    m_controller->addDocument(copy);
    copy->makeWindowControllers();
    copy->showWindows();
    return copy;
}

bool Document::moveToURL(const QUrl &url, platform::Error *error)
{
    if (m_fileURL.isEmpty())
        return false;
    // Dropped before the move, which would otherwise be reported back as a rename by somebody
    // else. A failed move sets it up again for the old place.
    if (m_watcher) {
        m_watcher->invalidate();
        m_watcher.reset();
    }
    const QUrl old = m_fileURL;
    if (platform::Error moveError =
            platform::FileOps::moveItem(old.toLocalFile(), url.toLocalFile())) {
        platform::setError(error, moveError);
        startWatching();
        return false;
    }
    setFileURL(url);
    // Read again because a move to another file system makes a new file with another identity.
    m_diskState = diskStateOfPath(url.toLocalFile());
    lhfmk_postDocumentWasRenamed(this, old, url);
    startWatching();
    return true;
}

bool Document::canClose()
{
    if (!isDocumentEdited())
        return true;
    // No question here: close() writes these edits itself.
    if (!m_fileURL.isEmpty() && !m_fileRemoved && autosavesInPlace())
        return true;
    return askToSaveBeforeClosing();
}

// True means that the document may go: saved to a place the user chose, or its changes given up.
// Cancel, or a save that was cancelled or failed, gives false.
bool Document::askToSaveBeforeClosing(const QString &informativeText)
{
    platform::Alert alert;
    alert.setMessageText(documentsText("Do you want to save the changes made to the document “%1”?")
                             .arg(displayName()));
    const QString lost = documentsText("Your changes will be lost if you don't save them.");
    alert.setInformativeText(informativeText.isEmpty() ? lost
                                                       : informativeText + QLatin1Char(' ') + lost);
    alert.addButtonWithTitle(documentsText("Save…"));
    alert.addButtonWithTitle(documentsText("Don't Save"));
    alert.addButtonWithTitle(documentsText("Cancel"));
    int response = 0;
    {
        const QuestionScope asking(this);
        response = alert.runModal();
    }
    if (response == platform::Alert::SecondButtonReturn) {
        // The user chose to let the changes go.
        countChangesAfresh();
        // With the mark left in place isDocumentEdited would stay true even at count 0, and the
        // user would be asked again.
        m_fileRemoved = false;
        setEdited(false);
        discardAutosavedCopy();
        return true;
    }
    if (response != platform::Alert::FirstButtonReturn)
        return false;
    return saveToLocationChosenByUser();
}

bool Document::saveToLocationChosenByUser()
{
    const QUrl url = m_controller ? m_controller->saveLocationForDocument(this) : QUrl();
    if (url.isEmpty())
        return false;
    platform::Error error;
    if (!saveToURL(url, &error)) {
        platform::beep();
        platform::Alert::presentError(error, windowForSheet());
        return false;
    }
    return true;
}

void Document::saveDocument()
{
    if (m_fileURL.isEmpty() || m_fileRemoved) {
        saveToLocationChosenByUser();
        return;
    }
    if (!isDocumentEdited())
        return;
    bool ignoreConflict = false;
    if (m_autosavePaused) {
        // 0 keeps this version, 1 reverts, 2 cancels. Only 0 goes on to the save, which then
        // ignores the conflict.
        const int answer = askAboutChangedFile(true);
        if (answer == 1)
            resolveConflict(false);
        if (answer != 0)
            return;
        m_autosavePaused = false;
        ignoreConflict = true;
    }
    // Written as autosave writes, only now: failures and conflicts are told the same way.
    startSave(false, ignoreConflict, nullptr);
}

// Starts a last save, takes the windows away and leaves the object alive until that save has
// answered. finishClose then runs from saveFinished, or from here when no save is under way.
void Document::close()
{
    if (m_closed)
        return;
    if (m_autosavePaused && isDocumentEdited()) {
        // The user decides now whether the other program's version or ours stays.
        if (askAboutChangedFile(false) == 0) {
            m_autosavePaused = false;
            startSave(false, true, nullptr);
        }
    } else if (isDocumentEdited() && autosavesInPlace() && !m_fileURL.isEmpty() && !m_fileRemoved) {
        startSave(false, false, nullptr);
    }
    // Set after the last save was started and before the windows go. From here on nothing is
    // scheduled or watched, and a second close() returns at once.
    m_closed = true;
    m_autosaveTimer->stop();
    if (m_watcher) {
        m_watcher->invalidate();
        m_watcher.reset();
    }
    for (BaseDocumentWindowController *controller : windowControllers())
        controller->closeWindowForDocumentClose();
    if (!m_fileURL.isEmpty())
        lhfmk_noteDocumentRemoved(m_fileURL, false);
    Q_EMIT didClose();
    if (m_savesInFlight == 0)
        finishClose();
}

void Document::finishClose()
{
    // A document that is still edited keeps its copy aside, as that may be the one place holding
    // the changes.
    if (!isDocumentEdited())
        discardAutosavedCopy();
    if (m_controller)
        m_controller->removeDocument(this);
    // Not deleted at once, since this can run inside saveFinished or close, which are still using
    // the object.
    deleteLater();
}

// Returns the place of the chosen button: 0 for Keep This Version, 1 for Revert and 2 for Cancel,
// which is there only with `withCancel`.
int Document::askAboutChangedFile(bool withCancel)
{
    platform::Alert alert;
    alert.setMessageText(
        documentsText("The file “%1” has been changed by another application.").arg(displayName()));
    alert.setInformativeText(
        documentsText("Click Keep This Version to save your changes over it, or Revert to read the "
                      "version on disk."));
    alert.addButtonWithTitle(documentsText("Keep This Version"));
    alert.addButtonWithTitle(documentsText("Revert"));
    if (withCancel)
        alert.addButtonWithTitle(documentsText("Cancel"));
    const QuestionScope asking(this);
    return alert.runModal() - platform::Alert::FirstButtonReturn;
}

// True lets the program quit as far as this document goes. Edits are saved to the file where that
// is possible; otherwise the cause of the failure decides which question follows.
bool Document::reviewForQuit()
{
    if (!isDocumentEdited())
        return true;
    if (m_fileURL.isEmpty() || m_fileRemoved || !autosavesInPlace())
        return askToSaveBeforeClosing();
    bool ignoreConflict = false;
    if (m_autosavePaused) {
        const int answer = askAboutChangedFile(true);
        // The other program's version stays in the file, so nothing is written.
        if (answer == 1)
            return true;
        if (answer != 0)
            return false;
        ignoreConflict = true;
        m_autosavePaused = false;
    }
    platform::Error error;
    {
        // This method tells the failure in its own question, so saveFinished must not show a
        // message as well.
        const QScopedValueRollback quiet(m_reportsNoSaveError, true);
        if (startSave(true, ignoreConflict, &error))
            return true;
    }
    if (m_fileRemoved)
        return askToSaveBeforeClosing();
    // The save ran into a conflict that was not known before. The second round asks about it and,
    // if this version is kept, saves with the conflict ignored, so it cannot end here again.
    if (m_autosavePaused)
        return reviewForQuit();
    // The user declined to write over the file; saved as a copy instead, nothing is left to lose.
    if (error.is(platform::CocoaErrorDomain, platform::UserCancelledError))
        return !isDocumentEdited();
    // The file cannot be written (no permission, a full disk): the user saves the document
    // elsewhere, lets the changes go or keeps the program running.
    return askToSaveBeforeClosing(
        documentsText("It could not be saved to its file: %1").arg(error.localizedDescription()));
}

// True when nothing would be lost: no edits, a save to the file, or a copy kept aside. `copyPath`
// is set only in the last case, which tells the caller where the edits went.
bool Document::keepForQuitWithoutAsking(QString *copyPath, platform::Error *error)
{
    if (!isDocumentEdited())
        return true;
    const QScopedValueRollback quiet(m_reportsNoSaveError, true);
    // A file changed elsewhere keeps the other program's version; one that cannot be held exactly
    // is written over only with consent; neither is asked for now.
    if (!m_fileURL.isEmpty() && !m_fileRemoved && !m_autosavePaused && autosavesInPlace() &&
        mayWriteOverFileWithoutAsking() && startSave(true, false, nullptr))
        return true;
    return keepAutosavedCopy(copyPath, error);
}

bool Document::keepAutosavedCopy(QString *copyPath, platform::Error *error)
{
    const std::optional<CopyContents> contents = takeCopyContents(error);
    if (!contents)
        return false;
    const QString path = pathForAutosavedCopy();
    if (path.isEmpty()) {
        platform::setError(error,
                           platform::FileOps::errorForErrno(errno ? errno : EACCES,
                                                            DocumentVersions::autosavedFolder(),
                                                            platform::FileOps::Access::Write));
        return false;
    }
    // Over the copy the autosave timer keeps, once its writes still under way are done.
    saveQueue().waitUntilAllOperationsAreFinished();
    // Written on this thread and not queued, so the result is known on return.
    if (const platform::Error written = contents->write(path)) {
        platform::setError(error, written);
        return false;
    }
    if (copyPath)
        *copyPath = path;
    return true;
}

// Tries the deferred form first, then the package, then plain data, and fills just one of them.
// Deferred contents are not made here, so a failure in making them shows only when they are
// written.
std::optional<Document::CopyContents> Document::takeContents(platform::Error *error) const
{
    CopyContents contents;
    contents.deferred = deferredContentsOfType(m_fileType);
    if (contents.deferred)
        return contents;
    platform::Error made;
    if (isPackageType(m_fileType)) {
        contents.wrapper = fileWrapperOfType(m_fileType, &made);
        // nullopt has to come with an error: startSave looks at the error alone and would
        // otherwise go on to write empty data.
        if (!contents.wrapper && !made)
            made = platform::Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                                   documentsText("The document could not be saved."));
    } else {
        contents.data = dataOfType(m_fileType, &made);
    }
    if (made) {
        platform::setError(error, made);
        return std::nullopt;
    }
    return contents;
}

std::optional<Document::CopyContents> Document::takeCopyContents(platform::Error *error) const
{
    platform::Error made;
    if (std::optional<CopyContents> contents = takeContents(&made))
        return contents;
    // The file's own form cannot hold the edits; the copy holds them in another.
    if (QByteArray other = dataForCopyWhenUnwritable(); !other.isEmpty()) {
        CopyContents contents;
        contents.data = std::move(other);
        return contents;
    }
    platform::setError(error, made);
    return std::nullopt;
}

QString Document::pathForAutosavedCopy()
{
    // The path is chosen once and used until discardAutosavedCopy clears it, so later copies
    // replace the first instead of piling up.
    if (!m_autosavedCopyPath.isEmpty())
        return m_autosavedCopyPath;
    const QString fileName = platform::lastPathComponent(m_fileURL.toLocalFile());
    // report.final.txt gives the name report.final and the suffix txt. README has no dot, so the
    // suffix is empty, and left(-1) returns the whole name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (m_fileURL.isEmpty())
        suffix = isPackageType(m_fileType)
            ? QStringLiteral("rtfd")
            : QMimeDatabase().mimeTypeForName(m_fileType).preferredSuffix();
    const QString name = m_fileURL.isEmpty() ? displayName() : fileName.left(dot);
    m_autosavedCopyPath = DocumentVersions::newAutosavedCopyPath(name, suffix);
    return m_autosavedCopyPath;
}

// Takes the contents on the main thread and queues the write, so the latest copy is the one that
// stays. Failures are only logged, as this runs from the timer and not at the user's request.
void Document::updateAutosavedCopy()
{
    platform::Error error;
    std::optional<CopyContents> contents = takeCopyContents(&error);
    const QString path = contents ? pathForAutosavedCopy() : QString();
    if (path.isEmpty()) {
        qCWarning(
            lcAutosave, "The changes to “%s” cannot be kept aside: %s", qPrintable(displayName()),
            qPrintable(error ? error.localizedDescription() : DocumentVersions::autosavedFolder()));
        return;
    }
    // Path and contents are held by value, so the write does not depend on the document still
    // being there.
    saveQueue().addOperation([path, contents = std::move(*contents)] {
        if (const platform::Error written = contents.write(path))
            qCWarning(lcAutosave, "The changes kept aside in %s could not be written: %s",
                      qPrintable(path), qPrintable(written.localizedDescription()));
    });
}

void Document::discardAutosavedCopy()
{
    if (m_autosavedCopyPath.isEmpty())
        return;
    // Cleared first, so edits made later get a new path and not the one about to be removed.
    const QString path = std::exchange(m_autosavedCopyPath, QString());
    // After its writes still under way, which would otherwise make it again.
    saveQueue().waitUntilAllOperationsAreFinished();
    if (itemExists(path))
        platform::FileOps::removeItem(path);
}

DocumentController *Document::documentController() const
{
    return m_controller;
}

void Document::setDocumentController(DocumentController *controller)
{
    m_controller = controller;
}
