#include <gtest/gtest.h>

#include <string>

#include "Events.h"
#include "PadTriggers.h"

namespace {

// An axis event of pad `which`.
SDL_Event axisOf(Uint8 which, Uint8 axis, Sint16 value) {
    SDL_Event event = joyAxis(axis, value);
    event.jaxis.which = which;
    return event;
}

// The rule on a trigger that rests at the axis' bottom (Linux's kernel numbering, which classic
// SDL 1.2 and a browser that does not map a pad give alike): past half its travel it presses its
// button, on the pad whose axis it is, and it releases only back at a quarter. Another axis, and
// a trigger layout's pad with none, stay axis events.
TEST(PadTriggers, APullPressesOnceAndALetGoReleasesAtAQuarter) {
    const PadLayout &xbox = padLayouts::kernelXbox;  // LT axis 2, RT axis 5; -32768 to 32767
    struct Step {
        const PadLayout *layout;
        SDL_Event event;
        const char *expected;
    };
    const SDL_Event idle = axisOf(1, 5, -30000);
    const Step steps[] = {
        {&xbox, axisOf(1, 5, -1), "type 7"},  // just short of half
        {&xbox, axisOf(1, 5, 1), "type 10 joystick 1 button 11 state 1"},
        {&xbox, axisOf(1, 5, 32767), "type 7"},
        {&xbox, axisOf(1, 5, -16383), "type 7"},  // still above a quarter
        {&xbox, axisOf(1, 5, 1), "type 7"},       // no second press without a release
        {&xbox, axisOf(1, 5, -16385), "type 11 joystick 1 button 11 state 0"},
        {&xbox, idle, "type 7"},
        {&xbox, axisOf(1, 2, 32767), "type 10 joystick 1 button 10 state 1"},  // LT
        {&xbox, axisOf(1, 0, 32767), "type 7"},                                // the left stick
        {&padLayouts::own, axisOf(1, 5, 32767), "type 7"},
    };
    PadTriggers triggers;
    int k = 0;
    for (const Step &step : steps) {
        SDL_Event event = step.event;
        triggers.translate(*step.layout, event);
        EXPECT_EQ(describeEvent(event), step.expected)
            << "step " << k << ": axis " << int(step.event.jaxis.axis) << " at "
            << step.event.jaxis.value;
        ++k;
    }
    triggers.reset();
    SDL_Event pulled = axisOf(1, 2, 32767);
    EXPECT_TRUE(triggers.translate(xbox, pulled)) << "LT pulled again once every trigger is let go";
}

}  // namespace
