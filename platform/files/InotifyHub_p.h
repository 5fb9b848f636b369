// The process's one inotify instance (the per-user instance limit is small): watches shared and
// counted across every stream and source that asks for them, read on one thread of its own and
// handed, unchanged, to the subscribers of each watch.
#pragma once

#include "UniqueFd.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::inotify {

struct RawEvent
{
    int wd = -1;
    quint32 mask = 0;
    quint32 cookie = 0;
    // Process-wide, increasing in reading order.
    quint64 id = 0;
    QByteArray name;
};

class Subscriber
{
public:
    virtual ~Subscriber() = default;
    // Called on the reader thread, with the hub's lock held, with the events of this
    // subscriber's watches in reading order; a queue overflow comes as wd -1 with IN_Q_OVERFLOW.
    // Take the events and return at once, without calling into the hub.
    virtual void receive(std::vector<RawEvent> &events) = 0;
};

class Hub
{
public:
    // The running instance, created on first use and ended when its last user lets go; null
    // when inotify cannot be set up.
    static std::shared_ptr<Hub> shared();
    // The running instance, if any (test hooks).
    static std::shared_ptr<Hub> existing();
    ~Hub();

    Hub(const Hub &) = delete;
    Hub &operator=(const Hub &) = delete;

    void addSubscriber(Subscriber *subscriber);
    // Ends every watch the subscriber holds; once this returns, receive() is not called again.
    void removeSubscriber(Subscriber *subscriber);

    // Watches `path` (following a link) for `subscriber`, widening the watch's mask by `mask`.
    // Two callers on one folder share one kernel watch. Returns the watch descriptor, or -1
    // with the errno in `error` (ENOSPC when the kernel's watch table is full).
    int addWatch(const QByteArray &path, quint32 mask, Subscriber *subscriber, int *error);
    // Gives back one addWatch(); the kernel watch ends with the last holder.
    void removeWatch(int wd, Subscriber *subscriber);

    // The last event id handed out.
    static quint64 currentEventId();

    // Test hooks.
    int kernelWatchCount() const;
    void simulateOverflow();
    // Holds the reader before its next read and returns once it is held there.
    void setReaderPaused(bool paused);
    static void setWatchLimit(int limit);

private:
    Hub(UniqueFd fd, UniqueFd wakeFd);
    void run();
    void dispatch(const char *buffer, qsizetype length);
    void deliver(std::vector<RawEvent> &events);
    void wake();

    struct Watch
    {
        int holds = 0;
        QHash<Subscriber *, int> holdsBySubscriber;
    };

    const UniqueFd m_fd;
    const UniqueFd m_wakeFd;
    std::thread m_reader;

    mutable std::mutex m_mutex;
    QHash<int, Watch> m_watches;
    QSet<Subscriber *> m_subscribers;

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    bool m_paused = false;
    bool m_parked = false;
    std::atomic<bool> m_stopping {false};
};

} // namespace platform::inotify
