// Memory over many series: Game::playSeries played again and again with scripted presses (quick
// reactions, false starts, escapes, a key on every score screen), and the live heap, the live SDL
// surfaces and the resident memory compared after the first series and after the last.
//
//   soak [--series N] [--natural]   (default 1000 series)
//
// SDL run-length encodes a keyed frame at its first blit and then releases memory, so the heap
// shrinks while frames are drawn for the first time, over the first few series. To compare like
// with like, every sprite frame is blitted once before the first series (the sprites themselves
// are not touched); --natural leaves that out and shows the shrinking.
//
// Nothing here is timed, so the game's thread runs on a step clock (tests/support/StepClock.h)
// that moves 16 ms per flip, as on the console, and by the asked time per SDL_Delay without
// sleeping: a series takes a few hundredths of a second instead of 25 s. SDL's own threads keep
// the real clock.
#include <SDL.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "ClockSeam.h"
#include "Events.h"
#include "FreeSurfaceLog.h"
#include "Game.h"
#include "RealFunction.h"
#include "StepClock.h"

namespace {

Game *game = nullptr;
long surfacesMade = 0;
long surfacesFreed = 0;

// The script's counters.
long flips = 0;
long sheepReleased = 0;
int framesSinceRelease = -1;  // -1: no sheep running
bool letThisOneEscape = false;
int reactAfterFrames = 0;

void pushSpace() {
    SDL_Event press = keyDown(SDLK_SPACE);
    SDL_PushEvent(&press);
}

// After each flip of a trial or pause: react a few frames after a sheep starts, except that every
// sixth runs off the screen; now and then a press while no sheep runs, which is a false start in
// a trial and dropped in a pause.
void script() {
    ++flips;
    if (game == nullptr) return;
    if (game->herd->target() == nullptr) {
        framesSinceRelease = -1;
        if (flips % 997 == 0) pushSpace();
        return;
    }
    if (framesSinceRelease < 0) {
        ++sheepReleased;
        framesSinceRelease = 0;
        letThisOneEscape = sheepReleased % 6 == 0;
        reactAfterFrames = 2 + static_cast<int>(sheepReleased * 7 % 15);
    }
    if (++framesSinceRelease == reactAfterFrames && !letThisOneEscape) pushSpace();
}

// 16 ms per flip. Only the splash screens' display loop sleeps: each sleep there is a frame of the
// score screen, and a key after it ends the screen.
class SoakClock : public StepClock {
  public:
    SoakClock() : StepClock(0, 16) {}
    void sleep(Uint32 ms) override {
        StepClock::sleep(ms);
        pushSpace();
    }
};

// SDL keeps the display surface whatever is asked; others go when their count runs out.
void countFreed(SDL_Surface *surface) {
    if (surface != nullptr && surface != SDL_GetVideoSurface() && surface->refcount == 1) {
        ++surfacesFreed;
    }
}

}  // namespace

// Every SDL surface is made by one of these two (SDL's own calls included) and ends in
// SDL_FreeSurface (FreeSurfaceLog.h's seam) once its reference count runs out.
extern "C" SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                             Uint32 rmask, Uint32 gmask, Uint32 bmask,
                                             Uint32 amask) {
    static const auto real = realFunction<decltype(&SDL_CreateRGBSurface)>("SDL_CreateRGBSurface");
    SDL_Surface *made = real(flags, width, height, depth, rmask, gmask, bmask, amask);
    if (made != nullptr) ++surfacesMade;
    return made;
}

extern "C" SDL_Surface *SDL_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth,
                                                 int pitch, Uint32 rmask, Uint32 gmask,
                                                 Uint32 bmask, Uint32 amask) {
    static const auto real =
        realFunction<decltype(&SDL_CreateRGBSurfaceFrom)>("SDL_CreateRGBSurfaceFrom");
    SDL_Surface *made = real(pixels, width, height, depth, pitch, rmask, gmask, bmask, amask);
    if (made != nullptr) ++surfacesMade;
    return made;
}

// The live heap, counted at the allocator's door: every block handed out and not yet freed, by
// all threads, with its usable size. (The allocator's own statistics count blocks parked in its
// per-thread caches as in use, which makes them wander by a few hundred bytes.)
namespace {

std::atomic<long> liveBlocks{0};
std::atomic<long long> liveBytes{0};

void counted(void *block) {
    if (block == nullptr) return;
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(block)),
                        std::memory_order_relaxed);
}

void uncounted(void *block) {
    if (block == nullptr) return;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(block)),
                        std::memory_order_relaxed);
}

}  // namespace

extern "C" {
// glibc's own allocator under malloc and the rest, by the names glibc gives them.
// NOLINTBEGIN(bugprone-reserved-identifier)
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void *block);
// NOLINTEND(bugprone-reserved-identifier)

void *malloc(std::size_t size) {
    void *block = __libc_malloc(size);
    counted(block);
    return block;
}

void *calloc(std::size_t count, std::size_t size) {
    void *block = __libc_calloc(count, size);
    counted(block);
    return block;
}

void *realloc(void *block, std::size_t size) {
    uncounted(block);
    void *moved = __libc_realloc(block, size);
    // A failed realloc leaves the old block in place.
    counted(moved != nullptr || size == 0 ? moved : block);
    return moved;
}

void *memalign(std::size_t alignment, std::size_t size) {
    void *block = __libc_memalign(alignment, size);
    counted(block);
    return block;
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    void *block = __libc_memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    counted(block);
    *result = block;
    return 0;
}

void free(void *block) {
    uncounted(block);
    __libc_free(block);
}
}

namespace {

void blitEveryFrame(SDL_Surface *screen, ZemSprite &sprite) {
    for (unsigned i = 0; i < sprite.frameCount; ++i) {
        SDL_BlitSurface(sprite.frames[i], nullptr, screen, nullptr);
    }
}

void blitEveryFrame(SDL_Surface *screen, Game &game) {
    for (const std::unique_ptr<Sheep> &s : game.herd->sheep) {
        blitEveryFrame(screen, *s->eatingSprite);
        blitEveryFrame(screen, *s->runningSprite);
        blitEveryFrame(screen, *s->sleepingSprite);
    }
    for (const std::unique_ptr<BulletPool> &pool : game.herd->pools) {
        for (unsigned i = 0; i < pool->size(); ++i) blitEveryFrame(screen, *pool->at(i));
    }
    blitEveryFrame(screen, *game.penalty);
}

struct Snapshot {
    long series;
    long blocks;
    long long heapBytes;
    long surfaces;
    long residentKb;
};

Snapshot snapshot(long series) {
    return {series, liveBlocks.load(), liveBytes.load(), surfacesMade - surfacesFreed,
            bench::procStatusKb("VmRSS")};
}

void print(const Snapshot &s) {
    std::printf(
        "after %5ld series: live heap %6ld blocks %9lld bytes, live surfaces %4ld, resident %6ld "
        "kB\n",
        s.series, s.blocks, s.heapBytes, s.surfaces, s.residentKb);
}

}  // namespace

int main(int argc, char **argv) {
    long seriesCount = 1000;
    bool natural = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--series" && i + 1 < argc) {
            seriesCount = std::atol(argv[++i]);
        } else if (arg == "--natural") {
            natural = true;
        } else {
            std::printf("unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    static SoakClock clock;
    clockSeam::use(&clock);
    clockSeam::observeFlips(script);
    watchFreedSurfaces(countFreed);
    bench::chooseDefaultDrivers();
    bench::enterDataFolder();
    SDL_Surface *screen = bench::startLikeTheGame();
    const long surfacesBeforeGame = surfacesMade - surfacesFreed;
    game = new Game(screen);
    std::printf("live surfaces made by the Game's construction: %ld\n",
                surfacesMade - surfacesFreed - surfacesBeforeGame);

    if (!natural) blitEveryFrame(screen, *game);
    print(snapshot(0));
    long reactions = 0, escapes = 0, falseStarts = 0;
    Snapshot first{}, last{};
    long scoreScreens = 0;
    for (long series = 1; series <= seriesCount; ++series) {
        const long freedBefore = surfacesFreed;
        const Sint32 average = game->playSeries();
        if (average == QuitCode) {
            std::puts("a series ended in a quit: the script is wrong");
            return 1;
        }
        if (surfacesFreed > freedBefore) ++scoreScreens;
        // The herd keeps the series' outcome until the next one resets it.
        int asleep = 0, away = 0;
        for (const std::unique_ptr<Sheep> &s : game->herd->sheep) {
            asleep += s->state() == Sleeping;
            away += s->state() == Escaped;
        }
        reactions += asleep;
        escapes += away;
        falseStarts += Game::trialsPerSeries - asleep - away;
        if (series == 1) {
            first = snapshot(series);
            print(first);
        } else if ((natural && series <= 10) || series == 10 || series == 100 ||
                   series == seriesCount) {
            last = snapshot(series);
            print(last);
        }
    }
    std::printf(
        "%ld series, %ld score screens built and destroyed, %ld flips; trials: %ld reactions, %ld "
        "escapes, %ld false starts; peak resident %ld kB\n",
        seriesCount, scoreScreens, flips, reactions, escapes, falseStarts,
        bench::procStatusKb("VmHWM"));
    if (seriesCount > 1) {
        std::printf(
            "growth from the first series to the last: heap %+ld blocks %+lld bytes, surfaces "
            "%+ld\n",
            last.blocks - first.blocks, last.heapBytes - first.heapBytes,
            last.surfaces - first.surfaces);
    }
    return 0;
}
