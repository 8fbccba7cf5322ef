// The X server's clock, in a source of its own so that a test can define its own.
#include <ctime>

#include "ServerStamps.h"

Uint32 serverClockMs() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The server's 32-bit time wraps as this does.
    return static_cast<Uint32>(static_cast<unsigned long long>(now.tv_sec) * 1000u +
                               static_cast<unsigned long long>(now.tv_nsec) / 1000000u);
}
