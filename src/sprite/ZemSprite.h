#ifndef MEADOW_SPRITE_ZEMSPRITE_H
#define MEADOW_SPRITE_ZEMSPRITE_H

#include <SDL.h>

#include <memory>

#include "AnimationRecord.h"

// A picture cut into equal frames, each a surface of its own in the display format, shown one at
// a time. Frames step on a timer over a range, with a stack of saved animation settings to fall
// back to; the position moves by the velocity and the velocity by the acceleration, each on a
// timer of its own. Times are SDL_GetTicks milliseconds, positions and sizes screen pixels.
//
// Create sprites only once the video mode is set: every constructor converts to the display
// format. Subclasses hook into the steps through the three virtual functions, whose base versions
// do nothing, and may make their own frame of update. The destructor is not virtual: a sprite is
// destroyed through its own type.
class ZemSprite {
  public:
    // From a picture of `columns` x `rows` frames, numbered along each row, rows top to bottom.
    ZemSprite(const char *file, unsigned columns, unsigned rows);
    // From a picture of `count` frames side by side.
    ZemSprite(const char *file, unsigned count);
    // One white frame of the given size.
    ZemSprite(int width, int height);
    ~ZemSprite();

    ZemSprite(const ZemSprite &) = delete;
    ZemSprite &operator=(const ZemSprite &) = delete;

    // Called after each movement, animation and acceleration step.
    virtual void onMove();
    virtual void onFrameAdvance();
    virtual void onAccelerate();

    // Frames. An index at or past the end selects the last frame.
    void setFrame(unsigned index);
    // An index outside 0 .. frameCount - 1 is refused: nothing is filled.
    void fillFrame(int index, Uint32 colour);
    // Per-surface alpha on the frames; the sheet is never drawn and keeps its own.
    void setAlpha(Uint8 alpha);
    // The colour is mapped in the screen's format; set on the sheet and every frame.
    void setColorKey(Uint8 red, Uint8 green, Uint8 blue);
    int getHeight() const { return height; }
    int getWidth() const { return width; }
    unsigned getFrame() const { return currentFrame; }

    // Animation. Set the range first and the timing second: only the timing saves the setting.
    void setFrameRange(unsigned first, unsigned last);
    // `loops` 0 repeats the range without end.
    void setAnimationTiming(Uint32 interval, int loops);
    void setFrameInterval(Uint32 interval);
    // Shows the sprite and plays the range `loops` times (0 counts as 1), then hides and stops it.
    // Ignored while another one-shot runs.
    void playOnce(unsigned first, unsigned last, Uint32 interval, int loops = 1);
    void pushAnimation();
    void popAnimation();
    void advanceFrame();
    void updateAnimation();

    // Motion and visibility.
    void setPosition(int newX, int newY);
    int getX() const;
    int getY() const;
    void setVelocity(float newVx, float newVy);
    float getVelocityX() const { return vx; }
    float getVelocityY() const { return vy; }
    void setAcceleration(float newAx, float newAy);
    float getAccelerationX() const { return ax; }
    float getAccelerationY() const { return ay; }
    // 0 stops the movement or acceleration; neither restarts its timer.
    void setMoveInterval(Uint32 interval) { moveInterval = interval; }
    void setAccelerationInterval(Uint32 interval) { accelerationInterval = interval; }
    void show() { visible = true; }
    void hide() { visible = false; }
    void setVisible(bool value) { visible = value; }
    bool toggleVisible();
    bool isVisible() const { return visible; }
    void move();
    void accelerate();
    void updateMovement();
    void updateAcceleration();

    // Drawing, at the position less the camera offset. A sprite left of or above the screen is
    // drawn against that edge; one whose draw position is 32,768 or more, past the reach of a
    // blit's 16-bit coordinates, is not drawn.
    void setDrawPosition(int camX, int camY);
    void syncDrawPosition();
    void draw(SDL_Surface *target);
    void draw();
    // Takes the clock once, steps the movement, animation and acceleration timers in that order,
    // then draws onto the screen. Virtual, after the three hooks, so that a subclass such as
    // ZemBullet makes its own frame of it whatever type it is called through.
    virtual void update(int camX, int camY);
    void update();
    // Visible with the draw position's top-left corner on the screen; moves the draw position.
    bool isOnScreen(int camX, int camY);
    bool isOnScreen();

    // Collisions. Hidden sprites collide with nothing; boxes that only touch collide, but share no
    // pixel. The colour keys of both sprites must have been set.
    bool collidesBox(const ZemSprite &other) const;
    // Each box shrunk on every side by its own insets.
    bool collidesInsetBox(const ZemSprite &other) const;
    // Reads through pixelAt, locking per pixel: only frames of 4 bytes per pixel can collide.
    bool collidesPixels(const ZemSprite &other) const;
    // Read both frames directly; false when either frame has another pixel size.
    bool collidesPixels32(const ZemSprite &other) const;
    bool collidesPixelsFast(const ZemSprite &other) const;
    bool collidesPixels16(const ZemSprite &other) const;
    // Pixel (x, y) of the current frame; colorKey when (x, y) lies outside the frame or the frame
    // does not have 4 bytes per pixel.
    Uint32 pixelAt(int x, int y) const;

    bool visible = true;
    int height = 0;  // of every frame
    int width = 0;
    unsigned int firstFrame = 0;  // the animation range
    unsigned int lastFrame = 0;
    bool loopForever = false;
    int loopsLeft = 0;  // passes through the range still to play, the current one included
    Uint32 lastMoveTime = 0;
    Uint32 lastFrameTime = 0;
    Uint32 lastAccelerationTime = 0;
    Uint32 moveInterval = 0;  // ms between steps; 0 = off
    Uint32 frameInterval = 0;
    Uint32 accelerationInterval = 0;
    int animationTop = -1;  // top entry of animationStack; -1 = empty
    AnimationRecord animationStack[animationStackDepth];
    unsigned int currentFrame = 0;
    bool oneShot = false;  // a playOnce animation is running
    unsigned int frameCount = 0;
    Uint32 updateTime = 0;  // the clock reading of the latest update, which all three timers use
    SDL_Surface *sheet = nullptr;             // owned; a blank sprite's sheet is also its frame 0
    SDL_Surface *frameSurface = nullptr;      // borrowed from frames: the current frame
    std::unique_ptr<SDL_Surface *[]> frames;  // frameCount surfaces, each owned
    Uint32 colorKey = 0;                      // mapped in the screen's format
    float x = 0, y = 0;
    float vx = 0, vy = 0;        // added to the position at each movement step
    float ax = 0, ay = 0;        // added to the velocity at each acceleration step
    float drawX = 0, drawY = 0;  // position less the camera offset
    int insetY = 0;              // shrink of the box on each side for collidesInsetBox
    int insetX = 0;

  private:
    void resetSprite();
    // Loads `file`, cuts it into `columns` x `rows` frames and ends the construction.
    void loadFrames(const char *file, unsigned columns, unsigned rows);
    void cutFrames(const char *file, unsigned columns, unsigned rows);
    // The steps every constructor ends with: frame 0, insets, the first stack entry.
    void finishConstruction();
};

#endif
