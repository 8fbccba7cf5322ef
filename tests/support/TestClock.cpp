#include "TestClock.h"

namespace {

// Linked into a program, the test clock rules the game's thread before main starts.
struct UseTestClock {
    UseTestClock() { clockSeam::use(&TestClock::instance()); }
} useTestClock;

}  // namespace

TestClock &TestClock::instance() {
    // Never destroyed: SDL_Quit, run at exit, may still read the clock.
    static TestClock &clock = *new TestClock;
    return clock;
}

void TestClock::reset(Uint32 start) {
    started = start;
    ticks = start;
    frameTime = 1;
    flipCount = 0;
    delayCount = 0;
    delayedMs = 0;
    script.clear();
    onFlip(nullptr);
}

void TestClock::advance(Uint32 ms) {
    ticks += ms;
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
    advance(frameTime);
}

void TestClock::sleep(Uint32 ms) {
    ++delayCount;
    delayedMs += ms;
    advance(ms);
}

void TestClock::deliver() {
    // In script order, so that events due at the same moment keep the order they were given in.
    auto due = [this](const Scheduled &s) {
        if (s.flip != 0) return s.flip <= flipCount;
        // Elapsed since the clock started, so that a script may straddle the 32-bit wrap.
        return static_cast<Uint32>(ticks - started) >= static_cast<Uint32>(s.when - started);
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
