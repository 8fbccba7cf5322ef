#ifndef MEADOW_GAME_GAME_H
#define MEADOW_GAME_GAME_H

#include <SDL.h>

#include <memory>

#include "BleatSounds.h"
#include "ExactDelete.h"
#include "Herd.h"
#include "Platform.h"
#include "PlayerInput.h"
#include "ScreenPresenter.h"
#include "TrialResult.h"
#include "ZemSplashScreen.h"
#include "ZemSprite.h"

// The top-level object: shows the instructions, plays series of five trials until the player
// quits, then shows the credits. main creates one and never destroys it.
class Game {
  public:
    // `screen` is the video surface, borrowed.
    explicit Game(SDL_Surface *screen);
    ~Game();

    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    void run();
    // showScreen, with the platform told which screen is shown and when it is left.
    void show(ZemSplashScreen *splash, platform::Screen which);
    // The series' average in ms, or QuitCode when the player quit during it.
    Sint32 playSeries();
    TrialResult runTrial();
    // The result of a react press at `pressTime` (clock reading, ms) after the release.
    TrialResult reactionTime(Uint32 pressTime) const;
    // 0 when the pause has run out, QuitCode when the player asked to quit.
    TrialResult pauseAfterTrial(bool showPenalty);
    void drawBackground();

    // What one frame of a trial or a pause leaves to its loop.
    struct Frame {
        Uint32 now;           // clock reading right after the frame was presented, ms
        PlayerAction action;  // of the one event taken; Ignored when none was waiting
        Uint32 number;        // the presenter's number for this frame
    };
    // One frame of a trial or of the pause after it: the meadow, the herd, the penalty sprite
    // when `showPenalty`, the presenter (which flips when the display is due a picture), the
    // clock, and at most one event from the queue. No sleep: the loops run frames back to back.
    Frame playFrame(bool showPenalty);

    static constexpr int trialsPerSeries = seriesLength;
    static constexpr int herdSize = 11;
    static constexpr Uint32 pauseLength = 1500;  // ms after every trial
    // How far a press's own time stamp may come before the picture it answers, ms: a browser
    // stamps a press when it is made, which can be just before the frame it sees is timed.
    static constexpr Uint32 earliestPressStamp = 1000;

    std::unique_ptr<Herd> herd;
    // Clock reading at which the screen first showed the running sheep, ms; until it has, the
    // reading of the frame that released it.
    Uint32 releaseTime = 0;
    ScreenPresenter presenter;
    SDL_Surface *background = nullptr;  // owned; the meadow in the display format
    SDL_Surface *screen;                // borrowed
    ExactPtr<ZemSprite> penalty;
    std::unique_ptr<BleatSounds> sounds;  // lent to the herd and its sheep
    ExactPtr<ZemSplashScreen> instructionsScreen;
    ExactPtr<ZemSplashScreen> creditsScreen;
};

#endif
