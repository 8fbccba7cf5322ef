#ifndef MEADOW_ADAPTER_ADAPTERHOST_H
#define MEADOW_ADAPTER_ADAPTERHOST_H

#include <SDL2/SDL.h>

// What the adapter (our SDL 1.2 on SDL 2) leaves to the platform it runs on, as SDL's own generic
// code leaves a driver's functions to each platform. A program links one definition of each: the
// browser's is src/platform/web/WebHost.cpp.
namespace adapter::host {

// Whether this flip shows the screen: false leaves the window as it was (a display shows at most
// one picture per frame).
bool presentDue();
// Runs after every flip, shown or not, with the screen as flipped.
void flipped(const SDL_Surface &screen);
// Runs as a press (a key, a mouse or joystick button) is taken from the queue.
void pressTaken();
// Whether an event may be taken now: false keeps it, and every event after it, in the queue.
bool due(const SDL_Event &event);
// Runs after SDL_Delay.
void slept();
// Whether what the game draws on the screen now can still be shown: false where the platform is
// sure to have the game draw another frame over it before it shows one, so that the blits to the
// screen are left out (a catch-up frame in the browser).
bool drawingShown();
// The game's clock, which SDL_GetTicks reads for it: ms from the platform's origin.
Uint32 ticks();
// The mixer's smallest chunk, sample frames: Mix_OpenAudio asks for at least this many.
int smallestChunk();
// Asked when SDL 2 has no sound, with SDL's reason: true goes on silent, false fails as SDL 1.2
// does.
bool goOnWithoutSound(const char *reason);

}  // namespace adapter::host

#endif
