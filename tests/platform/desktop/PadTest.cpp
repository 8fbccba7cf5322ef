#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Pad.h"
#include "PadSeam.h"
#include "PlayerInput.h"
#include "PollInput.h"
#include "ScreenTest.h"
#include "ZemSplashScreen.h"

namespace {

const char *described(PlayerAction action) {
    switch (action) {
        case PlayerAction::React:
            return "react";
        case PlayerAction::Quit:
            return "quit";
        case PlayerAction::Ignored:
            break;
    }
    return "nothing";
}

// One place on a pad as SDL gives it: a button, or an axis moved to a value.
struct Control {
    bool axis;
    Uint8 number;
    Sint16 value;  // of an axis
};
Control button(Uint8 number) {
    return {false, number, 0};
}
Control axisAt(Uint8 number, Sint16 value) {
    return {true, number, value};
}

SDL_Event eventOf(const Control &control) {
    if (!control.axis) return joyButtonDown(control.number);
    return joyAxis(control.number, control.value);
}

struct Row {
    const char *place;
    Control control;
    PlayerAction action;  // in a trial
    bool leavesSplash;
};

// A pad type as a runtime numbers it: the name SDL gives, the runtime, and what each place does.
struct Layout {
    const char *what;
    const char *name;
    Uint8 patch;
    const char *gameControllers;  // SDL12COMPAT_USE_GAME_CONTROLLERS, null: unset
    std::vector<Row> rows;
};

constexpr PlayerAction react = PlayerAction::React;
constexpr PlayerAction quit = PlayerAction::Quit;
constexpr PlayerAction nothing = PlayerAction::Ignored;

const Sint16 kernelTriggerRest = -32768;
const Sint16 triggerFull = 32767;

const Layout xboxClassic = {
    "Xbox 360 pad, classic SDL 1.2 (xpad's kernel numbering)",
    "Microsoft X-Box 360 pad",
    padSeam::classicPatch,
    nullptr,
    {
        {"A", button(0), react, true},
        {"B", button(1), react, true},
        {"X", button(2), react, true},
        {"Y", button(3), react, true},
        {"LB", button(4), react, true},
        {"RB", button(5), react, true},
        {"Back", button(6), quit, true},
        {"Start", button(7), nothing, true},
        {"Guide", button(8), nothing, true},
        {"left stick click", button(9), nothing, true},
        {"right stick click", button(10), nothing, true},
        {"LT", axisAt(2, triggerFull), react, true},
        {"RT", axisAt(5, triggerFull), react, true},
        {"left stick right", axisAt(0, 32767), nothing, false},
        {"right stick down", axisAt(4, 32767), nothing, false},
    },
};

const Layout playStationClassic = {
    "PlayStation 4 pad, classic SDL 1.2 (hid-sony's and hid-playstation's kernel numbering)",
    "Sony Interactive Entertainment Wireless Controller",
    padSeam::classicPatch,
    nullptr,
    {
        {"Cross", button(0), react, true},
        {"Circle", button(1), react, true},
        {"Triangle", button(2), react, true},
        {"Square", button(3), react, true},
        {"L1", button(4), react, true},
        {"R1", button(5), react, true},
        {"L2", button(6), react, true},
        {"R2", button(7), react, true},
        {"Share", button(8), quit, true},
        {"Options", button(9), nothing, true},
        {"PS", button(10), nothing, true},
        {"L3", button(11), nothing, true},
        {"R3", button(12), nothing, true},
        // L2 and R2 are axes as well: the buttons press, the axes must not press again.
        {"L2 as an axis", axisAt(2, triggerFull), nothing, false},
        {"R2 as an axis", axisAt(5, triggerFull), nothing, false},
    },
};

// Every pad SDL 2 knows comes in the same order on the layer, Xbox and PlayStation alike.
std::vector<Row> gameControllerRows() {
    return {
        {"A / Cross", button(0), react, true},
        {"B / Circle", button(1), react, true},
        {"X / Square", button(2), react, true},
        {"Y / Triangle", button(3), react, true},
        {"Back / Share", button(4), quit, true},
        {"Guide / PS", button(5), nothing, true},
        {"Start / Options", button(6), nothing, true},
        {"left stick click", button(7), nothing, true},
        {"right stick click", button(8), nothing, true},
        {"LB / L1", button(9), react, true},
        {"RB / R1", button(10), react, true},
        {"D-pad up", button(11), nothing, true},
        {"D-pad down", button(12), nothing, true},
        {"D-pad left", button(13), nothing, true},
        {"D-pad right", button(14), nothing, true},
        {"Share / capture", button(15), nothing, true},
        {"LT / L2", axisAt(4, triggerFull), react, true},
        {"RT / R2", axisAt(5, triggerFull), react, true},
        {"left stick right", axisAt(0, 32767), nothing, false},
        {"right stick down", axisAt(3, 32767), nothing, false},
    };
}

const Layout xboxLayer = {"Xbox 360 pad, SDL 1.2 over SDL 2 (game-controller order)",
                          "Xbox 360 Controller", padSeam::layerPatch, "1", gameControllerRows()};
const Layout playStationLayer = {"PlayStation 4 pad, SDL 1.2 over SDL 2 (game-controller order)",
                                 "PS4 Controller", padSeam::layerPatch, "1", gameControllerRows()};

// A pad nothing tells the layout of keeps its numbers, as the console's do.
const Layout unknownPad = {
    "a pad of unknown layout",
    "Logitech Logitech Extreme 3D",
    padSeam::classicPatch,
    nullptr,
    {
        {"9", button(9), quit, true},
        {"10", button(10), react, true},
        {"11", button(11), react, true},
        {"0", button(0), nothing, true},
        {"8", button(8), nothing, true},
        {"12", button(12), nothing, true},
        {"axis 2", axisAt(2, 32767), nothing, false},
        {"axis 5", axisAt(5, 32767), nothing, false},
    },
};

class PadTest : public ScreenTest {
  protected:
    void TearDown() override {
        padSeam::unplug();
        unsetenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
        // The game's pad outlives a test: the next starts with none open, as the game does.
        gamePad().reopen();
        ScreenTest::TearDown();
    }

    // Plugs the pad in and opens the pads again, as a change of screen does.
    static void plugIn(const Layout &layout) {
        if (layout.gameControllers != nullptr) {
            setenv("SDL12COMPAT_USE_GAME_CONTROLLERS", layout.gameControllers, 1);
        } else {
            unsetenv("SDL12COMPAT_USE_GAME_CONTROLLERS");
        }
        padSeam::plugIn(layout.name, layout.patch);
        gamePad().reopen();
    }

    // The control, and its release (a trigger let back to rest), through the game's poll; the
    // trial's action for what the control gives.
    static PlayerAction actionOf(const Control &control, Sint16 rest) {
        SDL_Event pushed = eventOf(control);
        SDL_PushEvent(&pushed);
        SDL_Event event;
        PlayerAction action = nothing;
        if (pollInput(&event)) action = actionFor(event);
        letGo(control, rest);
        return action;
    }

    static void letGo(const Control &control, Sint16 rest) {
        SDL_Event release =
            control.axis ? joyAxis(control.number, rest) : joyButtonUp(control.number);
        SDL_PushEvent(&release);
        SDL_Event event;
        while (pollInput(&event)) {
        }
    }

    // Whether the control ends a splash screen's frame.
    bool leavesSplash(ZemSplashScreen &splash, const Control &control, Sint16 rest) {
        SDL_Event pushed = eventOf(control);
        SDL_PushEvent(&pushed);
        const bool ends = drawSplashFrame(&splash, screen());
        letGo(control, rest);
        return ends;
    }

    void checkRows(const Layout &layout, Sint16 triggerRest) {
        plugIn(layout);
        ZemSplashScreen splash("instructions.bmp");
        for (const Row &row : layout.rows) {
            const Sint16 rest = row.control.axis ? triggerRest : Sint16{0};
            EXPECT_STREQ(described(actionOf(row.control, rest)), described(row.action))
                << layout.what << ", " << row.place << " (read as " << gamePad().layout().name
                << ")";
            EXPECT_EQ(leavesSplash(splash, row.control, rest), row.leavesSplash)
                << layout.what << ", " << row.place << " on a splash screen";
        }
    }
};

TEST_F(PadTest, XboxPadOnClassicSdl) {
    checkRows(xboxClassic, kernelTriggerRest);
}

TEST_F(PadTest, PlayStationPadOnClassicSdl) {
    checkRows(playStationClassic, kernelTriggerRest);
}

TEST_F(PadTest, XboxPadOnTheLayerInGameControllerOrder) {
    checkRows(xboxLayer, 0);
}

TEST_F(PadTest, PlayStationPadOnTheLayerInGameControllerOrder) {
    checkRows(playStationLayer, 0);
}

TEST_F(PadTest, UnknownPadKeepsItsNumbersOnEitherRuntime) {
    checkRows(unknownPad, 0);
    Layout onTheLayer = unknownPad;
    onTheLayer.patch = padSeam::layerPatch;
    checkRows(onTheLayer, 0);
}

// The kernel's names, as classic SDL 1.2 gives them, and SDL 2's when the player turns the
// game-controller order off on the layer. A wrong table reads a pad by another's places.
TEST_F(PadTest, NamesTellTheLayoutWhereTheyCan) {
    struct Case {
        const char *name;
        Uint8 patch;
        const char *gameControllers;
        const PadLayout *layout;
    };
    const Case cases[] = {
        {"Microsoft X-Box 360 pad", padSeam::classicPatch, nullptr, &padLayouts::kernelXbox},
        {"Microsoft X-Box One pad", padSeam::classicPatch, nullptr, &padLayouts::kernelXbox},
        {"Generic X-Box pad", padSeam::classicPatch, nullptr, &padLayouts::kernelXbox},
        {"Xbox Wireless Controller", padSeam::classicPatch, nullptr, &padLayouts::kernelXbox},
        {"Sony Interactive Entertainment Wireless Controller", padSeam::classicPatch, nullptr,
         &padLayouts::kernelPlayStation},
        {"Sony Computer Entertainment Wireless Controller", padSeam::classicPatch, nullptr,
         &padLayouts::kernelPlayStation},
        {"Wireless Controller", padSeam::classicPatch, nullptr, &padLayouts::kernelPlayStation},
        {"Sony Interactive Entertainment DualSense Wireless Controller", padSeam::classicPatch,
         nullptr, &padLayouts::kernelPlayStation},
        {"DualSense Wireless Controller", padSeam::classicPatch, nullptr,
         &padLayouts::kernelPlayStation},
        {"Sony PLAYSTATION(R)3 Controller", padSeam::classicPatch, nullptr,
         &padLayouts::kernelPlayStation},
        // Not a Sony pad: only the bare name is the PlayStation 4 pad over Bluetooth.
        {"Xiaomi Wireless Controller Receiver", padSeam::classicPatch, nullptr, &padLayouts::own},
        {"Logitech Logitech Extreme 3D", padSeam::classicPatch, nullptr, &padLayouts::own},
        // The layer asks SDL 2 for the game-controller order unless the player says 0.
        {"PS4 Controller", padSeam::layerPatch, "1", &padLayouts::gameController},
        {"Xbox 360 Controller", padSeam::layerPatch, "0", &padLayouts::kernelXbox},
        {"PS4 Controller", padSeam::layerPatch, "0", &padLayouts::own},
        {"PS4 Controller", padSeam::layerPatch, "yes", &padLayouts::own},  // the layer reads 0
        // Classic SDL 1.2 has no such setting.
        {"Xbox 360 Controller", padSeam::classicPatch, "1", &padLayouts::kernelXbox},
    };
    for (const Case &c : cases) {
        plugIn({"", c.name, c.patch, c.gameControllers, {}});
        EXPECT_STREQ(gamePad().layout().name, c.layout->name)
            << c.name << " on 1.2." << int(c.patch) << " with the setting "
            << (c.gameControllers != nullptr ? c.gameControllers : "unset");
    }
}

// Pulled past half its travel a trigger presses, and presses again only after it has come back
// to a quarter: a trigger held near the middle must not react twice.
TEST_F(PadTest, TriggerPressesOncePerPull) {
    plugIn(xboxLayer);
    struct Step {
        Sint16 value;
        PlayerAction action;
    };
    const Step steps[] = {
        {10000, nothing}, {16000, nothing}, {16500, react},  {32767, nothing},
        {12000, nothing}, {30000, nothing}, {9000, nothing}, {20000, nothing},
        {8000, nothing},  {20000, react},   {0, nothing},    {32767, react},
    };
    for (const Step &step : steps) {
        SDL_Event pushed = joyAxis(5, step.value);
        SDL_PushEvent(&pushed);
        SDL_Event event;
        ASSERT_TRUE(pollInput(&event));
        EXPECT_STREQ(described(actionFor(event)), described(step.action)) << "RT at " << step.value;
    }
}

// SDL 1.2 lists its pads as its joystick subsystem starts: a change of screen opens them again,
// so a pad plugged in during play is read by its places from the next screen on, and one pulled
// out leaves the keyboard.
TEST_F(PadTest, PadsPluggedInOrPulledOutCountFromTheNextScreen) {
    ZemSplashScreen splash("credits.bmp");
    auto actionOfA = [] { return described(actionOf(button(0), 0)); };

    padSeam::plugIn(xboxClassic.name, xboxClassic.patch);
    EXPECT_STREQ(actionOfA(), "nothing") << "A before any change of screen";
    clock().at(clock().now() + 20, keyDown(SDLK_SPACE));
    showScreen(&splash);
    EXPECT_STREQ(actionOfA(), "react") << "A after a screen";

    padSeam::unplug();
    clock().at(clock().now() + 20, joyButtonDown(0));
    showScreen(&splash);
    EXPECT_STREQ(actionOfA(), "nothing") << "button 0 of no pad";
    SDL_Event space = keyDown(SDLK_SPACE);
    SDL_PushEvent(&space);
    SDL_Event event;
    ASSERT_TRUE(pollInput(&event));
    EXPECT_STREQ(described(actionFor(event)), "react") << "Space once the pad is gone";
}

}  // namespace
