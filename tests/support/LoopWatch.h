// Watches the main thread's event loop: the longest gap between its turns, from a timer ticking on
// it, and a thread of its own that ends the test when the loop stops turning, so that a test of a
// stall fails instead of hanging.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fixtures {

class LoopWatch
{
public:
    // Past `stuckBound` without a turn the main thread is stuck, not slow.
    explicit LoopWatch(std::chrono::milliseconds stuckBound)
    {
        m_tick.setInterval(50);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { turned(); });
        m_clock.start();
        m_tick.start();
        m_watcher = std::thread([this, stuckBound] {
            using namespace std::chrono_literals;
            std::unique_lock lock(m_mutex);
            while (!m_stopped.wait_for(lock, 1s, [this] { return m_stop; })) {
                const qint64 since = m_clock.elapsed() - m_lastTurn.load();
                if (since > stuckBound.count())
                    qFatal("FAIL: the main thread has not turned its event loop for %lld ms",
                           since);
            }
        });
    }
    ~LoopWatch()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_one();
        m_watcher.join();
    }
    LoopWatch(const LoopWatch &) = delete;
    LoopWatch &operator=(const LoopWatch &) = delete;

    // In milliseconds, up to now.
    qint64 longestGap()
    {
        turned();
        return m_longest;
    }

private:
    void turned()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_lastTurn.load());
        m_lastTurn = now;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastTurn {0};
    qint64 m_longest = 0;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::thread m_watcher;
};

} // namespace fixtures
