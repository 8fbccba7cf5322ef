// The browser's platform: every press comes with its browser event's own time stamp (WebHost.cpp
// puts it in the event as SDL queues it), a tap or a click is the console's L button, and a pad in
// the browser's standard mapping is read by its buttons' places (WebPad.h).
#include <emscripten.h>

#include "InputEvents.h"
#include "Platform.h"
#include "WebClock.h"
#include "WebPad.h"

// The page's side of these is Module.meadowResults in page/platform.js.
// clang-format off

// A screen came or went: the series that follows, if any, starts now.
EM_JS(void, meadow_screen_changed, (), { Module.meadowResults.screenChanged(); });

// Trial `trial` (from 0) ended with `result` (ms, 999 a false start, 750 an escape) by `input`
// (PressInput's order); after the last one, `average` is the score screen's, else 0.
EM_JS(void, meadow_trial_ended, (int trial, int result, int input, int average), {
  Module.meadowResults.trialEnded(trial, result, input, average);
});

// clang-format on

namespace {

// What ended a trial, in the order the page names them.
enum class PressInput { None, Key, Mouse, Touch, Pad };

PressInput lastPress = PressInput::None;  // of the last press the game took
TrialResult seriesResults[seriesLength];

// What made a press as SDL 2 reports it, before it becomes the console's: a tap comes as the
// left mouse button of SDL's touch mouse.
PressInput pressInputOf(const SDL_Event &event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return PressInput::Key;
        case SDL_MOUSEBUTTONDOWN:
            return event.button.which == SDL_TOUCH_MOUSEID ? PressInput::Touch : PressInput::Mouse;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYAXISMOTION:  // a trigger, which the pad makes a button
            return PressInput::Pad;
        default:
            return PressInput::None;
    }
}

}  // namespace

namespace platform {

void beforeSdl() {}

void afterVideoMode() {}

void openPads() {
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
}

void changeOfScreen() {
    // The browser's SDL reports each pad as it comes and the adapter opens it: nothing to look for.
    // The game's clock, which may trail the page's by a display frame, comes to the present, so
    // that a new screen drops every press made before it came.
    webClock().toPresent(pageClockMs());
    meadow_screen_changed();
}

bool ownEvent(const SDL_Event &) {
    return false;
}

bool pressStamp(const SDL_Event &event, Uint32 &pressTime) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN &&
        event.type != SDL_JOYBUTTONDOWN) {
        return false;
    }
    pressTime = event.common.timestamp;
    return true;
}

void asConsole(SDL_Event &event) {
    const PressInput input = pressInputOf(event);
    // Before the pointer's: a click made joystick 0's L button is the console's already.
    webPad::translate(event);
    pointerAsButton(event);
    // A trial ends on the last event the game took: the press that reacted, when one did.
    if (event.type == SDL_KEYDOWN || event.type == SDL_JOYBUTTONDOWN) lastPress = input;
}

void trialEnded(int trial, TrialResult result) {
    if (trial < 0 || trial >= seriesLength) return;
    seriesResults[trial] = result;
    const PressInput input = result == EscapeTime ? PressInput::None : lastPress;
    const Sint32 average =
        trial == seriesLength - 1 ? seriesAverage(seriesResults, seriesLength) : 0;
    meadow_trial_ended(trial, result, static_cast<int>(input), average);
}

}  // namespace platform
