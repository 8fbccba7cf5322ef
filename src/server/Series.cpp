/*
 * Turns a posted JSON body into a checked Series, or into the reason for refusing it, and writes a
 * Series back as JSON text. parseSeries checks the body field by field and stops at the first
 * failure; its helpers report through a shared error string that must be empty on entry, because
 * callers tell success by its staying empty. The average and the JSON text are computed from a
 * Series that has already been filled. The character helpers at the end work on raw UTF-8 bytes.
 */
#include "Series.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "TrialResult.h"

namespace {

using nlohmann::json;

// Thrown out of the parser when a body nests deeper than allowed.
struct TooDeep {};

// A text field: present, a string, at most `most` characters, no control characters.
std::string text(const json &object, const char *name, std::size_t most, std::string &error) {
    // A failure returns an empty string, which may also be a valid value, so callers must look at
    // `error` and not at the result.
    const auto found = object.find(name);
    if (found == object.end()) {
        error = std::string("\"") + name + "\" is missing";
        return {};
    }
    if (!found->is_string()) {
        error = std::string("\"") + name + "\" must be text";
        return {};
    }
    std::string value = found->get<std::string>();
    // The limit counts characters, not bytes: 24 two-byte letters fit a limit of 24 though they
    // take 48 bytes.
    if (characterCount(value) > most) {
        error =
            std::string("\"") + name + "\" is longer than " + std::to_string(most) + " characters";
        return {};
    }
    if (hasControlCharacter(value)) {
        error = std::string("\"") + name + "\" holds a control character";
        return {};
    }
    return value;
}

// Lowercase only, since uuid lowers each letter before asking.
bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// 8-4-4-4-12 hex digits, either case; lowercased.
std::optional<std::string> uuid(std::string value) {
    if (value.size() != 36) return std::nullopt;
    for (std::size_t k = 0; k < value.size(); ++k) {
        // Lowering makes the same id sent in either case one and the same key.
        if (value[k] >= 'A' && value[k] <= 'F') value[k] = char(value[k] - 'A' + 'a');
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? value[k] != '-' : !isHex(value[k])) return std::nullopt;
    }
    return value;
}

// Whether the `count` characters from `at` are all decimal digits whose value lies in low to high.
// "09" with limits 0 and 23 passes as 9; a range running past the end fails instead of being read.
bool digits(const std::string &text, std::size_t at, std::size_t count, int low, int high) {
    if (at + count > text.size()) return false;
    int value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        value = value * 10 + (text[k] - '0');
    }
    return value >= low && value <= high;
}

// YYYY-MM-DDTHH:MM:SS, optional fraction of 1 to 9 digits, then Z: UTC as the page writes it.
bool isoUtc(const std::string &value) {
    // The size test comes first so that the fixed positions, and index 19 below, can be read.
    // Second 60 is let through for leap seconds.
    if (value.size() < 20 || !digits(value, 0, 4, 1970, 9999) || value[4] != '-' ||
        !digits(value, 5, 2, 1, 12) || value[7] != '-' || !digits(value, 8, 2, 1, 31) ||
        value[10] != 'T' || !digits(value, 11, 2, 0, 23) || value[13] != ':' ||
        !digits(value, 14, 2, 0, 59) || value[16] != ':' || !digits(value, 17, 2, 0, 60))
        return false;
    // Index 19 is just past the seconds and holds either the dot of a fraction or the closing Z.
    std::size_t at = 19;
    if (value[at] == '.') {
        const std::size_t start = ++at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9') ++at;
        if (at == start || at - start > 9) return false;
    }
    // The Z must be the very last character; if the digits ran to the end, the size test fails
    // first and nothing is read past it.
    return at + 1 == value.size() && value[at] == 'Z';
}

// A new field must be added here as well as read in parseSeries, or bodies that carry it are
// refused as having an unknown field.
const char *const seriesFields[] = {"id",         "player",  "trials",    "date_time",
                                    "refresh_hz", "browser", "precision", "version"};
const char *const trialFields[] = {"result_ms", "kind", "input", "hidden_or_lost_focus"};

// N is deduced from the array, so one function serves both field lists.
template <std::size_t N>
std::string unknownField(const json &object, const char *const (&known)[N]) {
    for (const auto &item : object.items()) {
        bool found = false;
        for (const char *name : known) found = found || item.key() == name;
        if (!found) return item.key();
    }
    return {};
}

// One trial, or the reason it was refused.
std::optional<Trial> trial(const json &value, int number, std::string &error) {
    // Trials are numbered from 1 in messages, so the first bad one reads "trial 1: ...".
    const std::string where = "trial " + std::to_string(number) + ": ";
    if (!value.is_object()) {
        error = where + "must be an object";
        return std::nullopt;
    }
    if (const std::string extra = unknownField(value, trialFields); !extra.empty()) {
        error = where + "unknown field \"" + extra + "\"";
        return std::nullopt;
    }
    Trial out;
    const auto result = value.find("result_ms");
    // The range is tested on the JSON number, before it is narrowed to 32 bits, so a huge value is
    // refused and not wrapped into range. A number written as 5.0 is not an integer to the parser
    // and is refused too.
    if (result == value.end() || !result->is_number_integer() || *result < 0 || *result > 999) {
        error = where + "\"result_ms\" must be a whole number from 0 to 999";
        return std::nullopt;
    }
    out.resultMs = result->get<std::int32_t>();
    // Kept apart from `error` so that the trial's number can be put in front of text()'s message.
    std::string fieldError;
    out.kind = text(value, "kind", 20, fieldError);
    if (fieldError.empty()) out.input = text(value, "input", 20, fieldError);
    if (!fieldError.empty()) {
        error = where + fieldError;
        return std::nullopt;
    }
    if (out.kind != "reaction" && out.kind != "false start" && out.kind != "escape") {
        error = where + R"("kind" must be "reaction", "false start" or "escape")";
        return std::nullopt;
    }
    if (out.input != "key" && out.input != "mouse" && out.input != "touch" && out.input != "pad" &&
        out.input != "none") {
        error = where + R"("input" must be "key", "mouse", "touch", "pad" or "none")";
        return std::nullopt;
    }
    const auto hidden = value.find("hidden_or_lost_focus");
    if (hidden == value.end() || !hidden->is_boolean()) {
        error = where + "\"hidden_or_lost_focus\" must be true or false";
        return std::nullopt;
    }
    out.hiddenOrLostFocus = hidden->get<bool>();
    // The kinds and the results must tell the same story.
    if (out.kind == "false start" && (out.resultMs != FalseStartTime || out.input == "none")) {
        error = where + "a false start counts " + std::to_string(FalseStartTime) +
                " ms and has an input";
    } else if (out.kind == "escape" && (out.resultMs != EscapeTime || out.input != "none")) {
        error =
            where + "an escape counts " + std::to_string(EscapeTime) + " ms with input \"none\"";
    } else if (out.kind == "reaction" && (out.resultMs == FalseStartTime || out.input == "none")) {
        error = where + "a reaction is under " + std::to_string(FalseStartTime) +
                " ms and has an input";
    }
    // Relies on `error` having been empty on entry; text left from an earlier field would refuse a
    // good trial.
    if (!error.empty()) return std::nullopt;
    return out;
}

}  // namespace

SeriesParse parseSeries(const std::string &body, int maxDepth) {
    SeriesParse parse;
    json value;
    try {
        // The callback runs while the parser reads, so a deep body is abandoned at once. Returning
        // false would only discard the value and read on, hence the throw. Depth counts the
        // enclosing containers: the fields of a trial sit at 3 (body, list, trial), so a smaller
        // maxDepth would refuse every valid series.
        value = json::parse(body, [maxDepth](int depth, json::parse_event_t, json &) {
            if (depth > maxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep &) {
        parse.error = "the body nests deeper than " + std::to_string(maxDepth) + " levels";
        return parse;
    } catch (const json::exception &) {
        parse.error = "the body is not JSON";
        return parse;
    }
    // From here on the value is known to be an object, which the lookups by name rely on.
    if (!value.is_object()) {
        parse.error = "the body must be a JSON object";
        return parse;
    }
    if (const std::string extra = unknownField(value, seriesFields); !extra.empty()) {
        parse.error = "unknown field \"" + extra + "\"";
        return parse;
    }
    Series series;
    // An alias, so a helper's message is already in the result when the function returns early.
    std::string &error = parse.error;
    // The 36-character limit refuses overlong text first; uuid then checks the exact length and
    // form.
    const std::string id = text(value, "id", 36, error);
    if (!error.empty()) return parse;
    const auto lowered = uuid(id);
    if (!lowered) {
        error = "\"id\" must be a UUID";
        return parse;
    }
    series.id = *lowered;
    series.player = text(value, "player", 24, error);
    if (!error.empty()) return parse;

    const auto trials = value.find("trials");
    if (trials == value.end() || !trials->is_array() || trials->size() != seriesLength) {
        error = "\"trials\" must be a list of exactly " + std::to_string(seriesLength);
        return parse;
    }
    // The first bad trial ends the parse, and its message is already in `error`.
    for (std::size_t k = 0; k < trials->size(); ++k) {
        auto one = trial((*trials)[k], static_cast<int>(k + 1), error);
        if (!one) return parse;
        series.trials.push_back(*one);
    }

    series.dateTime = text(value, "date_time", 40, error);
    if (!error.empty()) return parse;
    if (!isoUtc(series.dateTime)) {
        error = "\"date_time\" must be ISO 8601 in UTC, such as 2026-12-24T09:01:00.000Z";
        return parse;
    }
    // The field may be null but not absent; null leaves refreshHz empty, which is distinct from a
    // rate of 0.
    const auto refresh = value.find("refresh_hz");
    if (refresh == value.end() || !(refresh->is_null() || refresh->is_number())) {
        error = "\"refresh_hz\" must be a number or null";
        return parse;
    }
    if (refresh->is_number()) {
        const double hz = refresh->get<double>();
        if (!std::isfinite(hz) || hz < 0 || hz > 1000) {
            error = "\"refresh_hz\" must be from 0 to 1000";
            return parse;
        }
        series.refreshHz = hz;
    }
    series.browser = text(value, "browser", 60, error);
    // Each read runs only if the one before succeeded, so the first message is not overwritten.
    if (error.empty()) series.precision = text(value, "precision", 40, error);
    if (error.empty()) series.version = text(value, "version", 40, error);
    if (!error.empty()) return parse;
    // Set only after every check has passed, so a refused body never yields a half-filled series.
    parse.series = std::move(series);
    return parse;
}

// The series must hold at least seriesLength trials, as parseSeries ensures; the loop does not
// check.
std::int32_t seriesAverageOf(const Series &series) {
    TrialResult results[seriesLength];
    for (int k = 0; k < seriesLength; ++k) results[k] = series.trials[std::size_t(k)].resultMs;
    return seriesAverage(results, seriesLength);
}

// The text depends on field order as well as values, so reordering these lines changes the output
// for the same series. dump() throws on text that is not valid UTF-8; strings that came through
// parseSeries are valid, as the parser rejects others.
std::string canonicalJson(const Series &series) {
    // ordered_json keeps the fields in the order written, so that equal series give equal text.
    nlohmann::ordered_json out;
    out["id"] = series.id;
    out["player"] = series.player;
    out["trials"] = nlohmann::ordered_json::array();
    // Each inner pair starts with a string, so the library builds an object from the list and not
    // an array of arrays.
    for (const Trial &one : series.trials)
        out["trials"].push_back({{"result_ms", one.resultMs},
                                 {"kind", one.kind},
                                 {"input", one.input},
                                 {"hidden_or_lost_focus", one.hiddenOrLostFocus}});
    out["date_time"] = series.dateTime;
    // An empty rate is written as null, the form parseSeries reads back as empty.
    out["refresh_hz"] = series.refreshHz ? nlohmann::ordered_json(*series.refreshHz) : nullptr;
    out["browser"] = series.browser;
    out["precision"] = series.precision;
    out["version"] = series.version;
    return out.dump();
}

// Counts code points by skipping continuation bytes (10xxxxxx): "é" is C3 A9 and counts as 1. The
// input is assumed to be UTF-8.
std::size_t characterCount(const std::string &text) {
    std::size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

bool hasControlCharacter(const std::string &text) {
    // The cast matters where char is signed: bytes of multi-byte characters would be negative
    // there and pass for values below 0x20.
    for (const char byte : text)
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) return true;
    return false;
}

// Accepts empty text, and refuses truncated sequences, overlong forms, surrogates and anything
// above U+10FFFF.
bool validUtf8(const std::string &text) {
    std::size_t k = 0;
    while (k < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[k]);
        std::size_t more;
        std::uint32_t point;
        if (lead < 0x80) {
            ++k;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // The lead byte sets how many bytes follow and gives the top bits of the code point.
            // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so
            // they fall to the refusal below.
            more = 1, point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, point = lead & 0x07;
        } else {
            return false;
        }
        // k + more is the index of the sequence's last byte and must lie inside the text.
        if (k + more >= text.size()) return false;
        for (std::size_t m = 1; m <= more; ++m) {
            const unsigned char next = static_cast<unsigned char>(text[k + m]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            point = point << 6 | (next & 0x3F);
        }
        // The smallest code point that needs this many bytes; E0 80 80 decodes to 0, below 0x800,
        // and is refused as overlong.
        const std::uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        k += more + 1;
    }
    return true;
}
