#ifndef MEADOW_TESTS_SUPPORT_CLOCKSEAM_H
#define MEADOW_TESTS_SUPPORT_CLOCKSEAM_H

// A program linked with ClockSeam.cpp has its own SDL_GetTicks, SDL_Flip and SDL_Delay (a link
// seam), the only ones among the tests and benchmarks. On the game's thread (GameThread.h) they
// follow the clock rule in force, or SDL's real clock when there is none; SDL_Flip always draws
// with SDL's own flip first and then, on the game's thread, tells the rule and the flip observer.
// Calls from SDL's own threads go straight to SDL.
#include <SDL.h>

#include <functional>

// How time passes for the game's thread in place of SDL's real clock.
class ClockRule {
  public:
    // What SDL_GetTicks returns on the game's thread, in ms. Plain data: the game reads the clock
    // many times a frame, and the reading costs no call of the rule's.
    Uint32 ticks = 0;

    // After SDL's own flip of the game's screen.
    virtual void flipped() = 0;
    // In place of SDL_Delay.
    virtual void sleep(Uint32 ms) = 0;

  protected:
    ~ClockRule() = default;
};

namespace clockSeam {

// `rule` (borrowed) rules the game's clock from now on; nullptr: SDL's real clock.
void use(ClockRule *rule);

// Runs after each flip of the game's thread, once the rule has seen it; nullptr stops observing.
void observeFlips(std::function<void()> observer);

// SDL's own functions, for a test that must get past the seam.
Uint32 realTicks();
int realFlip(SDL_Surface *screen);
void realDelay(Uint32 ms);

}  // namespace clockSeam

#endif
