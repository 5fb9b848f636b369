// The copy behind FileOps' copies and cross-file-system moves. Internal to FileOps.
//
// It works only relative to open folder descriptors, never by whole paths, so that trees deeper
// than PATH_MAX copy, roll back and are removed like any other. Every item is created
// exclusively; what the copy created is kept as a tree so that a failure takes back exactly
// that and nothing else. Folders stay private (0700) until the whole copy is done and only then
// get their modes, so that a failure never leaves read-only leftovers behind.
#pragma once

#include "FileOps.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <sys/stat.h>
#include <vector>

namespace platform {

class CopyEngine
{
public:
    CopyEngine(FileOps::Job *job, bool forMove);
    CopyEngine(const CopyEngine &) = delete;
    CopyEngine &operator=(const CopyEngine &) = delete;

    // Copies `source` to the new path `destination` (both native and cleaned). On failure or
    // stop, takes back what it created.
    Error copy(const QByteArray &source, const QByteArray &destination);

    // For a move, after copy() succeeded: flushes the copy to disk, then removes each source
    // item that is still what was copied. Every folder whose entries go is checked first: when
    // this user may not remove them all (no write or search permission, a sticky folder of
    // someone else's), nothing is removed, the copy is taken back and the error names that
    // folder. If a removal fails before anything was removed, the copy is taken back and the
    // source stays whole; a later failure leaves both (nothing is lost).
    // `copyKept` tells whether the copy is still there.
    Error finishMove(bool *copyKept);

private:
    // An item in a tree of items, linked to its parent and its children (newest first).
    struct Node
    {
        int parent = -1;
        int firstChild = -1;
        int nextSibling = -1;
        QByteArray name;
        QByteArray path;
        bool isDirectory = false;
        quint64 inode = 0;
        // Created folders: the mode they get once the copy is complete.
        mode_t mode = 0;
        // Copied sources: what they were, to see that they did not change before removal.
        quint64 size = 0;
        struct statx_timestamp mtime
        { };
        // A copied folder still holding an item that was left out of the copy.
        bool keepsItems = false;
    };
    // How data moves between two devices, learnt from the first file and kept for the rest.
    enum Method : quint8 { Unknown, Clone, CopyFileRange, SendFile, ReadWrite };

    bool stopped() const { return m_job && m_job->isStopped(); }
    void addBytes(qint64 bytes);
    void addNote(const QString &note);
    Error readError(int err, const QByteArray &path) const;
    Error writeError(int err, const QByteArray &path) const;
    Error folderGoneError(const QByteArray &folder) const;
    Error changedError(const QByteArray &sourcePath) const;

    int addNode(std::vector<Node> &tree, int parent, Node node);
    void noteCreated(const char *name, const QByteArray &path, bool isDirectory, quint64 inode = 0,
                     mode_t mode = 0);
    void noteCopied(const char *name, const QByteArray &path, const struct statx &st);

    Error copyEntry(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                    int destinationDir, const char *destinationName,
                    const QByteArray &destinationPath, const struct statx *known,
                    unsigned char direntType = DT_UNKNOWN);
    Error copyRegularFile(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                          int destinationDir, const char *destinationName,
                          const QByteArray &destinationPath, const struct statx *known);
    Error copyData(int in, int out, const struct statx &st, const QByteArray &sourcePath,
                   const QByteArray &destinationPath);
    Error copyByReading(int in, int out, const QByteArray &sourcePath,
                        const QByteArray &destinationPath);
    void adaptChunk(qint64 elapsedNs);
    Error copyAttributes(int in, int out, const QByteArray &destinationPath);
    Error copySymlink(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                      int destinationDir, const char *destinationName,
                      const QByteArray &destinationPath, const struct statx &st);
    Error copySocket(const char *sourceName, const QByteArray &sourcePath, int destinationDir,
                     const char *destinationName, const QByteArray &destinationPath,
                     const struct statx &st);
    bool ownerDiffers(const struct statx &st) const;
    Error copyOwner(int fd, const struct statx &st, const QByteArray &destinationPath) const;
    Error copyTimes(int fd, const struct statx &st, const QByteArray &destinationPath) const;
    Error finishLink(int destinationDir, const char *destinationName,
                     const QByteArray &destinationPath, const struct statx &st);
    Error copyDirectory(int sourceDir, const char *sourceName, const QByteArray &sourcePath,
                        int destinationDir, const char *destinationName,
                        const QByteArray &destinationPath, const struct statx &st);

    Error applyFolderModes(int dir, int first);
    void rollBack(Error *error);
    void takeBack(int dir, int first, QStringList *leftBehind);
    Error removeSources(int dir, int first, bool *removedAny);
    Error checkSourcesRemovable(int dir, const QByteArray &dirPath, int first) const;
    Error cannotEmptyError(int err, const QByteArray &folderPath) const;

    FileOps::Job *m_job = nullptr;
    bool m_forMove = false;
    mode_t m_umask = 022;
    bool m_isRoot = false;
    uid_t m_euid = 0;
    gid_t m_egid = 0;
    qint64 m_chunk = 0;
    // Everything this copy creates lies on the file system of the destination's folder.
    quint64 m_targetDevice = 0;
    UniqueFd m_sourceParent;
    UniqueFd m_destinationParent;
    QByteArray m_destinationPath;
    // What this copy created, and (for a move) the sources it copied. Index 0 of each is the
    // top item, in m_destinationParent and m_sourceParent respectively.
    std::vector<Node> m_created;
    std::vector<Node> m_copied;
    int m_createdParent = -1;
    int m_copiedParent = -1;
    QHash<quint64, Method> m_methods;
    QHash<quint64, bool> m_cloneFailed;
    std::vector<char> m_buffer;
    std::vector<char> m_names;
    std::vector<char> m_value;
};

} // namespace platform
