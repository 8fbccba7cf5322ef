#ifndef MEADOW_BENCH_BENCHSUPPORT_H
#define MEADOW_BENCH_BENCHSUPPORT_H

// What the timed programs of bench/ share: the real monotonic clock in fine units
// (MonotonicClock.h), SDL started the way the game's main starts it, and summaries of samples.
#include <SDL.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "MonotonicClock.h"
#include "RealFunction.h"

namespace bench {

// The game reads its pictures and sounds by bare name: work in the data folder.
void enterDataFolder();

// SDL's dummy video and audio drivers unless the environment names others (e.g. x11 under Xvfb).
void chooseDefaultDrivers();

// The game's own start-up (startup::startUp); ends the process on failure.
SDL_Surface *startLikeTheGame();

// The video driver SDL is using, e.g. "dummy" or "x11".
const char *videoDriver();

// Which SDL 1.2 this process runs on: the version SDL_Linked_Version reports and the libSDL-1.2
// file mapped, e.g. "SDL 1.2.15, /usr/lib/x86_64-linux-gnu/libSDL-1.2.so.0.11.4" (classic) or
// ".../sdl12-compat/libSDL-1.2.so.1.2.60" (the layer over SDL 2). libSDL2 says nothing: the
// mixer's fluidsynth maps it under either.
std::string sdlProvider();

// Starts `program` (looked up on PATH unless it names a path) with `argv`, its standard input
// (`childFd` 0) or output (1) one end of a new pipe; `*ours` gets the other end. Returns its pid;
// ends this process when it cannot start.
pid_t spawnWithPipe(const char *program, char *const argv[], int childFd, int *ours);
// The same with a pipe to its standard input (`*toChild` our end) and from its standard output
// (`*fromChild`); a null pointer leaves that one of ours.
pid_t spawnWithPipes(const char *program, char *const argv[], int *toChild, int *fromChild);

struct Summary {
    std::size_t count = 0;
    double median = 0, mean = 0, sd = 0, p10 = 0, p90 = 0, min = 0, max = 0;
};
Summary summarise(std::vector<double> samples);

// Kilobytes from /proc/self/status: "VmHWM" (peak resident) or "VmRSS".
long procStatusKb(const char *field);

}  // namespace bench

#endif
