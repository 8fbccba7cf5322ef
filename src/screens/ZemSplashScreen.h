#ifndef MEADOW_SCREENS_ZEMSPLASHSCREEN_H
#define MEADOW_SCREENS_ZEMSPLASHSCREEN_H

#include <SDL.h>

// A full-screen BMP picture shown by showScreen until a press or a quit request. Subclasses add
// behaviour through the four hooks, whose base versions do nothing.
class ZemSplashScreen {
  public:
    explicit ZemSplashScreen(const char *fileName);
    // Not virtual: a subclass object is destroyed through its own type.
    ~ZemSplashScreen();

    ZemSplashScreen(const ZemSplashScreen &) = delete;
    ZemSplashScreen &operator=(const ZemSplashScreen &) = delete;

    // Each hook gets the display surface.
    virtual void onShow(SDL_Surface *display);
    virtual void onFrame(SDL_Surface *display);
    virtual void onDraw(SDL_Surface *display);
    virtual void onHide(SDL_Surface *display);

    SDL_Rect rect;       // source rectangle of the blit: the whole picture
    SDL_Surface *image;  // owned; in the display format, drawn opaque
};

// Runs the display loop of a splash screen: discards pending events, then draws frames 10 ms
// apart until a key, mouse button or joystick button is pressed or a quit request arrives.
void showScreen(ZemSplashScreen *screen);

// One frame of that loop, without its wait: onFrame, at most one event taken, the picture, onDraw
// and the flip onto `display`. True when the event taken ends the screen; the frame is still drawn
// in full.
bool drawSplashFrame(ZemSplashScreen *screen, SDL_Surface *display);

#endif
