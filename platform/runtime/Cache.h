// A thread-safe memory cache of objects by key. Linux sends no memory-pressure signal, so every
// cache has a count limit (and may have a total-cost limit); past a limit the least recently
// used objects go first. An eviction callback hears of each object leaving the cache; it runs
// outside the cache's lock, so it may use the cache again.
#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

template<typename K, typename V>
class Cache
{
public:
    // Called on the thread whose call made the object leave: a limit was passed, the object was
    // removed, or another object was stored under its key.
    using EvictionCallback = std::function<void(const K &key, const V &object)>;

    // `countLimit` is at least 1; a `totalCostLimit` of 0 means no cost limit.
    explicit Cache(qsizetype countLimit, qint64 totalCostLimit = 0)
        : m_countLimit(std::max<qsizetype>(1, countLimit))
        , m_totalCostLimit(std::max<qint64>(0, totalCostLimit))
    { }
    // Objects still held when the cache ends are not reported.
    ~Cache() = default;

    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    QString name() const
    {
        std::lock_guard lock(m_mutex);
        return m_name;
    }
    void setName(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
    }

    qsizetype countLimit() const
    {
        std::lock_guard lock(m_mutex);
        return m_countLimit;
    }
    void setCountLimit(qsizetype limit)
    {
        Evictions evictions;
        {
            std::lock_guard lock(m_mutex);
            m_countLimit = std::max<qsizetype>(1, limit);
            trim(evictions);
        }
        evictions.notify();
    }

    qint64 totalCostLimit() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCostLimit;
    }
    void setTotalCostLimit(qint64 limit)
    {
        Evictions evictions;
        {
            std::lock_guard lock(m_mutex);
            m_totalCostLimit = std::max<qint64>(0, limit);
            trim(evictions);
        }
        evictions.notify();
    }

    void setEvictionCallback(EvictionCallback callback)
    {
        auto shared =
            callback ? std::make_shared<const EvictionCallback>(std::move(callback)) : nullptr;
        std::lock_guard lock(m_mutex);
        m_callback = std::move(shared);
    }

    // The object under `key`, which becomes the most recently used; nothing when absent.
    std::optional<V> objectForKey(const K &key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, it.value());
        return it.value()->object;
    }

    void setObjectForKey(V object, const K &key) { setObjectForKeyCost(std::move(object), key, 0); }

    // An object whose cost alone passes the cost limit is let go at once (and reported), taking
    // the object it replaces with it; the other objects stay.
    void setObjectForKeyCost(V object, const K &key, qint64 cost)
    {
        cost = std::max<qint64>(0, cost);
        Evictions evictions;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_index.find(key);
            if (m_totalCostLimit > 0 && cost > m_totalCostLimit) {
                if (it != m_index.end()) {
                    const auto node = it.value();
                    m_index.erase(it);
                    takeOut(node, evictions);
                }
                evictions.add(m_callback, key, std::move(object));
            } else if (it != m_index.end()) {
                const auto node = it.value();
                if (!isSameObject(node->object, object))
                    evictions.add(m_callback, node->key, std::move(node->object));
                node->object = std::move(object);
                m_totalCost += cost - node->cost;
                node->cost = cost;
                m_order.splice(m_order.begin(), m_order, node);
            } else {
                m_order.push_front(Entry {key, std::move(object), cost});
                m_index.insert(key, m_order.begin());
                m_totalCost += cost;
            }
            trim(evictions);
        }
        evictions.notify();
    }

    void removeObjectForKey(const K &key)
    {
        Evictions evictions;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_index.find(key);
            if (it == m_index.end())
                return;
            const auto node = it.value();
            m_index.erase(it);
            takeOut(node, evictions);
        }
        evictions.notify();
    }

    // Reports the objects least recently used first.
    void removeAllObjects()
    {
        Evictions evictions;
        {
            std::lock_guard lock(m_mutex);
            while (!m_order.empty()) {
                const auto node = std::prev(m_order.end());
                m_index.remove(node->key);
                takeOut(node, evictions);
            }
        }
        evictions.notify();
    }

    qsizetype count() const
    {
        std::lock_guard lock(m_mutex);
        return qsizetype(m_index.size());
    }
    qint64 totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

private:
    struct Entry
    {
        K key;
        V object;
        qint64 cost = 0;
    };
    using Order = std::list<Entry>;

    // Objects that left under the lock, reported and released once the lock is gone.
    class Evictions
    {
    public:
        void add(const std::shared_ptr<const EvictionCallback> &callback, K key, V object)
        {
            m_callback = callback;
            m_entries.emplace_back(std::move(key), std::move(object));
        }
        void notify()
        {
            if (m_callback) {
                for (const auto &[key, object] : m_entries)
                    (*m_callback)(key, object);
            }
        }

    private:
        std::shared_ptr<const EvictionCallback> m_callback;
        std::vector<std::pair<K, V>> m_entries;
    };

    template<typename T>
    struct IsSharedPointer : std::false_type
    { };
    template<typename T>
    struct IsSharedPointer<std::shared_ptr<T>> : std::true_type
    { };

    // Storing the object that is already there again is no eviction. Only pointer-like objects
    // have an identity to compare; other values count as different.
    static bool isSameObject(const V &a, const V &b)
    {
        if constexpr (std::is_pointer_v<V> || IsSharedPointer<V>::value)
            return a == b;
        else
            return false;
    }

    void takeOut(typename Order::iterator node, Evictions &evictions)
    {
        m_totalCost -= node->cost;
        evictions.add(m_callback, std::move(node->key), std::move(node->object));
        m_order.erase(node);
    }

    // Lets the least recently used objects go until the limits hold. Called with the lock held.
    void trim(Evictions &evictions)
    {
        while (!m_order.empty() &&
               (qsizetype(m_order.size()) > m_countLimit ||
                (m_totalCostLimit > 0 && m_totalCost > m_totalCostLimit))) {
            const auto node = std::prev(m_order.end());
            m_index.remove(node->key);
            takeOut(node, evictions);
        }
    }

    mutable std::mutex m_mutex;
    QString m_name;
    qsizetype m_countLimit;
    qint64 m_totalCostLimit;
    qint64 m_totalCost = 0;
    std::shared_ptr<const EvictionCallback> m_callback;
    // Most recently used first.
    Order m_order;
    QHash<K, typename Order::iterator> m_index;
};

} // namespace platform
