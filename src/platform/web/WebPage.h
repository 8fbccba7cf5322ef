#ifndef MEADOW_PLATFORM_WEB_WEBPAGE_H
#define MEADOW_PLATFORM_WEB_WEBPAGE_H

#include <SDL.h>

// The bridge from the game to the page: every call the browser's room makes into the page's
// JavaScript, here alone (WebPage.cpp holds their EM_JS definitions). The room's side of the
// bridge is these calls; the page's side is the emscripten glue in page/platform.js
// (Module.meadowScreen, Module.meadowResults, Module.meadowYield; the tests' hooks in
// page/hooks.js), which hands what the game tells on to the page's own Module hooks
// (Module.onScreen, Module.onSeries, Module.onExit) where the page defines them. Texts come from
// the C++ (named once, in WebPlatform.cpp), never re-typed in the glue. Each call names its
// page's side.
namespace webPage {

// The screen. Module.meadowScreen.flipped: each flip's pixels (RGB565, `pitch` bytes a row),
// which the page draws at its next animation frame, or in the one the game runs in.
void flipped(const void *pixels, int pitch, int width, int height);
// Module.meadowScreen.numberNext: the game's number for the coming flip, which the page keeps
// with the picture it draws.
void numberNextFlip(Uint32 frame);
// Module.meadowScreen.shown: the picture on the canvas, its flip's number and the animation
// frame's time (ms, whole, page's clock).
Uint32 shownFrame();
Uint32 shownAt();

// The page's turn. Module.meadowYield: gives the browser its turn until the page's next
// animation frame (or, in the tests' build, as ?yield= asks); the game's stack is kept by
// ASYNCIFY.
void yieldToPage();
// Module.meadowScreen.takeHidden: whether the page was hidden since it was last asked (its
// animation frames stopped meanwhile).
bool takeHidden();
// Module.meadowScreen.slept: the game slept (SDL_Delay), so what it flips next is not drawn in
// the animation frame it waited for.
void slept();
// No side of the page's: the time stamp of the browser event being dispatched (window.event, ms
// on the page's clock), read while SDL's listener runs; outside a dispatch (a pad that SDL polls)
// the time now.
double eventTime();

// What the game knows, for the page to keep. Module.meadowResults.screenShown, then
// Module.onScreen: a screen between series is shown, by its name ("instructions", "score",
// "credits"), or null once it is left.
void screenShown(const char *name);
// Module.meadowResults.trialEnded: trial `trial` (from 0) ended with `result` (ms as the score
// screen shows it), of kind `kind` ("reaction", "false start", "escape"), by `input` ("key",
// "mouse", "touch", "pad", "none").
void trialEnded(int trial, Sint32 result, const char *kind, const char *input);
// Module.meadowResults.seriesEnded, then Module.onSeries: the series' `count` results and their
// average as the score screen shows them.
void seriesEnded(const Sint32 *results, int count, Sint32 average);

#ifdef MEADOW_WEB_HOOKS
// The tests' and the benchmark's hooks (page/hooks.js), in their build only.
// Module.meadowYieldKind: true when the page asked for emscripten_sleep(0) instead of
// yieldToPage, to compare the ways.
bool yieldBySleep();
// Module.meadowPressRead: a press taken by the game, reported on the page's clock.
void pressRead();
// Module.meadowFlipped: each flip's pixels (320 x 240, rows of 640 bytes) and whether the frame
// drew them all (a catch-up frame that no one sees draws nothing).
void flippedForHooks(const void *pixels, bool drawn);
#endif

}  // namespace webPage

#endif
