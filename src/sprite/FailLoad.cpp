#include <cstdio>
#include <cstdlib>

#include "PictureLoader.h"

// Apart from the loader, so that a fuzzing build can link its own failLoad that returns control
// to the fuzzer instead of ending the process.
void failLoad(const char *file, const char *reason) {
    std::printf("Unable to load %s: %s\n", file, reason);
    std::exit(1);
}
