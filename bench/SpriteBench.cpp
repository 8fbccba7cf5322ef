// Per-update cost of the sprite engine on a 320x240 screen: a running, animating, drawn 64x48
// sprite, a pool of six particles, and the collision tests on two overlapping 64x48 sprites.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BulletPool.h"
#include "Herd.h"
#include "Startup.h"
#include "ZemSprite.h"

namespace {

constexpr int screenWidth = startup::screenWidth;
constexpr int screenHeight = startup::screenHeight;
std::string pictureFolder;

SDL_Surface *setScreen(int bitsPerPixel) {
    SDL_Surface *screen =
        SDL_SetVideoMode(screenWidth, screenHeight, bitsPerPixel, startup::videoFlags);
    if (screen == nullptr) {
        std::printf("Unable to set %dx%dx%d video: %s\n", screenWidth, screenHeight, bitsPerPixel,
                    SDL_GetError());
        std::exit(1);
    }
    return screen;
}

// A strip of `count` frames: a disc of a colour of its own on a white key background.
std::string writeStrip(const char *name, int frameWidth, int frameHeight, int count) {
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, frameWidth * count, frameHeight, 32,
                                                0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    SDL_FillRect(picture, nullptr, SDL_MapRGB(picture->format, 255, 255, 255));
    SDL_LockSurface(picture);
    const int radius = frameHeight / 2 - 1;
    for (int frame = 0; frame < count; ++frame) {
        const Uint32 colour =
            SDL_MapRGB(picture->format, static_cast<Uint8>(40 + frame * 13), 120, 60);
        for (int y = 0; y < frameHeight; ++y) {
            Uint32 *row = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(picture->pixels) +
                                                     y * picture->pitch);
            for (int x = 0; x < frameWidth; ++x) {
                const int dx = x - frameWidth / 2 + frame % 3;
                const int dy = y - frameHeight / 2;
                if (dx * dx + dy * dy <= radius * radius) row[frame * frameWidth + x] = colour;
            }
        }
    }
    SDL_UnlockSurface(picture);
    std::string path = pictureFolder + "/" + name;
    SDL_SaveBMP(picture, path.c_str());
    SDL_FreeSurface(picture);
    return path;
}

// Makes every timer of the sprite due at its next update.
void makeStepsDue(ZemSprite &sprite) {
    const Uint32 longAgo = SDL_GetTicks() - 1000;
    sprite.lastMoveTime = sprite.lastFrameTime = sprite.lastAccelerationTime = longAgo;
}

void runningSprite(benchmark::State &state) {
    setScreen(16);
    const std::string file = writeStrip("running.bmp", 64, 48, 9);
    ZemSprite sprite(file.c_str(), 9);
    sprite.setColorKey(255, 255, 255);
    sprite.setFrameInterval(10);
    sprite.setMoveInterval(20);
    sprite.setAccelerationInterval(20);
    sprite.setPosition(0, 96);
    sprite.setVelocity(10, 0);
    sprite.setAcceleration(1.6f, 0);
    for (auto _ : state) {
        makeStepsDue(sprite);  // the worst case: a movement, frame and acceleration step each time
        sprite.update();
        if (sprite.getX() >= screenWidth) {
            sprite.setPosition(0, 96);
            sprite.setVelocity(10, 0);
        }
        benchmark::DoNotOptimize(sprite.x);
    }
}
BENCHMARK(runningSprite);

void particlePoolOfSix(benchmark::State &state) {
    setScreen(16);
    const std::string file = writeStrip("zzz.bmp", 20, 20, 15);
    BulletPool pool(6, file.c_str(), 15);
    pool.setColorKey(255, 255, 255);
    int next = 0;
    for (auto _ : state) {
        // Keep all six in flight, launched as the herd launches its particles so that they start
        // at (20 + 45 * next, 200).
        while (ZemBullet *bullet = pool.emit()) {
            Herd::launchParticle(*bullet, 20 + 45 * next - Herd::particleOffsetX,
                                 200 - Herd::particleOffsetY);
            next = (next + 1) % 6;
        }
        for (unsigned i = 0; i < pool.size(); ++i) makeStepsDue(*pool.at(i));
        pool.update();
    }
}
BENCHMARK(particlePoolOfSix);

// Two 64x48 sprites, B at (16, 12) from A: they overlap in 48x36 pixels, of which A is opaque
// only in its left half and B only in its right half, so no pixel collides and every pixel test
// scans the whole overlap.
struct OverlappingPair {
    OverlappingPair() : a(64, 48), b(64, 48) {
        for (ZemSprite *sprite : {&a, &b}) {
            sprite->setColorKey(255, 255, 255);
            sprite->fillFrame(0, sprite->colorKey);
        }
        const Uint32 opaque = SDL_MapRGB(a.frameSurface->format, 90, 140, 40);
        SDL_Rect left = {0, 0, 32, 48};
        SDL_Rect right = {32, 0, 32, 48};
        SDL_FillRect(a.frameSurface, &left, opaque);
        SDL_FillRect(b.frameSurface, &right, opaque);
        a.setPosition(100, 100);
        b.setPosition(116, 112);
        // Drawn once, as in the game: the first blit run-length encodes the keyed frames.
        a.update();
        b.update();
    }
    static constexpr int overlapPixels = 48 * 36;
    ZemSprite a;
    ZemSprite b;
};

// `scans`: the test reads the overlap's pixels; its rate is given in pixels per second.
void collisionTest(benchmark::State &state, int bitsPerPixel,
                   bool (ZemSprite::*test)(const ZemSprite &) const, bool scans) {
    setScreen(bitsPerPixel);
    OverlappingPair pair;
    bool collides = false;
    for (auto _ : state) {
        collides = (pair.a.*test)(pair.b);
        benchmark::DoNotOptimize(collides);
    }
    if (scans) state.SetItemsProcessed(state.iterations() * OverlappingPair::overlapPixels);
    state.SetLabel(collides ? "collides" : "no collision");
    setScreen(16);
}

BENCHMARK_CAPTURE(collisionTest, collidesBox_16bit, 16, &ZemSprite::collidesBox, false);
BENCHMARK_CAPTURE(collisionTest, collidesInsetBox_16bit, 16, &ZemSprite::collidesInsetBox, false);
BENCHMARK_CAPTURE(collisionTest, collidesPixels16_16bit, 16, &ZemSprite::collidesPixels16, true);
// On 2-byte frames pixelAt reads nothing and answers the key: a scan of no locks.
BENCHMARK_CAPTURE(collisionTest, collidesPixels_16bit, 16, &ZemSprite::collidesPixels, true);
BENCHMARK_CAPTURE(collisionTest, collidesPixels32_32bit, 32, &ZemSprite::collidesPixels32, true);
BENCHMARK_CAPTURE(collisionTest, collidesPixelsFast_32bit, 32, &ZemSprite::collidesPixelsFast,
                  true);
// Locks and unlocks a frame for every pixel read.
BENCHMARK_CAPTURE(collisionTest, collidesPixels_32bit, 32, &ZemSprite::collidesPixels, true);

}  // namespace

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!startup::startSdl(SDL_INIT_VIDEO)) {
        std::printf("Unable to init SDL: %s\n", SDL_GetError());
        return 1;
    }
    char folder[] = "/tmp/meadow-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    pictureFolder = folder;
    setScreen(startup::screenDepth);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const char *name : {"running.bmp", "zzz.bmp"}) {
        std::remove((pictureFolder + "/" + name).c_str());
    }
    rmdir(folder);
    SDL_Quit();
    return 0;
}
