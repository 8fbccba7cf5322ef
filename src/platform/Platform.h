#ifndef MEADOW_PLATFORM_PLATFORM_H
#define MEADOW_PLATFORM_PLATFORM_H

#include <SDL.h>

#include "ShownFrame.h"
#include "TrialResult.h"

// What a platform gives the game, beyond SDL 1.2 itself. Each platform's room defines all of it
// (desktop/: classic SDL 1.2 or the compatibility layer over SDL 2, on X or the console; web/: the
// browser), and the build links exactly one room, so the game's own code never asks where it runs.
namespace platform {

// Start-up: before SDL_Init, and once the window is there.
void beforeSdl();
void afterVideoMode();

// Pads. Joystick events on and the pads opened; neither result matters, as without a pad the
// keyboard gives every action.
void openPads();
// At every change of screen, which no reaction is timed across: the desktop finds the pads plugged
// in since, the browser brings the game's clock to the present. Not for a trial's frames: it may
// take milliseconds.
void changeOfScreen();

// Input, for every event the game takes (pollInput):
// - true for an event of the platform's own, which it reads and the game never sees;
bool ownEvent(const SDL_Event &event);
// - true, with the moment the press was made on the game's clock (SDL_GetTicks, ms), when the
//   platform stamped this event; false where the press is timed as the game takes it;
bool pressStamp(const SDL_Event &event, Uint32 &pressTime);
// - the event as the console's, in place: what a pad's buttons or a tap stand for there.
void asConsole(SDL_Event &event);

// What the game knows, told as it happens, for a platform that keeps results around the game
// (the browser's page keeps every finished series on the player's device). The desktop keeps
// nothing: its empty ones are a link seam (desktop/DesktopResults.cpp) that the tests record in
// place of.
// The screens between series.
enum class Screen { Instructions, Score, Credits };
// A screen is shown, and the one shown is left (a series begins or the game ends).
void screenShown(Screen screen);
void screenLeft();
// After each trial of a series, `trial` counting from 0, with its result as the score screen
// shows it.
void trialEnded(int trial, TrialResult result);
// A series played in full, before its score screen: the `count` results and their average as the
// score screen shows them.
void seriesEnded(const TrialResult *results, int count, Sint32 average);

// Display.
// Hands frame `frame`'s picture to the screen with SDL_Flip and tells what the screen shows
// afterwards: on the desktop this frame as the flip returns; where pictures are shown on a pace of
// the platform's own, possibly an earlier one.
ShownFrame showFrame(SDL_Surface *screen, Uint32 frame);
// The display's refresh interval in ms where a picture costs enough to be worth pacing, or 0 to
// show every frame.
double displayInterval();

}  // namespace platform

#endif
