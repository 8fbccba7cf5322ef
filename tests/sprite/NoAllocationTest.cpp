/*
 * Replaces the program's global allocation functions so that a test can prove a stretch of code
 * takes no heap memory through new. An AllocationCounter clears a global tally and switches
 * counting on, operator new adds to it, and count reads it. The second test builds its sprites
 * first, then runs 400 frames of 16 ms, pausing while the clock moves and before the checks. Tally
 * and switch are shared globals, so two counters must not overlap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "BulletPool.h"
#include "SpriteTest.h"

// This executable's own global operator new counts the allocations made while counting is on.
namespace {

bool counting = false;
long allocations = 0;

// Counts the allocations made during its life.
class AllocationCounter {
  public:
    AllocationCounter() {
        allocations = 0;
        counting = true;
    }
    // Leaves the tally as it is; the next counter clears it.
    ~AllocationCounter() { counting = false; }
    AllocationCounter(const AllocationCounter &) = delete;
    AllocationCounter &operator=(const AllocationCounter &) = delete;
    void pause() { counting = false; }
    // Goes on from the tally so far, since only the constructor clears it.
    void resume() { counting = true; }
    long count() const { return allocations; }
};

}  // namespace

void *operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc may answer null for zero bytes, which the next line would take for exhausted memory.
    void *memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

void *operator new[](std::size_t size) {
    // Forwarding means an array is tallied once, in the single-object form.
    return operator new(size);
}

// The replacements pair malloc with free, which GCC's allocation tracking cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void *memory) noexcept {
    std::free(memory);
}

void operator delete[](void *memory) noexcept {
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept {
    std::free(memory);
}

#pragma GCC diagnostic pop

namespace {

using NoAllocationTest = SpriteTest;

TEST_F(NoAllocationTest, TheCounterSeesAllocations) {
    // One allocation for the int and one for the array make 2.
    AllocationCounter counter;
    auto number = std::make_unique<int>(1);
    auto numbers = std::make_unique<int[]>(4);
    EXPECT_EQ(counter.count(), 2);
}

TEST_F(NoAllocationTest, UpdatesDrawingAnimationAndEmissionAllocateNothing) {
    const std::string file = writeStrip("zzz.bmp", 8, 8, 15);
    BulletPool pool(6, file.c_str(), 15);
    pool.setColorKey(255, 255, 255);
    pool.setEmissionInterval(40);
    ZemSprite runner(file.c_str(), 15);
    runner.setColorKey(255, 255, 255);
    runner.setFrameInterval(10);
    runner.setVelocity(3, 0);
    runner.setAcceleration(0.1f, 0);
    runner.setMoveInterval(20);
    runner.setAccelerationInterval(20);
    runner.setPosition(0, 100);
    ZemSprite target(30, 30);
    // A blank sprite is white, so a black key leaves it opaque.
    target.setColorKey(0, 0, 0);
    target.setPosition(150, 90);

    int emitted = 0;
    int collisions = 0;
    AllocationCounter counter;
    for (int frame = 0; frame < 400; ++frame) {
        counter.pause();
        clock().advance(16);
        counter.resume();
        if (ZemBullet *bullet = pool.emit()) {
            ++emitted;
            bullet->setAlpha(190);
            bullet->setFrameInterval(30);
            bullet->setPosition(runner.getX(), 200);
            bullet->setVelocity(0, -9.5f);
            bullet->setMoveInterval(15);
        }
        pool.readyToEmit();
        pool.update();
        runner.update();
        target.update();
        if (frame % 50 == 0) {
            runner.setFrameRange(2, 9);
            runner.setAnimationTiming(20, 2);
        }
        // True on frames 60, 180 and 300.
        if (frame % 120 == 60) runner.playOnce(0, 14, 10);
        runner.pushAnimation();
        runner.popAnimation();
        runner.advanceFrame();
        if (runner.getX() > 300 || !runner.isVisible()) {  // off the screen, or a one-shot ended
            // The end of a one-shot hides the sprite and zeroes its move interval, so both must be
            // set again for the runner to go on.
            runner.setPosition(0, 100);
            runner.setVelocity(3, 0);
            runner.setMoveInterval(20);
            runner.show();
        }
        collisions += runner.collidesBox(target) + runner.collidesInsetBox(target) +
                      runner.collidesPixels16(target) + runner.collidesPixels(target);
    }
    // Paused first, so that nothing the checks allocate can enter the tally.
    counter.pause();
    EXPECT_EQ(counter.count(), 0);
    // The loop did what it claims: particles came and went, and the runner met the target.
    EXPECT_GT(emitted, 12);
    EXPECT_GT(collisions, 0);
}

}  // namespace
