#ifndef MEADOW_TESTS_SUPPORT_SCRIPT_H
#define MEADOW_TESTS_SUPPORT_SCRIPT_H

// The scripts that drive a whole game from outside (MEADOW_SCRIPT): "time:kind[:value]" entries
// separated by commas, each an event to push when the clock reaches `time` ms. Kinds: key, keyup
// (value: the key symbol), joy, joyup (the button), click (the mouse button), motion (the x, at
// y 10), axis (axis 0's value) and quit; the value is 0 when left out.
#include <SDL.h>

#include <string>
#include <vector>

struct ScriptedEvent {
    Uint32 when;
    SDL_Event event;
};

struct ParsedScript {
    std::vector<ScriptedEvent> events;
    std::string error;  // empty when the whole script was understood
};

// Empty entries are skipped; the first entry that is not understood stops the parse with an
// error naming it.
ParsedScript parseScript(const std::string &text);

#endif
