/*
 * Brings up SDL step by step, each step relying on those before it. A refused SDL, mixer or video
 * mode stops the sequence, while the joystick step reports nothing back.
 */
#include "Startup.h"

#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

#include "Platform.h"

namespace startup {

bool startSdl(Uint32 flags) {
    return SDL_Init(flags) >= 0;
}

bool openMixer() {
    return Mix_OpenAudio(mixerFrequency, mixerFormat, mixerChannels, mixerChunkSize) >= 0;
}

void openJoystick() {
    platform::openPads();
}

SDL_Surface *setVideoMode() {
    return SDL_SetVideoMode(screenWidth, screenHeight, screenDepth, videoFlags);
}

void hideCursor() {
    SDL_ShowCursor(0);
}

SDL_Surface *startUp() {
    platform::beforeSdl();
    if (!startSdl()) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        return nullptr;
    }
    // From here on every end of the process, by return from main or by exit, shuts SDL down.
    std::atexit(SDL_Quit);

    if (!openMixer()) {
        std::puts("Unable to open audio!");
        std::exit(1);
    }
    // Comes after SDL_Init, which starts the joystick subsystem.
    openJoystick();

    SDL_Surface *screen = setVideoMode();
    if (screen == nullptr) {
        std::printf("Unable to set 320x240 video: %s\n", SDL_GetError());
        return nullptr;
    }
    hideCursor();
    platform::afterVideoMode();
    return screen;
}

}  // namespace startup
