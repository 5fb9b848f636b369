#include "SelfChangeRegistry.h"

#include <QFile>

#include <time.h>

namespace platform {

namespace {

qint64 nowMs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Pruning walks the whole table, so it runs at most this often.
constexpr qint64 PruneIntervalMs = 1000;

} // namespace

SelfChangeRegistry &SelfChangeRegistry::shared()
{
    static SelfChangeRegistry registry;
    return registry;
}

void SelfChangeRegistry::noteChange(const QString &path)
{
    const qint64 now = nowMs();
    std::lock_guard lock(m_mutex);
    m_changes.insert(path, now);
    if (now - m_lastPrune >= PruneIntervalMs)
        pruneLocked(now);
}

void SelfChangeRegistry::noteChange(const QByteArray &nativePath)
{
    noteChange(QFile::decodeName(nativePath));
}

bool SelfChangeRegistry::didChangeWithin(const QString &path, qint64 milliseconds) const
{
    const qint64 now = nowMs();
    std::lock_guard lock(m_mutex);
    const auto it = m_changes.constFind(path);
    return it != m_changes.constEnd() && now - it.value() <= milliseconds;
}

void SelfChangeRegistry::clear()
{
    std::lock_guard lock(m_mutex);
    m_changes.clear();
}

void SelfChangeRegistry::pruneLocked(qint64 now)
{
    m_lastPrune = now;
    m_changes.removeIf([now](const QHash<QString, qint64>::iterator &it) {
        return now - it.value() > RetentionMs;
    });
}

} // namespace platform
