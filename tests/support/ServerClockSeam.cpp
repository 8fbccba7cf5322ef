// Link seam: serverClockMs in place of the game's ServerClock.cpp, running with the game's clock.
#include "ServerClockSeam.h"

#include "ServerStamps.h"

namespace serverClockSeam {

Uint32 ahead = 0;

}  // namespace serverClockSeam

Uint32 serverClockMs() {
    return serverClockSeam::at(SDL_GetTicks());
}
