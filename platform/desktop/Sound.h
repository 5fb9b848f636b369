// Event sounds of the desktop's sound theme, named by the freedesktop sound naming scheme, and
// the plain beep. Sounds are a courtesy: without a theme, a sound or an audio device nothing
// plays and nothing fails.
#pragma once

#include "lhplatform_export.h"

#include <QString>

#include <functional>

namespace platform {

class LHPLATFORM_EXPORT Sound
{
public:
    // A sound without a name; playing it does nothing.
    Sound() = default;
    explicit Sound(const QString &eventId);

    bool isNull() const { return m_eventId.isEmpty(); }
    QString eventId() const { return m_eventId; }

    // Starts playing and returns at once; the audio server is reached off the main thread.
    void play() const;

private:
    QString m_eventId;
};

// The desktop's alert beep.
LHPLATFORM_EXPORT void beep();

// For tests: while set, beep() calls `handler` instead of ringing; an empty handler restores the
// beep. Main thread only.
LHPLATFORM_EXPORT void setBeepHandlerForTesting(std::function<void()> handler);

} // namespace platform
