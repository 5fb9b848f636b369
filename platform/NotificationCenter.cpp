/*
 * Keeps callbacks by notification name and calls them directly on the posting thread. post()
 * copies the matching entries under the mutex and calls them after letting it go, so a callback
 * may add, remove or post in turn. Removal takes an entry out of its list and also flags it, for
 * the sake of snapshots that still hold it. Ids rise with registration and set the order of calls.
 */
#include "NotificationCenter.h"

#include <QHash>
#include <QObject>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Shared between the lists and the snapshots of running posts, so it lives on until the last post
// that copied it is through.
struct Entry
{
    // Spelled out: clang 14 (the fuzz build) lacks aggregate initialisation with parentheses.
    Entry(quint64 entryId, const void *entryObject, NotificationCenter::Callback entryCallback)
        : id(entryId)
        , object(entryObject)
        , callback(std::move(entryCallback))
    {
    }

    quint64 id;
    // Null accepts notifications from any object. Otherwise it is only compared as an address, so
    // it may outlive the object.
    const void *object;
    NotificationCenter::Callback callback;
    // Atomic because post() reads it without the mutex.
    std::atomic<bool> removed {false};
};

using EntryPtr = std::shared_ptr<Entry>;
// Most names have one observer; the copy engine alone registers 100,000 such names.
using Bucket = QVarLengthArray<EntryPtr, 1>;

} // namespace

// Held by shared pointer so that the connections made for owners can refer to it weakly and
// outlive the centre.
struct NotificationCenter::Private
{
    std::mutex mutex;
    QHash<QString, Bucket> byName;
    Bucket anyName;
    quint64 nextId = 1;

    void remove(quint64 id, const QString &name)
    {
        std::lock_guard lock(mutex);
        if (name.isEmpty()) {
            removeFrom(anyName, id);
            return;
        }
        auto it = byName.find(name);
        if (it == byName.end())
            return;
        removeFrom(it.value(), id);
        // Dropping empty buckets keeps names that are no longer observed from piling up. `it` must
        // not be used after the erase.
        if (it->isEmpty())
            byName.erase(it);
    }

    static void removeFrom(Bucket &bucket, quint64 id)
    {
        for (qsizetype i = 0; i < bucket.size(); ++i) {
            if (bucket[i]->id == id) {
                bucket[i]->removed.store(true, std::memory_order_release);
                // Closes the gap without reordering; the merge in post() relies on rising ids.
                bucket.remove(i);
                return;
            }
        }
    }
};

NotificationCenter::NotificationCenter()
    : d(std::make_shared<Private>())
{ }

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may be removed by owners that outlive static destruction.
    static auto *center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object,
                                              Callback callback, QObject *owner)
{
    ObserverToken token;
    token.m_name = name;
    {
        std::lock_guard lock(d->mutex);
        // The id is taken under the same lock as the append, so each list is sorted by id.
        token.m_id = d->nextId++;
        auto entry = std::make_shared<Entry>(token.m_id, object, std::move(callback));
        if (name.isEmpty())
            d->anyName.append(std::move(entry));
        else
            d->byName[name].append(std::move(entry));
    }
    if (owner) {
        // A strong reference here would keep the data alive as long as the owner.
        std::weak_ptr<Private> weak = d;
        QObject::connect(owner, &QObject::destroyed, [weak, token] {
            if (auto centre = weak.lock())
                centre->remove(token.m_id, token.m_name);
        });
    }
    return token;
}

void NotificationCenter::removeObserver(const ObserverToken &token)
{
    if (token.isValid())
        d->remove(token.m_id, token.m_name);
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    QVarLengthArray<EntryPtr, 8> snapshot;
    {
        std::lock_guard lock(d->mutex);
        // An empty name finds nothing here, as addObserver() files empty names under `anyName`;
        // only those observers are then called.
        auto it = d->byName.constFind(name);
        if (it != d->byName.cend())
            snapshot.append(it->constData(), it->size());
        if (!d->anyName.isEmpty()) {
            snapshot.append(d->anyName.constData(), d->anyName.size());
            // Both lists are in registration order; merge them into one.
            const qsizetype named = it != d->byName.cend() ? it->size() : 0;
            // With named ids 2 and 5 and an any-name id 3, the snapshot 2, 5, 3 becomes 2, 3, 5.
            std::inplace_merge(snapshot.begin(), snapshot.begin() + named, snapshot.end(),
                               [](const EntryPtr &a, const EntryPtr &b) { return a->id < b->id; });
        }
    }
    if (snapshot.isEmpty())
        return;
    const Notification note {name, object, userInfo};
    for (const EntryPtr &entry : snapshot) {
        // Tested just before each call, since an earlier callback of this loop may have removed
        // the entry. Removal does not wait for a callback that is already running on another
        // thread.
        if (entry->removed.load(std::memory_order_acquire))
            continue;
        if (entry->object && entry->object != object)
            continue;
        entry->callback(note);
    }
}

void NotificationCenter::post(const Notification &notification)
{
    post(notification.name, notification.object, notification.userInfo);
}

} // namespace platform
