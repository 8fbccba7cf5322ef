#include <gtest/gtest.h>

#include <string>

#include "InputEvents.h"
#include "ScreenTest.h"

namespace {

// An event's type and what tells a joystick or mouse button event apart, for messages.
std::string described(const SDL_Event &event) {
    std::string text = "type " + std::to_string(event.type);
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        text += " joystick " + std::to_string(event.jbutton.which) + " button " +
                std::to_string(event.jbutton.button) + " state " +
                std::to_string(event.jbutton.state);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        text += " mouse button " + std::to_string(event.button.button);
    }
    return text;
}

TEST(InputEvents, OnlyTheLeftMouseButtonBecomesThePointerButton) {
    SDL_Event secondPadButton = joyButtonDown(pointerButton);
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
        SDL_Event event = c.event;
        EXPECT_EQ(pointerAsButton(event), c.changed) << c.what;
        const SDL_Event &expected = c.changed ? c.expected : c.event;
        EXPECT_EQ(described(event), described(expected)) << c.what;
    }
}

using PollInputTest = ScreenTest;

// The desktop's build: events come as SDL gives them, one a poll, and the mouse stays the mouse.
TEST_F(PollInputTest, OnTheDesktopEveryEventComesAsSdlGivesIt) {
    SDL_Event pushed[] = {mouseButtonDown(SDL_BUTTON_LEFT), mouseButtonUp(SDL_BUTTON_LEFT),
                          keyDown(SDLK_SPACE), joyButtonDown(pointerButton)};
    for (SDL_Event &event : pushed) SDL_PushEvent(&event);
    for (const SDL_Event &expected : pushed) {
        SDL_Event event;
        ASSERT_EQ(pollInput(&event), 1) << described(expected);
        EXPECT_EQ(described(event), described(expected));
    }
    SDL_Event event;
    EXPECT_EQ(pollInput(&event), 0);
}

}  // namespace
