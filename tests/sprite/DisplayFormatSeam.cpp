/*
 * Counts down to one chosen SDL_DisplayFormat call and makes it fail; the counter then rests at 0,
 * so later calls reach SDL again.
 */
#include "DisplayFormatSeam.h"

#include <SDL.h>

#include "RealFunction.h"

namespace {

int callsUntilFailure = 0;  // 0: none due

}  // namespace

void failDisplayFormatCall(int call) {
    callsUntilFailure = call;
}

extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface) {
    static const auto real = realFunction<decltype(&SDL_DisplayFormat)>("SDL_DisplayFormat");
    if (callsUntilFailure > 0 && --callsUntilFailure == 0) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    return real(surface);
}
