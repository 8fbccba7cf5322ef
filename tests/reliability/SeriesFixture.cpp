/*
 * Plays a whole game series on the test clock and records it frame by frame, so that two runs can
 * be compared. playSeriesAt builds a game through newGameAt, then hangs a callback on the flip
 * that times the presses, stores a text of each frame and notes when something changed. Times are
 * stored relative to the start, so runs begun at different clock values give equal records.
 * firstDifference then compares two such records.
 */
#include "SeriesFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

// The folder is current only while Game is constructed. The seed is set before that, so the same
// random sequence follows in each new game.
void SeriesFixture::newGameAt(Uint32 start, const std::string &folder) {
    game.reset();
    drainEvents();
    ASSERT_EQ(chdir(folder.c_str()), 0) << folder;
    clock().reset(start);
    srand(1);
    RandSeam::instance().reset();
    game = std::make_unique<Game>(screen());
    ASSERT_EQ(chdir(MEADOW_DATA_DIR), 0);
    everyFlip(nullptr);
}

// Unsigned subtraction keeps the times right across the wrap: with a start 5000 ms before it and a
// clock reading of 10, t is 5010.
std::string SeriesFixture::frameState(Uint32 start) {
    std::ostringstream state;
    state << "t=" << clock().now() - start;
    const Sheep *target = herd().target();
    if (target != nullptr) state << " released at " << game->releaseTime - start;
    for (size_t i = 0; i < herd().sheep.size(); ++i) {
        const Sheep &s = *herd().sheep[i];
        state << (target == &s ? " *" : " ") << "sheep" << i << ":" << s.state() << "@" << s.getX()
              << "," << s.getY() << "#" << s.currentSprite->getFrame();
    }
    for (size_t k = 0; k < herd().pools.size(); ++k) {
        for (const auto &particle : herd().pools[k]->bullets) {
            if (!particle->active) continue;
            state << " zzz" << k << "@" << particle->getX() << "," << particle->getY() << "#"
                  << particle->getFrame();
        }
    }
    return state.str();
}

int SeriesFixture::activeParticles() {
    int n = 0;
    for (const auto &pool : herd().pools) {
        for (const auto &particle : pool->bullets) n += particle->active;
    }
    return n;
}

// One entry per release, in ms after it; -1 means no press, so that sheep escapes. The false start
// has no release and so no entry here.
const std::vector<int> &SeriesFixture::plannedDelays() {
    static const std::vector<int> delays = {180, -1, 250, 40};
    return delays;
}

SeriesRun SeriesFixture::playSeriesAt(Uint32 start, Uint32 frameTime,
                                      const std::vector<int> &delays,
                                      const std::function<void()> &everyFrame,
                                      const std::string &folder) {
    SeriesRun run;
    newGameAt(start, folder);
    clock().setFrameTime(frameTime);
    clock().at(start + 100, keyDown(SDLK_SPACE));
    const SDL_Event presses[] = {keyDown(SDLK_SPACE), joyButtonDown(10), joyButtonDown(11)};
    size_t releases = 0;
    bool wasRunning = false, leftScore = false;
    int lastSleeping = 0, lastEscaped = 0, mostParticles = 0;
    bool particleWent = false;
    everyFlip([&] {
        if (everyFrame) everyFrame();
        const bool running = herd().target() != nullptr;
        if (running && !wasRunning) {
            // With the planned delays, release 0 gets the space key, release 1 nothing, release 2
            // button 11 and release 3 the space key again, as 3 % 3 is 0.
            if (releases < delays.size() && delays[releases] >= 0) {
                // This flip is the first to show the running sheep: the reaction counts from it.
                clock().at(clock().now() + static_cast<Uint32>(delays[releases]),
                           presses[releases % 3]);
            }
            // Counted even without a press, so that later releases keep their own delays.
            ++releases;
        }
        // Trials and pauses never sleep: the first sleep is the score screen's.
        if (clock().delays() == 0) {
            run.frames.push_back(frameState(start));
            const int sleeping = sheepIn(Sleeping), escaped = sheepIn(Escaped);
            const int particles = activeParticles();
            const bool firstParticle = particles > 0 && mostParticles == 0;
            // True once, when the count first falls below its peak.
            const bool firstGone = particles < mostParticles && !particleWent;
            if ((running && !wasRunning) || sleeping != lastSleeping || escaped != lastEscaped ||
                firstParticle || firstGone) {
                run.changes.push_back(clock().now() - start);
            }
            // The false start leaves the herd as it was: the player knows its moment.
            if (sleeping != lastSleeping || escaped != lastEscaped ||
                clock().now() - start == 100) {
                run.trialEnds.push_back(clock().now() - start);
            }
            particleWent = particleWent || firstGone;
            mostParticles = std::max(mostParticles, particles);
            lastSleeping = sleeping;
            lastEscaped = escaped;
        } else if (!leftScore) {
            leftScore = true;
            // Pushed once, to leave the score screen.
            push(keyDown(SDLK_RETURN));
        }
        wasRunning = running;
    });
    run.average = game->playSeries();
    // The callback holds references to this function's locals, so it must go before they do.
    everyFlip(nullptr);
    return run;
}

// Empty when the runs match. Lengths are compared only if all common frames agree, and averages
// only if the lengths do too.
std::string firstDifference(const SeriesRun &expected, const SeriesRun &actual) {
    std::ostringstream out;
    const size_t common = std::min(expected.frames.size(), actual.frames.size());
    for (size_t i = 0; i < common; ++i) {
        if (expected.frames[i] != actual.frames[i]) {
            out << "frame " << i << " differs:\n  expected " << expected.frames[i]
                << "\n  actual   " << actual.frames[i];
            return out.str();
        }
    }
    if (expected.frames.size() != actual.frames.size()) {
        out << expected.frames.size() << " frames expected, " << actual.frames.size() << " played";
    } else if (expected.average != actual.average) {
        out << "average " << expected.average << " expected, " << actual.average << " played";
    }
    return out.str();
}
