#include "GameTest.h"

#include <cstdlib>

#include "PictureLoader.h"
#include "PlatformLog.h"

void GameTest::SetUp() {
    ScreenTest::SetUp();
    openAudio();
    srand(1);
    RandSeam::instance().reset();
    platformLog::lines().clear();
    game = std::make_unique<Game>(screen());
    penaltySample.clear();
    SDL_FreeSurface(scorePicture);
    scorePicture = loadPicture("Vemor.bmp", PictureFormat::WindowsBitmap);
    clock().setFrameTime(1);
    everyFlip(nullptr);
}

void GameTest::TearDown() {
    SDL_FreeSurface(scorePicture);
    scorePicture = nullptr;
    game.reset();
    RandSeam::instance().reset();
    ScreenTest::TearDown();
}

void GameTest::everyFlip(std::function<void()> newPlayer) {
    player = std::move(newPlayer);
    clock().onFlip([this] {
        if (clock().flips() > flipLimit) {
            if (clock().flips() == flipLimit + 1) ADD_FAILURE() << "the run did not end";
            push(quitEvent());
            return;
        }
        if (player) player();
    });
}

void GameTest::scriptThreshold(Uint32 threshold) {
    RandSeam::instance().script({static_cast<int>(threshold - 1600)});
}

Uint32 GameTest::releaseReading(Uint32 start, Uint32 threshold, Uint32 frameTime) {
    // Readings come at start + k * frameTime; the first one strictly past the threshold counts.
    return start + (threshold / frameTime + 1) * frameTime;
}

bool GameTest::penaltyShown() {
    if (penaltySample.empty()) {
        // Read once: the sign's frame carries a run-length colour key, which every lock unpacks.
        SDL_Surface *sign = game->penalty->frameSurface;
        for (int y = 0; y < sign->h; y += 3) {
            for (int x = 20; x < sign->w; x += 3) {  // x from 80 on the screen: clear of the sheep
                const Uint32 value = pixel(sign, x, y);
                if (value != game->penalty->colorKey) penaltySample.push_back({x, y, value});
            }
        }
    }
    for (const SamplePixel &p : penaltySample) {
        if (pixel(60 + p.x, 40 + p.y) != p.value) return false;
    }
    return !penaltySample.empty();
}

bool GameTest::looksLike(SDL_Surface *picture) {
    for (int y = 5; y < 240; y += 23) {
        for (int x = 3; x < 320; x += 29) {
            if (pixel(picture, x, y) != pixel(x, y)) return false;
        }
    }
    return true;
}

std::string GameTest::showing() {
    if (looksLike(game->instructionsScreen->image)) return "instructions";
    if (looksLike(game->creditsScreen->image)) return "credits";
    // The score screen's text covers part of its picture: compare the left margin only.
    bool score = true;
    for (int y = 0; y < 240 && score; y += 7) score = pixel(scorePicture, 20, y) == pixel(20, y);
    return score ? "score" : "meadow";
}

int GameTest::sheepIn(SheepState state) {
    int n = 0;
    for (const auto &s : herd().sheep) n += s->state() == state;
    return n;
}
