// A sorted set of non-negative indexes kept as sorted, disjoint ranges, so that a selection of
// 100,000 neighbouring rows costs one range; and the helpers that take, remove or insert the
// elements of a QList at the indexes of a set in one pass, as models do with their arrays.
#pragma once

#include "lhplatform_export.h"

#include <QList>
#include <QtGlobal>

#include <initializer_list>
#include <iterator>
#include <limits>
#include <utility>

class QDebug;

namespace platform {

// `length` indexes from `location` on.
struct IndexRange
{
    qint64 location = 0;
    qint64 length = 0;

    // One past the last index of the range.
    qint64 end() const { return location + length; }
    bool operator==(const IndexRange &other) const = default;
};

class LHPLATFORM_EXPORT IndexSet
{
public:
    // What the look-ups answer when there is no such index.
    static constexpr qint64 NotFound = -1;
    // The largest index a set holds; indexes shifted beyond it leave the set.
    static constexpr qint64 MaxIndex = std::numeric_limits<qint64>::max() - 1;

    IndexSet() = default;
    explicit IndexSet(qint64 index);
    explicit IndexSet(IndexRange range);
    IndexSet(std::initializer_list<qint64> indexes);
    // Any order, duplicates allowed.
    explicit IndexSet(const QList<qint64> &indexes);

    bool isEmpty() const { return m_ranges.isEmpty(); }
    qint64 count() const { return m_count; }
    // The set as sorted, disjoint ranges that never touch (neighbouring indexes share a range).
    const QList<IndexRange> &ranges() const { return m_ranges; }

    bool containsIndex(qint64 index) const;
    bool containsIndexesInRange(IndexRange range) const;

    qint64 firstIndex() const;
    qint64 lastIndex() const;
    qint64 indexGreaterThanIndex(qint64 index) const;
    qint64 indexGreaterThanOrEqualToIndex(qint64 index) const;
    qint64 indexLessThanIndex(qint64 index) const;
    qint64 indexLessThanOrEqualToIndex(qint64 index) const;

    // Negative indexes and the parts of ranges below 0 or above MaxIndex are ignored.
    void addIndex(qint64 index) { addIndexesInRange({index, 1}); }
    void addIndexesInRange(IndexRange range);
    void addIndexes(const IndexSet &other);
    void removeIndex(qint64 index) { removeIndexesInRange({index, 1}); }
    void removeIndexesInRange(IndexRange range);
    void removeIndexes(const IndexSet &other);
    void removeAllIndexes();

    // Follows items of an array when items are inserted or removed at `index`. A positive `delta`
    // moves every index from `index` on up by `delta`, leaving a gap (a range holding `index` is
    // split). A negative `delta` removes the indexes in [index + delta, index) and moves every
    // index from `index` on down by -delta, closing the gap.
    void shiftIndexesStartingAtIndex(qint64 index, qint64 delta);

    IndexSet united(const IndexSet &other) const;
    IndexSet intersected(const IndexSet &other) const;

    bool operator==(const IndexSet &other) const { return m_ranges == other.m_ranges; }

    // Walks the indexes in ascending order.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = qint64;
        using difference_type = qint64;
        using pointer = const qint64 *;
        using reference = qint64;

        const_iterator() = default;
        qint64 operator*() const { return m_index; }
        const_iterator &operator++()
        {
            if (++m_index == (*m_ranges)[m_range].end()) {
                ++m_range;
                m_index = m_range < m_ranges->size() ? (*m_ranges)[m_range].location : 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &other) const
        {
            return m_range == other.m_range && m_index == other.m_index;
        }

    private:
        friend class IndexSet;
        const_iterator(const QList<IndexRange> *ranges, qsizetype range, qint64 index)
            : m_ranges(ranges)
            , m_range(range)
            , m_index(index)
        { }
        const QList<IndexRange> *m_ranges = nullptr;
        qsizetype m_range = 0;
        qint64 m_index = 0;
    };
    using iterator = const_iterator;

    const_iterator begin() const
    {
        return {&m_ranges, 0, m_ranges.isEmpty() ? 0 : m_ranges.first().location};
    }
    const_iterator end() const { return {&m_ranges, m_ranges.size(), 0}; }

private:
    QList<IndexRange> m_ranges;
    qint64 m_count = 0;
};

LHPLATFORM_EXPORT QDebug operator<<(QDebug debug, const IndexSet &set);

namespace detail {
LHPLATFORM_EXPORT void warnRefusedIndexes(const char *function, const char *problem, qint64 size,
                                          const IndexSet &indexes);
} // namespace detail

// The elements at `indexes`, in index order. An index beyond the list is refused with a warning
// and gives an empty list.
template<typename T>
QList<T> objectsAtIndexes(const QList<T> &list, const IndexSet &indexes)
{
    if (indexes.isEmpty())
        return {};
    if (indexes.lastIndex() >= list.size()) {
        detail::warnRefusedIndexes("objectsAtIndexes", "indexes beyond a list of", list.size(),
                                   indexes);
        return {};
    }
    if (indexes.count() == list.size())
        return list;
    QList<T> result;
    result.reserve(indexes.count());
    for (const IndexRange &range : indexes.ranges()) {
        for (qint64 i = range.location; i < range.end(); ++i)
            result.append(list.at(i));
    }
    return result;
}

// Removes the elements at `indexes` in one pass. An index beyond the list is refused with a
// warning: the list stays as it was and the answer is false.
template<typename T>
bool removeObjectsAtIndexes(QList<T> &list, const IndexSet &indexes)
{
    if (indexes.isEmpty())
        return true;
    if (indexes.lastIndex() >= list.size()) {
        detail::warnRefusedIndexes("removeObjectsAtIndexes", "indexes beyond a list of",
                                   list.size(), indexes);
        return false;
    }
    const QList<IndexRange> &ranges = indexes.ranges();
    const auto data = list.begin();
    qint64 write = ranges.first().location;
    for (qsizetype r = 0; r < ranges.size(); ++r) {
        const qint64 keepFrom = ranges[r].end();
        const qint64 keepTo = r + 1 < ranges.size() ? ranges[r + 1].location : list.size();
        write = std::move(data + keepFrom, data + keepTo, data + write) - data;
    }
    list.erase(list.begin() + write, list.end());
    return true;
}

// Inserts `objects` so that, afterwards, the n-th of them sits at the n-th smallest of `indexes`
// and the old elements keep their order around them. The number of objects must equal the
// number of indexes, and the indexes must fit the longer list; otherwise the call is refused
// with a warning, the list stays as it was and the answer is false. `objects` may be `list`.
template<typename T>
bool insertObjectsAtIndexes(QList<T> &list, QList<T> objects, const IndexSet &indexes)
{
    if (objects.size() != indexes.count()) {
        detail::warnRefusedIndexes("insertObjectsAtIndexes", "index count differs from",
                                   objects.size(), indexes);
        return false;
    }
    if (indexes.isEmpty())
        return true;
    const qint64 total = list.size() + objects.size();
    if (indexes.lastIndex() >= total) {
        detail::warnRefusedIndexes("insertObjectsAtIndexes", "indexes beyond a list of", total,
                                   indexes);
        return false;
    }
    QList<T> result;
    result.reserve(total);
    qsizetype oldAt = 0;
    qsizetype newAt = 0;
    for (const IndexRange &range : indexes.ranges()) {
        while (result.size() < range.location)
            result.append(std::move(list[oldAt++]));
        for (qint64 i = 0; i < range.length; ++i)
            result.append(objects.at(newAt++));
    }
    while (oldAt < list.size())
        result.append(std::move(list[oldAt++]));
    list = std::move(result);
    return true;
}

} // namespace platform
