// A record of the paths this process changed and when, so that the file-system event stream can
// tell our own changes from those of other programs.
#pragma once

#include "lhplatform_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>

namespace platform {

class LHPLATFORM_EXPORT SelfChangeRegistry
{
public:
    // How long a change is remembered; queries can look back at most this far.
    static constexpr qint64 RetentionMs = 10000;

    static SelfChangeRegistry &shared();

    SelfChangeRegistry() = default;
    SelfChangeRegistry(const SelfChangeRegistry &) = delete;
    SelfChangeRegistry &operator=(const SelfChangeRegistry &) = delete;

    // Notes that this process is changing `path` now. Call it before the change, so that an
    // event caused by the change always finds the note. Thread-safe.
    void noteChange(const QString &path);
    void noteChange(const QByteArray &nativePath);

    // Whether this process noted `path` within the last `milliseconds`. Thread-safe.
    bool didChangeWithin(const QString &path, qint64 milliseconds) const;

    // Forgets every note (tests and a fresh start).
    void clear();

private:
    void pruneLocked(qint64 now);

    mutable std::mutex m_mutex;
    QHash<QString, qint64> m_changes;
    qint64 m_lastPrune = 0;
};

} // namespace platform
