// Where folders' view-state records live: one state file per folder in the caches folder, named
// by the folder's extended attribute. Reads and finds the file of a folder, draws new names, and
// writes state files one after another on a single queue, each replaced atomically. Only names
// this class draws are ever followed: an attribute naming anything else counts as absent, so a
// folder cannot lead reads, removals or writes out of the state folder. Thread-safe.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHDirectoryStateRestore.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// The folder's attribute that names its state file (stored as "user." followed by this).
inline constexpr const char *LHDirectoryStateRestoreExtendedAttributeName =
    "com.lhfilemanagerappkit.staterestore";
// The folder in the caches folder's bundle folder that holds the state files.
inline constexpr const char *LHDirectoryStateRestoreContainerFolderName =
    "com.lhfilemanagerappkit.staterestore";
// The queue that writes every state file, in the order the saves were asked for.
inline constexpr const char *LHDirectoryStateRestoreWriteQueueLabel = "pwk.WriteQBRestoreQueue";

// A unique state file name; null when there is no container folder.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString getNewUniqueFilenameForStateFile();

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestoreDatabase
{
public:
    // Once per process, at the first use of the database: takes the bundle identifier and starts
    // the clean-up of stale state files.
    static void initialize();
    static QString mainAppBundleIdentifier();

    // The folder of the state files, made when missing; empty when it cannot be had.
    static QUrl stateRestoreDatabaseContainerDirectory();
    // The folder's record; a new one when it has none that can be used.
    static LHDirectoryStateRestorePtr stateRestoreForDirectoryURL(const QUrl &directory,
                                                                  bool unarchiveOrderedFilePaths);
    // The state file to write for the folder; empty when the folder cannot name one.
    static QUrl retrieveSaveURLForCachingRestoreObject(const LHDirectoryStateRestore *record,
                                                       const QUrl &directory);

    // Whether `name` is of the form getNewUniqueFilenameForStateFile() draws.
    static bool isStateFileName(const QString &name);
    // The state file the folder's attribute names; empty when it names none of ours.
    static QString stateFileNameOfDirectory(const QUrl &directory);

    // What reading a state file gave.
    enum class ReadResult {
        Read, // read whole
        Missing, // nothing there
        NotAFile, // a link, a folder or anything else that is not a plain file
        Failed, // a plain file that could not be read (now)
    };
    // Reads the plain file at `path` itself, never following a link.
    static ReadResult readStateFile(const QString &path, QByteArray *data);

    // Writes the data `archive` makes to the state file `url`, on the write queue after every
    // write asked for before; `completion` then runs there with the outcome.
    static void writeStateFileInBackground(std::function<QByteArray()> archive, const QUrl &url,
                                           std::function<void(bool written)> completion);
    // Writes `data` on the write queue after every write asked for before, and waits for it.
    static bool writeStateFile(const QByteArray &data, const QUrl &url);

    // For tests: runs on the write queue before each write; waits for every write asked for.
    static void setWillWriteHookForTesting(std::function<void(const QUrl &url)> hook);
    static void waitUntilAllWritesAreFinishedForTesting();
};
