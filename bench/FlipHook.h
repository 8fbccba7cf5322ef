#ifndef MEADOW_BENCH_FLIPHOOK_H
#define MEADOW_BENCH_FLIPHOOK_H

// The flips of the game's own loops, seen the moment each is shown: an observer on the clock seam
// (tests/support/ClockSeam.h), which the timed programs link with SDL's real clock left in place.
#include <cstdint>

namespace bench {

// `returnedNs`: bench::nowNs() taken right after SDL's flip returned.
using FlipObserver = void (*)(std::int64_t returnedNs);

// nullptr stops observing. Only the game's thread's flips are seen, on that thread.
void observeFlips(FlipObserver observer);

}  // namespace bench

#endif
