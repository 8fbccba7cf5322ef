#ifndef MEADOW_WEB_SDL12ADAPTER_H
#define MEADOW_WEB_SDL12ADAPTER_H

#include <SDL2/SDL.h>

// The SDL 1.2 calls the game makes that SDL 2 lacks or changed, built on SDL 2 for the browser.
// The game's own headers reach them under their SDL 1.2 names through include/SDL.h.
namespace sdl12 {

// SDL 1.2's flags for SDL_SetColorKey and SDL_SetAlpha; SDL_RLEACCEL keeps SDL 2's value.
constexpr Uint32 srcColorKey = 0x00001000;
constexpr Uint32 srcAlpha = 0x00010000;

// SDL 1.2's event types that the game tells apart: SDL 2's do not fit the Uint8 it keeps them in.
constexpr Uint8 noEvent = 0;
constexpr Uint8 keyDown = 2;
constexpr Uint8 keyUp = 3;
constexpr Uint8 mouseButtonDown = 5;
constexpr Uint8 mouseButtonUp = 6;
constexpr Uint8 joyButtonDown = 10;
constexpr Uint8 joyButtonUp = 11;
constexpr Uint8 quit = 12;

// A tap or a click arrives as this joystick button, the console's L shoulder: it reacts in a
// trial and leaves a splash screen, as the button does on the console.
constexpr Uint8 pointerButton = 10;

// The mixer's smallest chunk in sample frames: WebAudio takes no buffer below 256.
constexpr int smallestChunk = 256;

// SDL 1.2's rectangle: 16-bit corners and sides, which the game's code takes references to.
struct Rect {
    Sint16 x, y;
    Uint16 w, h;
};

// SDL_BlitSurface with SDL 1.2's rectangles; like SDL 1.2 it leaves the blitted part, after
// clipping, in `destination`.
int blitSurface(SDL_Surface *source, const Rect *sourceRect, SDL_Surface *destination,
                Rect *destinationRect);

// SDL_Init; a browser without WebAudio leaves audio out rather than stopping the game.
int init(Uint32 flags);
// Mix_OpenAudio with a chunk of at least smallestChunk; without audio the game goes on silent,
// so this reports success either way.
int openAudio(int frequency, Uint16 format, int channels, int chunkSize);

// The canvas as a window and a software surface of `width` x `height` at `bitsPerPixel` (16:
// RGB565), owned here for the rest of the run. Null when SDL 2 refuses.
SDL_Surface *setVideoMode(int width, int height, int bitsPerPixel, Uint32 flags);
SDL_Surface *getVideoSurface();
// Shows the screen on the canvas at most once per browser frame, then yields to the browser so
// that the page keeps drawing and taking input while the game's loop runs.
int flip(SDL_Surface *screen);
// A copy of `surface` in the screen's format, keeping its colour key; opaque like SDL 1.2's.
SDL_Surface *displayFormat(SDL_Surface *surface);
int setColorKey(SDL_Surface *surface, Uint32 flags, Uint32 key);
int setAlpha(SDL_Surface *surface, Uint32 flags, Uint8 alpha);
// SDL_PollEvent with SDL 1.2's event types; events SDL 1.2 never sends (text input, window,
// finger, key repeat) are dropped so that they do not take the game's one event of a frame.
int pollEvent(SDL_Event *event);

}  // namespace sdl12

#endif
