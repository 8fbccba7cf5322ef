/*
 * Averages five results once at construction, then writes them and the average with the bitmap
 * font each time the display loop calls onDraw.
 */
#include "ScoreScreen.h"

#include <cstdio>

ScoreScreen::ScoreScreen(const char *imageFile, const Sint32 *results)
    : ZemSplashScreen(imageFile), font(std::make_unique<BitmapFont>("vera.bmp", "vera.dat")) {
    // Unsigned, as the results may carry codes: no overflow for any five values.
    Uint32 sum = 0;
    for (int k = 0; k < resultCount; ++k) {
        times[k] = results[k];
        sum += static_cast<Uint32>(results[k]);
    }
    // Unsigned division drops the remainder: a sum of 1103 gives 220.
    average = static_cast<Sint32>(sum / resultCount);
}

void ScoreScreen::onDraw(SDL_Surface *) {
    char number[32];
    for (int k = 0; k < resultCount; ++k) {
        // The fifth line starts at 50 + 18 * 4 = 122, above the average at 144.
        const Sint16 y = static_cast<Sint16>(firstResultY + resultSpacing * k);
        std::snprintf(number, sizeof number, "%d", k + 1);
        // The returned x joins the pieces whatever the digits' widths.
        int x = font->drawText(resultX, y, number);
        x = font->drawText(x, y, ". ");
        std::snprintf(number, sizeof number, "%d", times[k]);
        x = font->drawText(x, y, number);
        font->drawText(x, y, " milliseconds");
    }
    std::snprintf(number, sizeof number, "%d", average);
    int x = font->drawText(averageX, averageY, "AVERAGE: ");
    x = font->drawText(x, averageY, number);
    font->drawText(x, averageY, " milliseconds");
}
