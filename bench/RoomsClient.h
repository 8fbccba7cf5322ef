#ifndef MEADOW_BENCH_ROOMSCLIENT_H
#define MEADOW_BENCH_ROOMSCLIENT_H

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// What the server benchmarks share: their flags, one blocking request, a room, a series as a page
// posts it, and the order statistics they report.

// What each flag (--name VALUE) does with its value.
using Flags = std::map<std::string, std::function<void(const std::string &value)>>;
// Applies the arguments' flags in order; false, having told `program`'s usage, for an unknown
// flag, one without a value, or a value its flag cannot take.
bool parseFlags(const std::string &program, int argc, char **argv, const Flags &flags);

// The open-files limit raised to the hard limit, which it returns: a socket for each connection
// here and in the server, which inherits it.
unsigned long long allowEveryFile();

struct Answer {
    int status = 0;  // 0 when no whole answer came
    std::string body;
};

// One request on a connection of its own to 127.0.0.1:port, bounded by `seconds`.
Answer request(unsigned short port, const std::string &method, const std::string &target,
               const std::string &body = "", const std::string &hostKey = "", int seconds = 60);

struct Room {
    std::string code;
    std::string hostKey;
};
// Throws std::runtime_error when the server makes none.
Room makeRoom(unsigned short port);

// A random version-4 UUID, as the page makes a series' id.
std::string seriesId(std::mt19937_64 &random);

// A valid series as the page posts it, its five results from `random`.
std::string seriesBody(const std::string &id, const std::string &player, std::mt19937_64 &random);

// The q-quantile (0..1) of `values` by the nearest rank; 0 when there are none.
double quantile(std::vector<double> values, double q);

// Now on the steady clock, in milliseconds.
double nowMs();

#endif
