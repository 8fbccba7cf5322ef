/*
 * Grants or delays a request by its address's count in the current window, which restarts if the
 * clock steps back.
 */
#include "RateLimiter.h"

int RateLimiter::secondsToWait(const std::string &address, std::int64_t nowMs) {
    if (windows_.size() >= tracked_ && windows_.find(address) == windows_.end()) {
        for (auto it = windows_.begin(); it != windows_.end();)
            it = nowMs - it->second.startMs >= windowMs ? windows_.erase(it) : std::next(it);
        if (windows_.size() >= tracked_) windows_.clear();
    }
    Window &window = windows_[address];
    if (nowMs - window.startMs >= windowMs || nowMs < window.startMs) window = Window{nowMs, 0};
    if (window.count < perMinute_) {
        ++window.count;
        return 0;
    }
    const std::int64_t left = window.startMs + windowMs - nowMs;
    // Rounded up, so 1 ms left gives 1 s: 0 would mean go ahead.
    return int((left + 999) / 1000);
}
