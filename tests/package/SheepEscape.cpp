// How long a bolting sheep stays on the screen at a desktop's frame rate and at 60 frames a
// second: the game's own Sheep, updated and drawn on SDL's real clock and dummy screen, from each
// grazing column x 0 to 9. A sprite's timers step at most once per update, so the run takes
// longer when frames come further apart than the 20 ms step interval's next millisecond.
//
//   sheep_escape [--runs N]   N releases per column and rate (default 2)
//
// Prints, per rate, the time from startRunning to the update that finds the sheep escaped, in ms
// of SDL_GetTicks (the clock the game measures reactions with): the least, median and most, and
// the least from each column.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Sheep.h"
#include "Startup.h"

namespace {

double nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One release from column `x`, updated every `frameMs` ms (0: as fast as the machine goes, as the
// game's trial loop does on a desktop); the ms from the release to the escape. Adds the frames
// run to `frames`.
Uint32 escapeTime(Sheep &sheep, int x, double frameMs, long &frames) {
    sheep.reset(0);
    sheep.eatingSprite->setPosition(x, 0);
    // Longer than every step interval, as the wait before a real release is.
    SDL_Delay(100);
    sheep.startRunning();
    const Uint32 released = SDL_GetTicks();
    const double start = nowMs();
    SDL_Surface *screen = SDL_GetVideoSurface();
    for (long frame = 1; sheep.state() == Running; ++frame) {
        SDL_FillRect(screen, nullptr, 0);
        sheep.update();
        SDL_Flip(screen);
        ++frames;
        while (nowMs() - start < frame * frameMs) {
        }
    }
    return SDL_GetTicks() - released;
}

// The least, median and most of all releases, then the least per grazing column: a run only gets
// longer when the machine takes the processor away, so the least is the run undisturbed.
void report(const char *what, const std::vector<std::vector<Uint32>> &byColumn, long frames) {
    std::vector<Uint32> all;
    for (const std::vector<Uint32> &column : byColumn)
        all.insert(all.end(), column.begin(), column.end());
    std::sort(all.begin(), all.end());
    long total = 0;
    for (Uint32 t : all) total += t;
    std::printf(
        "%-30s least %3u ms, median %3u ms, most %3u ms (%zu releases, %.0f frames/s)\n", what,
        all.front(), all[all.size() / 2], all.back(), all.size(),
        total > 0 ? 1000.0 * static_cast<double>(frames) / static_cast<double>(total) : 0.0);
    std::printf("%-30s least by column x 0..9:", "");
    for (const std::vector<Uint32> &column : byColumn) {
        std::printf(" %u", *std::min_element(column.begin(), column.end()));
    }
    std::printf(" ms\n");
}

}  // namespace

int main(int argc, char **argv) {
    int runs = 2;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::atoi(argv[2]);
    if (runs < 1) {
        std::printf("usage: sheep_escape [--runs N]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // The game's screen and clock; no sound or joystick, which a sheep on the run never uses.
    if (!startup::startSdl(startup::initFlags & ~(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK)) ||
        startup::setVideoMode() == nullptr) {
        std::printf("SDL: %s\n", SDL_GetError());
        return 1;
    }
    if (chdir(MEADOW_DATA_DIR) != 0) {
        std::printf("no data folder %s\n", MEADOW_DATA_DIR);
        return 1;
    }
    // No sounds: the sheep is updated only while it runs, when it never bleats.
    Sheep sheep(0, nullptr);
    struct Rate {
        const char *what;
        double frameMs;
    };
    const Rate rates[] = {{"as fast as frames go (desktop)", 0.0},
                          {"60 frames a second", 1000.0 / 60.0}};
    for (const Rate &rate : rates) {
        std::vector<std::vector<Uint32>> byColumn(10);
        long frames = 0;
        for (int run = 0; run < runs; ++run) {
            for (int x = 0; x < 10; ++x) {
                byColumn[x].push_back(escapeTime(sheep, x, rate.frameMs, frames));
            }
        }
        report(rate.what, byColumn, frames);
    }
    SDL_Quit();
    return 0;
}
