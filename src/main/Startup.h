#ifndef MEADOW_MAIN_STARTUP_H
#define MEADOW_MAIN_STARTUP_H

#include <SDL.h>

// How the game brings up SDL, in one place for the game, its benchmarks, fuzz targets and test
// fixtures: the settings the console's SDL port is opened with, each step as a function, and the
// whole start-up in the game's order.
namespace startup {

// Timer, audio, video and joystick subsystems (0x231).
constexpr Uint32 initFlags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;

// The mixer: 22050 Hz, signed 16-bit samples in the machine's byte order, stereo, and chunks of
// 128 sample frames (about 6 ms), so that a bleat is heard with the frame that starts it.
constexpr int mixerFrequency = 22050;  // Hz
constexpr Uint16 mixerFormat = AUDIO_S16SYS;
constexpr int mixerChannels = 2;
constexpr int mixerChunkSize = 128;  // sample frames

// The console's screen, as a software surface.
constexpr int screenWidth = 320;   // pixels
constexpr int screenHeight = 240;  // pixels
constexpr int screenDepth = 16;    // bits per pixel
constexpr Uint32 videoFlags = 0;

// SDL_Init with `flags`; false when it fails (SDL_GetError says why).
bool startSdl(Uint32 flags = initFlags);
// Mix_OpenAudio with the settings above; false when the device cannot be opened.
bool openMixer();
// Joystick buttons as events, from the platform's pads (joystick 0 on the desktop): on the console
// the only way its buttons reach the game. Neither result matters: without a joystick the keyboard
// gives every action.
void openJoystick();
// SDL_SetVideoMode with the screen above; null when the mode is refused.
SDL_Surface *setVideoMode();
void hideCursor();

// The game's start-up: the platform's extras before SDL (on the desktop, pads in SDL 2's
// game-controller order where SDL 1.2 runs over SDL 2), SDL with SDL_Quit registered at exit right
// after, the mixer, the joystick, the video mode, no cursor, and the platform's extras once the
// window is there (on the desktop, the X server's events that stamp key presses).
// Returns the screen. A failure writes its line on standard output; after SDL or the video mode it
// returns null (the game then ends with status 1), after the mixer it ends the process with status
// 1 at once.
SDL_Surface *startUp();

}  // namespace startup

#endif
