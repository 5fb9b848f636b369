// Records the simulated created and removed events every tree would apply, as "created PATH" and
// "removed PATH" lines, while it lives.
#pragma once

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "platform/runtime/NotificationCenter.h"

#include <QString>
#include <QStringList>

namespace operationfixtures {

class AnnouncementLog
{
public:
    // How a folder's path is written: as announced, or without its trailing slash as a file's is.
    enum FolderPaths { AsAnnounced, WithoutTrailingSlash };

    explicit AnnouncementLog(FolderPaths folderPaths = AsAnnounced)
    {
        const bool withoutTrailingSlash = folderPaths == WithoutTrailingSlash;
        m_token = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().addObserver(
            [this, withoutTrailingSlash](const platform::Notification &notification) {
                for (const auto &change :
                     LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
                         notification)) {
                    QString path = change->URL().toLocalFile();
                    if (withoutTrailingSlash && path.size() > 1 && path.endsWith(u'/'))
                        path.chop(1);
                    m_lines << ((change->fsEventFlags() & LHFSEventFlagItemRemoved)
                                    ? QStringLiteral("removed ")
                                    : QStringLiteral("created ")) +
                            path;
                }
            });
    }
    ~AnnouncementLog()
    {
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().removeObserver(m_token);
    }
    AnnouncementLog(const AnnouncementLog &) = delete;
    AnnouncementLog &operator=(const AnnouncementLog &) = delete;

    const QStringList &lines() const { return m_lines; }
    bool has(const QString &line) const { return m_lines.contains(line); }

private:
    platform::ObserverToken m_token;
    QStringList m_lines;
};

} // namespace operationfixtures
