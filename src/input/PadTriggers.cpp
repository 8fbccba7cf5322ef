/*
 * Replaces a trigger's axis motion with a button event, remembering each pull between calls so
 * that motion between the two thresholds changes nothing.
 */
#include "PadTriggers.h"

#include "InputEvents.h"

bool PadTriggers::translate(const PadLayout &layout, SDL_Event &event) {
    if (event.type != SDL_JOYAXISMOTION) return false;
    for (int k = 0; k < layout.triggerCount && k < maxTriggers; ++k) {
        const TriggerAxis &trigger = layout.triggers[k];
        if (trigger.axis != event.jaxis.axis) continue;
        const long travel = static_cast<long>(trigger.full) - trigger.rest;
        const long moved = static_cast<long>(event.jaxis.value) - trigger.rest;
        // Past half the travel presses, back to a quarter releases: one press a pull.
        bool press = false;
        // With rest 0 and full 32767, a pull presses from 16384 and releases at 8191 or below; in
        // between, the event stays an axis motion.
        if (!pulled[k] && 2 * moved > travel) {
            press = true;
        } else if (pulled[k] && 4 * moved < travel) {
            press = false;
        } else {
            return false;
        }
        pulled[k] = press;
        event = joyButtonEvent(static_cast<Uint8>(event.jaxis.which), trigger.button, press);
        return true;
    }
    return false;
}

void PadTriggers::reset() {
    for (bool &trigger : pulled) trigger = false;
}
