// Runs per-item work of a long list (bookmarks of a thousand files) in chunks on the worker
// threads, and waits for all of them. Call it off the main thread.
#pragma once

#include "platform/runtime/OperationQueue.h"

#include <QString>
#include <QThread>

#include <algorithm>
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
    const qsizetype chunk = std::max(MinimumChunk, (count + threads - 1) / threads);
    platform::OperationQueue queue(label, threads);
    for (qsizetype begin = 0; begin < count; begin += chunk) {
        const qsizetype end = std::min(count, begin + chunk);
        queue.addOperation([&work, begin, end] { work(begin, end); });
    }
    queue.waitUntilAllOperationsAreFinished();
}
