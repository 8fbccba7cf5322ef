/*
 * Puts a test's own clock between the game and SDL. Each replaced SDL function reads the current
 * rule, asks whether the caller is the game's thread, and otherwise passes the call to SDL's own
 * function, which is looked up once and kept.
 */
#include "ClockSeam.h"

#include <atomic>

#include "GameThread.h"
#include "RealFunction.h"

namespace {

std::atomic<ClockRule *> rule{nullptr};  // nullptr: SDL's real clock; SDL's threads read it too

// Made at the first observeFlips and never destroyed: SDL_Quit, run at exit, may still flip.
std::function<void()> *flipObserver = nullptr;

}  // namespace

namespace clockSeam {

void use(ClockRule *newRule) {
    rule.store(newRule);
}

void observeFlips(std::function<void()> observer) {
    // Later calls assign into the same object; an empty function stays allocated but SDL_Flip
    // skips it.
    if (flipObserver == nullptr) flipObserver = new std::function<void()>;
    *flipObserver = std::move(observer);
}

Uint32 realTicks() {
    static const auto real = realFunction<decltype(&SDL_GetTicks)>("SDL_GetTicks");
    return real();
}

int realFlip(SDL_Surface *screen) {
    static const auto real = realFunction<decltype(&SDL_Flip)>("SDL_Flip");
    return real(screen);
}

void realDelay(Uint32 ms) {
    static const auto real = realFunction<decltype(&SDL_Delay)>("SDL_Delay");
    real(ms);
}

}  // namespace clockSeam

extern "C" Uint32 SDL_GetTicks(void) {
    ClockRule *const inForce = rule.load(std::memory_order_relaxed);
    if (inForce != nullptr && onGameThread()) return inForce->ticks;
    return clockSeam::realTicks();
}

extern "C" int SDL_Flip(SDL_Surface *screen) {
    // The flip's own result is returned, whatever the rule and the observer do afterwards.
    const int result = clockSeam::realFlip(screen);
    if (onGameThread()) {
        // The rule goes first, so an observer that reads the clock sees the time as the rule left
        // it.
        if (ClockRule *const inForce = rule.load(std::memory_order_relaxed)) inForce->flipped();
        if (flipObserver != nullptr && *flipObserver) (*flipObserver)();
    }
    return result;
}

extern "C" void SDL_Delay(Uint32 ms) {
    ClockRule *const inForce = rule.load(std::memory_order_relaxed);
    if (inForce != nullptr && onGameThread()) {
        inForce->sleep(ms);
    } else {
        clockSeam::realDelay(ms);
    }
}
