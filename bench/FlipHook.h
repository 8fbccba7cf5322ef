#ifndef MEADOW_BENCH_FLIPHOOK_H
#define MEADOW_BENCH_FLIPHOOK_H

// A program that links FlipHook.cpp has its own SDL_Flip: it forwards to SDL's and then tells an
// observer, so a harness can see each frame of the game's own loops the moment it is shown.
#include <cstdint>

namespace bench {

// `returnedNs`: bench::nowNs() taken right after SDL's flip returned.
using FlipObserver = void (*)(std::int64_t returnedNs);

// nullptr stops observing. Flips happen on the game's thread only, and so do the calls.
void observeFlips(FlipObserver observer);

}  // namespace bench

#endif
