#ifndef MEADOW_TESTS_SPRITE_FREESURFACELOG_H
#define MEADOW_TESTS_SPRITE_FREESURFACELOG_H

#include <SDL.h>

#include <vector>

// The test executable's own SDL_FreeSurface (a link seam) passes every call on to SDL and, while
// a log is open, records the surface it was given.
class FreeSurfaceLog {
  public:
    FreeSurfaceLog();
    ~FreeSurfaceLog();
    FreeSurfaceLog(const FreeSurfaceLog &) = delete;
    FreeSurfaceLog &operator=(const FreeSurfaceLog &) = delete;

    // How many times `surface` was freed since the log opened.
    int timesFreed(const SDL_Surface *surface) const;
    const std::vector<SDL_Surface *> &freed() const { return surfaces; }

    void record(SDL_Surface *surface) { surfaces.push_back(surface); }
    static FreeSurfaceLog *open;

  private:
    std::vector<SDL_Surface *> surfaces;
};

#endif
