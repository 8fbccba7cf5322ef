#include "FailLoad.h"

#include <cstdio>
#include <cstdlib>

// Alone in its file, so that a program which defines its own failLoad never links this one.
void failLoad(const char *file, const char *reason) {
    std::printf("Unable to load %s: %s\n", file, reason);
    std::exit(1);
}
