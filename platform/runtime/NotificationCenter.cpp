/*
 * Keeps observers in one list per name, plus a list for those that observe every name, and calls
 * them on the posting thread. Adding and removing change the lists under one mutex. Posting copies
 * the matching entries under that mutex and calls them after releasing it, so a callback may
 * itself add, remove or post without deadlock.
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

struct Entry
{
    // Spelled out: clang 14 (the fuzz build) lacks aggregate initialisation with parentheses.
    Entry(quint64 entryId, const void *entryObject, NotificationCenter::Callback entryCallback)
        : id(entryId)
        , object(entryObject)
        , callback(std::move(entryCallback))
    { }

    quint64 id;
    const void *object;
    NotificationCenter::Callback callback;
    // Tells a post() that already copied this entry into its snapshot that the observer has since
    // been unlinked.
    std::atomic<bool> removed {false};
    // The next observer of the same name, in registration order.
    std::shared_ptr<Entry> next;
};

using EntryPtr = std::shared_ptr<Entry>;

// The observers of one name as a list threaded through the entries: most names have one
// observer (the copy engine alone registers 100,000 such names), so the hash node stays small.
struct Bucket
{
    EntryPtr head;

    // Walks to the tail, so the list stays in ascending id order, which the merge in post() relies
    // on.
    void append(EntryPtr entry)
    {
        EntryPtr *link = &head;
        while (*link)
            link = &(*link)->next;
        *link = std::move(entry);
    }

    void remove(quint64 id)
    {
        // `link` addresses the pointer that holds the entry, so the head and later entries are
        // unlinked in the same way.
        for (EntryPtr *link = &head; *link; link = &(*link)->next) {
            if ((*link)->id == id) {
                (*link)->removed.store(true, std::memory_order_release);
                *link = (*link)->next;
                return;
            }
        }
    }

    bool isEmpty() const { return !head; }
};

} // namespace

} // namespace platform

// Must stand outside the namespace and before the QHash below uses Bucket. A Bucket is a single
// shared_ptr, which can be relocated by copying its bytes.
Q_DECLARE_TYPEINFO(platform::Bucket, Q_RELOCATABLE_TYPE);

namespace platform {

struct NotificationCenter::Private
{
    std::mutex mutex;
    QHash<QString, Bucket> byName;
    Bucket anyName;
    // Starts at 1 because a token with id 0 counts as invalid.
    quint64 nextId = 1;

    // An unknown id or name changes nothing, which makes repeated removal harmless. A name's
    // bucket is erased with its last observer, so names no longer observed do not pile up in the
    // hash.
    void remove(quint64 id, const QString &name)
    {
        std::lock_guard lock(mutex);
        if (name.isEmpty()) {
            anyName.remove(id);
            return;
        }
        auto it = byName.find(name);
        if (it == byName.end())
            return;
        it->remove(id);
        if (it->isEmpty())
            byName.erase(it);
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
        token.m_id = d->nextId++;
        auto entry = std::make_shared<Entry>(token.m_id, object, std::move(callback));
        if (name.isEmpty())
            d->anyName.append(std::move(entry));
        else
            d->byName[name].append(std::move(entry));
    }
    if (owner) {
        // A weak reference lets the owner outlive the centre: the handler then finds nothing to
        // lock and does nothing.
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
        auto it = d->byName.constFind(name);
        if (it != d->byName.cend()) {
            for (const EntryPtr *entry = &it->head; *entry; entry = &(*entry)->next)
                snapshot.append(*entry);
        }
        if (!d->anyName.isEmpty()) {
            // With ids 1 and 4 under the name and 2 in the other list, the snapshot holds 1, 4, 2
            // before the merge and 1, 2, 4 after it.
            const qsizetype named = snapshot.size();
            for (const EntryPtr *entry = &d->anyName.head; *entry; entry = &(*entry)->next)
                snapshot.append(*entry);
            // Both lists are in registration order; merge them into one.
            std::inplace_merge(snapshot.begin(), snapshot.begin() + named, snapshot.end(),
                               [](const EntryPtr &a, const EntryPtr &b) { return a->id < b->id; });
        }
    }
    if (snapshot.isEmpty())
        return;
    const Notification note {name, object, userInfo};
    for (const EntryPtr &entry : snapshot) {
        // Checked just before each call, so that a removal made by an earlier callback of this
        // same post takes effect.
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
