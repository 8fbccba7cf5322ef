// Link seam: xServerClockMs alone in this archive member, so that a program that defines its own
// (the tests' XServerClockSeam.cpp) never links this one. The X server's clock.
#include <ctime>

#include "XServerStamps.h"

Uint32 xServerClockMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The server's 32-bit time wraps as this does.
    return static_cast<Uint32>(static_cast<unsigned long long>(now.tv_sec) * 1000u +
                               static_cast<unsigned long long>(now.tv_nsec) / 1000000u);
}
