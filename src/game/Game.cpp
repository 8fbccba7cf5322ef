#include "Game.h"

#include <cstdlib>

#include "PictureLoader.h"
#include "Platform.h"
#include "PlayerInput.h"
#include "PollInput.h"
#include "ScoreScreen.h"
#include "StepTimer.h"

Game::Game(SDL_Surface *screen) : presenter(platform::displayInterval()), screen(screen) {
    // The order matters: the herd's sheep draw random numbers as they are built.
    sounds = std::make_unique<BleatSounds>();
    herd = std::make_unique<Herd>(herdSize, sounds.get());
    background = loadPicture("grass.jpg", PictureFormat::AnyImage);
    penalty = makeExact<ZemSprite>("penalty.jpg", 1);
    penalty->setColorKey(0, 0, 0);
    penalty->setPosition(60, 40);
    instructionsScreen = makeExact<ZemSplashScreen>("instructions.bmp");
    creditsScreen = makeExact<ZemSplashScreen>("credits.bmp");
}

Game::~Game() {
    // The herd goes before the sounds it borrows.
    herd.reset();
    SDL_FreeSurface(background);
}

void Game::run() {
    // A quit request on a splash screen only closes that screen.
    show(instructionsScreen.get(), platform::Screen::Instructions);
    while (playSeries() != QuitCode) {
    }
    show(creditsScreen.get(), platform::Screen::Credits);
}

void Game::show(ZemSplashScreen *splash, platform::Screen which) {
    platform::screenShown(which);
    showScreen(splash);
    platform::screenLeft();
}

Sint32 Game::playSeries() {
    herd->reset();
    TrialResult results[trialsPerSeries];
    for (int trial = 0; trial < trialsPerSeries; ++trial) {
        const TrialResult result = runTrial();
        if (result == QuitCode) return QuitCode;
        results[trial] = result;
        platform::trialEnded(trial, result);
        if (pauseAfterTrial(result == FalseStartTime) == QuitCode) return QuitCode;
    }
    std::unique_ptr<ScoreScreen> score(new ScoreScreen("Vemor.bmp", results));
    platform::seriesEnded(score->times, ScoreScreen::resultCount, score->average);
    show(score.get(), platform::Screen::Score);
    return score->average;
}

void Game::drawBackground() {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
}

Game::Frame Game::playFrame(bool showPenalty) {
    drawBackground();
    herd->update();
    if (showPenalty) penalty->update(0, 0);
    const Uint32 number = presenter.present(screen);
    Frame frame = {SDL_GetTicks(), PlayerAction::Ignored, number};
    SDL_Event event;
    if (pollInput(&event)) frame.action = actionFor(event);
    return frame;
}

TrialResult Game::runTrial() {
    const Uint32 threshold = rand() % 1500 + 1600;  // 1600 to 3099 ms
    const Uint32 trialStart = SDL_GetTicks();
    bool released = false;
    bool releaseShown = false;
    Uint32 firstRunningFrame = 0;  // the frame that first draws the running sheep
    bool quit = false;
    // No sleep between frames: a reaction is read once per frame, so a frame is its resolution.
    for (;;) {
        const Frame frame = playFrame(false);
        // The reaction is timed from the picture the player sees: the first one on the screen
        // with the running sheep, however many frames were drawn before it.
        if (released && !releaseShown) {
            const ShownFrame shown = presenter.lastShown();
            if (static_cast<Sint32>(shown.frame - firstRunningFrame) >= 0) {
                releaseTime = shown.at;
                releaseShown = true;
            }
        }
        if (!released && intervalPassed(frame.now, trialStart, threshold)) {
            herd->releaseSheep();
            released = true;
            releaseTime = frame.now;
            firstRunningFrame = frame.number + 1;  // the running sheep is drawn in the next frame
        }
        switch (frame.action) {
            case PlayerAction::React: {
                if (!released) return FalseStartTime;
                // When the press was made where the platform stamps it (a browser), else a fresh
                // reading as it is taken from the queue.
                const Uint32 pressTime = lastPressTime();
                herd->shootTarget();
                return reactionTime(pressTime);
            }
            case PlayerAction::Quit:
                quit = true;
                break;
            case PlayerAction::Ignored:
                break;
        }
        if (released && herd->target() == nullptr) {
            herd->clearTarget();
            return quit ? QuitCode : EscapeTime;
        }
        if (quit) return QuitCode;
    }
}

TrialResult Game::reactionTime(Uint32 pressTime) const {
    // A press that a platform stamps before the picture reached the screen is an instant
    // reaction. Anything longer is the unsigned difference, as the score screen sums it.
    const Uint32 early = releaseTime - pressTime;
    if (early != 0 && early <= earliestPressStamp) return 0;
    return static_cast<TrialResult>(pressTime - releaseTime);
}

TrialResult Game::pauseAfterTrial(bool showPenalty) {
    const Uint32 pauseStart = SDL_GetTicks();
    for (;;) {
        const Frame frame = playFrame(showPenalty);
        // React presses are taken from the queue and dropped; a quit counts even in the last
        // frame. A pause across the clock's wrap lasts 1500 ms like any other.
        if (frame.action == PlayerAction::Quit) return QuitCode;
        if (intervalPassed(frame.now, pauseStart, pauseLength)) return 0;
    }
}
