/*
 * Sorts index paths by the order `platform::IndexPath` itself defines and groups them by section,
 * the set variants copying into a list and handing it to the array variants, so both kinds of
 * input follow the same rules and the caller's collection is left as it was.
 */
#include "LHIndexPathExtensions.h"

#include <algorithm>

QList<platform::IndexPath>
lhibvk_orderedIndexPathsFromIndexPathsArray(const QList<platform::IndexPath> &indexPaths)
{
    QList<platform::IndexPath> ordered = indexPaths;
    std::stable_sort(ordered.begin(), ordered.end());
    return ordered;
}

QList<platform::IndexPath>
lhibvk_orderedIndexPathsFromIndexPathsSet(const platform::IndexPathSet &indexPaths)
{
    return lhibvk_orderedIndexPathsFromIndexPathsArray(
        QList<platform::IndexPath>(indexPaths.cbegin(), indexPaths.cend()));
}

QList<platform::IndexPath>
lhibvk_reverseOrderedIndexPathsFromIndexPathsArray(const QList<platform::IndexPath> &indexPaths)
{
    QList<platform::IndexPath> ordered = lhibvk_orderedIndexPathsFromIndexPathsArray(indexPaths);
    std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

QList<QList<platform::IndexPath>>
lhibvk_indexPathsSeperatedBySectionsForIndexPathsArray(const QList<platform::IndexPath> &indexPaths)
{
    // A group is created together with its first path, so no group is ever empty and `first()` can
    // be read here and in the sort below. Paths given as section/item 1/3, 0/2, 1/0 gather as
    // [1/3, 1/0], [0/2]; sorting the groups and then each group gives [0/2], [1/0, 1/3]. Empty
    // input gives an empty list.
    QList<QList<platform::IndexPath>> groups;
    for (const platform::IndexPath &path : indexPaths) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto &g) { return g.first().section == path.section; });
        if (group == groups.end())
            groups.append({path});
        else
            group->append(path);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        return a.first().section < b.first().section;
    });
    for (QList<platform::IndexPath> &group : groups)
        group = lhibvk_orderedIndexPathsFromIndexPathsArray(group);
    return groups;
}

QList<QList<platform::IndexPath>>
lhibvk_indexPathsSeperatedBySectionsForIndexPathsSet(const platform::IndexPathSet &indexPaths)
{
    return lhibvk_indexPathsSeperatedBySectionsForIndexPathsArray(
        QList<platform::IndexPath>(indexPaths.cbegin(), indexPaths.cend()));
}

QString lhibvk_collectionViewDescription(const platform::IndexPath &indexPath)
{
    return QStringLiteral("Item: %1 Section: %2").arg(indexPath.item).arg(indexPath.section);
}
