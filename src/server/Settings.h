#ifndef MEADOW_SERVER_SETTINGS_H
#define MEADOW_SERVER_SETTINGS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Every limit the server keeps, with its default; each has a flag of the same name
// (--rooms-per-minute and so on, see usage()).
struct Limits {
    int roomsPerMinute = 10;                // room creations per client address
    int seriesPerMinute = 60;               // series posts per client address
    int seriesPerRoom = 10000;              // after that a room is full
    std::size_t bodyBytes = 16 * 1024;      // a request's body
    std::size_t headerBytes = 16 * 1024;    // a request's start line and headers
    int jsonDepth = 8;                      // objects and arrays inside one another in a body
    int roomDays = 30;                      // a room expires this long after its last series
    int keepAliveSeconds = 15;              // an event stream's comment line when nothing else goes
    int idleSeconds = 30;                   // a connection that sends no request is closed
    int watchersPerRoom = 1000;             // event streams open on one room
    int connections = 10000;                // open at once, beyond which new ones are closed
    int connectionsPerAddress = 2000;       // open at once from one client address
    std::size_t watcherBacklog = 256;       // events queued for a watcher that reads too slowly
    std::size_t trackedAddresses = 100000;  // addresses the rate limits remember at once
    std::uint64_t fileBytes = 256u << 20;   // the largest site file served (the build's is ~5 MB)
    int exportPageSeries = 200;             // series read from the store per exported chunk
};

// What the command line sets.
struct Settings {
    std::string listenAddress = "127.0.0.1";
    unsigned short listenPort = 8000;
    std::string site;                           // the folder served at /
    std::string database = "sqlite:meadow.db";  // sqlite:PATH or postgresql://...
    bool isolated = true;                // false (--plain): no cross-origin isolation headers
    std::string tlsCertificate, tlsKey;  // PEM files: HTTPS instead of HTTP when given
    Limits limits;
};

// The settings the arguments give, or an error message; `help` is set for --help.
struct ParsedArguments {
    std::optional<Settings> settings;
    std::string error;
    bool help = false;
};
ParsedArguments parseArguments(const std::vector<std::string> &arguments);

// The --help text.
std::string usage();

#endif
