// The main queue: work handed to the main thread's event loop in order, and delayed performs
// that their owner can cancel. Everything that touches model state or widgets comes back here.
#pragma once

#include "lhplatform_export.h"

#include <QObject>

#include <functional>

namespace platform {

class LHPLATFORM_EXPORT MainQueue
{
public:
    // Runs `fn` on the main thread in a later event-loop turn, in submission order; never inline,
    // even when called on the main thread. Work still queued when the application goes is
    // dropped on the main thread before Qt's own clean-up; work handed over after that never runs.
    void async(std::function<void()> fn);
    // As async(fn), but dropped when `context` is destroyed before it runs.
    void async(QObject *context, std::function<void()> fn);
};

LHPLATFORM_EXPORT MainQueue &mainQueue();

LHPLATFORM_EXPORT bool isMainThread();

// Runs `fn` on the main thread and returns when it has run: inline when already on the main
// thread, otherwise blocking the calling thread. Returns false, with `fn` not run, when the
// application goes before the call's turn comes.
LHPLATFORM_EXPORT bool syncOnMain(const std::function<void()> &fn);

// Runs `fn` on the main thread after `seconds`, unless `owner` is destroyed first or its
// pending performs are cancelled. Call on the main thread.
LHPLATFORM_EXPORT void afterDelay(QObject *owner, double seconds, std::function<void()> fn);

// Cancels every perform that afterDelay() scheduled for `owner` and that has not yet run.
LHPLATFORM_EXPORT void cancelPreviousPerformRequests(QObject *owner);

} // namespace platform
