// Attaches a tab's restorable folder to its tab item, so the tab holds it as long as it lives.
#pragma once

#include "tabs/QBDirectoryTabItemRestoration.h"

#include <memory>

class TabItem;

inline constexpr const char *DirRestorationTabItemKey = "DirRestorationTabItemKey";

std::shared_ptr<QBDirectoryTabItemRestoration> directoryRestorationObject(const TabItem *item);
void setDirectoryRestorationObject(
    TabItem *item, const std::shared_ptr<QBDirectoryTabItemRestoration> &restoration);
