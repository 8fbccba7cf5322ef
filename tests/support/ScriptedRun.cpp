// Linked with the real entry point (meadow_scripted): a whole game on the test clock, driven from
// outside, headless with SDL's dummy drivers.
//   MEADOW_SCRIPT         the events to push as the clock reaches them (Script.h); a script that
//                         is not understood stops the program with status 2 and a message on
//                         standard error, before the game starts
//   MEADOW_FRAME_MS       how far each flip moves the clock (1 ms when unset)
//   MEADOW_REPORT_FRAMES  when set, one line on standard error at exit tells which kinds of frames
//                         were drawn, in order, with repeats merged: "frames: splash play splash
//                         ..." ("splash" for the instructions, score and credits screens, which
//                         sleep after each flip; "play" for trials and pauses), or "frames: none"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Script.h"
#include "TestClock.h"

namespace {

std::vector<std::string> phases;
int delaysAtLastFlip = 0;
bool anyFrame = false;

void note(const char *phase) {
    if (phases.empty() || phases.back() != phase) phases.emplace_back(phase);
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

struct ScriptedRun {
    ScriptedRun() {
        TestClock &clock = TestClock::instance();
        clock.reset();
        if (const char *frame = std::getenv("MEADOW_FRAME_MS")) {
            clock.setFrameTime(static_cast<Uint32>(std::strtoul(frame, nullptr, 10)));
        }
        if (const char *text = std::getenv("MEADOW_SCRIPT")) {
            const ParsedScript script = parseScript(text);
            if (!script.error.empty()) {
                std::fprintf(stderr, "MEADOW_SCRIPT: %s\n", script.error.c_str());
                std::exit(2);
            }
            for (const ScriptedEvent &e : script.events) clock.at(e.when, e.event);
        }
        if (std::getenv("MEADOW_REPORT_FRAMES") == nullptr) return;
        clock.onFlip([] {
            classifyLastFrame();
            anyFrame = true;
            delaysAtLastFlip = TestClock::instance().delays();
        });
        std::atexit(report);
    }
} run;

}  // namespace
