#ifndef MEADOW_ADAPTER_ADAPTER_H
#define MEADOW_ADAPTER_ADAPTER_H

#include <SDL2/SDL.h>

// The SDL 1.2 calls the game makes that SDL 2 lacks or changed, built on SDL 2 alone, so that any
// program with SDL 2, SDL2_mixer and SDL2_image can take them. The game's sources reach them under
// their SDL 1.2 names through include/SDL.h, SDL_mixer.h and SDL_image.h. What a platform does its
// own way (when a flip shows, what runs after it) is asked of AdapterHost.h.
namespace adapter {

// SDL 1.2's flags for SDL_SetColorKey and SDL_SetAlpha; SDL_RLEACCEL keeps SDL 2's value.
constexpr Uint32 srcColorKey = 0x00001000;
constexpr Uint32 srcAlpha = 0x00010000;

// SDL 1.2's event types that the game tells apart: SDL 2's do not fit the Uint8 it keeps them in.
constexpr Uint8 noEvent = 0;
constexpr Uint8 keyDown = 2;
constexpr Uint8 keyUp = 3;
constexpr Uint8 mouseButtonDown = 5;
constexpr Uint8 mouseButtonUp = 6;
constexpr Uint8 joyAxisMotion = 7;
constexpr Uint8 joyButtonDown = 10;
constexpr Uint8 joyButtonUp = 11;
constexpr Uint8 quit = 12;

// SDL 1.2's mouse buttons beyond SDL 2's first three: the wheel is two buttons there, each
// pressed and released at once, and the side buttons come after them.
constexpr Uint8 wheelUpButton = 4;
constexpr Uint8 wheelDownButton = 5;
constexpr Uint8 firstSideButton = 6;

// SDL 1.2's rectangle: 16-bit corners and sides, which the game's code takes references to.
struct Rect {
    Sint16 x, y;
    Uint16 w, h;
};

// SDL_BlitSurface with SDL 1.2's rectangles; like SDL 1.2 it leaves the blitted part, after
// clipping, in `destination`. A blit to the screen in a frame the platform will never show is left
// out, `destination` as it was.
int blitSurface(SDL_Surface *source, const Rect *sourceRect, SDL_Surface *destination,
                Rect *destinationRect);

// SDL_Init. Touches come as the left mouse button, as SDL 2 gives them to a program that knows no
// touch. Where the platform goes on without sound, audio that fails is left out.
int init(Uint32 flags);
// Mix_OpenAudio with a chunk of at least the platform's smallest; where the platform goes on
// without sound, this reports success either way.
int openAudio(int frequency, Uint16 format, int channels, int chunkSize);

// A window and a software surface of `width` x `height` at `bitsPerPixel` (16: RGB565), owned
// here for the rest of the run. Null when SDL 2 refuses.
SDL_Surface *setVideoMode(int width, int height, int bitsPerPixel, Uint32 flags);
SDL_Surface *getVideoSurface();
// Shows the screen in the window when the platform says a flip is due, then lets the platform
// run what it runs after every flip.
int flip(SDL_Surface *screen);
// A copy of `surface` in the screen's format, keeping its colour key; opaque like SDL 1.2's.
SDL_Surface *displayFormat(SDL_Surface *surface);
int setColorKey(SDL_Surface *surface, Uint32 flags, Uint32 key);
int setAlpha(SDL_Surface *surface, Uint32 flags, Uint8 alpha);
// SDL_Linked_Version: the SDL 1.2 this adapter stands for, the calls of classic SDL 1.2's last
// release (1.2.15), not those of SDL 1.2's compatibility layer (1.2.50 and up), whose settings it
// does not read.
const SDL_version *linkedVersion();
// SDL_GetTicks on the platform's clock (AdapterHost.h), which its own times can be compared with.
Uint32 getTicks();
// SDL_Delay, then what the platform does after a sleep.
void delay(Uint32 ms);
// SDL_PollEvent with SDL 1.2's event types and mouse buttons. Events SDL 1.2 never sends (text
// input, window, finger, key repeat, sideways wheel) are dropped so that they do not take the
// game's one event of a frame; so are SDL 2's pads plugged in, each opened as it comes, and pulled
// out, closed. An event the platform does not find due yet stays queued with those after it. A
// joystick button or axis names its pad by its place among those plugged in, as in SDL 1.2.
int pollEvent(SDL_Event *event);

}  // namespace adapter

#endif
