// Temporary stand-ins for platform::Cache and platform::CoalescingTrigger, with the subset of
// their interface the thumbnail cache uses; replaced by the platform's own once they exist.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace lhibvk_standin {

// Thread-safe, least recently used objects go first past the count or cost limit; the eviction
// callback runs outside the lock.
template<typename K, typename V>
class Cache
{
public:
    using EvictionCallback = std::function<void(const K &key, const V &object)>;

    // The count limit is at least 1; a cost limit of 0 or less means that cost evicts nothing.
    explicit Cache(qsizetype countLimit, qint64 totalCostLimit = 0)
        : m_countLimit(std::max<qsizetype>(1, countLimit))
        , m_totalCostLimit(std::max<qint64>(0, totalCostLimit))
    { }
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    void setName(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
    }
    QString name() const
    {
        std::lock_guard lock(m_mutex);
        return m_name;
    }
    void setEvictionCallback(EvictionCallback callback)
    {
        // Allocated before the lock and shared, so that a call already collecting evictions keeps
        // the callback it saw even when another thread replaces it. An empty function becomes
        // null, which notify() tests.
        auto shared =
            callback ? std::make_shared<const EvictionCallback>(std::move(callback)) : nullptr;
        std::lock_guard lock(m_mutex);
        m_callback = std::move(shared);
    }
    std::optional<V> objectForKey(const K &key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return std::nullopt;
        // A hit becomes the most recent entry. splice() relinks the node without moving it, so the
        // iterator held in m_index stays valid.
        m_order.splice(m_order.begin(), m_order, it.value());
        return it.value()->object;
    }
    void setObjectForKey(V object, const K &key) { setObjectForKeyCost(std::move(object), key, 0); }
    void setObjectForKeyCost(V object, const K &key, qint64 cost)
    {
        // Lives outside the locked block so that callbacks run after the mutex is released;
        // std::mutex is not recursive, and a callback that used this cache under the lock would
        // deadlock.
        Gone gone;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_index.find(key);
            if (it != m_index.end()) {
                auto node = it.value();
                // Replacing an object reports the old one as gone; storing the same pointer again
                // only updates its cost and its place in the order.
                if (!isSameObject(node->object, object))
                    gone.add(m_callback, node->key, node->object);
                node->object = std::move(object);
                // Only the difference counts: cost 30 replaced by 50 adds 20 to the total.
                m_totalCost += cost - node->cost;
                node->cost = cost;
                m_order.splice(m_order.begin(), m_order, node);
            } else {
                m_order.push_front(Entry {key, std::move(object), cost});
                m_index.insert(key, m_order.begin());
                m_totalCost += cost;
            }
            // Evicts from the least recent end. With a cost limit of 100 and entries of 30 and 40,
            // adding one of 120 makes 190, then 160, then 120, and the new entry goes as well,
            // leaving the cache empty.
            while (!m_order.empty() &&
                   (qsizetype(m_order.size()) > m_countLimit ||
                    (m_totalCostLimit > 0 && m_totalCost > m_totalCostLimit)))
                takeOut(std::prev(m_order.end()), gone);
        }
        gone.notify();
    }
    void removeObjectForKey(const K &key)
    {
        Gone gone;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_index.find(key);
            if (it == m_index.end())
                return;
            takeOut(it.value(), gone);
        }
        gone.notify();
    }
    void removeAllObjects()
    {
        Gone gone;
        {
            std::lock_guard lock(m_mutex);
            while (!m_order.empty())
                takeOut(std::prev(m_order.end()), gone);
        }
        gone.notify();
    }
    qsizetype count() const
    {
        std::lock_guard lock(m_mutex);
        return m_index.size();
    }

private:
    struct Entry
    {
        K key;
        V object;
        qint64 cost = 0;
    };
    using Order = std::list<Entry>;
    // Collects removed entries under the lock and reports them after it. The copies keep shared
    // objects alive until their callbacks have run.
    class Gone
    {
    public:
        void add(const std::shared_ptr<const EvictionCallback> &callback, K key, V object)
        {
            m_callback = callback;
            m_entries.emplace_back(std::move(key), std::move(object));
        }
        void notify()
        {
            if (m_callback)
                for (const auto &[key, object] : m_entries)
                    (*m_callback)(key, object);
        }

    private:
        std::shared_ptr<const EvictionCallback> m_callback;
        std::vector<std::pair<K, V>> m_entries;
    };
    // Only pointer-like objects have an identity to compare; other values count as different.
    static bool isSameObject(const V &a, const V &b)
    {
        if constexpr (std::is_pointer_v<V> || IsSharedPointer<V>::value)
            return a == b;
        else
            return false;
    }
    template<typename T>
    struct IsSharedPointer : std::false_type
    { };
    template<typename T>
    struct IsSharedPointer<std::shared_ptr<T>> : std::true_type
    { };
    // The caller holds m_mutex. The node is erased last because the key, cost and object are read
    // from it.
    void takeOut(typename Order::iterator node, Gone &gone)
    {
        m_index.remove(node->key);
        m_totalCost -= node->cost;
        gone.add(m_callback, node->key, node->object);
        m_order.erase(node);
    }

    mutable std::mutex m_mutex;
    QString m_name;
    qsizetype m_countLimit;
    qint64 m_totalCostLimit;
    qint64 m_totalCost = 0;
    std::shared_ptr<const EvictionCallback> m_callback;
    Order m_order;
    // Iterators into m_order, whose nodes never move; an entry is in both or in neither whenever
    // the mutex is free.
    QHash<K, typename Order::iterator> m_index;
};

// Many trigger() calls before the handler runs give one call, in a later event-loop turn of the
// thread that made the trigger.
class CoalescingTrigger : public QObject
{
public:
    explicit CoalescingTrigger(std::function<void()> handler, QObject *parent = nullptr)
        : QObject(parent)
        , m_handler(std::move(handler))
    { }
    void trigger()
    {
        // exchange() returns the earlier value, so of several threads calling at once only one
        // posts the event; it is delivered in the thread this object lives in.
        if (!m_pending.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool isPending() const { return m_pending.load(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Cleared before the handler runs, so a trigger() made during it posts a new event instead
        // of being lost.
        m_pending.store(false);
        if (m_handler)
            m_handler();
        return true;
    }

private:
    std::function<void()> m_handler;
    std::atomic<bool> m_pending {false};
};

} // namespace lhibvk_standin
