#ifndef MEADOW_TESTS_SUPPORT_TESTCLOCK_H
#define MEADOW_TESTS_SUPPORT_TESTCLOCK_H

#include <SDL.h>

#include <functional>
#include <vector>

// The test executable's own SDL_GetTicks, SDL_Flip and SDL_Delay take the place of SDL's (a link
// seam): on the main thread the clock only moves when a test moves it, when the game flips (by
// the frame time) or when it sleeps (by the delay). Scripted events are pushed with
// SDL_PushEvent as soon as the clock reaches their time. Calls from SDL's own threads (timer,
// audio) go to the real functions.
class TestClock {
  public:
    static TestClock &instance();

    // Back to a quiet clock at `start` ms: no script, frame time 1 ms, counters cleared.
    void reset(Uint32 start = 0);

    Uint32 now() const { return current; }
    // Moves the clock forward (wrapping like SDL's) and delivers the events that came due.
    void advance(Uint32 ms);
    void setFrameTime(Uint32 ms) { frameTime = ms; }

    // Pushes `event` at the first clock move that reaches `when` (an unsigned, wrap-safe test);
    // never at once, so that a script can be set up before SDL starts.
    void at(Uint32 when, const SDL_Event &event);
    // Pushes `event` just after the flip numbered `flip` (counting from 1) has moved the clock.
    void afterFlip(int flip, const SDL_Event &event);

    // Runs after every flip of the game, once the clock has moved; sees the flipped screen.
    void onFlip(std::function<void()> hook) { flipHook = std::move(hook); }

    int flips() const { return flipCount; }
    int delays() const { return delayCount; }
    Uint32 delayed() const { return delayedMs; }
    // Events scheduled but not yet pushed.
    size_t pending() const { return script.size(); }

    // Called by the seam functions.
    void flipped();
    void slept(Uint32 ms);

  private:
    struct Scheduled {
        Uint32 when;
        int flip;  // 0: by time; otherwise the flip number
        SDL_Event event;
    };
    void deliver();

    Uint32 started = 0;
    Uint32 current = 0;
    Uint32 frameTime = 1;
    int flipCount = 0;
    int delayCount = 0;
    Uint32 delayedMs = 0;
    std::vector<Scheduled> script;
    std::function<void()> flipHook;
};

// Events as the player and the system make them.
SDL_Event keyDown(SDLKey key);
SDL_Event keyUp(SDLKey key);
SDL_Event joyButtonDown(Uint8 button);
SDL_Event joyButtonUp(Uint8 button);
SDL_Event joyAxis(Uint8 axis, Sint16 value);
SDL_Event mouseButtonDown(Uint8 button);
SDL_Event mouseButtonUp(Uint8 button);
SDL_Event mouseMotion(Uint16 x, Uint16 y);
SDL_Event quitEvent();

// The real SDL_Flip, for tests that must draw without moving the clock.
int realFlip(SDL_Surface *screen);

#endif
