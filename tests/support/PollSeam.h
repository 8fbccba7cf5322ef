#ifndef MEADOW_TESTS_SUPPORT_POLLSEAM_H
#define MEADOW_TESTS_SUPPORT_POLLSEAM_H

// A program linked with PollSeam.cpp has its own SDL_PollEvent: SDL's, then on the game's thread
// (GameThread.h) the poll observer, told whether an event was taken. On the test clock nothing
// else moves time between a frame's clock reading and the handling of the event that frame takes;
// an observer that moves the clock stands for the time a real poll takes.
#include <SDL.h>

#include <functional>

namespace pollSeam {

// Runs after every poll of the game's thread; nullptr stops observing.
void observePolls(std::function<void(bool taken)> observer);
// The same, shown the event taken (nullptr when the poll took none), e.g. to time a key's arrival.
// There is one observer: either call replaces the other's.
void observeEvents(std::function<void(const SDL_Event *taken)> observer);

}  // namespace pollSeam

#endif
