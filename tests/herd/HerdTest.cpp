/*
 * Checks how a herd places its sheep, picks and drops its target, and sends up particles from the
 * sheep that sleep. Expected random values come from the library's own sequence or from a script,
 * and the number of draws is checked as well as their outcome. For the particles, a watcher
 * compares the pools before and after each update and writes what changed as lines of text, which
 * a test compares with a list worked out by hand. Time moves only when a test advances the clock,
 * so emissions can be pinned to the millisecond.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Herd.h"
#include "HerdFixture.h"

namespace {

// Reaches into the herd's pools, sprites and sheep directly, so a change to those members or to
// the herd's constants shows up here first. Tests put sheep to sleep by hand instead of shooting
// them, which leaves the target and the random sequence untouched.
class HerdTest : public HerdFixture {
  protected:
    // Asleep where it grazes, or at `x` when given.
    static void putToSleep(Sheep &sheep, int x = -1) {
        sheep.startRunning();
        // Moved while it runs, because the sleeping sheep lies down where the running sprite was.
        // A negative x leaves it in place.
        if (x >= 0) sheep.runningSprite->x = static_cast<float>(x);
        sheep.fallAsleep();
    }

    // What a frame of the herd does with its particles: each emission (a bullet that became
    // active) and each taking of a pool's clock that left no new particle in flight.
    class Watch {
      public:
        // Holds a reference, so the herd must outlive the watch. The log starts empty and grows
        // over all updates until a test clears it.
        explicit Watch(Herd &herd) : herd(herd) {}

        // One herd update at the current time.
        void update() {
            // A snapshot from before the update; afterwards the pools alone could not tell a new
            // particle from one already in flight.
            bool wasActive[Herd::poolCount][Herd::particlesPerPool];
            Uint32 lastEmission[Herd::poolCount];
            for (int k = 0; k < Herd::poolCount; ++k) {
                lastEmission[k] = herd.pools[k]->lastEmission;
                for (int i = 0; i < Herd::particlesPerPool; ++i) {
                    wasActive[k][i] = herd.pools[k]->at(i)->active;
                }
            }
            herd.update();
            const Uint32 now = SDL_GetTicks();
            for (int k = 0; k < Herd::poolCount; ++k) {
                bool emitted = false;
                for (int i = 0; i < Herd::particlesPerPool; ++i) {
                    const ZemBullet &particle = *herd.pools[k]->at(i);
                    // A slot that was in flight before counts as old, so a particle that retires
                    // and is replaced within one update would go unlogged.
                    if (wasActive[k][i] || !particle.active) continue;
                    emitted = true;
                    log.push_back(emission(now, k, i, particle.getX(), particle.y));
                }
                // The pool's clock moved but no slot became active: the emission was refused, or
                // its particle retired within the same update.
                if (!emitted && herd.pools[k]->lastEmission != lastEmission[k]) {
                    log.push_back(clockTaken(now, k));
                }
            }
        }

        // Updates every millisecond up to `until`.
        void runUntil(Uint32 until) {
            // Advances before it updates, so the current time itself gets no update, while `until`
            // does. A time already reached does nothing. Steps of one millisecond keep an event
            // from being logged later than it was due.
            while (SDL_GetTicks() < until) {
                TestClock::instance().advance(1);
                update();
            }
        }

        // A particle's place is given after its first movement step, which comes in the update
        // that emits it.
        static std::string emission(Uint32 t, int pool, int bullet, int x, float y) {
            // Expected and logged lines are both built here, so equal positions give equal text.
            std::ostringstream out;
            out << "t=" << t << " pool " << pool << " bullet " << bullet << " at (" << x << ", "
                << y << ")";
            return out.str();
        }
        static std::string emissionFrom(Uint32 t, int pool, int bullet, const Sheep &sheep) {
            // One velocity step is included, since the update that emits a particle also moves it
            // once.
            return emission(
                t, pool, bullet, sheep.getX() + Herd::particleOffsetX,
                static_cast<float>(sheep.getY() + Herd::particleOffsetY) + Herd::particleVelocityY);
        }
        static std::string clockTaken(Uint32 t, int pool) {
            return "t=" + std::to_string(t) + " pool " + std::to_string(pool) + " clock taken";
        }

        Herd &herd;
        std::vector<std::string> log;
    };

    int activeParticles(const Herd &herd) {
        int active = 0;
        for (const auto &pool : herd.pools) {
            for (unsigned i = 0; i < pool->size(); ++i) active += pool->at(i)->active;
        }
        return active;
    }
};

TEST_F(HerdTest, RowsAndRandomPlacesFollowTheSequenceAtConstructionAndReset) {
    struct Case {
        int count;
        int spacing;  // 200 / count, the quotient taken first
    };
    const Case cases[] = {{11, 18}, {7, 28}, {3, 66}, {1, 200}};
    for (const Case &c : cases) {
        // Three draws for each sheep, in the order frame, frame interval, x: sheep 2 uses values
        // 6, 7 and 8. Drawing them here first restarts the sequence, so the herd built next
        // receives the same ones.
        const std::vector<int> v = librarySequence(3 * c.count);
        Herd herd(c.count, sounds.get());
        ASSERT_EQ(herd.sheep.size(), size_t(c.count));
        EXPECT_EQ(herd.target(), nullptr) << c.count << " sheep";
        for (int j = 0; j < c.count; ++j) {
            const Sheep &sheep = *herd.sheep[j];
            EXPECT_EQ(sheep.state(), Eating) << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.getY(), c.spacing * j) << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.getX(), v[3 * j + 2] % 10) << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.eatingSprite->getFrame(), unsigned(v[3 * j] % 15))
                << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.eatingSprite->frameInterval, Uint32(v[3 * j + 1] % 90 + 70))
                << "sheep " << j << " of " << c.count;
        }
        EXPECT_EQ(activeParticles(herd), 0) << c.count << " sheep";

        // Disturbs the herd before the reset, which must bring running sheep back to grazing in
        // their rows.
        herd.sheep[0]->startRunning();
        herd.releaseSheep();
        herd.reset();
        // After construction's, the release drew one number or more; reset's come last.
        const size_t drawn = randSeam().calls();
        // Guards the subtraction below and makes sure that the last draws lie after the 3 for each
        // sheep made at construction.
        ASSERT_GE(drawn, size_t(4 * c.count)) << c.count << " sheep";
        // Reset draws one x for each sheep. Its draws are counted back from the end, as the
        // release may take a varying number: with 45 draws for 11 sheep they begin at index 34.
        const size_t first = drawn - c.count;
        const std::vector<int> all = librarySequence(drawn);
        for (int j = 0; j < c.count; ++j) {
            const Sheep &sheep = *herd.sheep[j];
            EXPECT_EQ(sheep.state(), Eating) << "sheep " << j << " of " << c.count;
            EXPECT_TRUE(sheep.eatingSprite->isVisible()) << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.getY(), c.spacing * j) << "sheep " << j << " of " << c.count;
            EXPECT_EQ(sheep.getX(), all[first + j] % 10) << "sheep " << j << " of " << c.count;
        }
        EXPECT_EQ(herd.target(), nullptr) << c.count << " sheep";
    }
}

TEST_F(HerdTest, AParticleRisesAndStepsThroughItsFramesOnTimersOfItsOwn) {
    Herd herd(11, sounds.get());
    Sheep &sheep = *herd.sheep[10];
    putToSleep(sheep);
    Watch watch(herd);
    watch.runUntil(501);
    // The pool's clock starts at 0 and an emission needs more than 500 ms to pass, so the first
    // comes at 501.
    ASSERT_EQ(watch.log, std::vector<std::string>{Watch::emissionFrom(501, 0, 0, sheep)});

    // From its emission, which takes the first step of each, a movement step and a frame step
    // every time more than their intervals have passed; the frames start over after the last.
    const ZemBullet &particle = *herd.pools[0]->at(0);
    std::vector<std::string> steps, expected;
    float y = static_cast<float>(sheep.getY() + Herd::particleOffsetY) + Herd::particleVelocityY;
    // The emission already took the first frame step, from 0 to 1.
    unsigned frame = 1;
    // Long enough for one frame step more than there are frames, so the wrap to frame 0 and the
    // steps after it are covered.
    const Uint32 until = 501 + (Herd::particleFrames + 1) * (Herd::particleFrameInterval + 1);
    for (Uint32 t = 502; t <= until; ++t) {
        const float yBefore = particle.y;
        const unsigned frameBefore = particle.getFrame();
        watch.runUntil(t);
        if (particle.y != yBefore) steps.push_back("t=" + std::to_string(t) + " moved");
        if (particle.getFrame() != frameBefore) {
            steps.push_back("t=" + std::to_string(t) + " frame " +
                            std::to_string(particle.getFrame()));
        }
        // More than the interval must pass, so with updates every millisecond the period is the
        // interval plus one.
        if ((t - 501) % (Herd::particleMoveInterval + 1) == 0) {
            expected.push_back("t=" + std::to_string(t) + " moved");
            y += Herd::particleVelocityY;
        }
        if ((t - 501) % (Herd::particleFrameInterval + 1) == 0) {
            frame = (frame + 1) % Herd::particleFrames;
            expected.push_back("t=" + std::to_string(t) + " frame " + std::to_string(frame));
        }
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(particle.getX(), sheep.getX() + Herd::particleOffsetX);
    // Exact equality of floats holds because the expected value is summed by the same additions in
    // the same order.
    EXPECT_EQ(particle.y, y);
}

TEST_F(HerdTest, APickedSheepIsTheFirstDrawThatHitsAGrazingSheep) {
    struct Case {
        std::vector<int> notGrazing;
        std::vector<int> draws;
        int picked;
    };
    // A draw is taken modulo the 11 sheep: 18 gives 7 and 21 gives 10. In the fourth case 3 and 14
    // both land on sleeping sheep 3, so the third draw decides. In the last, one sheep is left
    // grazing and four draws miss it.
    const Case cases[] = {
        {{}, {7}, 7},
        {{}, {18}, 7},
        {{}, {10}, 10},
        {{3}, {3, 14, 7}, 7},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 9, 21}, 10},
    };
    for (const Case &c : cases) {
        Herd herd(11, sounds.get());
        for (int i : c.notGrazing) putToSleep(*herd.sheep[i]);
        // Drops the constructor's draws from the record, so that the count below covers the pick
        // alone.
        randSeam().reset();
        randSeam().script(c.draws);
        const std::string draws = ::testing::PrintToString(c.draws);
        EXPECT_EQ(herd.pickEatingSheep(), c.picked) << draws;
        // As many calls as scripted draws: the pick stops at its first hit and draws once for each
        // miss.
        EXPECT_EQ(randSeam().calls(), c.draws.size()) << draws;
    }

    // Unscripted: the library's sequence, with the sheep of its first draw already running.
    const std::vector<int> v = librarySequence(50);
    Herd herd(11, sounds.get());
    // Construction used values 0 to 32 (3 for each of 11 sheep), so the release starts at 33. With
    // that sheep already running, the first draw must miss.
    herd.sheep[v[33] % 11]->startRunning();
    size_t next = 34;
    while (herd.sheep[v[next] % 11]->state() != Eating) ++next;
    herd.releaseSheep();
    ASSERT_NE(herd.target(), nullptr);
    EXPECT_EQ(herd.target(), herd.sheep[v[next] % 11].get());
    // Counted from the start of the sequence: if value 34 hits, 35 numbers have been drawn,
    // construction's 33 included.
    EXPECT_EQ(randSeam().calls(), next + 1);
}

TEST_F(HerdTest, TheTargetIsTheOneRunningSheepUntilShotOrCleared) {
    Herd herd(11, sounds.get());
    auto states = [&herd] {
        std::vector<int> all;
        for (const auto &sheep : herd.sheep) all.push_back(sheep->state());
        return all;
    };
    const std::vector<int> grazing(11, Eating);

    // Without a target the shot must leave every sheep grazing.
    herd.shootTarget();
    EXPECT_EQ(states(), grazing) << "shot without a target";

    randSeam().script({4});
    herd.releaseSheep();
    ASSERT_EQ(herd.target(), herd.sheep[4].get());
    std::vector<int> expected = grazing;
    expected[4] = Running;
    EXPECT_EQ(states(), expected);

    // Empties the record, so a second release that drew a number and then threw it away would
    // still be noticed.
    randSeam().reset();
    herd.releaseSheep();
    EXPECT_EQ(herd.target(), herd.sheep[4].get()) << "a second release while one runs";
    EXPECT_EQ(states(), expected) << "a second release while one runs";
    EXPECT_EQ(randSeam().calls(), 0u) << "a second release while one runs";

    herd.shootTarget();
    EXPECT_EQ(herd.target(), nullptr);
    expected[4] = Sleeping;
    EXPECT_EQ(states(), expected);

    // Sheep 4 now sleeps, so the first scripted draw must be passed over and the second taken.
    randSeam().script({4, 8});
    herd.releaseSheep();
    EXPECT_EQ(herd.target(), herd.sheep[8].get()) << "the sleeping sheep picked again";
    // Only the herd's hold on the sheep ends; the sheep itself goes on running, unlike after a
    // shot.
    herd.clearTarget();
    EXPECT_EQ(herd.target(), nullptr);
    expected[8] = Running;
    EXPECT_EQ(states(), expected) << "clearing the target touches no sheep";
}

TEST_F(HerdTest, TheTargetIsDroppedInTheUpdateInWhichItEscapes) {
    Herd herd(11, sounds.get());
    randSeam().script({4});
    herd.releaseSheep();
    Sheep &runner = *herd.sheep[4];
    ASSERT_EQ(herd.target(), &runner);
    // Checked after every update, so a target dropped a frame early or late fails. The limit of
    // 200 frames ends the loop if the sheep never escapes, and the assertion after it reports
    // that.
    for (int frame = 0; frame < 200 && runner.state() == Running; ++frame) {
        clock().advance(21);
        herd.update();
        EXPECT_EQ(herd.target(), runner.state() == Running ? &runner : nullptr)
            << "frame " << frame << ", sheep state " << runner.state();
    }
    ASSERT_EQ(runner.state(), Escaped);

    // Out of sight for good: its row is empty right of the grazing sheep.
    for (int more = 0; more < 20; ++more) {
        // Wiped before each update, so the count below sees what the last one drew and nothing
        // older.
        fillScreen(0);
        clock().advance(21);
        herd.update();
    }
    EXPECT_EQ(pixelsOtherThan(0, 80, 0, 320, 240), 0);
    EXPECT_EQ(runner.state(), Escaped);
    EXPECT_EQ(herd.target(), nullptr);

    // Draw 4 lands on the escaped sheep, which is no longer grazing, so 6 decides.
    randSeam().script({4, 6});
    herd.releaseSheep();
    EXPECT_EQ(herd.target(), herd.sheep[6].get()) << "the escaped sheep picked again";
}

TEST_F(HerdTest, SleepersTakeThePoolsInListOrderWorkedOutAfreshEveryFrame) {
    Herd herd(11, sounds.get());
    Sheep &seven = *herd.sheep[7];
    Sheep &three = *herd.sheep[3];
    Watch watch(herd);
    putToSleep(seven);
    // Alone asleep, sheep 7 has the first pool and emits from it at 501.
    watch.runUntil(599);

    const ZemBullet &first = *herd.pools[0]->at(0);

    // Sheep 3, earlier in the list, takes the first pool; sheep 7 moves on to the second.
    clock().advance(1);
    // Put to sleep after the clock moves and before the update, so that the update at 600 is the
    // first to see two sleepers.
    putToSleep(three);
    watch.update();
    watch.runUntil(1200);
    // The clock belongs to the pool, not to the sheep. At 600 sheep 3 inherits the first pool,
    // last used at 501, and must wait until 1002. Sheep 7 gets the second, whose clock still
    // stands at 0, and emits at once; its next is due at 600 + 501 = 1101.
    const std::vector<std::string> expected = {
        Watch::emissionFrom(501, 0, 0, seven),
        Watch::emissionFrom(600, 1, 0, seven),
        Watch::emissionFrom(1002, 0, 1, three),
        Watch::emissionFrom(1101, 1, 1, seven),
    };
    EXPECT_EQ(watch.log, expected);
    // The particle sheep 7 sent up from the first pool rises on from where it was.
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.getX(), seven.getX() + Herd::particleOffsetX);
    // Upward is towards smaller y, so being below this bound means it has risen by more than four
    // steps.
    EXPECT_LT(first.y, seven.getY() + Herd::particleOffsetY + Herd::particleVelocityY * 4);
}

TEST_F(HerdTest, AFullPoolStillTakesTheClockSoTheNextParticleWaitsAnotherHalfSecond) {
    Herd herd(11, sounds.get());
    Sheep &bottom = *herd.sheep[10];
    putToSleep(bottom);
    Watch watch(herd);
    // Six particles, at 501, 1002 and so on to 3006, fill the pool. The seventh attempt, at 3507,
    // finds no free one.
    watch.runUntil(3600);
    // One particle comes down early; the pool still waits out the interval of its refusal.
    herd.pools[0]->at(0)->active = false;
    // A slot is free from 3600 on, but the refusal set the clock to 3507, so the next particle
    // comes at 3507 + 501 = 4008, in the freed slot 0.
    watch.runUntil(4100);

    std::vector<std::string> expected;
    expected.reserve(8);
    for (int i = 0; i < 6; ++i)
        expected.push_back(Watch::emissionFrom(501 * (i + 1), 0, i, bottom));
    expected.push_back(Watch::clockTaken(3507, 0));
    expected.push_back(Watch::emissionFrom(4008, 0, 0, bottom));
    EXPECT_EQ(watch.log, expected);
}

TEST_F(HerdTest, ParticlesOfASheepAsleepAtTheRightEdgeRetireUndrawn) {
    struct Case {
        int sheepX;
        bool inFlight;  // the particle starts on the screen
    };
    // 265 and 266 are the two sides of the limit: one pixel further right and the particle starts
    // off the screen. 300 lies well beyond it.
    const Case cases[] = {{265, true}, {266, false}, {300, false}};
    for (const Case &c : cases) {
        // Each case starts at time 0 again, so all of them share the emission times 501, 1002 and
        // 1503.
        clock().reset(0);
        Herd herd(11, sounds.get());
        Sheep &sheep = *herd.sheep[5];
        putToSleep(sheep, c.sheepX);
        ASSERT_EQ(sheep.getX(), c.sheepX);
        Watch watch(herd);
        watch.runUntil(1600);

        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) {
            const Uint32 t = 501 * (i + 1);
            // Off the screen the pool's clock is still taken each time, so the attempts keep their
            // rhythm although nothing stays in flight.
            expected.push_back(c.inFlight ? Watch::emissionFrom(t, 0, i, sheep)
                                          : Watch::clockTaken(t, 0));
        }
        EXPECT_EQ(watch.log, expected) << "asleep at x " << c.sheepX;
        if (c.inFlight) continue;
        // Emitted and retired in one update, without a movement or frame step.
        const ZemBullet &particle = *herd.pools[0]->at(0);
        EXPECT_FALSE(particle.active) << "asleep at x " << c.sheepX;
        // Still exactly the starting place, without the velocity step that a particle in flight
        // has taken by the end of its first update.
        EXPECT_EQ(particle.x, static_cast<float>(c.sheepX + Herd::particleOffsetX))
            << "asleep at x " << c.sheepX;
        EXPECT_EQ(particle.y, static_cast<float>(sheep.getY() + Herd::particleOffsetY))
            << "asleep at x " << c.sheepX;
        EXPECT_EQ(particle.getFrame(), 0u) << "asleep at x " << c.sheepX;
        // Slot 0 is free again after each retirement, so later emissions have no need of slot 1.
        EXPECT_FALSE(herd.pools[0]->at(1)->active) << "asleep at x " << c.sheepX;
    }
}

TEST_F(HerdTest, AParticleIsDrawnTranslucentOverItsSheepAndUnderTheSheepBelow) {
    Herd herd(11, sounds.get());
    // The sheep below is moved right for the fixture, so that the particle starts over its back.
    putToSleep(*herd.sheep[7], 0);
    // Set on the eating sprite, since sheep 8 grazes and that is the sprite it shows.
    herd.sheep[8]->eatingSprite->x = 30;
    Watch watch(herd);
    watch.runUntil(500);
    // Wiped just before the update at 501, which both emits the particle and draws it, so the
    // screen holds this one frame over black.
    fillScreen(0);
    watch.runUntil(501);
    const ZemBullet &particle = *herd.pools[0]->at(0);
    ASSERT_TRUE(particle.active);

    // The sprites as they were drawn, bottom to top: sheep 0 to 7, the particle, sheep 8 to 10.
    // The particle's white is transparent; the sheep's keys are their own.
    struct Layer {
        const ZemSprite *sprite;
        Uint8 alpha;
        Uint32 key;
        std::vector<Uint32> pixels;
    };
    // Kept in drawing order, because the loop over the pixels paints them one over another and the
    // last to cover a pixel wins.
    std::vector<Layer> layers;
    for (int i = 0; i < 11; ++i) {
        const ZemSprite *sprite = herd.sheep[i]->currentSprite;
        layers.push_back({sprite, 255, sprite->colorKey, pixelsOf(sprite->frameSurface)});
        if (i == 7) {
            layers.push_back({&particle, Herd::particleAlpha, mapped(255, 255, 255),
                              pixelsOf(particle.frameSurface)});
        }
    }
    SDL_PixelFormat *format = screen()->format;
    auto blend = [format](Uint32 over, Uint32 under, Uint8 alpha) {
        Uint8 o[3], u[3];
        SDL_GetRGB(over, format, &o[0], &o[1], &o[2]);
        SDL_GetRGB(under, format, &u[0], &u[1], &u[2]);
        Uint8 mixed[3];
        // Worked in int, as the difference may be negative: 0 over 255 at alpha 128 gives 255 -
        // 128 = 127.
        for (int c = 0; c < 3; ++c) mixed[c] = Uint8(u[c] + (o[c] - u[c]) * alpha / 255);
        return SDL_MapRGB(format, mixed[0], mixed[1], mixed[2]);
    };

    // Within the particle's box: pixels where a sheep below covers it, and pixels where it shows
    // translucent over the bare meadow.
    int coveredBySheepBelow = 0, seenOverMeadow = 0, wrong = 0;
    for (int y = particle.getY(); y < particle.getY() + particle.getHeight(); ++y) {
        for (int x = particle.getX(); x < particle.getX() + particle.getWidth(); ++x) {
            Uint32 expected = 0;
            bool particleShows = false, overMeadow = false;
            const Layer *topmost = nullptr;
            for (const Layer &layer : layers) {
                // The pixel's place within the sprite; outside the sprite's box the layer adds
                // nothing.
                const int u = x - layer.sprite->getX(), v = y - layer.sprite->getY();
                if (u < 0 || v < 0 || u >= layer.sprite->getWidth() ||
                    v >= layer.sprite->getHeight()) {
                    continue;
                }
                const Uint32 painted = layer.pixels[v * layer.sprite->getWidth() + u];
                // A pixel in the layer's key colour is transparent and leaves what lies beneath.
                if (painted == layer.key) continue;
                if (layer.sprite == &particle) {
                    particleShows = true;
                    // Nothing painted so far means that the particle lies on the bare background
                    // here. Later layers may still cover it, which is why the counting waits until
                    // all are done.
                    overMeadow = topmost == nullptr;
                }
                expected = layer.alpha == 255 ? painted : blend(painted, expected, layer.alpha);
                topmost = &layer;
            }
            if (particleShows && topmost->sprite != &particle) ++coveredBySheepBelow;
            if (particleShows && topmost->sprite == &particle && overMeadow) ++seenOverMeadow;
            // 16-bit pixels and SDL's 5-bit blending factor leave a small error.
            if (colourDistance(pixel(x, y), expected) > 12 && wrong++ == 0) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): shown " << pixel(x, y)
                              << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    // Without pixels of both kinds the comparison could pass while saying nothing about draw order
    // or translucency.
    EXPECT_GT(coveredBySheepBelow, 0) << "the fixture shows no draw order";
    EXPECT_GT(seenOverMeadow, 0) << "the fixture shows no translucency";
}

TEST_F(HerdTest, AfterResetNoParticleIsDrawnAndThePoolsKeepTheirClocks) {
    Herd herd(11, sounds.get());
    Sheep &sheep = *herd.sheep[10];
    // Far to the right, so that its particles can be counted apart from the grazing sheep, which
    // stay left of x 80.
    putToSleep(sheep, 200);
    Watch watch(herd);
    watch.runUntil(1600);
    fillScreen(0);
    watch.runUntil(1601);
    ASSERT_GT(pixelsOtherThan(0, 80, 0, 320, 240), 0) << "nothing drawn before the reset";
    // Those of 501, 1002 and 1503, all still rising when the reset comes.
    ASSERT_EQ(activeParticles(herd), 3);

    herd.reset();
    for (int k = 0; k < Herd::poolCount; ++k) {
        for (int i = 0; i < Herd::particlesPerPool; ++i) {
            const ZemBullet &particle = *herd.pools[k]->at(i);
            EXPECT_FALSE(particle.active) << "pool " << k << " bullet " << i;
            EXPECT_EQ(particle.frameInterval, 0u) << "pool " << k << " bullet " << i;
            EXPECT_EQ(particle.moveInterval, 0u) << "pool " << k << " bullet " << i;
        }
        // The reset clears the particles but not the clocks: the first pool keeps 1503, and the
        // others, unused so far, keep 0.
        EXPECT_EQ(herd.pools[k]->lastEmission, k == 0 ? 1503u : 0u) << "pool " << k;
    }
    fillScreen(0);
    watch.runUntil(1602);
    EXPECT_EQ(pixelsOtherThan(0, 80, 0, 320, 240), 0) << "drawn after the reset";

    // Asleep again at once: the first pool's clock still counts from its last emission.
    putToSleep(sheep, 200);
    watch.log.clear();
    watch.runUntil(2100);
    // Due at 1503 + 501 = 2004, not half a second after the sheep fell asleep again. Slot 0 serves
    // once more because the reset freed them all.
    EXPECT_EQ(watch.log, std::vector<std::string>{Watch::emissionFrom(2004, 0, 0, sheep)});
}

TEST_F(HerdTest, ASixthSleeperFindsNoPoolAndGivesOffNothing) {
    Herd herd(11, sounds.get());
    for (int i = 0; i < 6; ++i) putToSleep(*herd.sheep[i]);
    Watch watch(herd);
    // Past the first emissions at 501 and short of the second at 1002, so each pool in use can log
    // one line.
    watch.runUntil(700);
    std::vector<std::string> expected;
    expected.reserve(5);
    // Pools go to sleepers in list order, 0 to 4; a line for sheep 5 would make the log longer
    // than this.
    for (int k = 0; k < 5; ++k) expected.push_back(Watch::emissionFrom(501, k, 0, *herd.sheep[k]));
    EXPECT_EQ(watch.log, expected);
}

TEST_F(HerdTest, OutsideItsLimitsTheHerdDoesNothing) {
    struct Case {
        const char *what;
        int count;
        int asleep;  // the first sheep put to sleep
    };
    // A negative count must act like 0. In the last case there are sheep but none grazes, so a
    // pick that simply drew until it hit one would not return.
    const Case cases[] = {
        {"no sheep", 0, 0},
        {"a negative count", -4, 0},
        {"no grazing sheep", 3, 3},
    };
    for (const Case &c : cases) {
        Herd herd(c.count, sounds.get());
        // The largest of count and 0: for -4 an empty herd is expected.
        EXPECT_EQ(herd.sheep.size(), size_t(std::max(c.count, 0))) << c.what;
        for (int i = 0; i < c.asleep; ++i) putToSleep(*herd.sheep[i]);
        EXPECT_EQ(herd.pickEatingSheep(), Herd::noSheep) << c.what;
        herd.releaseSheep();
        EXPECT_EQ(herd.target(), nullptr) << c.what;
        herd.shootTarget();
        // More than the 500 ms an emission waits for, so in the last case the update has particles
        // to send up and the reset has some to clear.
        clock().advance(600);
        herd.update();
        herd.reset();
        herd.update();
        EXPECT_EQ(herd.target(), nullptr) << c.what;
    }
}

}  // namespace
