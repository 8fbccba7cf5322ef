#include "ServerStamps.h"

#include <SDL_syswm.h>

#include "Layer.h"

void ServerStamps::listen() {
    if (onLayer()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool ServerStamps::note(const SDL_Event &event) {
    if (event.type != SDL_SYSWMEVENT) return false;
    const SDL_SysWMmsg *message = event.syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->event.xevent.type != KeyPress) {
        return true;
    }
    // The press's age by the server's clock, which wraps after 49 days as its stamps do; the
    // game's clock read at the same moment. A stamp from beyond oldestStamp, or from the future,
    // is not this machine's clock.
    const Uint32 age = serverClockMs() - static_cast<Uint32>(message->event.xevent.xkey.time);
    held = age <= oldestStamp;
    stamp = SDL_GetTicks() - age;
    return true;
}

bool ServerStamps::stampOf(const SDL_Event &event, Uint32 &pressTime) {
    const bool stamped = held && event.type == SDL_KEYDOWN;
    held = false;
    if (stamped) pressTime = stamp;
    return stamped;
}

ServerStamps &serverStamps() {
    static ServerStamps stamps;
    return stamps;
}
