// Link seam: failLoad alone in this archive member, so that a program which defines its own (the
// loader tests, the fuzz targets) never links this one.
#include "FailLoad.h"

#include <cstdio>
#include <cstdlib>

void failLoad(const char *file, const char *reason) {
    std::printf("Unable to load %s: %s\n", file, reason);
    std::exit(1);
}
