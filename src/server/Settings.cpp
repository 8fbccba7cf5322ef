/*
 * Turns the words of the command line into a Settings value, an error message or a request for
 * help, and writes the help text. One table of number flags, each tied to its field of Limits,
 * serves both: parsing checks and stores through it, and usage() lists it with the defaults.
 * parseArguments goes from left to right, fills a Settings of its own and stops at the first
 * fault. What must hold between flags is checked after the last of them, so their order doesn't
 * matter.
 */
#include "Settings.h"

#include <charconv>
#include <functional>
#include <vector>

namespace {

// A whole number from `low` to `high` in `text`, or nothing.
std::optional<long long> wholeNumber(const std::string &text, long long low, long long high) {
    // from_chars takes no leading space or plus sign and reports empty text or a number too large
    // for long long as an error, so neither needs a test of its own.
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Digits must run to the end of the text: "12x" stops at the x and is refused. The range is
    // inclusive at both ends.
    if (error != std::errc() || at != end || value < low || value > high) return std::nullopt;
    return value;
}

// ADDR:PORT, the address an IPv4 or a bracketed IPv6 one.
bool parseListen(const std::string &text, Settings &settings) {
    // The last colon splits, as an IPv6 address has colons too: "[::1]:8000" gives "[::1]" and
    // "8000".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    // The range keeps the cast to unsigned short below from losing anything.
    const auto port = wholeNumber(text.substr(colon + 1), 0, 65535);
    // The address can be empty here although the colon was not first: "[]:80" loses its brackets
    // and nothing is left. Settings is written only after this, so a refused text leaves it as it
    // was.
    if (!port || address.empty()) return false;
    settings.listenAddress = address;
    settings.listenPort = static_cast<unsigned short>(*port);
    return true;
}

// The flags that take a whole number, in the order --help lists them: each with its range, its
// words there and the limit it changes, whose default --help gives.
struct NumberFlag {
    std::string name;
    long long low, high;
    std::string words;
    // These two hide the field's own type behind long long, so that int and size_t limits fit in
    // one table.
    std::function<long long(const Limits &)> get;
    std::function<void(Limits &, long long)> set;
};
// Makes the reader and the writer of one limit from a pointer to its field. The cast back to Field
// doesn't check, so a flag's `high` must fit the field: an int limit can't be given a range beyond
// what int holds.
template <class Field>
NumberFlag numberFlag(const char *name, long long low, long long high, const char *words,
                      Field Limits::*field) {
    return {name,
            low,
            high,
            words,
            [field](const Limits &limits) { return (long long)(limits.*field); },
            [field](Limits &limits, long long value) { limits.*field = Field(value); }};
}
// Built at the first call and kept until the program ends, so the pointers findNumberFlag gives
// out stay good. A new number flag needs only a row here to be parsed and to show in the help.
const std::vector<NumberFlag> &numberFlags() {
    static const std::vector<NumberFlag> flags = {
        numberFlag("--room-days", 1, 36500, "a room is deleted N days after its last series",
                   &Limits::roomDays),
        numberFlag("--rooms-per-minute", 1, 1000000, "rooms one address may create a minute",
                   &Limits::roomsPerMinute),
        numberFlag("--series-per-minute", 1, 1000000, "series one address may post a minute",
                   &Limits::seriesPerMinute),
        numberFlag("--series-per-room", 1, 100000000, "series a room holds",
                   &Limits::seriesPerRoom),
        numberFlag("--body-bytes", 256, 1 << 24, "the largest request body", &Limits::bodyBytes),
        numberFlag("--json-depth", 2, 64, "objects and arrays nested in a body",
                   &Limits::jsonDepth),
        numberFlag("--keep-alive-seconds", 1, 30, "an event stream's keep-alive comment",
                   &Limits::keepAliveSeconds),
        numberFlag("--watchers-per-room", 1, 1000000, "event streams open on one room",
                   &Limits::watchersPerRoom),
        numberFlag("--connections", 1, 1000000, "connections open at once", &Limits::connections),
        numberFlag("--connections-per-address", 1, 1000000, "of them from one address",
                   &Limits::connectionsPerAddress),
    };
    return flags;
}

// Null for a name not in the table, which parseArguments answers as an unknown argument.
const NumberFlag *findNumberFlag(const std::string &name) {
    for (const NumberFlag &flag : numberFlags())
        if (flag.name == name) return &flag;
    return nullptr;
}

}  // namespace

// The list must start after the program's name, as every word is read as a flag or a flag's value.
// The result has `settings` only when all went well; otherwise `help` or `error` says why not.
ParsedArguments parseArguments(const std::vector<std::string> &arguments) {
    ParsedArguments parsed;
    Settings settings;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &flag = arguments[k];
        // Help ends the parsing at once, so what follows it isn't checked and --site isn't asked
        // for. A fault further left is still reported first.
        if (flag == "--help" || flag == "-h") {
            parsed.help = true;
            return parsed;
        }
        // Tested before the check for a value, as it takes none and may be the last word.
        if (flag == "--plain") {
            settings.isolated = false;
            continue;
        }
        if (k + 1 >= arguments.size()) {
            parsed.error =
                flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unknown argument " + flag;
            return parsed;
        }
        // The value is used up here and the loop's own step goes to the next flag. A flag given
        // twice keeps its later value.
        const std::string &value = arguments[++k];
        if (flag == "--listen") {
            if (!parseListen(value, settings)) {
                parsed.error = "--listen takes ADDRESS:PORT, not " + value;
                return parsed;
            }
        } else if (flag == "--site") {
            settings.site = value;
        } else if (flag == "--tls-cert") {
            settings.tlsCertificate = value;
        } else if (flag == "--tls-key") {
            settings.tlsKey = value;
        } else if (flag == "--database") {
            settings.database = value;
        } else if (const NumberFlag *found = findNumberFlag(flag)) {
            const auto number = wholeNumber(value, found->low, found->high);
            // With --json-depth 65 the message is "--json-depth takes a whole number from 2 to 64,
            // not 65".
            if (!number) {
                parsed.error = flag;
                parsed.error += " takes a whole number from " + std::to_string(found->low);
                parsed.error += " to " + std::to_string(found->high) + ", not " + value;
                return parsed;
            }
            found->set(settings.limits, *number);
        } else {
            parsed.error = "unknown argument " + flag;
            return parsed;
        }
    }
    // True when exactly one of the two is given; both or neither is fine.
    if (settings.tlsCertificate.empty() != settings.tlsKey.empty()) {
        parsed.error = "--tls-cert and --tls-key go together";
        return parsed;
    }
    if (settings.site.empty()) {
        parsed.error = "--site DIR is needed: the folder the page is served from";
        return parsed;
    }
    parsed.settings = settings;
    return parsed;
}

std::string usage() {
    // A fresh Limits, so the numbers shown are the defaults and not what this command line set.
    const Limits limits;
    std::string text =
        "usage: meadow-server --site DIR [--listen ADDRESS:PORT] [--database URL] [--plain]\n"
        "                     [--tls-cert FILE --tls-key FILE] [--room-days N] [limits...]\n"
        "Serves the page in DIR and the rooms API (/api/rooms) on one port.\n"
        "\n"
        "  --listen ADDRESS:PORT  where to listen (127.0.0.1:8000; port 0: any free port)\n"
        "  --site DIR             the built page's folder\n"
        "  --database URL         sqlite:PATH (sqlite:meadow.db) or postgresql://...\n"
        "  --plain                without the cross-origin isolation headers\n"
        "  --tls-cert FILE        HTTPS with this certificate (PEM, the chain after it)\n"
        "  --tls-key FILE         and this private key (PEM)\n";
    for (const NumberFlag &flag : numberFlags()) {
        // The words in a column of their own, after a flag too long for it by two spaces.
        std::string name = flag.name + " N";
        // "--room-days N" has 13 characters and gets 10 spaces; with the indent of two its words
        // start in column 25 counted from 0, like those of the fixed lines above.
        // "--connections-per-address N" has 27 and gets two.
        name += name.size() < 23 ? std::string(23 - name.size(), ' ') : "  ";
        text += "  " + name + flag.words + " (" + std::to_string(flag.get(limits)) + ")\n";
    }
    return text +
           "  --help                 this text\n"
           "Prints the address it serves once it listens.\n";
}
