#ifndef MEADOW_SERVER_ROOMSAPI_H
#define MEADOW_SERVER_ROOMSAPI_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Http.h"
#include "RateLimiter.h"
#include "Settings.h"
#include "Store.h"

// Milliseconds since the epoch; a test passes a clock of its own.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClockMs();

// The rooms API under /api/rooms: a room collects the series of everyone who joins it, its host
// (who holds the key the room was made with) watches them come and exports them.
class RoomsApi {
  public:
    // `publish` sends a room's event to its watchers (on this server, or through the database to
    // every server). Store and settings are borrowed and outlive the API.
    // `scheme` is what the join address starts with, http or https.
    RoomsApi(Store &store, const Limits &limits, std::string scheme, Clock clock,
             std::function<void(const std::string &code, const std::string &event)> publish,
             std::function<void(const std::string &code)> roomGone);

    Reply answer(const Request &request);

    // Deletes the rooms whose time is up; returns how many.
    int sweepExpired();

    // A series event as an event stream sends it.
    static std::string seriesEvent(const StoredSeries &stored);

  private:
    Reply createRoom(const Request &request);
    Reply postSeries(const Request &request, const std::string &code);
    Reply showRoom(const Request &request, const std::string &code);
    Reply exportTrials(const Request &request, const Room &room, bool csv);
    Reply closeRoom(const Request &request, const Room &room);
    Reply deleteRoom(const Request &request, const Room &room);
    Reply deleteSeries(const Request &request, const Room &room, const std::string &id);

    // The room with `code` while it has not expired (an expired one is deleted on the way).
    std::optional<Room> liveRoom(const std::string &code);
    // Nothing when the request carries the room's host key, otherwise the 401 or 403.
    std::optional<Reply> refusedHost(const Request &request, const Room &room);
    std::int64_t expiryMs() const;

    Store &store_;
    const Limits &limits_;
    std::string scheme_;
    Clock clock_;
    std::function<void(const std::string &, const std::string &)> publish_;
    std::function<void(const std::string &)> roomGone_;
    RateLimiter roomCreations_;
    RateLimiter seriesPosts_;
};

#endif
