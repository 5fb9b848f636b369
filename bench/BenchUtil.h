// Shared bits of the benchmark drivers: timing the best of several rounds and the result line.
// Waiting for the measured work is the tests' own waitUntil(), turning without sleeps.
#pragma once

#include "support/Wait.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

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

inline void report(const char *name, double ours, double baseline, const char *unit)
{
    std::printf("%s: ours=%.3f%s baseline=%.3f%s ratio=%.3f\n", name, ours, unit, baseline, unit,
                baseline > 0 ? ours / baseline : 0.0);
    std::fflush(stdout);
}

} // namespace bench
