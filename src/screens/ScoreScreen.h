#ifndef MEADOW_SCREENS_SCORESCREEN_H
#define MEADOW_SCREENS_SCORESCREEN_H

#include <SDL.h>

#include <memory>

#include "BitmapFont.h"
#include "TrialResult.h"
#include "ZemSplashScreen.h"

// The five results of a series and their average, written over a background picture. Final
// because the base destructor is not virtual: the screen is always destroyed as a ScoreScreen.
class ScoreScreen final : public ZemSplashScreen {
  public:
    static constexpr int resultCount = 5;
    static_assert(resultCount == seriesLength, "a result for every trial");
    // Where the text goes, in screen pixels: result k (from 0) starts at (resultX, firstResultY +
    // resultSpacing * k), the average line below them at (averageX, averageY).
    static constexpr int resultX = 90;
    static constexpr int firstResultY = 50;
    static constexpr int resultSpacing = 18;
    static constexpr int averageX = 42;
    static constexpr int averageY = 144;

    // results: the series' five results in trial order, copied.
    ScoreScreen(const char *imageFile, const Sint32 *results);

    // Writes the text; the font draws on the display surface, so the argument is not needed.
    void onDraw(SDL_Surface *display) override;

    Sint32 times[resultCount];
    Sint32 average;  // seriesAverage of times
    // Declared last so that it goes before the base frees the background.
    std::unique_ptr<BitmapFont> font;
};

#endif
