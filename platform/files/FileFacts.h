// What the system shows and sorts by for a file: type, size, times (birth time included),
// identity, hidden state, tags, hidden extension, date added and the facts of its volume. Facts
// come from one statx call; the shared cache answers repeated questions without touching the
// disk until the path is invalidated (our own file operations invalidate what they change).
#pragma once

#include "FileIdentity.h"
#include "FileTime.h"
#include "lhplatform_export.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class LHPLATFORM_EXPORT FileFacts
{
public:
    // Attribute names, without the "user." prefix.
    static constexpr const char *TagsAttribute = "xdg.tags";
    static constexpr const char *HiddenExtensionAttribute = "quillbox.hidden-extension";
    static constexpr const char *DateAddedAttribute = "quillbox.date-added";
    // The folder's list of hidden names, one a line.
    static constexpr const char *HiddenListFileName = ".hidden";
    // Folders with this extension are packages: shown and handled as one document.
    static constexpr const char *PackageExtension = "rtfd";

    enum class Type { Missing, Regular, Directory, Symlink, Other };

    struct Facts
    {
        Type type = Type::Missing;
        quint64 size = 0;
        uint mode = 0; // permission bits
        uint uid = 0;
        uint gid = 0;
        FileIdentity identity;
        FileTime modificationTime;
        qint64 modificationTimeNs = 0; // the same, as the number change checks compare
        FileTime accessTime;
        FileTime statusChangeTime;
        FileTime birthTime; // invalid where the file system keeps none

        bool exists() const { return type != Type::Missing; }
        bool isDirectory() const { return type == Type::Directory; }
        bool isSymlink() const { return type == Type::Symlink; }
        bool isRegular() const { return type == Type::Regular; }
    };

    // The part of the facts that ordering by date or size reads.
    struct SortFacts
    {
        Type type = Type::Missing;
        quint64 size = 0;
        FileTime modificationTime;
        FileTime accessTime;
        FileTime birthTime;

        bool exists() const { return type != Type::Missing; }
        bool isDirectory() const { return type == Type::Directory; }
    };

    struct Volume
    {
        QString mountPoint;
        QString fileSystemType;
        QString source; // the device or share mounted there
        bool isNetwork = false;
        bool isInternal = false;
        bool isStartupVolume = false;
        bool isValid() const { return !mountPoint.isEmpty(); }
    };

    // Fresh facts of the item at `path` itself (a symbolic link is not followed).
    static Facts read(const QString &path);
    // The same for what `path` leads to, following symbolic links.
    static Facts readTarget(const QString &path);
    // Fresh sort facts of the item at `path` itself, not cached: the file items keep their own.
    static SortFacts readSortFacts(QStringView path);

    static FileFacts &shared();

    FileFacts();
    ~FileFacts();
    FileFacts(const FileFacts &) = delete;
    FileFacts &operator=(const FileFacts &) = delete;

    // Cached facts of `path`; read once, then kept until invalidated, or until the cache, at its
    // limit, lets go of the entries not used lately. Thread-safe.
    Facts facts(const QString &path);
    // The part of the same cache entry that orders by date and size need. Thread-safe.
    SortFacts sortFacts(QStringView path);
    void invalidate(const QString &path);
    void invalidateAll();

    // A name beginning with "." is hidden.
    static bool isHiddenByName(const QString &path);
    // Hidden by name, or listed in its folder's hidden-names file.
    bool isHidden(const QString &path);
    // The names that `folder`'s hidden-names file lists; read again when that file changes.
    QSet<QString> hiddenNamesInFolder(const QString &folder);

    static QStringList tags(const QString &path);
    static bool hasHiddenExtension(const QString &path);
    // When the item was put in its folder: our own record, else its birth time, else invalid.
    static QDateTime dateAdded(const QString &path);
    // The same as a time, which the date-added order compares without making a date.
    static FileTime timeAdded(const QString &path);
    // Records now as the date the item was added to its folder (best effort).
    static void recordDateAdded(const QString &path);
    // The same for many items by their paths in the file system's encoding, all stamped with
    // the one moment of the call: the date is formatted once, not per item.
    static void recordDateAdded(const QList<QByteArray> &nativePaths);
    static QDateTime parseDateAdded(const QByteArray &value);
    static QByteArray formatDateAdded(const QDateTime &date);
    // A folder (not a link to one) whose extension makes it a package.
    static bool isPackage(const QString &path);

    // The volume that holds the item at `path`: the innermost mount above it, else the root's
    // file system; invalid when the item cannot be reached.
    Volume volume(const QString &path);
    // Makes this instance read `text` as its mount table (the format of /proc/self/mountinfo)
    // instead of the process's; nullopt goes back to the process's.
    void setMountInfoForTesting(std::optional<QByteArray> text);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace platform
