#include "PadLayout.h"

#include <cstring>

namespace {

using console::down;
using console::l;
using console::left;
using console::r;
using console::right;
using console::start;
using console::stickClick;
using console::up;

// One row a place on the pad, in the pad's order; laid out by hand.
// clang-format off
constexpr Uint8 kernelXboxButtons[] = {
    r, r, r, r,                // A, B, X, Y
    l, r,                      // LB, RB
    console::select, start,    // Back, Start
    start,                     // Guide: the console has no centre button
    stickClick, stickClick,    // left, right stick
};
// The triggers' 0 to 255 (or 1023) stretched by SDL over its whole axis.
constexpr TriggerAxis kernelXboxTriggers[] = {{2, l, -32768, 32767}, {5, r, -32768, 32767}};

// L2 and R2 are buttons 6 and 7 here as well as axes: the buttons alone press.
constexpr Uint8 kernelPlayStationButtons[] = {
    r, r, r, r,                       // Cross, Circle, Triangle, Square
    l, r, l, r,                       // L1, R1, L2, R2
    console::select, start, start,    // Create/Share/Select, Options/Start, PS
    stickClick, stickClick,           // L3, R3
    up, down, left, right,            // a PlayStation 3 pad's D-pad
};

constexpr Uint8 gameControllerButtons[] = {
    r, r, r, r,                       // A, B, X, Y
    console::select, start, start,    // Back, Guide, Start
    stickClick, stickClick,           // left, right stick
    l, r,                             // LB, RB
    up, down, left, right,            // D-pad
};

// The browser's standard mapping, by place.
constexpr Uint8 standardMappingButtons[] = {
    r, r, r, r,                       // bottom, right, left, top face buttons
    l, r,                             // left, right shoulder
    l, r,                             // left, right trigger
    console::select, start,           // Back (Select, Share, Create, View), Start (Options, Menu)
    stickClick, stickClick,           // left, right stick
    up, down, left, right,            // D-pad
    start,                            // centre (Guide, PS, Home): the console has no centre button
};
// clang-format on
constexpr TriggerAxis gameControllerTriggers[] = {{4, l, 0, 32767}, {5, r, 0, 32767}};

template <typename T, int N>
constexpr int countOf(const T (&)[N]) {
    return N;
}

// Kernel names that tell the layout, as SDL_JoystickName gives them with classic SDL 1.2 (the
// input device's name). xpad names most of its pads "... X-Box ..." or "Xbox ...", and any it does
// not know "Generic X-Box pad"; Sony's pads are named by their USB product, or over Bluetooth by
// their bare "Wireless Controller" (PlayStation 4) and "DualSense Wireless Controller".
struct NameRule {
    const char *part;  // found anywhere in the name, letter case aside
    bool whole;        // the name must be `part` itself
    const PadLayout *layout;
};
const NameRule nameRules[] = {
    {"x-box", false, &padLayouts::kernelXbox},
    {"xbox", false, &padLayouts::kernelXbox},
    {"playstation", false, &padLayouts::kernelPlayStation},
    {"dualsense", false, &padLayouts::kernelPlayStation},
    {"sony interactive entertainment wireless controller", false, &padLayouts::kernelPlayStation},
    {"sony computer entertainment wireless controller", false, &padLayouts::kernelPlayStation},
    {"wireless controller", true, &padLayouts::kernelPlayStation},
};

bool matches(const char *name, const NameRule &rule) {
    const std::size_t length = std::strlen(rule.part);
    if (rule.whole)
        return std::strlen(name) == length && SDL_strncasecmp(name, rule.part, length) == 0;
    for (const char *at = name; *at != '\0'; ++at) {
        if (SDL_strncasecmp(at, rule.part, length) == 0) return true;
    }
    return false;
}

}  // namespace

Uint8 PadLayout::consoleButton(Uint8 button) const {
    if (buttons == nullptr) return button;
    return button < buttonCount ? buttons[button] : console::start;
}

namespace padLayouts {

const PadLayout own = {"own numbers", nullptr, 0, nullptr, 0};
const PadLayout kernelXbox = {"Xbox, kernel numbering", kernelXboxButtons,
                              countOf(kernelXboxButtons), kernelXboxTriggers,
                              countOf(kernelXboxTriggers)};
const PadLayout kernelPlayStation = {"PlayStation, kernel numbering", kernelPlayStationButtons,
                                     countOf(kernelPlayStationButtons), nullptr, 0};
const PadLayout gameController = {"game controller", gameControllerButtons,
                                  countOf(gameControllerButtons), gameControllerTriggers,
                                  countOf(gameControllerTriggers)};
const PadLayout standardMapping = {"standard mapping", standardMappingButtons,
                                   countOf(standardMappingButtons), nullptr, 0};

}  // namespace padLayouts

const PadLayout &layoutByName(const char *name) {
    if (name == nullptr) return padLayouts::own;
    for (const NameRule &rule : nameRules) {
        if (matches(name, rule)) return *rule.layout;
    }
    return padLayouts::own;
}
