/*
 * Runs splash screens on the seam clock with scripted events and checks what is drawn, which
 * events end a screen and when its hooks run. A recording subclass logs the hook calls, and the
 * number of "frame" entries tells how long a screen lasted. A frame takes 11 ms, a 10 ms delay and
 * a 1 ms flip, and an event that falls due during one frame is taken in a later one. The expected
 * frame counts rest on this timing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTest.h"
#include "ZemSplashScreen.h"

namespace {

// Records every hook call with the clock and flip count at that moment.
class RecordingSplash : public ZemSplashScreen {
  public:
    explicit RecordingSplash(const char *file) : ZemSplashScreen(file) {}
    void onShow(SDL_Surface *display) override {
        record("show", display);
        if (pushOnShow) SDL_PushEvent(&onShowEvent);
    }
    void onFrame(SDL_Surface *display) override { record("frame", display); }
    void onDraw(SDL_Surface *display) override { record("draw", display); }
    void onHide(SDL_Surface *display) override { record("hide", display); }

    std::vector<std::string> calls;
    bool displayPassed = true;
    bool pushOnShow = false;  // pushes onShowEvent after the queue was emptied
    // Has no initial value, so a test that sets pushOnShow must fill it before showing the screen.
    SDL_Event onShowEvent;

  private:
    void record(const char *name, SDL_Surface *display) {
        calls.emplace_back(name);
        // Once a hook has been given another surface this stays false, whatever the later calls
        // pass.
        displayPassed = displayPassed && display == SDL_GetVideoSurface();
    }
};

class SplashScreenTest : public ScreenTest {
  protected:
    // Frames shown, counted by onFrame.
    static int frames(const RecordingSplash &splash) {
        int n = 0;
        for (const std::string &call : splash.calls) n += call == "frame";
        return n;
    }
};

TEST_F(SplashScreenTest, PictureIsDrawnOpaqueAndWholeAtTheTopLeft) {
    RecordingSplash splash("instructions.bmp");
    EXPECT_EQ(splash.rect.x, 0);
    EXPECT_EQ(splash.rect.y, 0);
    EXPECT_EQ(splash.rect.w, 320);
    EXPECT_EQ(splash.rect.h, 240);
    EXPECT_EQ(splash.image->format->BitsPerPixel, 16);
    clock().at(5, keyDown(SDLK_SPACE));
    showScreen(&splash);
    // Two opposite corners, the centre and one more point. Raw values can be compared because
    // picture and screen share the 16-bit format.
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}, {17, 200}}) {
        EXPECT_EQ(pixel(x, y), pixel(splash.image, x, y)) << x << "," << y;
    }
}

TEST_F(SplashScreenTest, EventsQueuedBeforeTheLoopAreDiscarded) {
    RecordingSplash splash("credits.bmp");
    // Three presses and a quit request, each able to end a screen: if one survived, the count
    // would be far below 11.
    SDL_Event early[] = {keyDown(SDLK_SPACE), quitEvent(), joyButtonDown(10), mouseButtonDown(1)};
    for (SDL_Event &event : early) SDL_PushEvent(&event);
    clock().at(100, keyDown(SDLK_a));
    showScreen(&splash);
    // Frames are 10 ms apart on the seam clock: the key at 100 ms is taken in frame 11.
    EXPECT_EQ(frames(splash), 11);
    EXPECT_EQ(clock().now(), 110u + 11u);  // 11 delays of 10 ms and 11 flips of 1 ms
}

TEST_F(SplashScreenTest, OnlyPressesAndQuitEndTheScreen) {
    struct Case {
        const char *what;
        SDL_Event event;
        bool ends;
    };
    const Case cases[] = {
        {"key press", keyDown(SDLK_RETURN), true},
        {"mouse press", mouseButtonDown(SDL_BUTTON_LEFT), true},
        {"joystick press", joyButtonDown(3), true},
        {"quit request", quitEvent(), true},
        {"key release", keyUp(SDLK_RETURN), false},
        {"mouse release", mouseButtonUp(SDL_BUTTON_LEFT), false},
        {"mouse motion", mouseMotion(10, 20), false},
        {"joystick release", joyButtonUp(3), false},
        {"joystick axis", joyAxis(0, 3000), false},
    };
    // A new splash for each case starts with an empty call list, so only that case's frames are
    // counted.
    for (const Case &c : cases) {
        RecordingSplash splash("credits.bmp");
        // Times in the script count from zero again, which lets every case expect the same frame
        // numbers.
        clock().reset();
        clock().at(20, c.event);
        clock().at(200, keyDown(SDLK_SPACE));  // ends the screen when the case does not
        showScreen(&splash);
        // Frame 2 ends at 22 ms, past the event at 20, so frame 3 takes it. Otherwise the key at
        // 200 ms falls due in frame 19, which ends at 209 ms, and frame 20 takes it.
        EXPECT_EQ(frames(splash), c.ends ? 3 : 20) << c.what;
    }
}

TEST_F(SplashScreenTest, HooksRunInOrderAndTheEndingFrameIsCompleted) {
    RecordingSplash splash("credits.bmp");
    splash.pushOnShow = true;  // taken by the very first frame
    splash.onShowEvent = quitEvent();
    showScreen(&splash);
    // The quit request is taken in the first frame, yet that frame is still drawn, flipped and
    // delayed before the hide hook runs.
    EXPECT_EQ(splash.calls, (std::vector<std::string>{"show", "frame", "draw", "hide"}));
    EXPECT_TRUE(splash.displayPassed);
    EXPECT_EQ(clock().flips(), 1);
    EXPECT_EQ(clock().delays(), 1);
    EXPECT_EQ(clock().delayed(), 10u);
}

TEST_F(SplashScreenTest, OneEventPerFrameAndTheRestStayQueued) {
    RecordingSplash splash("credits.bmp");
    clock().at(10, mouseMotion(1, 1));
    clock().at(10, mouseMotion(2, 2));
    clock().at(10, keyDown(SDLK_x));
    clock().at(10, keyDown(SDLK_y));
    clock().at(10, keyUp(SDLK_z));
    showScreen(&splash);
    // Frame 1 pushes the five at 11 ms; frames 2 to 4 take the two motions and the press.
    EXPECT_EQ(frames(splash), 4);
    SDL_Event left[8];
    // Removes what is left and returns how many there were. The count is asserted before the
    // entries are read, since the array is not filled beyond it.
    int count = SDL_PeepEvents(left, 8, SDL_GETEVENT, SDL_ALLEVENTS);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(left[0].key.keysym.sym, SDLK_y);
    EXPECT_EQ(left[1].type, SDL_KEYUP);
}

TEST_F(SplashScreenTest, SmallerPictureLeavesTheRestOfTheDisplayAlone) {
    SDL_Surface *small = SDL_CreateRGBSurface(SDL_SWSURFACE, 40, 30, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    SDL_FillRect(small, nullptr, SDL_MapRGB(small->format, 255, 0, 0));
    std::string file = ::testing::TempDir() + "small.bmp";
    ASSERT_EQ(SDL_SaveBMP(small, file.c_str()), 0);
    SDL_FreeSurface(small);
    // Blue beforehand, so that a pixel the red picture does not touch can be recognised.
    fillScreen(mapped(0, 0, 255));
    RecordingSplash splash(file.c_str());
    clock().at(0, keyDown(SDLK_SPACE));
    showScreen(&splash);
    // (39, 29) is the last pixel of the 40 by 30 picture; the next two are its neighbours to the
    // right and below, just outside it.
    EXPECT_EQ(pixel(39, 29), mapped(255, 0, 0));
    EXPECT_EQ(pixel(40, 29), mapped(0, 0, 255));
    EXPECT_EQ(pixel(39, 30), mapped(0, 0, 255));
}

}  // namespace
