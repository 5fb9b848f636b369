// Shared bits of the benchmark drivers: the scratch folder, timing the best of several rounds and
// the result line.
// Waiting for the measured work is the tests' own waitUntil(), turning without sleeps.
#pragma once

#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace bench {

// The benchmark's scratch folder `name` in $QB_BENCH_DIR, else beside the build; whatever an
// earlier run left there is removed first.
inline QString freshScratchFolder(const QString &name)
{
    QString base = qEnvironmentVariable("QB_BENCH_DIR");
    if (base.isEmpty())
        base = QCoreApplication::applicationDirPath() + QLatin1String("/..");
    const QString scratch = QDir(base).absoluteFilePath(name);
    QDir(scratch).removeRecursively();
    return scratch;
}

// The best wall time in milliseconds of `rounds` runs of `fn`; the best run is the one least
// disturbed by the rest of the machine.
inline double bestOf(int rounds, const std::function<void()> &fn)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The longest gap between two turns of the main thread's event loop while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

inline void report(const char *name, double ours, double baseline, const char *unit)
{
    std::printf("%s: ours=%.3f%s baseline=%.3f%s ratio=%.3f\n", name, ours, unit, baseline, unit,
                baseline > 0 ? ours / baseline : 0.0);
    std::fflush(stdout);
}

// The median of `samples` (not empty): the upper middle one of an even count.
inline double median(std::vector<double> samples)
{
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// The resident set of this process, in bytes; -1 when /proc cannot tell.
inline qint64 residentBytes()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long size = 0;
    long resident = -1;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? qint64(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// The 95th percentile of `times` (not empty).
inline double percentile95(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[size_t(double(times.size()) * 0.95)];
}

} // namespace bench
