// Tells, on the main thread, that the connection to the X server broke (the server crashed, a
// display manager ended the session), before the toolkit ends the process for it. The toolkit
// calls exit() from its event loop as soon as it finds the connection broken, and the exit
// handlers then run among objects already torn down; this watch looks at the connection in the
// same loop, ahead of the toolkit, so that what the program holds can be kept while everything
// still stands.
#pragma once

#include "lhplatform_export.h"

#include <functional>

namespace platform {

class LHPLATFORM_EXPORT DisplayConnectionWatch
{
public:
    // `handler` runs once, on the main thread, when the connection is found broken; nothing can be
    // shown by then. The process ends after it returns.
    explicit DisplayConnectionWatch(std::function<void()> handler);
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch &) = delete;
    DisplayConnectionWatch &operator=(const DisplayConnectionWatch &) = delete;

    // False without an X connection, or where the event loop is not GLib's.
    bool isWatching() const { return m_source != nullptr; }

    // Runs the handler, once; the event loop's source calls it.
    void connectionBroke();

    struct Source;

private:
    Source *m_source = nullptr;
    std::function<void()> m_handler;
};

} // namespace platform
