/*
 * Runs a table of SDL events through pointerAsButton, which turns left mouse presses and releases
 * into joystick button events, and checks both its return value and the event it leaves behind.
 */
#include <gtest/gtest.h>

#include "Events.h"
#include "InputEvents.h"

namespace {

TEST(InputEvents, OnlyTheLeftMouseButtonBecomesThePointerButton) {
    SDL_Event secondPadButton = joyButtonDown(pointerButton);
    // Already a joystick event with the pointer's button number, so it must come through with its
    // pad kept and no change reported.
    secondPadButton.jbutton.which = 1;
    SDL_Event pointerDown = joyButtonDown(pointerButton);
    SDL_Event pointerUp = joyButtonUp(pointerButton);
    struct Case {
        const char *what;
        SDL_Event event;
        bool changed;
        SDL_Event expected;
    };
    const Case cases[] = {
        {"left press", mouseButtonDown(SDL_BUTTON_LEFT), true, pointerDown},
        {"left release", mouseButtonUp(SDL_BUTTON_LEFT), true, pointerUp},
        {"right press", mouseButtonDown(SDL_BUTTON_RIGHT), false, {}},
        {"middle release", mouseButtonUp(SDL_BUTTON_MIDDLE), false, {}},
        {"wheel", mouseButtonDown(SDL_BUTTON_WHEELUP), false, {}},
        {"motion", mouseMotion(5, 6), false, {}},
        {"space", keyDown(SDLK_SPACE), false, {}},
        {"button 10 of pad 1", secondPadButton, false, {}},
    };
    for (const Case &c : cases) {
        // A copy, as the call rewrites its argument in place and c.event is still needed below.
        SDL_Event event = c.event;
        EXPECT_EQ(pointerAsButton(event), c.changed) << c.what;
        // Rows with changed false leave expected empty: their event must still read as it did
        // before the call.
        const SDL_Event &expected = c.changed ? c.expected : c.event;
        EXPECT_EQ(describeEvent(event), describeEvent(expected)) << c.what;
    }
}

}  // namespace
