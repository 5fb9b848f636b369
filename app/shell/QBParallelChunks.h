// Runs per-item work of a long list (bookmarks of a thousand files) in chunks on the calling
// thread and on worker threads, and waits for all of them. Call it off the main thread.
#pragma once

#include "platform/runtime/OperationQueue.h"

#include <QString>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

// `work(begin, end)` for consecutive ranges covering [0, count); the ranges must not share state.
inline void qbRunInParallelChunks(qsizetype count, const QString &label,
                                  const std::function<void(qsizetype begin, qsizetype end)> &work)
{
    // Below this, handing work to other threads costs more than it saves.
    constexpr qsizetype MinimumChunk = 64;
    const int threads = std::max(1, QThread::idealThreadCount());
    if (count <= MinimumChunk || threads == 1) {
        work(0, count);
        return;
    }
    // Smaller chunks than one per thread: a helper that wakes late finds work left, and the
    // calling thread, which starts at once, takes what nobody took.
    const qsizetype chunk = std::max(MinimumChunk, (count + 4 * threads - 1) / (4 * threads));
    std::atomic<qsizetype> next {0};
    const auto takeChunks = [&] {
        for (;;) {
            const qsizetype begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= count)
                return;
            work(begin, std::min(count, begin + chunk));
        }
    };
    // Made before the calling thread takes its share, so that it ends after that: it drops the
    // helpers that have not started and waits for those that run.
    platform::OperationQueue helpers(label, threads - 1);
    const qsizetype chunks = (count + chunk - 1) / chunk;
    for (qsizetype i = 1; i < std::min<qsizetype>(threads, chunks); ++i)
        helpers.addOperation(takeChunks);
    takeChunks();
}
