#ifndef MEADOW_TESTS_SUPPORT_FREESURFACELOG_H
#define MEADOW_TESTS_SUPPORT_FREESURFACELOG_H

// A program linked with FreeSurfaceLog.cpp has its own SDL_FreeSurface (a link seam): it shows
// every call of the game's thread (GameThread.h) to the watcher in place, if any, and then frees
// with SDL's own.
#include <SDL.h>

#include <vector>

using FreeSurfaceWatcher = void (*)(SDL_Surface *surface);

// One watcher at a time; nullptr stops watching.
void watchFreedSurfaces(FreeSurfaceWatcher watcher);

// While it lives, the watcher: records every surface given to SDL_FreeSurface, in order.
class FreeSurfaceLog {
  public:
    FreeSurfaceLog();
    ~FreeSurfaceLog();
    FreeSurfaceLog(const FreeSurfaceLog &) = delete;
    FreeSurfaceLog &operator=(const FreeSurfaceLog &) = delete;

    // How many times `surface` was freed since the log opened.
    int timesFreed(const SDL_Surface *surface) const;
    const std::vector<SDL_Surface *> &freed() const { return surfaces; }

  private:
    static void record(SDL_Surface *surface);
    static FreeSurfaceLog *open;

    std::vector<SDL_Surface *> surfaces;
};

#endif
