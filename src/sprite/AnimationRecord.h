#ifndef MEADOW_SPRITE_ANIMATIONRECORD_H
#define MEADOW_SPRITE_ANIMATIONRECORD_H

#include <SDL.h>

// The saved settings a sprite keeps; a push onto a full stack replaces its top entry.
constexpr int animationStackDepth = 4;

// One saved animation setting of a sprite: what to fall back to when the setting above it on the
// sprite's stack has used up its passes.
struct AnimationRecord {
    unsigned int frame = 0;  // the current frame when the setting was saved
    unsigned int firstFrame = 0;
    unsigned int lastFrame = 0;
    bool loopForever = false;
    int loopsLeft = 0;         // passes still to play, the current one included
    Uint32 frameInterval = 0;  // ms between frame steps; 0 = stopped
};

#endif
