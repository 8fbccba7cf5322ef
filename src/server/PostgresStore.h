#ifndef MEADOW_SERVER_POSTGRESSTORE_H
#define MEADOW_SERVER_POSTGRESSTORE_H

#include <libpq-fe.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "Store.h"

// The store on PostgreSQL through libpq: the same schema as SQLite's, for several servers on one
// database. A batch of series locks its rooms' rows while it is added, so that two servers never
// give two series one place or fill a room past its limit; events go between the servers by
// NOTIFY, a stored series' with its commit. Series are added on a connection of their own.
class PostgresStore : public Store {
  public:
    // Connects to `url` (postgresql://...) and migrates the database to `upToVersion`.
    PostgresStore(const std::string &url, int upToVersion);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore &) = delete;
    PostgresStore &operator=(const PostgresStore &) = delete;

    bool createRoom(const Room &room) override;
    std::optional<Room> room(const std::string &code) override;
    using Store::addSeries;
    std::vector<Added> addSeries(const std::vector<SeriesPost> &posts) override;
    std::vector<StoredSeries> seriesPage(const std::string &code, std::int64_t afterSequence,
                                         int count) override;
    bool closeRoom(const std::string &code) override;
    bool deleteRoom(const std::string &code) override;
    bool deleteSeries(const std::string &code, const std::string &id) override;
    int deleteExpired(std::int64_t cutoffMs) override;
    int schemaVersion() override;
    void listen(boost::asio::io_context &context, Listener listener) override;
    void stopListening() override;
    void announce(const std::string &code, const std::string &event) override;

  private:
    // Runs `query`; when the connection turns out lost (PostgreSQL restarted, say), connects again
    // and runs it once more: each call is one transaction, and a series stored after all is
    // recognised by its id.
    template <class Query>
    static auto retried(PGconn *db, Query &&query) -> decltype(query()) {
        try {
            return query();
        } catch (const std::runtime_error &) {
            if (PQstatus(db) == CONNECTION_OK) throw;
            PQreset(db);
            if (PQstatus(db) != CONNECTION_OK) throw;
            return query();
        }
    }
    template <class Query>
    auto retried(Query &&query) -> decltype(query()) {
        return retried(db_, std::forward<Query>(query));
    }
    void migrate(int upToVersion);
    void listenAgainLater();
    void waitForNotifications();

    std::string url_;
    PGconn *db_ = nullptr;         // owned: the queries
    PGconn *writer_ = nullptr;     // owned: addSeries()'s
    PGconn *listening_ = nullptr;  // owned: LISTEN, watched on the io_context
    std::unique_ptr<boost::asio::posix::stream_descriptor> socket_;  // listening_'s, not owned
    std::unique_ptr<boost::asio::steady_timer> retry_;               // LISTEN again after a loss
    boost::asio::io_context *context_ = nullptr;                     // borrowed, from listen()
    Listener listener_;
};

#endif
