#include "ZemSplashScreen.h"

#include "PictureLoader.h"
#include "Platform.h"
#include "PollInput.h"

ZemSplashScreen::ZemSplashScreen(const char *fileName)
    : image(loadPicture(fileName, PictureFormat::WindowsBitmap)) {
    rect.x = 0;
    rect.y = 0;
    rect.w = static_cast<Uint16>(image->w);
    rect.h = static_cast<Uint16>(image->h);
}

ZemSplashScreen::~ZemSplashScreen() {
    SDL_FreeSurface(image);
}

void ZemSplashScreen::onShow(SDL_Surface *) {}
void ZemSplashScreen::onFrame(SDL_Surface *) {}
void ZemSplashScreen::onDraw(SDL_Surface *) {}
void ZemSplashScreen::onHide(SDL_Surface *) {}

namespace {

bool endsSplash(Uint8 type) {
    return type == SDL_KEYDOWN || type == SDL_MOUSEBUTTONDOWN || type == SDL_JOYBUTTONDOWN ||
           type == SDL_QUIT;
}

}  // namespace

bool drawSplashFrame(ZemSplashScreen *screen, SDL_Surface *display) {
    screen->onFrame(display);
    // One event per frame; the ending frame is still drawn in full.
    SDL_Event event;
    const bool ends = pollInput(&event) && endsSplash(event.type);
    SDL_BlitSurface(screen->image, &screen->rect, display, nullptr);
    screen->onDraw(display);
    SDL_Flip(display);
    return ends;
}

void showScreen(ZemSplashScreen *screen) {
    SDL_Surface *display = SDL_GetVideoSurface();
    // A change of screen is when pads plugged in or pulled out since are taken in: never in a
    // trial, as it takes milliseconds.
    platform::changeOfScreen();
    SDL_Event event;
    // A press made before the screen appeared must not dismiss it.
    while (pollInput(&event)) {
    }
    screen->onShow(display);
    bool done = false;
    while (!done) {
        done = drawSplashFrame(screen, display);
        SDL_Delay(10);  // below 100 frames a second, the processor idle in between
    }
    screen->onHide(display);
    platform::changeOfScreen();
}
