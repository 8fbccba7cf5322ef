#include "TestClock.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

bool onMainThread() {
    return syscall(SYS_gettid) == getpid();
}

template <typename Function>
Function realFunction(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using TicksFunction = Uint32 (*)(void);
using FlipFunction = int (*)(SDL_Surface *);
using DelayFunction = void (*)(Uint32);

}  // namespace

TestClock &TestClock::instance() {
    static TestClock clock;
    return clock;
}

void TestClock::reset(Uint32 start) {
    started = start;
    current = start;
    frameTime = 1;
    flipCount = 0;
    delayCount = 0;
    delayedMs = 0;
    script.clear();
    flipHook = nullptr;
}

void TestClock::advance(Uint32 ms) {
    current += ms;
    deliver();
}

void TestClock::at(Uint32 when, const SDL_Event &event) {
    script.push_back({when, 0, event});
}

void TestClock::afterFlip(int flip, const SDL_Event &event) {
    script.push_back({0, flip, event});
}

void TestClock::flipped() {
    ++flipCount;
    current += frameTime;
    deliver();
    if (flipHook) flipHook();
}

void TestClock::slept(Uint32 ms) {
    ++delayCount;
    delayedMs += ms;
    advance(ms);
}

void TestClock::deliver() {
    // In script order, so that events due at the same moment keep the order they were given in.
    auto due = [this](const Scheduled &s) {
        if (s.flip != 0) return s.flip <= flipCount;
        // Elapsed since the clock started, so that a script may straddle the 32-bit wrap.
        return static_cast<Uint32>(current - started) >= static_cast<Uint32>(s.when - started);
    };
    std::vector<Scheduled> waiting;
    for (Scheduled &s : script) {
        if (due(s)) {
            SDL_PushEvent(&s.event);
        } else {
            waiting.push_back(s);
        }
    }
    script.swap(waiting);
}

extern "C" Uint32 SDL_GetTicks(void) {
    if (!onMainThread()) {
        static TicksFunction real = realFunction<TicksFunction>("SDL_GetTicks");
        return real();
    }
    return TestClock::instance().now();
}

extern "C" int SDL_Flip(SDL_Surface *screen) {
    int result = realFlip(screen);
    if (onMainThread()) TestClock::instance().flipped();
    return result;
}

extern "C" void SDL_Delay(Uint32 ms) {
    if (!onMainThread()) {
        static DelayFunction real = realFunction<DelayFunction>("SDL_Delay");
        real(ms);
        return;
    }
    TestClock::instance().slept(ms);
}

int realFlip(SDL_Surface *screen) {
    static FlipFunction real = realFunction<FlipFunction>("SDL_Flip");
    return real(screen);
}

namespace {

SDL_Event blankEvent(Uint8 type) {
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

SDL_Event keyEvent(Uint8 type, SDLKey key) {
    SDL_Event event = blankEvent(type);
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event joyButtonEvent(Uint8 type, Uint8 button) {
    SDL_Event event = blankEvent(type);
    event.jbutton.button = button;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event mouseButtonEvent(Uint8 type, Uint8 button) {
    SDL_Event event = blankEvent(type);
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

}  // namespace

SDL_Event keyDown(SDLKey key) {
    return keyEvent(SDL_KEYDOWN, key);
}
SDL_Event keyUp(SDLKey key) {
    return keyEvent(SDL_KEYUP, key);
}
SDL_Event joyButtonDown(Uint8 button) {
    return joyButtonEvent(SDL_JOYBUTTONDOWN, button);
}
SDL_Event joyButtonUp(Uint8 button) {
    return joyButtonEvent(SDL_JOYBUTTONUP, button);
}
SDL_Event mouseButtonDown(Uint8 button) {
    return mouseButtonEvent(SDL_MOUSEBUTTONDOWN, button);
}
SDL_Event mouseButtonUp(Uint8 button) {
    return mouseButtonEvent(SDL_MOUSEBUTTONUP, button);
}

SDL_Event joyAxis(Uint8 axis, Sint16 value) {
    SDL_Event event = blankEvent(SDL_JOYAXISMOTION);
    event.jaxis.axis = axis;
    event.jaxis.value = value;
    return event;
}

SDL_Event mouseMotion(Uint16 x, Uint16 y) {
    SDL_Event event = blankEvent(SDL_MOUSEMOTION);
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event quitEvent() {
    return blankEvent(SDL_QUIT);
}
