#ifndef MEADOW_SERVER_STORE_H
#define MEADOW_SERVER_STORE_H

#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Series.h"

// A room as the store keeps it.
struct Room {
    std::string code;
    std::string title;
    std::string hostKeyHash;  // SHA-256 of the host key, hex; the key itself is never kept
    bool open = true;
    std::int64_t createdAtMs = 0;
    std::int64_t lastSeriesAtMs = 0;  // the creation time until a series comes
    int seriesCount = 0;
};

// A stored series with what the server adds to it.
struct StoredSeries {
    Series series;
    std::int64_t sequence = 0;  // its place in its room, in the order received
    std::int64_t receivedAtMs = 0;
    std::int32_t average = 0;  // worked out here, never taken from the client
};

// What came of adding a series.
enum class Added { Stored, AlreadyStored, OtherContent, NoRoom, Closed, Full };

// A series on its way to a room, with what the store checks it against.
struct SeriesPost {
    std::string code;
    StoredSeries stored;  // its sequence is the store's to give
    int maxSeries = 0;    // a room with this many is full
    // A room whose last series (or creation) came before this has expired: it counts as gone.
    std::int64_t expiredBeforeMs = 0;
    std::string event;  // what the room's watchers get once it is stored; nothing when empty
};

// Where rooms and their series live: an SQLite file or a PostgreSQL database, the same schema
// (Schema.h) on both. Every call is one transaction. addSeries() goes on a connection of its own,
// so that one thread (the server's SeriesWriter) may store series while the io_context's thread
// makes every other call.
class Store {
  public:
    virtual ~Store() = default;

    // Adds a room; false when its code is taken already.
    virtual bool createRoom(const Room &room) = 0;
    virtual std::optional<Room> room(const std::string &code) = 0;

    // Adds each series to its room, in order, as if one after another: to an open room with
    // fewer than its `maxSeries`; a series whose id the room has already (or had earlier in
    // `posts`) is compared by content and not added again. All in one transaction, one flush to
    // the disk: every outcome holds once it returns, and when it throws nothing is stored. The
    // event of each series stored is announced once it is committed, and only then.
    virtual std::vector<Added> addSeries(const std::vector<SeriesPost> &posts) = 0;
    // One series, announced to nobody.
    Added addSeries(const std::string &code, const StoredSeries &stored, int maxSeries);

    // Up to `count` of a room's series after `afterSequence`, in order.
    virtual std::vector<StoredSeries> seriesPage(const std::string &code,
                                                 std::int64_t afterSequence, int count) = 0;

    // Each false when there was no such room (or series).
    virtual bool closeRoom(const std::string &code) = 0;
    virtual bool deleteRoom(const std::string &code) = 0;
    virtual bool deleteSeries(const std::string &code, const std::string &id) = 0;

    // Deletes the rooms whose last series (or creation) is before `cutoffMs`; returns how many.
    virtual int deleteExpired(std::int64_t cutoffMs) = 0;

    // The schema version the store is at.
    virtual int schemaVersion() = 0;

    // A room's events reach the watchers of every server on the store: announce() sends one (an
    // empty event: the room is gone), and the listener given to listen() receives each, this
    // server's own included, on `context`. A store only one server opens hands them straight
    // back; PostgreSQL passes them by NOTIFY to every server that LISTENs.
    using Listener = std::function<void(const std::string &code, const std::string &event)>;
    virtual void listen(boost::asio::io_context &context, Listener listener) = 0;
    // Before the io_context goes: the listener is told nothing more.
    virtual void stopListening() = 0;
    virtual void announce(const std::string &code, const std::string &event) = 0;
};

// Opens the store a --database URL names, migrating it to `upToVersion` (the latest by default;
// a test asks for an older one); throws std::runtime_error with the reason when it cannot.
std::unique_ptr<Store> openStore(const std::string &url, int upToVersion = -1);

#endif
