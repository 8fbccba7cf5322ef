#include "XServerStamps.h"

#include <SDL_syswm.h>

#include "CompatLayer.h"

namespace {

bool isKeyPress(const SDL_Event &event) {
    const SDL_SysWMmsg *message = event.syswm.msg;
    return message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
           message->event.xevent.type == KeyPress;
}

// Of the X events, only a key press stamps anything: the rest (the pointer's moves above all)
// would take places in SDL 1.2's queue of 128 events that the game's own events need.
int keepOnlyKeyPresses(const SDL_Event *event) {
    return event->type != SDL_SYSWMEVENT || isKeyPress(*event) ? 1 : 0;
}

}  // namespace

void XServerStamps::listen() {
    if (!onLayer()) return;
    SDL_SetEventFilter(keepOnlyKeyPresses);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool XServerStamps::note(const SDL_Event &event) {
    if (event.type != SDL_SYSWMEVENT) return false;
    if (!isKeyPress(event)) return true;
    // The press's age by the server's clock, which wraps after 49 days as its stamps do; the
    // game's clock read at the same moment. A stamp from beyond oldestStamp, or from the future,
    // is not this machine's clock.
    const Uint32 age =
        xServerClockMs() - static_cast<Uint32>(event.syswm.msg->event.xevent.xkey.time);
    held = age <= oldestStamp;
    stamp = SDL_GetTicks() - age;
    return true;
}

bool XServerStamps::stampOf(const SDL_Event &event, Uint32 &pressTime) {
    const bool stamped = held && event.type == SDL_KEYDOWN;
    held = false;
    if (stamped) pressTime = stamp;
    return stamped;
}

XServerStamps &xServerStamps() {
    static XServerStamps stamps;
    return stamps;
}
