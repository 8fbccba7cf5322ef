// Writes a screen of the desktop game as a BMP, drawn by the game's own code on SDL's dummy video
// driver: the browser tests compare the web build's screens with these.
//
// usage: desktop_screen DATA_DIR OUT.bmp score R1 R2 R3 R4 R5   the score screen of five results
//        desktop_screen DATA_DIR OUT.bmp penalty                the meadow with the false-start
//                                                               sign, as after a false start,
//                                                               without the herd
//        desktop_screen DATA_DIR OUT.bmp particles [X Y FRAME]...
//                                                               the meadow with sleepers' "zzz"
//                                                               particles (translucent) drawn
//                                                               in order at the given corners
//                                                               and frames, without the herd
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Game.h"
#include "Herd.h"
#include "ScoreScreen.h"
#include "Startup.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: desktop_screen DATA_DIR OUT.bmp score R1 R2 R3 R4 R5\n"
                 "       desktop_screen DATA_DIR OUT.bmp penalty\n"
                 "       desktop_screen DATA_DIR OUT.bmp particles [X Y FRAME]...\n");
    return 2;
}

// The herd's pools hold this many particles in all; each given particle takes one of them.
constexpr int particleCount = Herd::poolCount * Herd::particlesPerPool;

bool readInt(const char *text, long &value) {
    char *end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0';
}

// Draws `count` particles given as X Y FRAME triples in `argv` with the herd's own particles,
// made translucent as the herd makes the ones it emits; false when a number is not one.
bool drawParticles(Herd &herd, SDL_Surface *screen, char **argv, int count) {
    for (int k = 0; k < count; ++k) {
        long x, y, frame;
        if (!readInt(argv[3 * k], x) || !readInt(argv[3 * k + 1], y) ||
            !readInt(argv[3 * k + 2], frame) || frame < 0) {
            return false;
        }
        ZemBullet *particle = herd.pools[k / Herd::particlesPerPool]->at(
            static_cast<unsigned>(k % Herd::particlesPerPool));
        particle->setAlpha(Herd::particleAlpha);
        particle->setFrame(static_cast<unsigned>(frame));
        particle->setPosition(static_cast<int>(x), static_cast<int>(y));
        particle->syncDrawPosition();
        particle->draw(screen);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    const bool score = argc == 9 && std::strcmp(argv[3], "score") == 0;
    const bool penalty = argc == 4 && std::strcmp(argv[3], "penalty") == 0;
    const int particles = argc >= 4 && std::strcmp(argv[3], "particles") == 0 ? (argc - 4) / 3 : -1;
    if (particles >= 0 && ((argc - 4) % 3 != 0 || particles > particleCount)) return usage();
    if (!score && !penalty && particles < 0) return usage();
    Sint32 results[ScoreScreen::resultCount] = {};
    for (int k = 0; score && k < ScoreScreen::resultCount; ++k) {
        long result;
        if (!readInt(argv[4 + k], result)) return usage();
        results[k] = static_cast<Sint32>(result);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The game reads its pictures by bare name from the working directory.
    if (chdir(argv[1]) != 0 || !startup::startSdl(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "cannot start in %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface *screen = startup::setVideoMode();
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
        if (penalty) {
            game->penalty->update(0, 0);
        } else if (!drawParticles(*game->herd, screen, argv + 4, particles)) {
            return usage();
        }
    }
    const int saved = SDL_SaveBMP(screen, argv[2]);
    SDL_Quit();
    if (saved != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
