// Copying, walking and pruning the hash tables the framework keeps from one object to another.
#pragma once

#include <QHash>
#include <QList>

// Stores every entry of `other` in `receiver`, in `other`'s order; an existing key takes the new
// object.
template<typename Key, typename T>
void addEntiresFromMapTable(QHash<Key, T> &receiver, const QHash<Key, T> &other)
{
    for (auto it = other.cbegin(); it != other.cend(); ++it)
        receiver.insert(it.key(), it.value());
}

// Calls `block(key, object, &stop)` for each entry in the table's order; the walk ends right
// after the call that sets `stop`.
template<typename Key, typename T, typename Block>
void enumerateKeysAndObjectsUsingBlock(const QHash<Key, T> &receiver, Block &&block)
{
    for (auto it = receiver.cbegin(); it != receiver.cend(); ++it) {
        bool stop = false;
        block(it.key(), it.value(), &stop);
        if (stop)
            return;
    }
}

template<typename Key, typename T>
void removeObjectsForKeysArray(QHash<Key, T> &receiver, const QList<Key> &keys)
{
    for (const Key &key : keys)
        receiver.remove(key);
}
