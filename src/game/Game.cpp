#include "Game.h"

Game::Game(SDL_Surface *screen)
    : screen(screen),
      instructionsScreen(new ZemSplashScreen("instructions.bmp")),
      creditsScreen(new ZemSplashScreen("credits.bmp")) {}

void Game::run() {
    showScreen(instructionsScreen.get());
    showScreen(creditsScreen.get());
}
