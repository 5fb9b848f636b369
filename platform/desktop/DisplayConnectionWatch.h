// Tells, on the main thread, that the connection to the X server broke (the server crashed, a
// display manager ended the session), before the toolkit ends the process for it. The toolkit
// calls exit() as soon as it finds the connection broken, and the exit handlers then run among
// objects already torn down; it says why first, in a warning, and that warning is the moment this
// watch takes, while everything still stands. Where the toolkit's Xlib display finds the break on
// another thread, which would end the process from there, that thread waits for the main thread
// to find it too, keep what the program holds and end the process.
#pragma once

#include "lhplatform_export.h"

#include <functional>

namespace platform {

class LHPLATFORM_EXPORT DisplayConnectionWatch
{
public:
    // `handler` runs once, on the main thread, when the connection is found broken; nothing can be
    // shown by then, and the process ends after it returns. One watch at a time.
    explicit DisplayConnectionWatch(std::function<void()> handler);
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch &) = delete;
    DisplayConnectionWatch &operator=(const DisplayConnectionWatch &) = delete;

    // False without an X connection.
    bool isWatching() const { return m_watching; }

    // Once the connection is broken: on the main thread, runs the handler (once); on another,
    // waits a while for the main thread to end the process. The toolkit's warnings call it.
    void checkConnection();

private:
    std::function<void()> m_handler;
    bool m_watching = false;
};

} // namespace platform
