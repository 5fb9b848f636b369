// A file's time as the kernel gives it: nanoseconds since the epoch, or none (a birth time the
// file system does not keep). Facts and sort keys keep this number; a QDateTime is made only
// where a date is shown or handed out, since making a local one consults the time zone under a
// process-wide lock, which threads that read many files' facts would queue on.
#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <chrono>

namespace platform {

class FileTime
{
public:
    constexpr FileTime() = default;
    constexpr explicit FileTime(std::chrono::nanoseconds sinceEpoch)
        : m_sinceEpoch(sinceEpoch)
        , m_valid(true)
    { }
    static constexpr FileTime fromNSecsSinceEpoch(qint64 ns)
    {
        return FileTime(std::chrono::nanoseconds(ns));
    }

    constexpr bool isValid() const { return m_valid; }
    constexpr std::chrono::nanoseconds sinceEpoch() const { return m_sinceEpoch; }
    constexpr qint64 toNSecsSinceEpoch() const { return m_sinceEpoch.count(); }
    // Rounded down, as the kernel's seconds and nanoseconds are, also before 1970.
    constexpr qint64 toMSecsSinceEpoch() const
    {
        return std::chrono::floor<std::chrono::milliseconds>(m_sinceEpoch).count();
    }
    constexpr qint64 toSecsSinceEpoch() const
    {
        return std::chrono::floor<std::chrono::seconds>(m_sinceEpoch).count();
    }
    // The date in local time, to the millisecond; invalid when there is no time.
    QDateTime toDateTime() const
    {
        return m_valid ? QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch()) : QDateTime();
    }

    constexpr bool operator==(const FileTime &other) const = default;

private:
    std::chrono::nanoseconds m_sinceEpoch {0};
    bool m_valid = false;
};

} // namespace platform
