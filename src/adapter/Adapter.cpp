#include "Adapter.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <deque>

#include "AdapterHost.h"

namespace adapter {

namespace {

SDL_Window *window = nullptr;   // lives for the rest of the run
SDL_Surface *screen = nullptr;  // the game's 16-bit screen, owned here

}  // namespace

int init(Uint32 flags) {
    // A program written for SDL 1.2 knows no touch: a finger is the left mouse button to it.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (SDL_Init(flags) >= 0) return 0;
    if ((flags & SDL_INIT_AUDIO) == 0 || !host::goOnWithoutSound(SDL_GetError())) return -1;
    return SDL_Init(flags & ~SDL_INIT_AUDIO);
}

int openAudio(int frequency, Uint16 format, int channels, int chunkSize) {
    const int chunk = std::max(chunkSize, host::smallestChunk());
    if (Mix_OpenAudio(frequency, format, channels, chunk) >= 0) return 0;
    // Going on silent, the sounds fail to load and are skipped; the game itself needs none.
    return host::goOnWithoutSound(Mix_GetError()) ? 0 : -1;
}

SDL_Surface *setVideoMode(int width, int height, int bitsPerPixel, Uint32) {
    if (bitsPerPixel != 16) {
        SDL_SetError("only a 16-bit screen is made here, not %d bits", bitsPerPixel);
        return nullptr;
    }
    window = SDL_CreateWindow("Meadow", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, 0);
    if (window == nullptr) return nullptr;
    // Typed text would come as events of its own besides the key presses.
    SDL_StopTextInput();
    screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
    return screen;
}

SDL_Surface *getVideoSurface() {
    return screen;
}

int flip(SDL_Surface *surface) {
    if (host::presentDue()) {
        SDL_Surface *shown = SDL_GetWindowSurface(window);
        if (shown != nullptr && SDL_BlitSurface(surface, nullptr, shown, nullptr) == 0) {
            SDL_UpdateWindowSurface(window);
        }
    }
    host::flipped(*surface);
    return 0;
}

const SDL_version *linkedVersion() {
    static const SDL_version classic = {1, 2, 15};
    return &classic;
}

Uint32 getTicks() {
    return host::ticks();
}

void delay(Uint32 ms) {
    SDL_Delay(ms);
    host::slept();
}

int blitSurface(SDL_Surface *source, const Rect *sourceRect, SDL_Surface *destination,
                Rect *destinationRect) {
    // A frame that nobody will see: its picture is drawn over before the screen shows one. The
    // game reads no blit's rectangle back, and the frame's state is all in the sprites.
    if (destination == screen && !host::drawingShown()) return 0;
    SDL_Rect from;
    if (sourceRect != nullptr) from = {sourceRect->x, sourceRect->y, sourceRect->w, sourceRect->h};
    // SDL 1.2 takes only the corner of the destination; the size comes from the source.
    SDL_Rect to = {0, 0, 0, 0};
    if (destinationRect != nullptr) to = {destinationRect->x, destinationRect->y, 0, 0};
    const int result = SDL_UpperBlit(source, sourceRect != nullptr ? &from : nullptr, destination,
                                     destinationRect != nullptr ? &to : nullptr);
    if (destinationRect != nullptr) {
        *destinationRect = {static_cast<Sint16>(to.x), static_cast<Sint16>(to.y),
                            static_cast<Uint16>(to.w), static_cast<Uint16>(to.h)};
    }
    return result;
}

SDL_Surface *displayFormat(SDL_Surface *surface) {
    SDL_Surface *copy = SDL_ConvertSurface(surface, screen->format, 0);
    // SDL 1.2 blits a copy without an alpha channel as opaque, whatever alpha its source had.
    if (copy != nullptr) SDL_SetSurfaceBlendMode(copy, SDL_BLENDMODE_NONE);
    return copy;
}

int setColorKey(SDL_Surface *surface, Uint32 flags, Uint32 key) {
    if (SDL_SetColorKey(surface, (flags & srcColorKey) != 0 ? SDL_TRUE : SDL_FALSE, key) < 0) {
        return -1;
    }
    return SDL_SetSurfaceRLE(surface, (flags & SDL_RLEACCEL) != 0 ? 1 : 0);
}

int setAlpha(SDL_Surface *surface, Uint32 flags, Uint8 alpha) {
    // Without SDL_SRCALPHA SDL 1.2 copies the surface opaque and keeps the alpha for later.
    const bool blend = (flags & srcAlpha) != 0;
    if (SDL_SetSurfaceAlphaMod(surface, alpha) < 0) return -1;
    return SDL_SetSurfaceBlendMode(surface, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

namespace {

// Events taken from SDL 2's queue and made SDL 1.2's, not yet handed out: a wheel's release, which
// comes after its press, or an event that a poll without one to fill only looked at.
std::deque<SDL_Event> held;

// SDL 1.2's number of an SDL 2 mouse button: the first three alike, the side buttons after
// SDL 1.2's two wheel buttons.
Uint8 sdl12Button(Uint8 button) {
    if (button < SDL_BUTTON_X1) return button;
    return static_cast<Uint8>(button - SDL_BUTTON_X1 + firstSideButton);
}

void hold(SDL_Event event, Uint8 type) {
    event.type = type;
    held.push_back(event);
}

// A wheel turned up or down as SDL 1.2 reports it: its button pressed and released at once. A
// sideways turn SDL 1.2 never reports.
void holdWheel(const SDL_MouseWheelEvent &wheel) {
    const int turn = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    if (turn == 0) return;
    SDL_Event button;
    SDL_zero(button);
    button.button.timestamp = wheel.timestamp;
    button.button.windowID = wheel.windowID;
    button.button.which = wheel.which;
    button.button.button = turn > 0 ? wheelUpButton : wheelDownButton;
    button.button.clicks = 1;
    SDL_GetMouseState(&button.button.x, &button.button.y);
    button.button.state = SDL_PRESSED;
    hold(button, mouseButtonDown);
    button.button.state = SDL_RELEASED;
    hold(button, mouseButtonUp);
}

// SDL 1.2's number of a joystick: its place among the pads plugged in, where SDL 2 names it by an
// instance number that counts up with every pad plugged in. -1 for a pad no longer there.
int sdl12Joystick(SDL_JoystickID instance) {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == instance) return index;
    }
    return -1;
}

// Holds what SDL 1.2 would have sent for an SDL 2 event: nothing, one event or two.
void holdAsSdl12(SDL_Event event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.repeat == 0) hold(event, keyDown);
            return;
        case SDL_KEYUP:
            hold(event, keyUp);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.button.button = sdl12Button(event.button.button);
            hold(event, event.type == SDL_MOUSEBUTTONDOWN ? mouseButtonDown : mouseButtonUp);
            return;
        case SDL_MOUSEWHEEL:
            holdWheel(event.wheel);
            return;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            event.jbutton.which = sdl12Joystick(event.jbutton.which);
            if (event.jbutton.which < 0) return;
            hold(event, event.type == SDL_JOYBUTTONDOWN ? joyButtonDown : joyButtonUp);
            return;
        case SDL_JOYAXISMOTION:
            // A stick's or an analogue trigger's; the platform reads the triggers as buttons.
            event.jaxis.which = sdl12Joystick(event.jaxis.which);
            if (event.jaxis.which < 0) return;
            hold(event, joyAxisMotion);
            return;
        case SDL_JOYDEVICEADDED:
            // SDL 1.2 lists its pads once, as it starts, and a program opens the ones it finds:
            // a pad plugged in later, and in a browser every pad (shown to the page at its first
            // press), is opened here. Not held: it must not take the game's one event of a frame.
            SDL_JoystickOpen(event.jdevice.which);
            return;
        case SDL_JOYDEVICEREMOVED:
            // The game goes on with the keyboard; this one opening is given back.
            if (SDL_Joystick *pad = SDL_JoystickFromInstanceID(event.jdevice.which)) {
                SDL_JoystickClose(pad);
            }
            return;
        case SDL_QUIT:
            hold(event, quit);
            return;
        default:
            return;
    }
}

}  // namespace

int pollEvent(SDL_Event *event) {
    SDL_Event taken;
    while (held.empty() && SDL_PollEvent(&taken) != 0) holdAsSdl12(taken);
    if (held.empty() || !host::due(held.front())) return 0;
    // Like SDL 1.2's, a poll without an event to fill leaves the event where it is.
    if (event == nullptr) return 1;
    *event = held.front();
    held.pop_front();
    const Uint32 type = event->type;
    if (type == keyDown || type == mouseButtonDown || type == joyButtonDown) {
        host::pressTaken();
    }
    return 1;
}

}  // namespace adapter
