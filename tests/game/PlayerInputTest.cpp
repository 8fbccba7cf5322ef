/*
 * Checks actionFor on hand-built events, one at a time and with no game or screen, by walking a
 * table that pairs each event with the action it must give.
 */
#include <gtest/gtest.h>

#include "Events.h"
#include "PlayerInput.h"

namespace {

TEST(PlayerInput, EventsSortIntoReactQuitAndIgnored) {
    struct Case {
        const char *what;
        SDL_Event event;
        PlayerAction action;
    };
    // The helper's event is altered so that a held modifier must not stop space from counting as a
    // reaction.
    SDL_Event shiftedSpace = keyDown(SDLK_SPACE);
    shiftedSpace.key.keysym.mod = KMOD_LSHIFT;
    SDL_Event secondPadButton = joyButtonDown(10);
    // Another joystick index with the same button: the expected React holds only if the pad's
    // number plays no part.
    secondPadButton.jbutton.which = 1;
    SDL_Event activeEvent;
    activeEvent.type = SDL_ACTIVEEVENT;
    // Buttons 8 and 12 border the accepted ones, so a range grown by one at either end fails here;
    // releases are listed because a press must not count twice.
    const Case cases[] = {
        {"space", keyDown(SDLK_SPACE), PlayerAction::React},
        {"space with shift", shiftedSpace, PlayerAction::React},
        {"button 10", joyButtonDown(10), PlayerAction::React},
        {"button 11", joyButtonDown(11), PlayerAction::React},
        {"button 10 of another pad", secondPadButton, PlayerAction::React},
        {"escape", keyDown(SDLK_ESCAPE), PlayerAction::Quit},
        {"q", keyDown(SDLK_q), PlayerAction::Quit},
        {"button 9", joyButtonDown(9), PlayerAction::Quit},
        {"quit request", quitEvent(), PlayerAction::Quit},
        {"space released", keyUp(SDLK_SPACE), PlayerAction::Ignored},
        {"escape released", keyUp(SDLK_ESCAPE), PlayerAction::Ignored},
        {"other key", keyDown(SDLK_RETURN), PlayerAction::Ignored},
        {"a", keyDown(SDLK_a), PlayerAction::Ignored},
        {"button 10 released", joyButtonUp(10), PlayerAction::Ignored},
        {"button 12", joyButtonDown(12), PlayerAction::Ignored},
        {"button 8", joyButtonDown(8), PlayerAction::Ignored},
        {"mouse press", mouseButtonDown(1), PlayerAction::Ignored},
        {"mouse motion", mouseMotion(3, 4), PlayerAction::Ignored},
        {"joystick axis", joyAxis(1, 100), PlayerAction::Ignored},
        {"window event", activeEvent, PlayerAction::Ignored},
    };
    for (const Case &c : cases) {
        // Compared as ints so that a failure prints plain numbers, with the row's name; EXPECT
        // lets the remaining rows run.
        EXPECT_EQ(static_cast<int>(actionFor(c.event)), static_cast<int>(c.action)) << c.what;
    }
}

}  // namespace
