// Every change this system makes to files goes through here: moves and renames that can never
// replace an existing item, copies that keep links, mode, times and extended attributes and
// leave nothing behind when stopped or failing, creation that never overwrites, and removal.
// Each call notes the paths it touches in the self-change registry (and withdraws the note of a
// step that failed without changing its path) and drops them from the shared facts cache. All
// calls block; run them on a background queue.
#pragma once

#include "FileIdentity.h"
#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

struct stat;

namespace platform {

class LHPLATFORM_EXPORT FileOps
{
public:
    // Whether a failure happened while reading the source or while changing the destination;
    // it decides between the "no read permission" and "no write permission" codes.
    enum class Access { Read, Write };

    // Progress and stop of one copy, move or removal; shared by the thread that works and the
    // thread that may stop it. The progress handler runs on the working thread after each chunk
    // and each item, with the bytes copied so far.
    class LHPLATFORM_EXPORT Job
    {
    public:
        using ProgressHandler = std::function<void(qint64 bytesDone)>;

        Job() = default;
        explicit Job(ProgressHandler progress)
            : m_progress(std::move(progress))
        { }
        Job(const Job &) = delete;
        Job &operator=(const Job &) = delete;

        // Asks the work to stop at the next chunk or item. Thread-safe. Answers whether the stop
        // came in time: false once a copy has committed (it is complete and stays), so that no
        // stop is ever accepted while the finished copy is kept.
        bool stop()
        {
            int expected = Running;
            return m_state.compare_exchange_strong(expected, Stopped, std::memory_order_acq_rel) ||
                expected == Stopped;
        }
        bool isStopped() const { return m_state.load(std::memory_order_acquire) == Stopped; }
        // Whether a copy passed its last step; a stop after that is too late.
        bool isCommitted() const { return m_state.load(std::memory_order_acquire) == Committed; }
        qint64 bytesDone() const { return m_bytesDone.load(std::memory_order_relaxed); }
        // What the work did differently from what was asked without failing for it (an item it
        // could not take along, say), one sentence each. Read it once the work has returned.
        QStringList notes() const;

    private:
        friend class CopyEngine;
        friend class FileOps;
        void addBytes(qint64 bytes);
        void addNote(const QString &note);
        // The copy's point of no return: false when a stop came first.
        bool commit()
        {
            int expected = Running;
            return m_state.compare_exchange_strong(expected, Committed, std::memory_order_acq_rel);
        }

        enum State : int { Running, Stopped, Committed };
        ProgressHandler m_progress;
        std::atomic<int> m_state {Running};
        std::atomic<qint64> m_bytesDone {0};
        mutable std::mutex m_notesMutex;
        QStringList m_notes;
    };

    // In the user info of a failed copy or move: the paths (a QStringList) that it created but
    // could not take back, such as a folder someone else put something into meanwhile.
    static constexpr const char *LeftBehindErrorKey = "QBLeftBehindPaths";

    // Copies the item at `source` (a folder with everything in it) to the new path
    // `destination`. Regular files are cloned where the file system allows it, else copied in
    // kernel chunks; symbolic links stay links; mode, access and modification times, extended
    // attributes and (for root) owners are kept; folders get their modes once the whole copy is
    // done. A socket is made anew (no program listens on it) or, where that cannot be, left
    // out, with a note on the job either way. Nothing that exists is ever overwritten. On
    // failure or stop every path this copy created is removed again, and nothing else; what
    // could not be removed is named under LeftBehindErrorKey. Trees of any depth are handled.
    static Error copyItem(const QString &source, const QString &destination, Job *job = nullptr);

    // Moves the item to the new path `destination`, never replacing an existing item. On one
    // file system it is renamed; across file systems it is copied whole, checked, flushed to
    // disk, and only then is the source removed.
    static Error moveItem(const QString &source, const QString &destination, Job *job = nullptr);

    // Called for an item of a batch after its look-up and before its rename, for reading what the
    // rename carries along (an extended attribute, say); maybe on another thread than the one
    // that renames, so it touches its own item only.
    using InspectHandler = std::function<void(qsizetype index)>;

    // Moves a list of items one by one, each as moveItem would, for jobs that move many: the
    // items are looked up and their self-change notes made a run at a time, just ahead of their
    // moves, and the date each item was added to its new folder is written on a thread of its
    // own, so that the moving thread neither takes the registry's lock nor writes an attribute
    // per item. A batch given more than a run of items at its start looks them up and notes them
    // on a thread of its own too, a few runs ahead of its moves. Used by one thread; finish()
    // (also run by the destructor) waits for the dates and withdraws the notes of items that were
    // not moved.
    class LHPLATFORM_EXPORT MoveBatch
    {
    public:
        // (source, destination) paths, in the order they will be moved.
        explicit MoveBatch(QList<std::pair<QString, QString>> moves, Job *job = nullptr);
        ~MoveBatch();
        MoveBatch(const MoveBatch &) = delete;
        MoveBatch &operator=(const MoveBatch &) = delete;

        // Moves item `index`, as moveItem(source, destination, job) would; `isFolder` tells
        // whether it was a folder. Items are taken in order; any may be left out.
        Error move(qsizetype index, bool *isFolder = nullptr);
        // Called for each item before its rename, on the batch's own thread or the moving one:
        // set it before the first move.
        void setInspectHandler(InspectHandler inspect);
        // Adds an item after the others, also while the batch moves, for a caller that learns its
        // items while it moves the first ones. `lookedUp`, where given, is what lstat() of the
        // source told the caller shortly before: the batch takes it instead of looking the item
        // up again.
        void append(QString source, QString destination, const struct stat *lookedUp = nullptr);
        void finish();

    private:
        struct Private;
        std::unique_ptr<Private> d;
    };

    // Renames the item within its file system, never replacing an existing item; never copies.
    static Error renameItem(const QString &source, const QString &destination);

    // One rename of a batch, and what the batch learnt of the item.
    struct ItemRename
    {
        QString source;
        QString destination;
    };
    struct RenameOutcome
    {
        Error error;
        // From the item's look-up before its rename; invalid where it was not found.
        FileIdentity identity;
        bool isDirectory = false;
    };
    using RenameHandler = std::function<void(qsizetype index, const RenameOutcome &outcome)>;
    // Renames each item in turn as renameItem does, calling `done` on this thread after each.
    // Made for thousands of items in a few folders: a folder's path is cleaned once for all its
    // items, and the changes of a run of items are noted in one call, on a second thread that
    // prepares the next runs while this one renames.
    static void renameItems(const QList<ItemRename> &renames, const RenameHandler &done,
                            const InspectHandler &inspect = {});
    // Moves each item in turn as moveItem does, calling `done` on this thread after each: renamed
    // as one batch (renameItems), what a rename cannot take there (another file system, or no
    // safe rename) moved singly, copied whole before its source goes. The dates the items arrived
    // in other folders are written on a queue of their own once the renames are done, so that the
    // writer takes neither the CPU nor the folders' locks from them.
    static void moveItems(const QList<ItemRename> &moves, const RenameHandler &done);
    // Moves each item of `sources` (clean paths) into `folder` under its own name, as moveItems
    // does. The paths they go to are made beside the renames, so that the first rename of a
    // thousand items does not wait for a thousand new paths.
    static void moveItemsIntoFolder(const QStringList &sources, const QString &folder,
                                    const RenameHandler &done);

    static Error createFolder(const QString &path);
    // Creates a new file holding `contents`; fails when anything exists at `path`.
    static Error createFileExclusively(const QString &path, const QByteArray &contents = {});
    // Removes the item and, for a folder, everything in it. Links are removed, not followed.
    static Error removeItem(const QString &path, Job *job = nullptr);
    static Error removeEmptyFolder(const QString &path);

    // The error for a failed system call on `path`, with the codes callers test: 4 not found,
    // 257 no read permission, 513 no write permission, 516 exists, 640 out of space, 642
    // read-only volume, 3072 stopped, 3328 not supported; the errno travels in the user info.
    static Error errorForErrno(int err, const QString &path, Access access);
    static Error stoppedError(const QString &path);

    // Replaces the contents of the file at `path` without ever truncating it: `contents` go
    // into a new file beside it (created exclusively), are flushed to disk, get the original's
    // mode and extended attributes, and that file is renamed over the original. On failure the
    // original is untouched and nothing is left beside it. The event stream reports the rename as
    // it would another program's, so that the folder views show the new file's facts.
    static Error replaceFileContents(const QString &path, const QByteArray &contents);
    // Puts the package (a folder) written at `newPackage`, beside `path`, in place of the item at
    // `path` by exchanging the two atomically, then removes the old one. The exchange is reported
    // as the rename above is.
    static Error replaceItemWithPackage(const QString &path, const QString &newPackage);

    // Makes moves and renames act as on a file system without RENAME_NOREPLACE, so that the
    // fallback can be tested.
    static void setNoReplaceUnsupportedForTesting(bool unsupported);
};

} // namespace platform
