#ifndef MEADOW_BENCH_ROOMSCLIENT_H
#define MEADOW_BENCH_ROOMSCLIENT_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// What the server benchmarks share: one blocking request, a room, a series as a page posts it,
// and the order statistics they report.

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
