// A temporary folder for files whose names are not valid UTF-8: they are made and removed with
// plain system calls on the names' bytes, which QTemporaryDir cannot do.
#pragma once

#include "support/FolderFixtures.h"

#include "platform/files/FileNames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

namespace fixtures {

// Four names that text decoding with replacement characters folds into fewer: Latin-1 "é" and
// its UTF-8 form, a lone 0xFF and the UTF-8 bytes of U+FFFD itself.
inline QList<QByteArray> lookAlikeNames()
{
    return {"caf\xe9.txt", "caf\xc3\xa9.txt", "report\xff.txt", "report\xef\xbf\xbd.txt"};
}

// Removes `path` and all below it, whatever the names' bytes.
inline bool removeTree(const QString &path)
{
    const auto removeEntry = [](const char *entry, const struct stat *, int, FTW *) {
        return ::remove(entry);
    };
    return ::nftw(platform::encodeFileName(path).constData(), removeEntry, 16,
                  FTW_DEPTH | FTW_PHYS) == 0;
}

// The names in `folder` as the kernel keeps them, sorted; "." and ".." left out.
inline QList<QByteArray> entryBytes(const QString &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(platform::encodeFileName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

class ByteNamedFolder
{
public:
    ByteNamedFolder() = default;
    ByteNamedFolder(const ByteNamedFolder &) = delete;
    ByteNamedFolder &operator=(const ByteNamedFolder &) = delete;
    ~ByteNamedFolder()
    {
        if (m_dir.isValid())
            removeTree(m_dir.path());
    }

    bool isValid() const { return m_dir.isValid(); }
    QByteArray bytes() const { return platform::encodeFileName(m_dir.path()); }
    // The text of `relative` (bytes below the folder) as the program speaks of it.
    QString path(const QByteArray &relative = {}) const
    {
        return platform::decodeFileName(relative.isEmpty() ? bytes() : bytes() + '/' + relative);
    }

    // A file holding its own relative path, so that a test can tell which file it opened.
    [[nodiscard]] bool makeFile(const QByteArray &relative) const
    {
        return writeFile(relative, relative);
    }
    // A new file; fails where something already stands at the path.
    [[nodiscard]] bool writeFile(const QByteArray &relative, const QByteArray &contents) const
    {
        return fixtures::makeFile(path(relative), contents);
    }
    [[nodiscard]] bool makeFolder(const QByteArray &relative) const
    {
        return fixtures::makeFolder(path(relative));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace fixtures
