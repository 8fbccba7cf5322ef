#ifndef MEADOW_LOADER_FAILLOAD_H
#define MEADOW_LOADER_FAILLOAD_H

// Where every picture or frame that cannot be made ends up. The game's own, in FailLoad.cpp,
// writes "Unable to load <file>: <reason>" on standard output and exits with status 1.
//
// A program may bring its own instead (the fuzz targets throw back to the fuzzer): defined in one
// of the program's own sources, it keeps FailLoad.cpp, alone in its member of the meadow_loader
// archive, out of the link.
[[noreturn]] void failLoad(const char *file, const char *reason);

#endif
