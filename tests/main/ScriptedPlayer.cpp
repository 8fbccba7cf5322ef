// Turns the real entry point into a headless, scripted run: the seam clock moves 1 ms per flip
// and the events of MEADOW_SCRIPT ("time:kind:value" entries separated by commas; kinds key,
// joy and quit) are pushed as the clock reaches them.
#include <cstdlib>
#include <sstream>
#include <string>

#include "TestClock.h"

namespace {

struct ScriptLoader {
    ScriptLoader() {
        const char *text = std::getenv("MEADOW_SCRIPT");
        if (text == nullptr) return;
        TestClock &clock = TestClock::instance();
        clock.reset();
        std::stringstream entries(text);
        std::string entry;
        while (std::getline(entries, entry, ',')) {
            std::stringstream fields(entry);
            std::string when, kind, value;
            std::getline(fields, when, ':');
            std::getline(fields, kind, ':');
            std::getline(fields, value, ':');
            Uint32 time = static_cast<Uint32>(std::stoul(when));
            if (kind == "key") clock.at(time, keyDown(static_cast<SDLKey>(std::stoi(value))));
            if (kind == "joy") clock.at(time, joyButtonDown(static_cast<Uint8>(std::stoi(value))));
            if (kind == "quit") clock.at(time, quitEvent());
        }
    }
} loader;

}  // namespace
