#ifndef MEADOW_SERVER_RATELIMITER_H
#define MEADOW_SERVER_RATELIMITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// At most `perMinute` requests of one kind from each client address in each minute, counted in
// fixed one-minute windows, so that a flood from one address slows nobody else.
class RateLimiter {
  public:
    // `tracked` bounds the addresses remembered at once: past it, the windows that have ended are
    // forgotten, and if none has, every address starts afresh (a flood of addresses is no reason
    // to run out of memory).
    RateLimiter(int perMinute, std::size_t tracked) : perMinute_(perMinute), tracked_(tracked) {}

    // 0 when `address` may go ahead at `nowMs` (and counts it), otherwise the seconds until it may.
    int secondsToWait(const std::string &address, std::int64_t nowMs);

  private:
    struct Window {
        std::int64_t startMs = 0;
        int count = 0;
    };
    static constexpr std::int64_t windowMs = 60 * 1000;
    int perMinute_;
    std::size_t tracked_;
    std::unordered_map<std::string, Window> windows_;
};

#endif
