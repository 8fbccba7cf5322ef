#include "Settings.h"

#include <charconv>
#include <functional>
#include <map>

namespace {

// A whole number from `low` to `high` in `text`, or nothing.
std::optional<long long> wholeNumber(const std::string &text, long long low, long long high) {
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || value < low || value > high) return std::nullopt;
    return value;
}

// ADDR:PORT, the address an IPv4 or a bracketed IPv6 one.
bool parseListen(const std::string &text, Settings &settings) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const auto port = wholeNumber(text.substr(colon + 1), 0, 65535);
    if (!port || address.empty()) return false;
    settings.listenAddress = address;
    settings.listenPort = static_cast<unsigned short>(*port);
    return true;
}

// The flags that take a whole number, each with its range and the setting it changes.
struct NumberFlag {
    long long low, high;
    std::function<void(Settings &, long long)> set;
};
const std::map<std::string, NumberFlag> &numberFlags() {
    static const std::map<std::string, NumberFlag> flags = {
        {"--room-days", {1, 36500, [](Settings &s, long long v) { s.limits.roomDays = int(v); }}},
        {"--rooms-per-minute",
         {1, 1000000, [](Settings &s, long long v) { s.limits.roomsPerMinute = int(v); }}},
        {"--series-per-minute",
         {1, 1000000, [](Settings &s, long long v) { s.limits.seriesPerMinute = int(v); }}},
        {"--series-per-room",
         {1, 100000000, [](Settings &s, long long v) { s.limits.seriesPerRoom = int(v); }}},
        {"--body-bytes",
         {256, 1 << 24, [](Settings &s, long long v) { s.limits.bodyBytes = std::size_t(v); }}},
        {"--json-depth", {2, 64, [](Settings &s, long long v) { s.limits.jsonDepth = int(v); }}},
        {"--keep-alive-seconds",
         {1, 30, [](Settings &s, long long v) { s.limits.keepAliveSeconds = int(v); }}},
        {"--connections",
         {1, 1000000, [](Settings &s, long long v) { s.limits.connections = int(v); }}},
        {"--connections-per-address",
         {1, 1000000, [](Settings &s, long long v) { s.limits.connectionsPerAddress = int(v); }}},
        {"--watchers-per-room",
         {1, 1000000, [](Settings &s, long long v) { s.limits.watchersPerRoom = int(v); }}},
    };
    return flags;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string> &arguments) {
    ParsedArguments parsed;
    Settings settings;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string &flag = arguments[k];
        if (flag == "--help" || flag == "-h") {
            parsed.help = true;
            return parsed;
        }
        if (flag == "--plain") {
            settings.isolated = false;
            continue;
        }
        if (k + 1 >= arguments.size()) {
            parsed.error =
                flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unknown argument " + flag;
            return parsed;
        }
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
        } else if (const auto found = numberFlags().find(flag); found != numberFlags().end()) {
            const auto number = wholeNumber(value, found->second.low, found->second.high);
            if (!number) {
                parsed.error = flag;
                parsed.error += " takes a whole number from " + std::to_string(found->second.low);
                parsed.error += " to " + std::to_string(found->second.high) + ", not " + value;
                return parsed;
            }
            found->second.set(settings, *number);
        } else {
            parsed.error = "unknown argument " + flag;
            return parsed;
        }
    }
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
    const Limits limits;
    return "usage: meadow-server --site DIR [--listen ADDRESS:PORT] [--database URL] [--plain]\n"
           "                     [--tls-cert FILE --tls-key FILE] [--room-days N] [limits...]\n"
           "Serves the page in DIR and the rooms API (/api/rooms) on one port.\n"
           "\n"
           "  --listen ADDRESS:PORT  where to listen (127.0.0.1:8000; port 0: any free port)\n"
           "  --site DIR             the built page's folder\n"
           "  --database URL         sqlite:PATH (sqlite:meadow.db) or postgresql://...\n"
           "  --plain                without the cross-origin isolation headers\n"
           "  --tls-cert FILE        HTTPS with this certificate (PEM, the chain after it)\n"
           "  --tls-key FILE         and this private key (PEM)\n"
           "  --room-days N          a room is deleted N days after its last series (" +
           std::to_string(limits.roomDays) +
           ")\n"
           "  --rooms-per-minute N   rooms one address may create a minute (" +
           std::to_string(limits.roomsPerMinute) +
           ")\n"
           "  --series-per-minute N  series one address may post a minute (" +
           std::to_string(limits.seriesPerMinute) +
           ")\n"
           "  --series-per-room N    series a room holds (" +
           std::to_string(limits.seriesPerRoom) +
           ")\n"
           "  --body-bytes N         the largest request body (" +
           std::to_string(limits.bodyBytes) +
           ")\n"
           "  --json-depth N         objects and arrays nested in a body (" +
           std::to_string(limits.jsonDepth) +
           ")\n"
           "  --keep-alive-seconds N an event stream's keep-alive comment (" +
           std::to_string(limits.keepAliveSeconds) +
           ")\n"
           "  --watchers-per-room N  event streams open on one room (" +
           std::to_string(limits.watchersPerRoom) +
           ")\n"
           "  --connections N        connections open at once (" +
           std::to_string(limits.connections) +
           ")\n"
           "  --connections-per-address N  of them from one address (" +
           std::to_string(limits.connectionsPerAddress) +
           ")\n"
           "  --help                 this text\n"
           "Prints the address it serves once it listens.\n";
}
