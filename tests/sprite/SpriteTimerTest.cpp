#include <gtest/gtest.h>

#include <vector>

#include "SpriteTest.h"

namespace {

using SpriteTimerTest = SpriteTest;

// The three timers of a sprite share one rule; each case runs against each of them in turn.
enum class Timer { Movement, Animation, Acceleration };

const char *nameOf(Timer timer) {
    switch (timer) {
        case Timer::Movement:
            return "movement";
        case Timer::Animation:
            return "animation";
        case Timer::Acceleration:
            return "acceleration";
    }
    return "?";
}

void startTimer(ZemSprite &sprite, Timer timer, Uint32 interval) {
    switch (timer) {
        case Timer::Movement:
            sprite.setVelocity(1, 0);
            sprite.setMoveInterval(interval);
            break;
        case Timer::Animation:
            sprite.setFrameInterval(interval);
            break;
        case Timer::Acceleration:
            sprite.setAcceleration(1, 0);
            sprite.setAccelerationInterval(interval);
            break;
    }
}

std::vector<Uint32> every(Uint32 spacing, Uint32 until) {
    std::vector<Uint32> times;
    for (Uint32 t = spacing; t <= until; t += spacing) times.push_back(t);
    return times;
}

// Runs updates at the given times (ms after the sprite was built at `start`) and returns the
// times, after `start`, at which the timer stepped.
std::vector<Uint32> stepTimes(Timer timer, Uint32 start, Uint32 interval,
                              const std::vector<Uint32> &updates) {
    TestClock::instance().reset(start);
    RecordingSprite sprite(4, 4);
    startTimer(sprite, timer, interval);
    for (Uint32 when : updates) {
        TestClock::instance().advance(when - (TestClock::instance().now() - start));
        sprite.update();
    }
    std::vector<Uint32> steps;
    for (const RecordingSprite::Call &call : sprite.calls) steps.push_back(call.time - start);
    return steps;
}

TEST_F(SpriteTimerTest, EachTimerStepsOnlyWhenMoreThanItsIntervalHasPassed) {
    struct Case {
        const char *what;
        Uint32 start;
        Uint32 interval;
        std::vector<Uint32> updates;
        std::vector<Uint32> steps;
    };
    // Update times and step times are ms after the sprite was built at `start`.
    const Case cases[] = {
        {"16 ms apart", 0, 20, every(16, 130), {32, 64, 96, 128}},
        {"20 ms apart: 20 is not more than 20", 0, 20, every(20, 130), {40, 80, 120}},
        {"100 ms, 16 ms apart", 0, 100, every(16, 250), {112, 224}},
        {"100 ms, 20 ms apart", 0, 100, every(20, 250), {120, 240}},
        {"across the wrap", 0xFFFFFFF0u, 20, every(16, 130), {32, 64, 96, 128}},
        {"256 ms before the wrap", 0xFFFFFF00u, 100, every(20, 500), {120, 240, 360, 480}},
        {"a step due just past the wrap", 0xFFFFFF00u, 20, every(16, 300), every(32, 300)},
        {"an interval ending past the wrap", 0xFFFFFFF0u, 20, every(4, 60), {24, 48}},
        // One step after a long gap, none to catch up; the next interval counts from it.
        {"a long gap", 0, 20, {1000, 1016, 1020, 1021, 1040, 1042}, {1000, 1021, 1042}},
        {"interval 0 never steps", 0, 0, every(16, 500), {}},
    };
    for (const Case &c : cases) {
        for (Timer timer : {Timer::Movement, Timer::Animation, Timer::Acceleration}) {
            EXPECT_EQ(stepTimes(timer, c.start, c.interval, c.updates), c.steps)
                << nameOf(timer) << " timer, " << c.what;
        }
    }
}

TEST_F(SpriteTimerTest, OneUpdateStepsMovementAnimationAndAccelerationInThatOrderOnOneReading) {
    RecordingSprite sprite(4, 4);
    sprite.setVelocity(10, 0);
    sprite.setAcceleration(1.6f, 0);
    sprite.setMoveInterval(20);
    sprite.setAccelerationInterval(20);
    sprite.setFrameInterval(20);
    clock().advance(21);
    sprite.update();
    ASSERT_EQ(sprite.calls.size(), 3u);
    EXPECT_EQ(sprite.calls[0].hook, 'm');
    EXPECT_EQ(sprite.calls[1].hook, 'f');
    EXPECT_EQ(sprite.calls[2].hook, 'a');
    EXPECT_EQ(sprite.updateTime, 21u);
    EXPECT_EQ(sprite.lastMoveTime, 21u);
    EXPECT_EQ(sprite.lastFrameTime, 21u);
    EXPECT_EQ(sprite.lastAccelerationTime, 21u);
    // The movement step used the velocity from before this update's acceleration step.
    EXPECT_FLOAT_EQ(sprite.x, 10.0f);
    EXPECT_FLOAT_EQ(sprite.getVelocityX(), 11.6f);
    clock().advance(21);
    sprite.update();
    EXPECT_FLOAT_EQ(sprite.x, 21.6f);
    EXPECT_FLOAT_EQ(sprite.getVelocityX(), 13.2f);
}

TEST_F(SpriteTimerTest, SettingAnIntervalDoesNotRestartItsTimer) {
    // Built at 0 and idle for a second: the first step comes with the very next update.
    RecordingSprite sprite(4, 4);
    clock().advance(1000);
    sprite.setVelocity(1, 0);
    sprite.setMoveInterval(500);
    sprite.setAcceleration(1, 0);
    sprite.setAccelerationInterval(500);
    sprite.playOnce(0, 0, 500, 2);  // two passes: the first step does not end it
    clock().advance(1);
    sprite.update();
    ASSERT_EQ(sprite.calls.size(), 3u);
    for (const RecordingSprite::Call &call : sprite.calls) EXPECT_EQ(call.time, 1001u) << call.hook;
}

}  // namespace
