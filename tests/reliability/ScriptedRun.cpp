// Linked with the real entry point: a whole game on the seam clock, driven from outside.
//   MEADOW_SCRIPT    "time:kind[:value]" entries separated by commas, pushed as the clock
//                    reaches them; kinds key, keyup, joy, joyup, click, motion, axis, quit
//   MEADOW_FRAME_MS  how far each flip moves the clock (1 ms when unset)
// At exit one line on standard error tells which kinds of frames were drawn, in order, with
// repeats merged: "frames: splash play splash ..." ("splash" for the instructions, score and
// credits screens, which sleep after each flip; "play" for trials and pauses), or "frames: none".
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestClock.h"

namespace {

std::vector<std::string> phases;
int delaysAtLastFlip = 0;
bool anyFrame = false;

void note(const char *phase) {
    if (phases.empty() || phases.back() != phase) phases.push_back(phase);
}

// A frame is known for a splash frame only once its sleep has happened, after its flip.
void classifyLastFrame() {
    if (!anyFrame) return;
    note(TestClock::instance().delays() != delaysAtLastFlip ? "splash" : "play");
}

void report() {
    classifyLastFrame();
    std::string line = "frames:";
    for (const std::string &phase : phases) line += " " + phase;
    if (phases.empty()) line += " none";
    std::fprintf(stderr, "%s\n", line.c_str());
}

SDL_Event eventFor(const std::string &kind, int value) {
    if (kind == "key") return keyDown(static_cast<SDLKey>(value));
    if (kind == "keyup") return keyUp(static_cast<SDLKey>(value));
    if (kind == "joy") return joyButtonDown(static_cast<Uint8>(value));
    if (kind == "joyup") return joyButtonUp(static_cast<Uint8>(value));
    if (kind == "click") return mouseButtonDown(static_cast<Uint8>(value));
    if (kind == "motion") return mouseMotion(static_cast<Uint16>(value), 10);
    if (kind == "axis") return joyAxis(0, static_cast<Sint16>(value));
    if (kind == "quit") return quitEvent();
    std::fprintf(stderr, "unknown event kind in MEADOW_SCRIPT: %s\n", kind.c_str());
    std::exit(2);
}

struct ScriptedRun {
    ScriptedRun() {
        // The clock first, so that its destructor runs after the report.
        TestClock &clock = TestClock::instance();
        clock.reset();
        if (const char *frame = std::getenv("MEADOW_FRAME_MS")) {
            clock.setFrameTime(static_cast<Uint32>(std::stoul(frame)));
        }
        if (const char *text = std::getenv("MEADOW_SCRIPT")) {
            std::stringstream entries(text);
            std::string entry;
            while (std::getline(entries, entry, ',')) {
                if (entry.empty()) continue;
                std::stringstream fields(entry);
                std::string when, kind, value;
                std::getline(fields, when, ':');
                std::getline(fields, kind, ':');
                std::getline(fields, value, ':');
                clock.at(static_cast<Uint32>(std::stoul(when)),
                         eventFor(kind, value.empty() ? 0 : std::stoi(value)));
            }
        }
        clock.onFlip([] {
            classifyLastFrame();
            anyFrame = true;
            delaysAtLastFlip = TestClock::instance().delays();
        });
        std::atexit(report);
    }
} run;

}  // namespace
