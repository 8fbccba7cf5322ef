/*
 * Builds SDL 1.2 input events by value and describes events as text. Each event starts as a zeroed
 * one with its type set, and the builders then fill in just the fields they are given. The X key
 * events differ: they wrap an X event in a window-manager message, which the SDL event only points
 * to and which is kept in storage shared by the whole program.
 */
#include "Events.h"

#include <SDL_syswm.h>

#include <cstring>
#include <deque>
#include <string>

namespace {

SDL_Event blankEvent(Uint8 type) {
    SDL_Event event;
    // The type is a member of the same union, so clearing must come first. Fields no builder sets,
    // such as the joystick's number or the key modifiers, stay 0.
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

SDL_Event keyEvent(Uint8 type, SDLKey key) {
    SDL_Event event = blankEvent(type);
    // The state follows from the type, so the two cannot disagree.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event joyButtonEvent(Uint8 type, Uint8 button) {
    SDL_Event event = blankEvent(type);
    event.jbutton.button = button;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event mouseButtonEvent(Uint8 type, Uint8 button) {
    SDL_Event event = blankEvent(type);
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// An X event as SDL 1.2 hands it out in a window-manager event. Its message stays where it is
// for the life of the program: SDL's queue may keep a pointer to it.
SDL_Event xEvent(int type, Uint32 serverMs) {
    static std::deque<SDL_SysWMmsg> messages;
    // Adding at the end of a deque leaves the earlier elements where they are, so pointers in
    // events already handed out stay valid; a vector could move them.
    SDL_SysWMmsg &message = messages.emplace_back();
    std::memset(&message, 0, sizeof message);
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.event.xevent.type = type;
    message.event.xevent.xkey.time = serverMs;
    SDL_Event event = blankEvent(SDL_SYSWMEVENT);
    // Copies of the event share this one message, and whoever receives them must not free it.
    event.syswm.msg = &message;
    return event;
}

}  // namespace

SDL_Event xKeyPress(Uint32 serverMs) {
    // KeyPress is X's own event number and goes inside the message; the SDL event's type is
    // SDL_SYSWMEVENT, not SDL_KEYDOWN.
    return xEvent(KeyPress, serverMs);
}
SDL_Event xKeyRelease(Uint32 serverMs) {
    return xEvent(KeyRelease, serverMs);
}

SDL_Event keyDown(SDLKey key) {
    return keyEvent(SDL_KEYDOWN, key);
}
SDL_Event keyUp(SDLKey key) {
    return keyEvent(SDL_KEYUP, key);
}
SDL_Event joyButtonDown(Uint8 button) {
    return joyButtonEvent(SDL_JOYBUTTONDOWN, button);
}
SDL_Event joyButtonUp(Uint8 button) {
    return joyButtonEvent(SDL_JOYBUTTONUP, button);
}
SDL_Event mouseButtonDown(Uint8 button) {
    return mouseButtonEvent(SDL_MOUSEBUTTONDOWN, button);
}
SDL_Event mouseButtonUp(Uint8 button) {
    return mouseButtonEvent(SDL_MOUSEBUTTONUP, button);
}

SDL_Event joyAxis(Uint8 axis, Sint16 value) {
    SDL_Event event = blankEvent(SDL_JOYAXISMOTION);
    event.jaxis.axis = axis;
    event.jaxis.value = value;
    return event;
}

SDL_Event mouseMotion(Uint16 x, Uint16 y) {
    SDL_Event event = blankEvent(SDL_MOUSEMOTION);
    // Only the position is set: the relative motion and the button state stay 0.
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event quitEvent() {
    return blankEvent(SDL_QUIT);
}

std::string describeEvent(const SDL_Event &event) {
    // to_string widens the 8-bit fields to int, so they print as numbers: button 3 pressed on
    // joystick 0 gives "type 10 joystick 0 button 3 state 1". Events other than buttons give the
    // type alone.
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
