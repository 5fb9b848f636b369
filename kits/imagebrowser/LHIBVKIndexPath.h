// Index paths (section, item) and index sets as the grid uses them. Stands in for the platform
// layer's IndexPath and IndexSet until they are available; same names and shapes, so the swap
// is an include.
#pragma once

#include <QDebug>
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include <compare>
#include <set>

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

inline QDebug operator<<(QDebug debug, const IndexPath &path)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexPath(" << path.section << ", " << path.item << ')';
    return debug;
}

// The few index-set operations the grid needs, over an ordered set.
class IndexSet
{
public:
    static constexpr qint64 NotFound = -1;

    bool isEmpty() const { return m_indexes.empty(); }
    qint64 count() const { return qint64(m_indexes.size()); }
    bool containsIndex(qint64 index) const { return m_indexes.count(index) != 0; }
    qint64 firstIndex() const { return m_indexes.empty() ? NotFound : *m_indexes.begin(); }
    qint64 lastIndex() const { return m_indexes.empty() ? NotFound : *m_indexes.rbegin(); }
    void addIndex(qint64 index)
    {
        if (index >= 0)
            m_indexes.insert(index);
    }
    void removeIndex(qint64 index) { m_indexes.erase(index); }
    bool operator==(const IndexSet &other) const = default;

    auto begin() const { return m_indexes.begin(); }
    auto end() const { return m_indexes.end(); }

private:
    std::set<qint64> m_indexes;
};

} // namespace platform
