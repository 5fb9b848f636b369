// The children of a folder in display order: a vector of items plus a hash index from URL to
// item, so that membership and lookups by URL are O(1) and a folder of 100,000 items never does
// a linear search. Positions are kept lazily: a change at position i only marks the positions
// from i on as stale, and they are recounted (once) when a position is next asked for.
// Not thread-safe: the main thread owns every collection it shows; workers use their own copies.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QUrl>

#include <memory>
#include <vector>

class LHFileURLImageBrowserItem;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileItemOrderedSet
{
public:
    using ItemPtr = std::shared_ptr<LHFileURLImageBrowserItem>;
    static constexpr qsizetype NotFound = -1;

    LHFileItemOrderedSet();
    explicit LHFileItemOrderedSet(const QList<ItemPtr> &items);
    // The same, taking over the list's references instead of adding to them.
    explicit LHFileItemOrderedSet(QList<ItemPtr> &&items);
    LHFileItemOrderedSet(const LHFileItemOrderedSet &other);
    LHFileItemOrderedSet &operator=(const LHFileItemOrderedSet &other);
    LHFileItemOrderedSet(LHFileItemOrderedSet &&other) noexcept;
    LHFileItemOrderedSet &operator=(LHFileItemOrderedSet &&other) noexcept;
    ~LHFileItemOrderedSet();

    qsizetype count() const { return qsizetype(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    LHFileURLImageBrowserItem *rawAt(qsizetype index) const { return m_items[size_t(index)]; }
    ItemPtr at(qsizetype index) const;
    // The items in order, without ownership: valid while the set holds them.
    const std::vector<LHFileURLImageBrowserItem *> &rawItems() const { return m_items; }
    QList<ItemPtr> toList() const;

    bool contains(const LHFileURLImageBrowserItem &item) const;
    bool containsURL(const QUrl &url) const;
    // The member equal to `item` (same URL), or null.
    ItemPtr member(const LHFileURLImageBrowserItem &item) const;
    ItemPtr itemForURL(const QUrl &url) const;
    // The member for `url` with or without a trailing slash: a folder announced without it is the
    // same folder as the "…/" child a listing made. The URL is read once for both forms.
    ItemPtr itemForURLInEitherForm(const QUrl &url) const;
    // The same with the URL's key already worked out (the parts of
    // LHFileURLImageBrowserItem::urlKeyForURL(url)).
    ItemPtr itemForURLInEitherForm(const QUrl &url, const QString &keyString, bool isLocal,
                                   quint64 hash) const;
    qsizetype indexOf(const LHFileURLImageBrowserItem &item) const;
    qsizetype indexOfURL(const QUrl &url) const;

    // Each add answers false (and changes nothing) when an equal item is already there.
    bool append(const ItemPtr &item);
    bool insert(qsizetype index, const ItemPtr &item);
    // The positions the items actually took; items already present are skipped.
    platform::IndexSet appendItems(const QList<ItemPtr> &items);
    // Inserts the items that are not yet present as one contiguous run from `index` on; answers
    // how many were inserted.
    qsizetype insertItems(qsizetype index, const QList<ItemPtr> &items);
    // Puts already sorted items into their places in one pass: positions[i] is where items[i]
    // goes in the set as it is now (non-decreasing). Items already present are skipped.
    void mergeSortedItems(const QList<ItemPtr> &items, const QList<qsizetype> &positions);

    // Puts the same members in a new order: `order` holds each member exactly once. The hash
    // index stays as it is (same items, same slots); positions are recounted when next asked for.
    void reorder(std::vector<LHFileURLImageBrowserItem *> &&order);

    ItemPtr removeAt(qsizetype index);
    // Removes the member equal to `item`; answers it, or null when there was none.
    ItemPtr remove(const LHFileURLImageBrowserItem &item);
    // Removes every member equal to one of `items` in one pass; answers the removed members.
    QList<ItemPtr> removeItems(const QList<ItemPtr> &items);
    // Puts `item` in place of the member at `index`; false when an equal item is elsewhere.
    bool replaceAt(qsizetype index, const ItemPtr &item);
    void clear();

    // Bumped by every change; lets a background result tell whether the set moved meanwhile.
    quint64 mutationCount() const { return m_mutationCount; }

private:
    struct Slot
    {
        ItemPtr item; // owner; empty slot when null
        quint32 position = 0;
        // The low half of the item's hash: it places the slot (no table has 2^32 slots), so a
        // rehash or an erase never reads the items, and it screens lookups.
        quint32 tag = 0;
    };

    struct Key;
    qsizetype findSlot(const Key &key) const;
    qsizetype findSlotOfItem(const LHFileURLImageBrowserItem *item) const;
    void insertSlot(ItemPtr item, quint32 position);
    void eraseSlot(qsizetype slot);
    void reserveSlots(qsizetype count);
    void rehash(qsizetype capacity);
    void refreshPositions() const;
    qsizetype positionOfSlot(qsizetype slot) const;
    void touched(qsizetype fromIndex);

    std::vector<LHFileURLImageBrowserItem *> m_items;
    mutable std::vector<Slot> m_slots; // capacity is a power of two, or 0
    // Slots whose position is below this hold the right position.
    mutable qsizetype m_validPositions = 0;
    quint64 m_mutationCount = 0;
};
