/*
 * Turns text such as "100:key:13,250:quit" into timed events. Each entry is split into time, kind
 * and value; the table of kinds gives the value's range and the function that makes the event.
 * Events keep the order written, not sorted by time, and the first bad entry ends the parse with
 * an error, the events before it still in the result.
 */
#include "Script.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "Events.h"

namespace {

// The whole of `text` as a number in [low, high].
bool number(const std::string &text, long long low, long long high, long long &value) {
    // Without this, strtoll would read empty text as 0 and stop at the terminator, which passes
    // for a number.
    if (text.empty()) return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // refuse a good number.
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// Each kind with the values it takes and the event it makes from one.
struct Kind {
    const char *name;
    long long low, high;
    SDL_Event (*make)(long long value);
};

// The ranges keep the narrowing casts exact, so a range and its cast must change together. Each
// range includes 0, the value an entry gets when it gives none.
const Kind kinds[] = {
    {"key", 0, SDLK_LAST - 1, [](long long v) { return keyDown(static_cast<SDLKey>(v)); }},
    {"keyup", 0, SDLK_LAST - 1, [](long long v) { return keyUp(static_cast<SDLKey>(v)); }},
    {"joy", 0, 255, [](long long v) { return joyButtonDown(static_cast<Uint8>(v)); }},
    {"joyup", 0, 255, [](long long v) { return joyButtonUp(static_cast<Uint8>(v)); }},
    {"click", 0, 255, [](long long v) { return mouseButtonDown(static_cast<Uint8>(v)); }},
    {"motion", 0, 65535, [](long long v) { return mouseMotion(static_cast<Uint16>(v), 10); }},
    {"axis", -32768, 32767, [](long long v) { return joyAxis(0, static_cast<Sint16>(v)); }},
    {"quit", 0, 0, [](long long) { return quitEvent(); }},
};

const Kind *kindNamed(const std::string &name) {
    for (const Kind &kind : kinds) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

// What a script that the parser refuses is told, of entry `entry`.
std::string unknownKind(const std::string &kind, const std::string &entry) {
    return "unknown event kind \"" + kind + "\" in \"" + entry + "\"";
}

std::string outOfRange(const Kind &kind, const std::string &entry) {
    return std::string("a ") + kind.name + " takes a whole number from " +
           std::to_string(kind.low) + " to " + std::to_string(kind.high) + ", not \"" + entry +
           "\"";
}

}  // namespace

ParsedScript parseScript(const std::string &text) {
    ParsedScript script;
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        // Lets a trailing or doubled comma pass; empty text gives an empty script without error.
        if (entry.empty()) continue;
        std::stringstream fields(entry);
        std::string when, kind, value;
        std::getline(fields, when, ':');
        std::getline(fields, kind, ':');
        // Takes the rest, further colons included: "5:key:1:2" has the value "1:2", which is
        // refused as no number.
        std::getline(fields, value);
        long long time = 0, amount = 0;
        const Kind *known = kindNamed(kind);
        // The order matters: the range check reads the kind found, so an unknown kind must be
        // caught before it.
        if (!number(when, 0, UINT32_MAX, time)) {
            script.error = "no time in ms before the first ':' of \"" + entry + "\"";
        } else if (known == nullptr) {
            script.error = unknownKind(kind, entry);
        } else if (!value.empty() && !number(value, known->low, known->high, amount)) {
            script.error = outOfRange(*known, entry);
        }
        if (!script.error.empty()) return script;
        script.events.push_back({static_cast<Uint32>(time), known->make(amount)});
    }
    return script;
}
