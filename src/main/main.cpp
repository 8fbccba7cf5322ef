#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

#include "Game.h"

namespace {

// The one game of the run; kept in a static so that it stays reachable until the process ends.
Game *game = nullptr;

}  // namespace

int main(int, char **) {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::atexit(SDL_Quit);

    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 128) < 0) {
        std::puts("Unable to open audio!");
        std::exit(1);
    }

    // Without a joystick the keyboard gives every action, so neither result matters.
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);

    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 16, 0);
    if (screen == nullptr) {
        std::printf("Unable to set 320x240 video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_ShowCursor(0);

    game = new Game(screen);
    game->run();

    std::puts("Exited cleanly");
    return 0;
}
