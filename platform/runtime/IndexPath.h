// The position of an item in a sectioned view: a section and an item within it. Ordered by
// section first, hashable, so sets of index paths are plain QSets.
#pragma once

#include "lhplatform_export.h"

#include <QHashFunctions>
#include <QSet>
#include <QtGlobal>

#include <compare>

class QDebug;

namespace platform {

struct IndexPath
{
    qint64 section = 0;
    qint64 item = 0;

    IndexPath() = default;
    constexpr IndexPath(qint64 section, qint64 item)
        : section(section)
        , item(item)
    { }
    // Argument order as the usual factory has it: the item first.
    static constexpr IndexPath indexPathForItemInSection(qint64 item, qint64 section)
    {
        return {section, item};
    }

    auto operator<=>(const IndexPath &other) const = default;
    bool operator==(const IndexPath &other) const = default;
};

inline size_t qHash(const IndexPath &path, size_t seed = 0) noexcept
{
    return qHashMulti(seed, path.section, path.item);
}

using IndexPathSet = QSet<IndexPath>;

LHPLATFORM_EXPORT QDebug operator<<(QDebug debug, const IndexPath &path);

} // namespace platform
