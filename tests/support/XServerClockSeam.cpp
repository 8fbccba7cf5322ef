// Link seam: xServerClockMs in place of the game's XServerClock.cpp, running with the game's clock.
#include "XServerClockSeam.h"

#include "XServerStamps.h"

namespace xServerClockSeam {

Uint32 ahead = 0;

}  // namespace xServerClockSeam

Uint32 xServerClockMs() {
    return xServerClockSeam::at(SDL_GetTicks());
}
