#ifndef MEADOW_BENCH_MONOTONICCLOCK_H
#define MEADOW_BENCH_MONOTONICCLOCK_H

// CLOCK_MONOTONIC, the clock SDL_GetTicks itself counts from, in ns: the time of the timed
// programs and of reaction_observer, which compare their readings of it across processes.
#include <cstdint>
#include <ctime>

namespace bench {

inline std::int64_t nowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double msBetween(std::int64_t from, std::int64_t to) {
    return static_cast<double>(to - from) / 1e6;
}

inline void sleepUntil(std::int64_t ns) {
    timespec t;
    t.tv_sec = static_cast<time_t>(ns / 1000000000);
    t.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

// Sleeps to within 2 ms of `ns`, then spins: a sleeping thread may wake late by a good fraction
// of a millisecond, a spinning one does not.
inline void waitUntilExactly(std::int64_t ns) {
    if (ns - nowNs() > 2000000) sleepUntil(ns - 2000000);
    while (nowNs() < ns) {
    }
}

}  // namespace bench

#endif
