// Ordering and grouping of index paths by section and item.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"
#include "platform/runtime/IndexPath.h"
#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QString>

// Sorted by section, then item, both ascending; equal paths are all kept.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<platform::IndexPath>
lhibvk_orderedIndexPathsFromIndexPathsArray(const QList<platform::IndexPath> &indexPaths);
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<platform::IndexPath>
lhibvk_orderedIndexPathsFromIndexPathsSet(const platform::IndexPathSet &indexPaths);
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<platform::IndexPath>
lhibvk_reverseOrderedIndexPathsFromIndexPathsArray(const QList<platform::IndexPath> &indexPaths);
// One ordered list per section, the sections ascending.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<QList<platform::IndexPath>>
lhibvk_indexPathsSeperatedBySectionsForIndexPathsArray(
    const QList<platform::IndexPath> &indexPaths);
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<QList<platform::IndexPath>>
lhibvk_indexPathsSeperatedBySectionsForIndexPathsSet(const platform::IndexPathSet &indexPaths);
// "Item: 4 Section: 0"
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QString
lhibvk_collectionViewDescription(const platform::IndexPath &indexPath);
