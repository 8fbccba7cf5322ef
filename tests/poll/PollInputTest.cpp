#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Events.h"
#include "InputEvents.h"
#include "PollInput.h"
#include "ScreenTest.h"
#include "XServerClockSeam.h"

namespace {

using PollInputTest = ScreenTest;

// The desktop's build: events come as SDL gives them, one a poll, and the mouse stays the mouse.
TEST_F(PollInputTest, OnTheDesktopEveryEventComesAsSdlGivesIt) {
    SDL_Event pushed[] = {mouseButtonDown(SDL_BUTTON_LEFT), mouseButtonUp(SDL_BUTTON_LEFT),
                          keyDown(SDLK_SPACE), joyButtonDown(pointerButton)};
    for (SDL_Event &event : pushed) SDL_PushEvent(&event);
    for (const SDL_Event &expected : pushed) {
        SDL_Event event;
        ASSERT_EQ(pollInput(&event), 1) << describeEvent(expected);
        EXPECT_EQ(describeEvent(event), describeEvent(expected));
    }
    SDL_Event event;
    EXPECT_EQ(pollInput(&event), 0);
}

// One event of a stamping case: the X server's stamp of a key press or release `ago` ms before
// now, Space, or a pad's button.
struct Step {
    enum Kind { StampedPress, StampedRelease, Space, PadButton } kind;
    Sint32 ago;  // ms, of a stamp
};

SDL_Event eventOf(const Step &step, Uint32 now) {
    const Uint32 stamped = xServerClockSeam::at(now - static_cast<Uint32>(step.ago));
    switch (step.kind) {
        case Step::StampedPress:
            return xKeyPress(stamped);
        case Step::StampedRelease:
            return xKeyRelease(stamped);
        case Step::Space:
            return keyDown(SDLK_SPACE);
        case Step::PadButton:
            break;
    }
    return joyButtonDown(10);
}

// A key press is timed by the X server's stamp of it, which SDL 1.2 over SDL 2 hands out in a
// window-manager event just before the key's own; the game never sees that event. A press without
// a stamp, or with one that cannot be this machine's clock, is timed as it is taken. Alike where
// the server's 32-bit clock wraps between the press and its reading.
TEST_F(PollInputTest, AKeyPressIsTimedByTheServersStampOfIt) {
    // The game asks for window-manager events on the layer only; the test's SDL takes them anyway.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    const Uint32 now = 5000;
    clock().advance(now);
    const Step space = {Step::Space, 0};
    const Step padButton = {Step::PadButton, 0};
    const auto press = [](Sint32 ago) { return Step{Step::StampedPress, ago}; };
    struct Case {
        const char *what;
        std::vector<Step> steps;
        std::vector<Sint32> timedAgo;  // ms before now, for each event handed out
    };
    const Case cases[] = {
        {"stamped 6 ms ago", {press(6), space}, {6}},
        {"stamped as it is read", {press(0), space}, {0}},
        {"stamped as long ago as a stamp may be", {press(10000), space}, {10000}},
        {"stamped longer ago", {press(10001), space}, {0}},
        {"stamped later than now", {press(-3), space}, {0}},
        {"only its release stamped", {{Step::StampedRelease, 6}, space}, {0}},
        {"without a stamp", {space}, {0}},
        {"a stamp is taken once", {press(6), space, space}, {6, 0}},
        {"a pad's button is never stamped", {press(6), padButton, space}, {0, 0}},
        {"two presses, each by its stamp", {press(9), space, press(4), space}, {9, 4}},
    };
    const Uint32 wrapsBeforeNow = 0u - now + 3;  // the server's clock reads 3 at `now`
    for (const Uint32 ahead : {0u, wrapsBeforeNow}) {
        xServerClockSeam::ahead = ahead;
        for (const Case &c : cases) {
            std::vector<SDL_Event> pushed;
            for (const Step &step : c.steps) pushed.push_back(eventOf(step, now));
            for (SDL_Event &event : pushed) SDL_PushEvent(&event);
            for (const Sint32 ago : c.timedAgo) {
                SDL_Event event;
                ASSERT_EQ(pollInput(&event), 1) << c.what;
                EXPECT_NE(event.type, SDL_SYSWMEVENT) << c.what;
                EXPECT_EQ(static_cast<Sint32>(now - lastPressTime()), ago)
                    << c.what << ", the server's clock " << ahead << " ms ahead";
            }
            SDL_Event event;
            EXPECT_EQ(pollInput(&event), 0) << c.what;
        }
    }
    xServerClockSeam::ahead = 0;
}

}  // namespace
