// Writes the desktop game's score screen for five results as a BMP, drawn by the game's own
// ScoreScreen on SDL's dummy video driver: the browser tests compare the web build's with it.
//
// usage: score_screen_shot DATA_DIR OUT.bmp R1 R2 R3 R4 R5
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "Platform.h"
#include "ScoreScreen.h"

int main(int argc, char **argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: score_screen_shot DATA_DIR OUT.bmp R1 R2 R3 R4 R5\n");
        return 2;
    }
    Sint32 results[ScoreScreen::resultCount];
    for (int k = 0; k < ScoreScreen::resultCount; ++k) {
        char *end = nullptr;
        results[k] = static_cast<Sint32>(std::strtol(argv[3 + k], &end, 10));
        if (*argv[3 + k] == '\0' || *end != '\0') {
            std::fprintf(stderr, "not a result: %s\n", argv[3 + k]);
            return 2;
        }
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
    {
        ScoreScreen score("Vemor.bmp", results);
        score.onShow(screen);
        drawSplashFrame(&score, screen);
    }
    const int saved = SDL_SaveBMP(screen, argv[2]);
    SDL_Quit();
    if (saved != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
