#include <cstdio>

#include "Game.h"
#include "Startup.h"

namespace {

// The one game of the run; kept in a static so that it stays reachable until the process ends.
Game *game = nullptr;

}  // namespace

int main(int, char **) {
    SDL_Surface *screen = startup::startUp();
    if (screen == nullptr) return 1;

    game = new Game(screen);
    game->run();

    std::puts("Exited cleanly");
    return 0;
}
