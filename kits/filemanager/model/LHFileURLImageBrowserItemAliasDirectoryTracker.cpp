#include "LHFileURLImageBrowserItemAliasDirectoryTracker.h"

#include <mutex>

namespace {

std::mutex makerMutex;

LHFileURLImageBrowserItemAliasDirectoryTracker::Maker &maker()
{
    static LHFileURLImageBrowserItemAliasDirectoryTracker::Maker registered;
    return registered;
}

} // namespace

LHFileURLImageBrowserItemAliasDirectoryTracker::~LHFileURLImageBrowserItemAliasDirectoryTracker() =
    default;

std::shared_ptr<LHFileURLImageBrowserItemAliasDirectoryTracker>
LHFileURLImageBrowserItemAliasDirectoryTracker::initWithAliasDirectoryItem(
    const std::shared_ptr<LHFileURLImageBrowserItem> &item, const QUrl &resolvedAliasURL)
{
    Maker make;
    {
        std::lock_guard lock(makerMutex);
        make = maker();
    }
    return make ? make(item, resolvedAliasURL) : nullptr;
}

void LHFileURLImageBrowserItemAliasDirectoryTracker::setMaker(Maker make)
{
    std::lock_guard lock(makerMutex);
    maker() = std::move(make);
}
