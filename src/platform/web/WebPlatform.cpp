// The browser's platform: every press comes with its browser event's own time stamp (WebHost.cpp
// puts it in the event as SDL queues it), a tap or a click is the console's L button, and a pad in
// the browser's standard mapping is read by its buttons' places, another by its name, its
// triggers as buttons (WebPad.h). What the game tells of
// its screens and results goes to the page (WebPage.h), with the names the page keeps them by.
#include "InputEvents.h"
#include "Platform.h"
#include "WebClock.h"
#include "WebPad.h"
#include "WebPage.h"

namespace {

// What ended a trial.
enum class PressInput { None, Key, Mouse, Touch, Pad };

PressInput lastPress = PressInput::None;  // of the last press the game took

// The names the page keeps results by, here alone: the page reads them from what it is handed.
const char *nameOf(PressInput input) {
    switch (input) {
        case PressInput::Key:
            return "key";
        case PressInput::Mouse:
            return "mouse";
        case PressInput::Touch:
            return "touch";
        case PressInput::Pad:
            return "pad";
        case PressInput::None:
            break;
    }
    return "none";
}

const char *nameOf(ResultKind kind) {
    switch (kind) {
        case ResultKind::FalseStart:
            return "false start";
        case ResultKind::Escape:
            return "escape";
        case ResultKind::Reaction:
            break;
    }
    return "reaction";
}

const char *nameOf(platform::Screen screen) {
    switch (screen) {
        case platform::Screen::Instructions:
            return "instructions";
        case platform::Screen::Score:
            return "score";
        case platform::Screen::Credits:
            break;
    }
    return "credits";
}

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
    webPad::forgetTriggers();
}

bool ownEvent(const SDL_Event &) {
    return false;
}

bool pressStamp(const SDL_Event &event, Uint32 &pressTime) {
    // A trigger's axis too, which may become a press: SDL read it from the pad at its stamp.
    if (event.type != SDL_KEYDOWN && event.type != SDL_MOUSEBUTTONDOWN &&
        event.type != SDL_JOYBUTTONDOWN && event.type != SDL_JOYAXISMOTION) {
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

void screenShown(Screen screen) {
    webPage::screenShown(nameOf(screen));
}

void screenLeft() {
    webPage::screenShown(nullptr);
}

void trialEnded(int trial, TrialResult result) {
    const ResultKind kind = kindOf(result);
    const PressInput input = kind == ResultKind::Escape ? PressInput::None : lastPress;
    webPage::trialEnded(trial, result, nameOf(kind), nameOf(input));
}

void seriesEnded(const TrialResult *results, int count, Sint32 average) {
    webPage::seriesEnded(results, count, average);
}

}  // namespace platform
