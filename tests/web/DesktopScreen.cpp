// Writes a screen of the desktop game as a BMP, drawn by the game's own code on SDL's dummy video
// driver: the browser tests compare the web build's screens with these.
//
// usage: desktop_screen DATA_DIR OUT.bmp score R1 R2 R3 R4 R5   the score screen of five results
//        desktop_screen DATA_DIR OUT.bmp penalty                the meadow with the false-start
//                                                               sign, as after a false start,
//                                                               without the herd
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game.h"
#include "Platform.h"
#include "ScoreScreen.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: desktop_screen DATA_DIR OUT.bmp score R1 R2 R3 R4 R5\n"
                 "       desktop_screen DATA_DIR OUT.bmp penalty\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const bool score = argc == 9 && std::strcmp(argv[3], "score") == 0;
    const bool penalty = argc == 4 && std::strcmp(argv[3], "penalty") == 0;
    if (!score && !penalty) return usage();
    Sint32 results[ScoreScreen::resultCount] = {};
    for (int k = 0; score && k < ScoreScreen::resultCount; ++k) {
        char *end = nullptr;
        results[k] = static_cast<Sint32>(std::strtol(argv[4 + k], &end, 10));
        if (*argv[4 + k] == '\0' || *end != '\0') return usage();
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The game reads its pictures by bare name from the working directory.
    if (chdir(argv[1]) != 0 || !platform::startSdl(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "cannot start in %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = platform::setVideoMode();
    if (screen == nullptr) {
        std::fprintf(stderr, "no video mode: %s\n", SDL_GetError());
        return 1;
    }
    if (score) {
        ScoreScreen shown("Vemor.bmp", results);
        shown.onShow(screen);
        drawSplashFrame(&shown, screen);
    } else {
        // Never destroyed, as in the game; the process ends right after.
        Game *game = new Game(screen);
        game->drawBackground();
        game->penalty->update(0, 0);
    }
    const int saved = SDL_SaveBMP(screen, argv[2]);
    SDL_Quit();
    if (saved != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
