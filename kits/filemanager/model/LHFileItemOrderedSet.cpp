/*
 * Keeps a folder's items in order and free of duplicates through two structures that must agree: a
 * vector of raw pointers gives the order, and an open-addressing hash table holds the owning
 * references. An add looks up the item's key first and then fills both; a removal takes the item
 * out of both. Each slot also remembers a position, valid only below a shared boundary that
 * changes pull down and a later position query restores. An item's key and hash must not change
 * while it is a member, because every probe starts from the hash.
 */
#include "LHFileItemOrderedSet.h"

#include "LHFileURLImageBrowserItem.h"
#include "LHStableHash.h"
#include "UrlExtras.h"

#include <algorithm>
#include <cstring>

namespace {

// The table grows past this load (in fifths). A slot is three words and the hash is well mixed:
// four fifths keeps probe runs short, and a folder of 100,000 items fits in 2^17 slots instead
// of taking 2^18, half of which would stay empty.
constexpr qsizetype MaxLoadFifths = 4;
// A power of two, and reserveSlots() only doubles it, so size - 1 works as a bit mask. At this
// size 12 items fit (60 <= 64) and a 13th (65) doubles the table to 32.
constexpr qsizetype MinimumCapacity = 16;

quint32 tagOf(quint64 hash)
{
    return quint32(hash);
}

} // namespace

// A URL as the index compares it: the item's key string and whether it is a local path.
struct LHFileItemOrderedSet::Key
{
    QString string;
    bool isLocal = true;
    quint64 hash = 0;

    static Key fromItem(const LHFileURLImageBrowserItem &item)
    {
        return {item.urlKeyString(), item.isLocalFileURL(), item.hash()};
    }
    static Key fromURL(const QUrl &url)
    {
        // The null string makes findSlot() answer NotFound at once, so an empty URL matches no
        // member.
        if (url.isEmpty())
            return {QString(), false, 0};
        LHFileURLImageBrowserItem::URLKey key = LHFileURLImageBrowserItem::urlKeyForURL(url);
        return {std::move(key.string), key.isLocal, key.hash};
    }
};

LHFileItemOrderedSet::LHFileItemOrderedSet() = default;

LHFileItemOrderedSet::LHFileItemOrderedSet(const QList<ItemPtr> &items)
{
    reserveSlots(items.size());
    m_items.reserve(size_t(items.size()));
    for (const ItemPtr &item : items)
        append(item);
}

LHFileItemOrderedSet::LHFileItemOrderedSet(QList<ItemPtr> &&items)
{
    reserveSlots(items.size());
    m_items.reserve(size_t(items.size()));
    for (ItemPtr &item : items) {
        // Checked against the slots filled so far, so a repeat within the list is dropped too and
        // the first one wins.
        if (!item || contains(*item))
            continue;
        const qsizetype position = count();
        // The raw pointer has to be read before the next line moves the reference away.
        m_items.push_back(item.get());
        insertSlot(std::move(item), quint32(position));
    }
    // Each position was written in order, so all are valid. The mutation count ends up the same as
    // if every member had been added by append().
    m_validPositions = count();
    m_mutationCount = quint64(count());
    items.clear();
}

// A copy shares the items instead of duplicating them. Its raw pointers stay valid independently
// of the source because its own slots hold references too.
LHFileItemOrderedSet::LHFileItemOrderedSet(const LHFileItemOrderedSet &other) = default;
LHFileItemOrderedSet &LHFileItemOrderedSet::operator=(const LHFileItemOrderedSet &other) = default;

LHFileItemOrderedSet::LHFileItemOrderedSet(LHFileItemOrderedSet &&other) noexcept
    : m_items(std::move(other.m_items))
    , m_slots(std::move(other.m_slots))
    , m_validPositions(other.m_validPositions)
    , m_mutationCount(other.m_mutationCount)
{
    // The source is left as an empty set that can be filled again; a boundary above zero with no
    // items would break the position bookkeeping.
    other.m_validPositions = 0;
    other.m_items.clear();
    other.m_slots.clear();
}

LHFileItemOrderedSet &LHFileItemOrderedSet::operator=(LHFileItemOrderedSet &&other) noexcept
{
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_slots = std::move(other.m_slots);
        m_validPositions = other.m_validPositions;
        m_mutationCount = other.m_mutationCount + 1;
        other.m_validPositions = 0;
        other.m_items.clear();
        other.m_slots.clear();
    }
    return *this;
}

LHFileItemOrderedSet::~LHFileItemOrderedSet() = default;

// The index is not checked and must be within 0 to count() - 1. The new reference comes from the
// item itself, so the hash table is not searched.
LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::at(qsizetype index) const
{
    return m_items[size_t(index)]->shared_from_this();
}

QList<LHFileItemOrderedSet::ItemPtr> LHFileItemOrderedSet::toList() const
{
    QList<ItemPtr> list;
    list.reserve(count());
    for (LHFileURLImageBrowserItem *item : m_items)
        list.append(item->shared_from_this());
    return list;
}

// Lookups

qsizetype LHFileItemOrderedSet::findSlot(const Key &key) const
{
    // With no slots the mask below would wrap round to all ones and the probe would read outside
    // the table.
    if (m_slots.empty() || key.string.isNull())
        return NotFound;
    const size_t mask = m_slots.size() - 1;
    const quint32 tag = tagOf(key.hash);
    // Walks the run from the key's home slot, wrapping at the end. The load limit keeps some slots
    // empty, which is what ends the loop for an absent key. The tag is compared first, so most
    // other members are passed over without a string comparison.
    for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (!slot.item)
            return NotFound;
        if (slot.tag == tag && slot.item->hasURLKey(key.string, key.isLocal))
            return qsizetype(i);
    }
}

// Finds this very object by address; an equal item that is a different object is not found. The
// table must not be empty, so callers check that first or pass an item taken from the set.
qsizetype LHFileItemOrderedSet::findSlotOfItem(const LHFileURLImageBrowserItem *item) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = item->hash() & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (!slot.item)
            return NotFound;
        if (slot.item.get() == item)
            return qsizetype(i);
    }
}

// Rewrites positions from the boundary on and leaves the earlier ones alone. It is const but
// writes to the slots, so even lookups by index on a const set must not run concurrently.
void LHFileItemOrderedSet::refreshPositions() const
{
    for (qsizetype k = m_validPositions; k < count(); ++k)
        m_slots[size_t(findSlotOfItem(m_items[size_t(k)]))].position = quint32(k);
    m_validPositions = count();
}

qsizetype LHFileItemOrderedSet::positionOfSlot(qsizetype slot) const
{
    // A stale slot always stores a position at or above the boundary, so this one comparison
    // detects it. Recounting changes positions only and moves no slot, so the slot number stays
    // good for the return below.
    if (qsizetype(m_slots[size_t(slot)].position) >= m_validPositions)
        refreshPositions();
    return m_slots[size_t(slot)].position;
}

bool LHFileItemOrderedSet::contains(const LHFileURLImageBrowserItem &item) const
{
    return findSlot(Key::fromItem(item)) != NotFound;
}

bool LHFileItemOrderedSet::containsURL(const QUrl &url) const
{
    return findSlot(Key::fromURL(url)) != NotFound;
}

LHFileItemOrderedSet::ItemPtr
LHFileItemOrderedSet::member(const LHFileURLImageBrowserItem &item) const
{
    const qsizetype slot = findSlot(Key::fromItem(item));
    return slot == NotFound ? nullptr : m_slots[size_t(slot)].item;
}

LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::itemForURL(const QUrl &url) const
{
    const qsizetype slot = findSlot(Key::fromURL(url));
    return slot == NotFound ? nullptr : m_slots[size_t(slot)].item;
}

LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::itemForURLInEitherForm(const QUrl &url) const
{
    const Key key = Key::fromURL(url);
    return itemForURLInEitherForm(url, key.string, key.isLocal, key.hash);
}

LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::itemForURLInEitherForm(const QUrl &url,
                                                                           const QString &keyString,
                                                                           bool isLocal,
                                                                           quint64 hash) const
{
    Key key {keyString, isLocal, hash};
    qsizetype slot = findSlot(key);
    if (slot != NotFound)
        return m_slots[size_t(slot)].item;
    // The size check leaves out the root: "/" without its slash would be an empty path.
    if (key.isLocal && key.string.size() > 1) {
        // A local key is the path itself: the other form differs by its last character only.
        if (key.string.endsWith(u'/'))
            key.string.chop(1);
        else
            key.string.append(u'/');
        // The string has changed, for example from "/a/b" to "/a/b/", so the old hash would start
        // the probe at the wrong slot.
        key.hash = lhfmk_stableHashOfString(key.string);
        slot = findSlot(key);
        return slot == NotFound ? nullptr : m_slots[size_t(slot)].item;
    }
    // Other URLs (and the root) keep their own spelling rules: ask with the URL itself.
    return itemForURL(hasTrailingSlash(url) ? URLByDeletingTrailingSlash(url)
                                            : URLByAppendingTrailingSlash(url));
}

qsizetype LHFileItemOrderedSet::indexOf(const LHFileURLImageBrowserItem &item) const
{
    const qsizetype slot = findSlot(Key::fromItem(item));
    return slot == NotFound ? NotFound : positionOfSlot(slot);
}

qsizetype LHFileItemOrderedSet::indexOfURL(const QUrl &url) const
{
    const qsizetype slot = findSlot(Key::fromURL(url));
    return slot == NotFound ? NotFound : positionOfSlot(slot);
}

// The hash index

void LHFileItemOrderedSet::reserveSlots(qsizetype wanted)
{
    qsizetype capacity = qsizetype(m_slots.size());
    if (capacity > 0 && wanted * 5 <= capacity * MaxLoadFifths)
        return;
    capacity = std::max(capacity, MinimumCapacity);
    while (wanted * 5 > capacity * MaxLoadFifths)
        capacity *= 2;
    rehash(capacity);
}

void LHFileItemOrderedSet::rehash(qsizetype capacity)
{
    // Allocated before anything is swapped, so a failed allocation leaves the table as it was.
    std::vector<Slot> old(static_cast<size_t>(capacity));
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (Slot &slot : old) {
        if (!slot.item)
            continue;
        // Nothing is compared here: the old table held no duplicates, so each slot just takes the
        // first free place from its home on.
        size_t i = slot.tag & mask;
        while (m_slots[i].item)
            i = (i + 1) & mask;
        m_slots[i] = std::move(slot);
    }
}

// The caller must have made sure that no equal item is present. Room is checked against count(),
// so a caller that adds slots before growing m_items has to reserve for the whole batch itself.
void LHFileItemOrderedSet::insertSlot(ItemPtr item, quint32 position)
{
    reserveSlots(count() + 1);
    const size_t mask = m_slots.size() - 1;
    // Read before the item is moved into the slot below.
    const quint64 hash = item->hash();
    size_t i = hash & mask;
    while (m_slots[i].item)
        i = (i + 1) & mask;
    m_slots[i] = Slot {std::move(item), position, tagOf(hash)};
}

void LHFileItemOrderedSet::eraseSlot(qsizetype slot)
{
    // Linear probing without tombstones: later members of the run move back into the hole.
    const size_t mask = m_slots.size() - 1;
    size_t hole = size_t(slot);
    m_slots[hole] = Slot();
    for (size_t j = (hole + 1) & mask; m_slots[j].item; j = (j + 1) & mask) {
        const size_t home = m_slots[j].tag & mask;
        // A member stays if its home lies after the hole and no further than its own slot, counted
        // round the end of the table. With the hole at 14 of 16 and j at 1, homes 15, 0 and 1
        // stay, while home 13 or 14 moves back; left there, a lookup would stop at the hole and
        // miss it.
        const bool staysPut = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (staysPut)
            continue;
        m_slots[hole] = std::move(m_slots[j]);
        m_slots[j] = Slot();
        hole = j;
    }
}

void LHFileItemOrderedSet::touched(qsizetype fromIndex)
{
    // The boundary only goes down here: after changes at 4 and then 7 it stays at 4, as positions
    // from 4 on are still stale.
    m_validPositions = std::min(m_validPositions, fromIndex);
    ++m_mutationCount;
}

// Changes

bool LHFileItemOrderedSet::append(const ItemPtr &item)
{
    if (!item || contains(*item))
        return false;
    const qsizetype position = count();
    m_items.push_back(item.get());
    insertSlot(item, quint32(position));
    // The boundary moves up only if everything before was valid. Otherwise the new position,
    // though right, counts as stale until the next recount.
    if (m_validPositions == position)
        m_validPositions = position + 1;
    ++m_mutationCount;
    return true;
}

bool LHFileItemOrderedSet::insert(qsizetype index, const ItemPtr &item)
{
    if (index >= count())
        return append(item);
    if (!item || contains(*item))
        return false;
    // A negative index inserts at the front, just as one past the end appends.
    index = std::max<qsizetype>(0, index);
    m_items.insert(m_items.begin() + index, item.get());
    insertSlot(item, quint32(index));
    touched(index);
    return true;
}

platform::IndexSet LHFileItemOrderedSet::appendItems(const QList<ItemPtr> &items)
{
    platform::IndexSet positions;
    reserveSlots(count() + items.size());
    m_items.reserve(m_items.size() + size_t(items.size()));
    for (const ItemPtr &item : items) {
        const qsizetype position = count();
        if (append(item))
            positions.addIndex(position);
    }
    return positions;
}

qsizetype LHFileItemOrderedSet::insertItems(qsizetype index, const QList<ItemPtr> &items)
{
    index = std::clamp<qsizetype>(index, 0, count());
    std::vector<LHFileURLImageBrowserItem *> run;
    run.reserve(size_t(items.size()));
    // Needed for more than speed: insertSlot() measures count(), which does not grow until the run
    // is inserted below. Without this the table could fill up and a probe would find no empty slot
    // to stop at.
    reserveSlots(count() + items.size());
    for (const ItemPtr &item : items) {
        if (!item || contains(*item))
            continue;
        // Entering the slot at once lets contains() reject a repeat later in the same list.
        insertSlot(item, quint32(index + qsizetype(run.size())));
        run.push_back(item.get());
    }
    if (run.empty())
        return 0;
    m_items.insert(m_items.begin() + index, run.begin(), run.end());
    touched(index);
    return qsizetype(run.size());
}

void LHFileItemOrderedSet::mergeSortedItems(const QList<ItemPtr> &items,
                                            const QList<qsizetype> &positions)
{
    Q_ASSERT(items.size() == positions.size());
    std::vector<LHFileURLImageBrowserItem *> added;
    std::vector<qsizetype> at;
    added.reserve(size_t(items.size()));
    at.reserve(size_t(items.size()));
    reserveSlots(count() + items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ItemPtr &item = items.at(i);
        if (!item || contains(*item))
            continue;
        // Clamping keeps positions within the set and non-decreasing, which the backward merge
        // relies on for its run lengths.
        const qsizetype position =
            std::clamp<qsizetype>(positions.at(i), at.empty() ? 0 : at.back(), count());
        insertSlot(item, quint32(position));
        added.push_back(item.get());
        at.push_back(position);
    }
    if (added.empty())
        return;
    // Merge from the back: each run of old items moves once, straight to its final place.
    const qsizetype oldCount = count();
    m_items.resize(size_t(oldCount) + added.size());
    LHFileURLImageBrowserItem **data = m_items.data();
    qsizetype read = oldCount;
    qsizetype write = qsizetype(m_items.size());
    // Merging x at 1 and y at 3 into a b c d: d moves to 5, y lands at 4, b c move to 2 and 3, x
    // lands at 1, giving a x b c y d. Items before the first position stay where they are.
    for (qsizetype j = qsizetype(added.size()) - 1; j >= 0; --j) {
        const qsizetype run = read - at[size_t(j)];
        write -= run;
        std::memmove(data + write, data + at[size_t(j)], size_t(run) * sizeof(*data));
        read = at[size_t(j)];
        data[--write] = added[size_t(j)];
    }
    touched(at.front());
}

void LHFileItemOrderedSet::reorder(std::vector<LHFileURLImageBrowserItem *> &&order)
{
    // Anything but a permutation would leave the order and the index disagreeing.
    Q_ASSERT(order.size() == m_items.size());
#ifdef QT_DEBUG
    for (const LHFileURLImageBrowserItem *item : order)
        Q_ASSERT(item && findSlotOfItem(item) != NotFound);
#endif
    if (order.size() != m_items.size())
        return;
    m_items = std::move(order);
    touched(0);
}

LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::removeAt(qsizetype index)
{
    if (index < 0 || index >= count())
        return nullptr;
    LHFileURLImageBrowserItem *raw = m_items[size_t(index)];
    const qsizetype slot = findSlotOfItem(raw);
    // Taking the reference out first keeps the item alive when eraseSlot() clears the slot, so it
    // can be handed back.
    ItemPtr owner = std::move(m_slots[size_t(slot)].item);
    eraseSlot(slot);
    m_items.erase(m_items.begin() + index);
    touched(index);
    return owner;
}

LHFileItemOrderedSet::ItemPtr LHFileItemOrderedSet::remove(const LHFileURLImageBrowserItem &item)
{
    const qsizetype slot = findSlot(Key::fromItem(item));
    if (slot == NotFound)
        return nullptr;
    return removeAt(positionOfSlot(slot));
}

QList<LHFileItemOrderedSet::ItemPtr> LHFileItemOrderedSet::removeItems(const QList<ItemPtr> &items)
{
    // Sized once: a drop takes thousands of items out, and each list grown step by step would
    // touch fresh memory several times over.
    QList<ItemPtr> removed;
    removed.reserve(items.size());
    std::vector<const LHFileURLImageBrowserItem *> gone;
    gone.reserve(size_t(items.size()));
    // Where the positions are known, the removed members are found by them and the rest closes
    // up in one pass behind the first: a folder losing a few items is not searched from the top.
    std::vector<qsizetype> at;
    at.reserve(size_t(items.size()));
    bool positionsKnown = true;
    for (const ItemPtr &item : items) {
        if (!item || m_slots.empty())
            continue;
        // Callers nearly always hand over the members themselves: found by address, no key is
        // read and compared for each one.
        qsizetype slot = findSlotOfItem(item.get());
        if (slot == NotFound)
            slot = findSlot(Key::fromItem(*item));
        if (slot == NotFound)
            continue;
        // Positions are only read, never recounted, in this loop: the slots of members already
        // taken are gone while m_items still lists them. One stale position sends the whole batch
        // to the scans below.
        const qsizetype position = m_slots[size_t(slot)].position;
        positionsKnown = positionsKnown && position < m_validPositions;
        if (positionsKnown)
            at.push_back(position);
        gone.push_back(m_slots[size_t(slot)].item.get());
        removed.append(std::move(m_slots[size_t(slot)].item));
        eraseSlot(slot);
    }
    if (gone.empty())
        return removed;
    if (positionsKnown) {
        std::sort(at.begin(), at.end());
        LHFileURLImageBrowserItem **data = m_items.data();
        qsizetype write = at.front();
        // Each pass moves the items between one removed position and the next. Removing 2 and 5
        // from ten items moves 3-4 to 2-3, then 6-9 to 4-7, leaving eight.
        for (size_t j = 0; j < at.size(); ++j) {
            const qsizetype next = j + 1 < at.size() ? at[j + 1] : count();
            const qsizetype run = next - at[j] - 1;
            std::memmove(data + write, data + at[j] + 1, size_t(run) * sizeof(*data));
            write += run;
        }
        m_items.resize(size_t(write));
        touched(at.front());
        return removed;
    }
    if (gone.size() == 1) {
        const auto it = std::find(m_items.begin(), m_items.end(), gone.front());
        touched(it - m_items.begin());
        m_items.erase(it);
        return removed;
    }
    // Positions unknown: close up while scanning, and stop as soon as the last removed member was
    // passed. Items leaving in display order (a job moving a folder's items one run after
    // another) are found near the front, so the rest moves in one block instead of each item
    // being searched for in the removed list.
    std::sort(gone.begin(), gone.end());
    LHFileURLImageBrowserItem **data = m_items.data();
    const qsizetype total = count();
    qsizetype read = 0;
    // Needs no end check: `gone` is not empty and its members are still listed in m_items.
    while (!std::binary_search(gone.begin(), gone.end(), data[read]))
        ++read;
    touched(read);
    qsizetype write = read;
    size_t found = 0;
    for (; read < total && found < gone.size(); ++read) {
        if (std::binary_search(gone.begin(), gone.end(), data[read]))
            ++found;
        else
            data[write++] = data[read];
    }
    std::memmove(data + write, data + read, size_t(total - read) * sizeof(*data));
    m_items.resize(size_t(write + total - read));
    return removed;
}

bool LHFileItemOrderedSet::replaceAt(qsizetype index, const ItemPtr &item)
{
    if (!item || index < 0 || index >= count())
        return false;
    LHFileURLImageBrowserItem *old = m_items[size_t(index)];
    const ItemPtr present = member(*item);
    // An equal item may only be the one being replaced; anywhere else the set would hold two
    // members with the same key.
    if (present && present.get() != old)
        return false;
    // The old slot goes first, as old and new may have equal keys or even be the same object.
    eraseSlot(findSlotOfItem(old));
    m_items[size_t(index)] = item.get();
    // Nothing moved: the new member's position is right where the old one's was.
    insertSlot(item, quint32(index));
    ++m_mutationCount;
    return true;
}

void LHFileItemOrderedSet::clear()
{
    m_items.clear();
    m_slots.clear();
    m_validPositions = 0;
    ++m_mutationCount;
}
