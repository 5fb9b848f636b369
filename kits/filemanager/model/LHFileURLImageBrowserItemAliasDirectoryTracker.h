// What a file item needs of the tracker that follows the target folder of an expanded alias: the
// item makes one when its leaf test opens the alias, hands it hidden-files policy changes, asks
// it for its simulated-event key and stops it when the item goes. The tracker itself registers
// its maker here (setMaker); until one is registered no tracker is made and an opened alias is
// followed by nothing.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QUrl>

#include <functional>
#include <memory>

class LHFileURLImageBrowserItem;
class LHSFSEventChangeNotificationTokenSenderUniqueKey;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileURLImageBrowserItemAliasDirectoryTracker
{
public:
    using Maker = std::function<std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker>(
        const std::shared_ptr<LHFileURLImageBrowserItem> &aliasDirectoryItem,
        const QUrl &resolvedAliasURL)>;

    virtual ~LHFileURLImageBrowserItemAliasDirectoryTracker();

    // initWithAliasDirectoryItem:resolvedAliasURL:; null while no maker is registered.
    static std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker>
    initWithAliasDirectoryItem(const std::shared_ptr<LHFileURLImageBrowserItem> &item,
                               const QUrl &resolvedAliasURL);
    static void setMaker(Maker maker);

    // Stops the tracker's watcher; sent when the alias item goes away.
    virtual void killTracker() = 0;
    // Takes over the alias item's hidden-files policy.
    virtual void updateIncludeHiddenFilesPolicy() = 0;
    // The sender key of simulated events for changes made inside the alias folder.
    virtual std::shared_ptr<LHSFSEventChangeNotificationTokenSenderUniqueKey>
    simEventUniqueKey() const = 0;
};
