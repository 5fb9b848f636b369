/*
 * Keeps a set of indexes as ascending ranges with at least one missing index between neighbours,
 * plus a running count of the indexes. Look-ups are binary searches over the ranges; edits of a
 * single range splice the list in place, while operations on whole sets build a new list in a
 * linear pass. Incoming ranges are clipped to what a set can hold before they are stored. Since
 * touching ranges are joined, equal sets have equal range lists, and every change has to preserve
 * that form and bring the count up to date.
 */
#include "IndexSet.h"

#include <QDebug>

#include <algorithm>

namespace platform {

namespace {

// The part of `range` that a set can hold: [0, MaxIndex].
IndexRange clipped(IndexRange range)
{
    if (range.length <= 0)
        return {};
    // A start below 0 moves up to 0 while the end stays put: {-3, 5} covers -3 to 1 and becomes
    // {0, 2}.
    qint64 begin = std::max<qint64>(range.location, 0);
    // Computed without overflow: location + length may exceed the largest qint64.
    qint64 end = range.location > IndexSet::MaxIndex - range.length + 1
        ? IndexSet::MaxIndex + 1
        : range.location + range.length;
    if (end <= begin)
        return {};
    return {begin, end - begin};
}

// Appends `range` to sorted `ranges`, merging it with the last one when they overlap or touch.
// `range` must not start before the last range does.
void appendMerging(QList<IndexRange> &ranges, IndexRange range)
{
    // Empty ranges come from clipped() when nothing of a range can be held; storing one would
    // break the look-ups and the iterator.
    if (range.length <= 0)
        return;
    if (!ranges.isEmpty() && ranges.last().end() >= range.location) {
        IndexRange &last = ranges.last();
        // The larger end is kept because the new range may lie inside the last one: {0, 10}
        // followed by {2, 3} stays {0, 10}.
        last.length = std::max(last.end(), range.end()) - last.location;
        return;
    }
    ranges.append(range);
}

qint64 countOf(const QList<IndexRange> &ranges)
{
    qint64 count = 0;
    for (const IndexRange &range : ranges)
        count += range.length;
    return count;
}

// The first range that ends after `index`, i.e. holds it or lies wholly above it.
QList<IndexRange>::const_iterator firstEndingAfter(const QList<IndexRange> &ranges, qint64 index)
{
    // The binary search compares ends, which ascend like the starts because the ranges are sorted
    // and disjoint.
    return std::upper_bound(
        ranges.cbegin(), ranges.cend(), index,
        [](qint64 value, const IndexRange &range) { return value < range.end(); });
}

} // namespace

IndexSet::IndexSet(qint64 index)
{
    addIndex(index);
}

IndexSet::IndexSet(IndexRange range)
{
    addIndexesInRange(range);
}

IndexSet::IndexSet(std::initializer_list<qint64> indexes)
    : IndexSet(QList<qint64>(indexes))
{ }

// Sorting first meets the precondition of appendMerging(), which then absorbs duplicates and joins
// neighbours: 3, 1, 2, 2 becomes the single range {1, 3} with a count of 3.
IndexSet::IndexSet(const QList<qint64> &indexes)
{
    QList<qint64> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    for (qint64 index : std::as_const(sorted)) {
        if (index >= 0 && index <= MaxIndex)
            appendMerging(m_ranges, {index, 1});
    }
    m_count = countOf(m_ranges);
}

bool IndexSet::containsIndex(qint64 index) const
{
    // The range found ends after the index, so it holds the index unless it starts above it.
    auto it = firstEndingAfter(m_ranges, index);
    return it != m_ranges.cend() && it->location <= index;
}

bool IndexSet::containsIndexesInRange(IndexRange range) const
{
    if (range.length <= 0)
        return false;
    auto it = firstEndingAfter(m_ranges, range.location);
    // One stored range must cover the whole request; two cannot do so together, since an index is
    // missing between them.
    return it != m_ranges.cend() && it->location <= range.location && it->end() >= range.end();
}

qint64 IndexSet::firstIndex() const
{
    return m_ranges.isEmpty() ? NotFound : m_ranges.first().location;
}

qint64 IndexSet::lastIndex() const
{
    return m_ranges.isEmpty() ? NotFound : m_ranges.last().end() - 1;
}

qint64 IndexSet::indexGreaterThanIndex(qint64 index) const
{
    // Nothing above MaxIndex can be stored, and the early answer also keeps index + 1 from
    // overflowing.
    return index >= MaxIndex ? NotFound : indexGreaterThanOrEqualToIndex(index + 1);
}

qint64 IndexSet::indexGreaterThanOrEqualToIndex(qint64 index) const
{
    auto it = firstEndingAfter(m_ranges, index);
    if (it == m_ranges.cend())
        return NotFound;
    // With 2, 3 and 8 in the set, asking from 3 gives 3 itself, while asking from 5 finds the
    // range at 8 and gives its start.
    return std::max(it->location, index);
}

qint64 IndexSet::indexLessThanIndex(qint64 index) const
{
    return index <= 0 ? NotFound : indexLessThanOrEqualToIndex(index - 1);
}

qint64 IndexSet::indexLessThanOrEqualToIndex(qint64 index) const
{
    // The last range that starts at or before `index`.
    auto it = std::upper_bound(
        m_ranges.cbegin(), m_ranges.cend(), index,
        [](qint64 value, const IndexRange &range) { return value < range.location; });
    if (it == m_ranges.cbegin())
        return NotFound;
    --it;
    // The index itself when the range reaches it, otherwise the range's last index: with 2, 3 and
    // 8 in the set, asking from 5 gives 3.
    return std::min(it->end() - 1, index);
}

// Replaces all stored ranges that overlap or touch the new one with a single range. Adding {5, 2}
// to {2, 3} gives {2, 5}: the old range held 3 indexes, the new one holds 5, so the count grows by
// 2. Searching from location - 1 is what finds a range ending exactly where the new one starts.
void IndexSet::addIndexesInRange(IndexRange range)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    // Ranges from `first` up to `last` overlap or touch the new one and merge with it.
    const qsizetype first = firstEndingAfter(m_ranges, range.location - 1) - m_ranges.cbegin();
    qsizetype last = first;
    qint64 merged = 0;
    while (last < m_ranges.size() && m_ranges[last].location <= range.end()) {
        merged += m_ranges[last].length;
        ++last;
    }
    if (first == last) {
        m_ranges.insert(first, range);
        m_count += range.length;
        return;
    }
    const qint64 begin = std::min(m_ranges[first].location, range.location);
    const qint64 end = std::max(m_ranges[last - 1].end(), range.end());
    m_ranges[first] = {begin, end - begin};
    // The first merged range was overwritten with the result, so just the ones after it go; with a
    // single merged range this removes nothing.
    m_ranges.remove(first + 1, last - first - 1);
    m_count += (end - begin) - merged;
}

void IndexSet::addIndexes(const IndexSet &other)
{
    if (other.isEmpty())
        return;
    // A single range is spliced in place; several are merged in one pass instead of shifting the
    // list for each.
    if (other.m_ranges.size() == 1) {
        addIndexesInRange(other.m_ranges.first());
        return;
    }
    *this = united(other);
}

// Cuts a range out and leaves at most a head and a tail. Taking {3, 4} from {0, 10} leaves {0, 3}
// and {7, 3}: the 10 overlapped indexes less the 6 surviving ones lower the count by 4.
void IndexSet::removeIndexesInRange(IndexRange range)
{
    range = clipped(range);
    if (range.length == 0)
        return;
    const qsizetype first = firstEndingAfter(m_ranges, range.location) - m_ranges.cbegin();
    qsizetype last = first;
    qint64 removed = 0;
    while (last < m_ranges.size() && m_ranges[last].location < range.end()) {
        removed += m_ranges[last].length;
        ++last;
    }
    if (first == last)
        return;
    // What survives of the overlapped ranges: a head before the removed range and a tail after it.
    IndexRange pieces[2];
    int pieceCount = 0;
    if (m_ranges[first].location < range.location)
        pieces[pieceCount++] = {m_ranges[first].location,
                                range.location - m_ranges[first].location};
    if (m_ranges[last - 1].end() > range.end())
        pieces[pieceCount++] = {range.end(), m_ranges[last - 1].end() - range.end()};
    for (int i = 0; i < pieceCount; ++i)
        removed -= pieces[i].length;
    const qsizetype overlapped = last - first;
    // More pieces than overlapped ranges means that one range was split in two, so one extra slot
    // is needed; the loop below then writes both pieces.
    if (pieceCount > overlapped)
        m_ranges.insert(first, pieces[0]);
    else if (pieceCount < overlapped)
        m_ranges.remove(first, overlapped - pieceCount);
    for (int i = 0; i < pieceCount; ++i)
        m_ranges[first + i] = pieces[i];
    m_count -= removed;
}

void IndexSet::removeIndexes(const IndexSet &other)
{
    if (isEmpty() || other.isEmpty())
        return;
    if (other.m_ranges.size() == 1) {
        removeIndexesInRange(other.m_ranges.first());
        return;
    }
    QList<IndexRange> result;
    result.reserve(m_ranges.size());
    const QList<IndexRange> &cuts = other.m_ranges;
    qsizetype j = 0;
    // Both lists ascend, so j never moves back. A cut is passed only once it ends at or before the
    // current position, because a long one may reach into later ranges. Cutting {2, 2} and {6, 1}
    // from {0, 10} leaves {0, 2}, {4, 2} and {7, 3}.
    for (const IndexRange &range : std::as_const(m_ranges)) {
        qint64 at = range.location;
        while (at < range.end()) {
            while (j < cuts.size() && cuts[j].end() <= at)
                ++j;
            if (j == cuts.size() || cuts[j].location >= range.end()) {
                result.append({at, range.end() - at});
                break;
            }
            if (cuts[j].location > at)
                result.append({at, cuts[j].location - at});
            at = cuts[j].end();
        }
    }
    m_ranges = std::move(result);
    m_count = countOf(m_ranges);
}

void IndexSet::removeAllIndexes()
{
    m_ranges.clear();
    m_count = 0;
}

void IndexSet::shiftIndexesStartingAtIndex(qint64 index, qint64 delta)
{
    if (delta == 0 || index < 0 || isEmpty())
        return;
    if (delta < 0) {
        // The slots being closed: clipped at 0 when the gap would reach below it.
        const qint64 gapStart = index + delta < 0 ? 0 : index + delta;
        // Emptying the gap first keeps the moved indexes from landing on old ones: with index 5
        // and delta -2, 3 and 4 go, then 5 becomes 3.
        removeIndexesInRange({gapStart, index - gapStart});
    }
    QList<IndexRange> result;
    result.reserve(m_ranges.size() + 1);
    for (const IndexRange &range : std::as_const(m_ranges)) {
        if (range.end() <= index) {
            result.append(range);
            continue;
        }
        IndexRange moving = range;
        // A range across the index is split, and its lower part stays: with index 4 and delta 3,
        // {2, 6} becomes {2, 2} and {7, 4}.
        if (range.location < index) {
            result.append({range.location, index - range.location});
            moving = {index, range.end() - index};
        }
        if (delta > 0 && moving.location > MaxIndex - delta)
            break; // shifted beyond the largest index: gone, and so is everything after it
        // Clipping drops what a negative shift would move below 0 or a positive one beyond
        // MaxIndex; closing the gap may join a moved range to the one before it.
        appendMerging(result, clipped({moving.location + delta, moving.length}));
    }
    m_ranges = std::move(result);
    m_count = countOf(m_ranges);
}

IndexSet IndexSet::united(const IndexSet &other) const
{
    IndexSet result;
    result.m_ranges.reserve(m_ranges.size() + other.m_ranges.size());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_ranges.size() || j < other.m_ranges.size()) {
        // Taking the range with the lower start next keeps the order appendMerging() relies on; an
        // exhausted list leaves the choice to the other.
        const bool takeOurs = j == other.m_ranges.size() ||
            (i < m_ranges.size() && m_ranges[i].location <= other.m_ranges[j].location);
        appendMerging(result.m_ranges, takeOurs ? m_ranges[i++] : other.m_ranges[j++]);
    }
    result.m_count = countOf(result.m_ranges);
    return result;
}

IndexSet IndexSet::intersected(const IndexSet &other) const
{
    IndexSet result;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m_ranges.size() && j < other.m_ranges.size()) {
        const IndexRange &a = m_ranges[i];
        const IndexRange &b = other.m_ranges[j];
        const qint64 begin = std::max(a.location, b.location);
        const qint64 end = std::min(a.end(), b.end());
        if (begin < end)
            result.m_ranges.append({begin, end - begin});
        // The range that ends first cannot meet anything further on in the other list, so it is
        // the one to leave behind.
        if (a.end() <= b.end())
            ++i;
        else
            ++j;
    }
    result.m_count = countOf(result.m_ranges);
    return result;
}

QDebug operator<<(QDebug debug, const IndexSet &set)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "IndexSet(";
    bool first = true;
    for (const IndexRange &range : set.ranges()) {
        if (!first)
            debug << ", ";
        first = false;
        debug << range.location;
        // Ranges print with their last index included, so {1, 3} and {7, 1} appear as 1-3, 7.
        if (range.length > 1)
            debug << "-" << range.end() - 1;
    }
    debug << ")";
    return debug;
}

namespace detail {

void warnRefusedIndexes(const char *function, const char *problem, qint64 size,
                        const IndexSet &indexes)
{
    qWarning().nospace() << "platform::" << function << ": refused, " << problem << " " << size
                         << ": " << indexes;
}

} // namespace detail

} // namespace platform
