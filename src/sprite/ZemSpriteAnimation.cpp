// ZemSprite: timed frame animation over the stack of saved settings.
#include <algorithm>

#include "StepTimer.h"
#include "ZemSprite.h"

void ZemSprite::onFrameAdvance() {}

void ZemSprite::pushAnimation() {
    if (oneShot) return;
    // A full stack replaces its top entry.
    animationTop = std::min(animationTop + 1, animationStackDepth - 1);
    if (loopForever) animationTop = 0;  // nothing above a loop that never ends is ever resumed
    animationStack[animationTop] = {currentFrame, firstFrame, lastFrame,
                                    loopForever,  loopsLeft,  frameInterval};
}

void ZemSprite::popAnimation() {
    if (oneShot || animationTop == -1) return;
    --animationTop;
    if (animationTop == -1) return;  // nothing beneath: the current setting stays in force
    const AnimationRecord &saved = animationStack[animationTop];
    setFrame(saved.frame);
    firstFrame = saved.firstFrame;
    lastFrame = saved.lastFrame;
    loopForever = saved.loopForever;
    loopsLeft = saved.loopsLeft;
    frameInterval = saved.frameInterval;
}

void ZemSprite::setAnimationTiming(Uint32 interval, int loops) {
    loopForever = loops == 0;
    frameInterval = interval;
    loopsLeft = loops;
    pushAnimation();
}

void ZemSprite::setFrameInterval(Uint32 interval) {
    setAnimationTiming(interval, 0);
}

void ZemSprite::setFrameRange(unsigned first, unsigned last) {
    if (first >= frameCount) first = frameCount - 1;
    if (last < first) last = first;
    if (last >= frameCount) last = frameCount - 1;
    lastFrame = last;
    firstFrame = first;
    setFrame(first);
}

void ZemSprite::playOnce(unsigned first, unsigned last, Uint32 interval, int loops) {
    if (oneShot) return;  // a one-shot in progress is never interrupted
    visible = true;
    animationTop = -1;
    if (loops == 0) loops = 1;
    setFrameRange(first, last);
    setAnimationTiming(interval, loops);
    oneShot = true;
}

void ZemSprite::advanceFrame() {
    ++currentFrame;
    if (loopForever) {
        if (currentFrame > lastFrame) setFrame(firstFrame);
    } else if (currentFrame > lastFrame) {
        --loopsLeft;
        if (loopsLeft != 0) {
            setFrame(firstFrame);
        } else if (oneShot) {
            visible = false;
            accelerationInterval = 0;
            moveInterval = 0;
            oneShot = false;
            animationTop = -1;
            // Stopped, saved as the only entry; the frame stays one past the range.
            setFrameInterval(0);
        } else {
            popAnimation();
        }
    }
    // The hook sees the new currentFrame while frameSurface may still show the previous frame.
    onFrameAdvance();
    setFrame(currentFrame);
}

void ZemSprite::updateAnimation() {
    if (stepDue(frameInterval, lastFrameTime, updateTime)) advanceFrame();
}
