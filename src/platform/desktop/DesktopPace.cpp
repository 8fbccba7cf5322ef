// Link seam: platform::displayInterval alone in this archive member, so that a program on a clock
// that only flips move (the tests' EveryFrameShown.cpp) defines its own and never links this one.
// The desktop's display pace: how often a picture is worth handing on.
#include "CompatLayer.h"
#include "Platform.h"

namespace {

constexpr double defaultRefreshHz = 60;  // when SDL 2 cannot tell: the common display

// SDL 2's SDL_DisplayMode, whose layout SDL 2 keeps for its whole ABI.
struct Sdl2DisplayMode {
    Uint32 format;
    int w, h;
    int refresh_rate;  // Hz; 0 when unknown
    void *driverdata;
};

// The refresh rate of the display SDL 2 opened the window on, asked of the SDL 2 that the layer
// has already loaded; 0 when it cannot tell.
int layerRefreshHz() {
    using GetMode = int (*)(int, Sdl2DisplayMode *);
    const auto getMode = reinterpret_cast<GetMode>(sdl2Function("SDL_GetCurrentDisplayMode"));
    Sdl2DisplayMode mode = {};
    return getMode != nullptr && getMode(0, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

double platform::displayInterval() {
    // Classic SDL's 320x240 flip costs well under a millisecond: every frame is shown, and the
    // picture follows the game as closely as it can.
    if (!onLayer()) return 0;
    // The layer scales every picture it is given and hands it to the window system; one per
    // refresh is all a display shows.
    const int hz = layerRefreshHz();
    return 1000.0 / (hz >= 20 && hz <= 1000 ? hz : defaultRefreshHz);
}
