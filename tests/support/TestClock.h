#ifndef MEADOW_TESTS_SUPPORT_TESTCLOCK_H
#define MEADOW_TESTS_SUPPORT_TESTCLOCK_H

#include <SDL.h>

#include <functional>
#include <vector>

#include "ClockSeam.h"

// The clock of the game's thread in the tests and the scripted runs: a program linked with
// TestClock.cpp puts it behind the clock seam (ClockSeam.h) from its start. It only moves when a
// test moves it, when the game flips (by the frame time) or when it sleeps (by the delay, without
// sleeping). Scripted events are pushed with SDL_PushEvent as soon as the clock reaches their
// time.
class TestClock : public ClockRule {
  public:
    static TestClock &instance();

    // Back to a quiet clock at `start` ms: no script, no flip hook, frame time 1 ms, counters
    // cleared.
    void reset(Uint32 start = 0);

    Uint32 now() const { return ticks; }
    // Moves the clock forward (wrapping like SDL's) and delivers the events that came due.
    void advance(Uint32 ms);
    void setFrameTime(Uint32 ms) { frameTime = ms; }

    // Pushes `event` at the first clock move that reaches `when` (an unsigned, wrap-safe test);
    // never at once, so that a script can be set up before SDL starts.
    void at(Uint32 when, const SDL_Event &event);
    // Pushes `event` just after the flip numbered `flip` (counting from 1) has moved the clock.
    void afterFlip(int flip, const SDL_Event &event);

    // Runs after every flip of the game, once the clock has moved; sees the flipped screen. The
    // seam's flip observer: one hook at a time.
    void onFlip(std::function<void()> hook) { clockSeam::observeFlips(std::move(hook)); }

    int flips() const { return flipCount; }
    int delays() const { return delayCount; }
    Uint32 delayed() const { return delayedMs; }
    // Events scheduled but not yet pushed.
    size_t pending() const { return script.size(); }

    // Called by the seam.
    void flipped() override;
    void sleep(Uint32 ms) override;

  private:
    struct Scheduled {
        Uint32 when;
        int flip;  // 0: by time; otherwise the flip number
        SDL_Event event;
    };
    void deliver();

    Uint32 started = 0;
    Uint32 frameTime = 1;
    int flipCount = 0;
    int delayCount = 0;
    Uint32 delayedMs = 0;
    std::vector<Scheduled> script;
};

#endif
