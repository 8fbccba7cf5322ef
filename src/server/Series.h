#ifndef MEADOW_SERVER_SERIES_H
#define MEADOW_SERVER_SERIES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One trial of a posted series, as the page keeps it.
struct Trial {
    std::int32_t resultMs = 0;  // as the score screen shows it: 999 a false start, 750 an escape
    std::string kind;           // "reaction", "false start" or "escape"
    std::string input;          // "key", "mouse", "touch", "pad" or "none"
    bool hiddenOrLostFocus = false;
};

// A series as a player's page posts it, checked field by field.
struct Series {
    std::string id;  // a UUID the page made, lowercase
    std::string player;
    std::vector<Trial> trials;  // exactly five
    std::string dateTime;       // ISO 8601 in UTC
    std::optional<double> refreshHz;
    std::string browser;
    std::string precision;
    std::string version;
};

// What a body gave: the series, or the reason it was refused, in plain words.
struct SeriesParse {
    std::optional<Series> series;
    std::string error;
};

// Parses and checks a posted body: JSON no deeper than `maxDepth`, every field present, of its
// type and within its bounds, the kinds agreeing with the results, no other fields.
SeriesParse parseSeries(const std::string &body, int maxDepth);

// The series' average as the score screen shows it (the unsigned sum of the five, over five).
std::int32_t seriesAverageOf(const Series &series);

// The series as one line of JSON in a fixed field order: what "the same content" compares.
std::string canonicalJson(const Series &series);

// The code points in valid UTF-8 `text`.
std::size_t characterCount(const std::string &text);

// Whether `text` holds a C0 control character or DEL: a name or a title is one line of text.
bool hasControlCharacter(const std::string &text);

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool validUtf8(const std::string &text);

#endif
