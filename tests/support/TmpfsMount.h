// A small tmpfs mounted for the length of a test, so that moves and trashing can cross file
// systems. Mounting needs root (as in CI); without it the mount stays invalid and tests skip.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <optional>

#include <sys/mount.h>
#include <unistd.h>

class TmpfsMount
{
public:
    explicit TmpfsMount(const QByteArray &options = "size=64m,mode=1777")
    {
        if (!m_dir.emplace().isValid())
            return;
        m_path = m_dir->path();
        mountHere(options);
    }
    // Over an existing folder of the caller's instead of a temporary one.
    TmpfsMount(const QString &folder, const QByteArray &options)
        : m_path(folder)
    {
        mountHere(options);
    }
    ~TmpfsMount() { unmount(); }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_path; }

    void unmount()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
        m_mounted = false;
    }

    // Empties the file system between test rows.
    void clear()
    {
        const QDir dir(path());
        const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QFileInfo &entry : dir.entryInfoList(filter)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

private:
    void mountHere(const QByteArray &options)
    {
        if (geteuid() != 0)
            return;
        m_mounted = mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0,
                          options.constData()) == 0;
    }

    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    bool m_mounted = false;
};
