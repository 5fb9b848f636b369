// A temporary folder for one test (or one row), removed with everything in it at the end, with
// the names of its items as paths and URLs and a way to make files of chosen contents and times.
#pragma once

#include "support/FolderFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace fixtures {

class TestFolder
{
public:
    TestFolder() = default;
    TestFolder(const TestFolder &) = delete;
    TestFolder &operator=(const TestFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }

    // The item `name` (a relative path) inside; the folder itself for an empty name.
    QString path(const QString &name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.path() + u'/' + name;
    }
    QUrl url(const QString &name = {}) const { return QUrl::fromLocalFile(path(name)); }
    // As folders are keyed here: with a trailing slash.
    QUrl folderURL(const QString &name = {}) const { return fixtures::folderURL(path(name)); }

    // The file `name` holding `bytes`, its parent folders made as needed; with `modified`, its
    // modification time too. Replaces a file already there.
    [[nodiscard]] bool file(const QString &name, const QByteArray &bytes = {},
                            const std::optional<QDateTime> &modified = std::nullopt) const
    {
        const QString filePath = path(name);
        const qsizetype slash = filePath.lastIndexOf(u'/');
        return QDir().mkpath(filePath.left(slash)) && writeFile(filePath, bytes) &&
            (!modified || setModificationTime(filePath, *modified));
    }
    // The folder `name` with its parents.
    [[nodiscard]] bool folder(const QString &name) const { return QDir().mkpath(path(name)); }

private:
    QTemporaryDir m_dir;
};

} // namespace fixtures
