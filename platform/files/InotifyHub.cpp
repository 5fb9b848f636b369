#include "InotifyHub_p.h"

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::inotify {

namespace {

std::mutex g_hubMutex;
std::weak_ptr<Hub> g_hub;
std::atomic<quint64> g_lastEventId {0};
std::atomic<int> g_watchLimit {-1};

// Large enough that a storm is read in few calls; each event is at most 16 bytes plus a name.
constexpr qsizetype ReadBufferSize = 64 * 1024;
// After a read, how long the kernel gathers further events before this thread is woken again. A
// burst of changes (thousands of files moved) would otherwise wake it once per event, and each
// wake-up is paid by the thread making the change; the streams' own latency is far longer.
constexpr int BurstGatherMs = 1;

} // namespace

std::shared_ptr<Hub> Hub::shared()
{
    std::lock_guard lock(g_hubMutex);
    if (auto hub = g_hub.lock())
        return hub;
    UniqueFd fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    UniqueFd wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!fd || !wakeFd)
        return {};
    std::shared_ptr<Hub> hub(new Hub(std::move(fd), std::move(wakeFd)));
    g_hub = hub;
    return hub;
}

std::shared_ptr<Hub> Hub::existing()
{
    std::lock_guard lock(g_hubMutex);
    return g_hub.lock();
}

Hub::Hub(UniqueFd fd, UniqueFd wakeFd)
    : m_fd(std::move(fd))
    , m_wakeFd(std::move(wakeFd))
{
    m_reader = std::thread([this] { run(); });
}

Hub::~Hub()
{
    m_stopping.store(true);
    {
        std::lock_guard lock(m_pauseMutex);
        m_pauseChanged.notify_all();
    }
    wake();
    // Subscribers never hold the hub from the reader thread, so the last user is elsewhere.
    Q_ASSERT(m_reader.get_id() != std::this_thread::get_id());
    m_reader.join();
}

void Hub::addSubscriber(Subscriber *subscriber)
{
    std::lock_guard lock(m_mutex);
    m_subscribers.insert(subscriber);
}

void Hub::removeSubscriber(Subscriber *subscriber)
{
    std::lock_guard lock(m_mutex);
    m_subscribers.remove(subscriber);
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        const int holds = it->holdsBySubscriber.take(subscriber);
        it->holds -= holds;
        if (holds > 0 && it->holds <= 0) {
            inotify_rm_watch(m_fd.get(), it.key());
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
}

int Hub::addWatch(const QByteArray &path, quint32 mask, Subscriber *subscriber, int *error)
{
    std::lock_guard lock(m_mutex);
    // Adding to the mask keeps what other holders of the same folder asked for.
    const int wd = inotify_add_watch(m_fd.get(), path.constData(), mask | IN_MASK_ADD);
    if (wd < 0) {
        *error = errno;
        return -1;
    }
    auto it = m_watches.find(wd);
    if (it == m_watches.end()) {
        const int limit = g_watchLimit.load();
        if (limit >= 0 && m_watches.size() >= limit) {
            inotify_rm_watch(m_fd.get(), wd);
            *error = ENOSPC;
            return -1;
        }
        it = m_watches.insert(wd, Watch());
    }
    ++it->holds;
    ++it->holdsBySubscriber[subscriber];
    return wd;
}

void Hub::removeWatch(int wd, Subscriber *subscriber)
{
    std::lock_guard lock(m_mutex);
    auto it = m_watches.find(wd);
    if (it == m_watches.end())
        return; // the kernel ended it already (folder gone or unmounted)
    auto holder = it->holdsBySubscriber.find(subscriber);
    if (holder == it->holdsBySubscriber.end())
        return;
    if (--*holder == 0)
        it->holdsBySubscriber.erase(holder);
    if (--it->holds == 0) {
        inotify_rm_watch(m_fd.get(), wd);
        m_watches.erase(it);
    }
}

quint64 Hub::currentEventId()
{
    return g_lastEventId.load();
}

int Hub::kernelWatchCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_watches.size());
}

void Hub::simulateOverflow()
{
    std::vector<RawEvent> events(1);
    events.front().mask = IN_Q_OVERFLOW;
    events.front().id = ++g_lastEventId;
    deliver(events);
}

void Hub::setReaderPaused(bool paused)
{
    std::unique_lock lock(m_pauseMutex);
    m_paused = paused;
    m_pauseChanged.notify_all();
    if (!paused)
        return;
    wake();
    m_pauseChanged.wait(lock, [this] { return m_parked || m_stopping.load(); });
}

void Hub::setWatchLimit(int limit)
{
    g_watchLimit.store(limit);
}

void Hub::wake()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeFd.get(), &one, sizeof one);
}

void Hub::run()
{
    pthread_setname_np(pthread_self(), "qb-inotify");
    // A background reader: woken by a burst of changes made on the main thread (thousands of
    // files moved at once), it takes a core when one is free, or its share at the next tick,
    // instead of taking the CPU from the thread making the changes at every wake-up.
    const sched_param batch {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    std::vector<char> buffer(ReadBufferSize);
    pollfd fds[2] = {{m_fd.get(), POLLIN, 0}, {m_wakeFd.get(), POLLIN, 0}};
    while (!m_stopping.load()) {
        {
            std::unique_lock lock(m_pauseMutex);
            if (m_paused) {
                m_parked = true;
                m_pauseChanged.notify_all();
                m_pauseChanged.wait(lock, [this] { return !m_paused || m_stopping.load(); });
                m_parked = false;
            }
        }
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t got = read(m_wakeFd.get(), &count, sizeof count);
            continue; // look at the stop and pause requests first
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t length = read(m_fd.get(), buffer.data(), buffer.size());
            if (length > 0) {
                dispatch(buffer.data(), length);
                // Only a stop or pause request ends the wait early.
                pollfd wake = fds[1];
                poll(&wake, 1, BurstGatherMs);
            } else if (length < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
    }
}

void Hub::dispatch(const char *buffer, qsizetype length)
{
    std::vector<RawEvent> events;
    events.reserve(size_t(length / qsizetype(sizeof(inotify_event) + 16)));
    qsizetype offset = 0;
    while (offset + qsizetype(sizeof(inotify_event)) <= length) {
        inotify_event header;
        std::memcpy(&header, buffer + offset, sizeof header);
        const char *name = buffer + offset + sizeof header;
        RawEvent event;
        event.wd = header.wd;
        event.mask = header.mask;
        event.cookie = header.cookie;
        event.id = ++g_lastEventId;
        if (header.len > 0)
            event.name = QByteArray(name, qsizetype(strnlen(name, header.len)));
        events.push_back(std::move(event));
        offset += qsizetype(sizeof header) + header.len;
    }
    deliver(events);
}

void Hub::deliver(std::vector<RawEvent> &events)
{
    std::lock_guard lock(m_mutex);
    std::unordered_map<Subscriber *, std::vector<RawEvent>> routed;
    for (RawEvent &event : events) {
        if (event.wd == -1) {
            for (Subscriber *subscriber : std::as_const(m_subscribers))
                routed[subscriber].push_back(event);
            continue;
        }
        auto it = m_watches.find(event.wd);
        if (it == m_watches.end())
            continue;
        const bool ended = event.mask & IN_IGNORED;
        for (auto holder = it->holdsBySubscriber.cbegin(); holder != it->holdsBySubscriber.cend();
             ++holder)
            routed[holder.key()].push_back(event);
        // The kernel has dropped the watch; every holder learns it from this event.
        if (ended)
            m_watches.erase(it);
    }
    for (auto &[subscriber, batch] : routed)
        subscriber->receive(batch);
}

} // namespace platform::inotify
