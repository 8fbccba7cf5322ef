#ifndef MEADOW_GAME_GAME_H
#define MEADOW_GAME_GAME_H

#include <SDL.h>

#include <memory>

#include "ZemSplashScreen.h"

// The top-level object: shows the instructions, plays series until the player quits, then shows
// the credits. Created once by main and never destroyed.
class Game {
  public:
    explicit Game(SDL_Surface *screen);

    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    void run();

  private:
    SDL_Surface *screen;  // the video surface; borrowed
    std::unique_ptr<ZemSplashScreen> instructionsScreen;
    std::unique_ptr<ZemSplashScreen> creditsScreen;
};

#endif
