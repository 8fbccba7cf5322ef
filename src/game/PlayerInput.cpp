/*
 * Turns one SDL event into a player action through nested switches that keep no state, so the
 * result depends on that event alone.
 */
#include "PlayerInput.h"

PlayerAction actionFor(const SDL_Event &event) {
    switch (event.type) {
        // Only presses are matched; a release falls to the outer default, so letting go of a key
        // does not count again.
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_SPACE:
                    return PlayerAction::React;
                case SDLK_ESCAPE:
                case SDLK_q:
                    return PlayerAction::Quit;
                default:
                    return PlayerAction::Ignored;
            }
        case SDL_JOYBUTTONDOWN:
            switch (event.jbutton.button) {
                case 10:  // L
                case 11:  // R
                    return PlayerAction::React;
                case 9:  // Select
                    return PlayerAction::Quit;
                default:
                    return PlayerAction::Ignored;
            }
        case SDL_QUIT:
            return PlayerAction::Quit;
        default:
            return PlayerAction::Ignored;
    }
}
