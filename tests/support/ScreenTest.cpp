/*
 * Starts SDL, the video mode and the mixer only where they are not already up, so tests in one
 * process share them. What a test can leave behind in the clock and the queue is cleared both
 * before and after it, the screen before it.
 */
#include "ScreenTest.h"

#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdlib>

#include "Startup.h"

void ScreenTest::SetUp() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        // Set before SDL starts, which is when it picks its drivers; the 1 overrides the caller's
        // environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The game's subsystems less the timer: the tests' time is the seam clock's.
        ASSERT_TRUE(startup::startSdl(startup::initFlags & ~SDL_INIT_TIMER)) << SDL_GetError();
        std::atexit(SDL_Quit);
    }
    if (SDL_GetVideoSurface() == nullptr) {
        ASSERT_NE(startup::setVideoMode(), nullptr) << SDL_GetError();
    }
    ASSERT_EQ(chdir(MEADOW_DATA_DIR), 0) << MEADOW_DATA_DIR;
    TestClock::instance().reset();
    drainEvents();
    fillScreen(0);
}

void ScreenTest::TearDown() {
    TestClock::instance().reset();
    drainEvents();
}

void ScreenTest::openAudio() {
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
        ASSERT_TRUE(startup::openMixer()) << Mix_GetError();
    }
}

Uint32 ScreenTest::pixel(int x, int y) {
    return pixel(screen(), x, y);
}

Uint32 ScreenTest::pixel(SDL_Surface *surface, int x, int y) {
    SDL_LockSurface(surface);
    // The pitch counts bytes and may include padding, so the row is found in bytes and only then
    // indexed in pixels: with pitch 640, 16-bit pixel (3, 2) starts at byte 1286. The coordinates
    // must lie inside the surface.
    const Uint8 *row = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch;
    Uint32 value = 0;
    switch (surface->format->BytesPerPixel) {
        case 2:
            value = reinterpret_cast<const Uint16 *>(row)[x];
            break;
        case 4:
            value = reinterpret_cast<const Uint32 *>(row)[x];
            break;
        default:
            ADD_FAILURE() << "unexpected pixel size " << int(surface->format->BytesPerPixel);
    }
    SDL_UnlockSurface(surface);
    return value;
}

Uint32 ScreenTest::mapped(Uint8 r, Uint8 g, Uint8 b) {
    return SDL_MapRGB(screen()->format, r, g, b);
}

void ScreenTest::fillScreen(Uint32 colour) {
    SDL_FillRect(screen(), nullptr, colour);
}

int ScreenTest::queuedEvents() {
    // The count stops at 256, the room there is for copies.
    SDL_Event events[256];
    return SDL_PeepEvents(events, 256, SDL_PEEKEVENT, SDL_ALLEVENTS);
}

void ScreenTest::drainEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

std::string ScreenTest::dataFile(const char *name) {
    return std::string(MEADOW_DATA_DIR) + "/" + name;
}
