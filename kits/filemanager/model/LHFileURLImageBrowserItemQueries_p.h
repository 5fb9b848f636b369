// Small questions about file items and item lists that the directory tree and the items' own
// children loading both ask, answered once here so that the two cannot drift apart.
#pragma once

#include "LHArrangeFilesComparator.h"
#include "LHFileURLImageBrowserItem.h"

#include <algorithm>

namespace fileitems {

// The very same item object is in the list.
inline bool containsIdentical(const LHFileURLImageBrowserItemArray &items,
                              const LHFileURLImageBrowserItemPtr &item)
{
    return std::find(items.cbegin(), items.cend(), item) != items.cend();
}

// An item for the same file is in the list (never true for a null item).
inline bool containsEqual(const LHFileURLImageBrowserItemArray &items,
                          const LHFileURLImageBrowserItemPtr &item)
{
    return item &&
        std::any_of(items.cbegin(), items.cend(),
                    [&item](const LHFileURLImageBrowserItemPtr &each) {
                        return each && each->isEqual(*item);
                    });
}

// The name shown for the item starts with a period.
inline bool beginsWithPeriod(const LHFileURLImageBrowserItem &item)
{
    return LHArrangeFilesComparator::titleOfKey(item.urlKeyString()).startsWith(u'.');
}

} // namespace fileitems
