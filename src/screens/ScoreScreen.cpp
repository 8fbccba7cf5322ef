/*
 * Writes a series' times and average over the splash picture. The values are fixed at
 * construction, but the text is drawn again each frame, because the picture is blitted over it
 * first.
 */
#include "ScoreScreen.h"

#include <cstdio>

ScoreScreen::ScoreScreen(const char *imageFile, const Sint32 *results)
    : ZemSplashScreen(imageFile), font(std::make_unique<BitmapFont>("vera.bmp", "vera.dat")) {
    for (int k = 0; k < resultCount; ++k) times[k] = results[k];
    average = seriesAverage(times, resultCount);
}

void ScoreScreen::onDraw(SDL_Surface *) {
    char number[32];
    for (int k = 0; k < resultCount; ++k) {
        // The last result, k = 4, starts at 50 + 18 * 4 = 122, 22 pixels above the average line.
        const Sint16 y = static_cast<Sint16>(firstResultY + resultSpacing * k);
        std::snprintf(number, sizeof number, "%d", k + 1);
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
