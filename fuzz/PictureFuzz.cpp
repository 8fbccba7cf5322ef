// Arbitrary picture files through the game's one loader, as every kind of object that loads one:
// sprites cut into strips and grids, a particle, a splash screen and the font's glyph sheet. Each
// either refuses the file (failLoad, turned into LoadRefused here) or is built, drawn and
// destroyed without a fault.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "BitmapFont.h"
#include "FuzzSupport.h"
#include "PictureLoader.h"
#include "ZemBullet.h"
#include "ZemSplashScreen.h"
#include "ZemSprite.h"

namespace {

template <typename Build>
void tryToBuild(Build build) {
    try {
        build();
    } catch (const LoadRefused &) {
    }
}

void exercise(ZemSprite &sprite) {
    sprite.setColorKey(0, 0, 0);
    for (unsigned frame = 0; frame <= sprite.frameCount; ++frame) {
        sprite.setFrame(frame);
        sprite.setPosition(static_cast<int>(frame) * 7 - 20, static_cast<int>(frame) * 5 - 10);
        sprite.draw();
    }
    sprite.setFrameRange(0, sprite.frameCount - 1);
    sprite.setAnimationTiming(1, 0);
    sprite.update(0, 0);
    sprite.collidesPixels16(sprite);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startHeadlessScreen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string picture = scratchFolder() + "/picture";
    writeFile(picture, data, size);
    const char *file = picture.c_str();
    SDL_Surface *display = SDL_GetVideoSurface();

    for (PictureFormat format : {PictureFormat::WindowsBitmap, PictureFormat::AnyImage}) {
        tryToBuild([&] { SDL_FreeSurface(loadPicture(file, format)); });
    }
    tryToBuild([&] {
        ZemSprite strip(file, 15);  // as the grazing sheep
        exercise(strip);
    });
    tryToBuild([&] {
        ZemSprite grid(file, 4, 3);
        exercise(grid);
    });
    tryToBuild([&] {
        ZemBullet particle(file, 15);  // as a "zzz"
        particle.active = true;
        particle.setPosition(100, 100);
        particle.update(0, 0);
    });
    tryToBuild([&] {
        ZemSplashScreen screen(file);
        SDL_BlitSurface(screen.image, &screen.rect, display, nullptr);
    });
    tryToBuild([&] {
        BitmapFont font(file, MEADOW_DATA_DIR "/vera.dat");
        char codes[256];
        for (int i = 0; i < 255; ++i) codes[i] = static_cast<char>(i + 1);
        codes[255] = '\0';
        font.drawText(-5, 100, codes);
    });
    return 0;
}
