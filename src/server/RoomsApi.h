#ifndef MEADOW_SERVER_ROOMSAPI_H
#define MEADOW_SERVER_ROOMSAPI_H

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Http.h"
#include "RateLimiter.h"
#include "SeriesWriter.h"
#include "Settings.h"
#include "Store.h"

// Milliseconds since the epoch; a test passes a clock of its own.
using Clock = std::function<std::int64_t()>;
std::int64_t systemClockMs();

// The rooms API under /api/rooms: a room collects the series of everyone who joins it, its host
// (who holds the key the room was made with) watches them come and exports them.
class RoomsApi {
  public:
    // `roomGone` tells a room's watchers (on this server, or through the database on every
    // server) that it is gone; a series' event goes with its commit (Store::addSeries). Context,
    // store and settings are borrowed and outlive the API; posted series are stored on a thread
    // of the API's own and answered on the context's.
    // `scheme` is what the join address starts with, http or https.
    RoomsApi(boost::asio::io_context &context, Store &store, const Limits &limits,
             std::string scheme, Clock clock,
             std::function<void(const std::string &code)> roomGone);

    Reply answer(const Request &request);

    // Deletes the rooms whose time is up; returns how many.
    int sweepExpired();

    // A series event as an event stream sends it.
    static std::string seriesEvent(const StoredSeries &stored);

  private:
    Reply createRoom(const Request &request);
    Reply postSeries(const Request &request, const std::string &code);
    // A posted series' answer once the store is done with it: `added`, or nothing (`fault`).
    Reply seriesAnswer(unsigned version, const std::string &code, const std::string &id,
                       std::int32_t average, std::optional<Added> added, const std::string &fault);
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
    std::function<void(const std::string &)> roomGone_;
    RateLimiter roomCreations_;
    RateLimiter seriesPosts_;
    SeriesWriter writer_;  // last: its outcomes come back to the rest
};

#endif
