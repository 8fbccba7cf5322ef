#ifndef MEADOW_SERVER_SQLITESTORE_H
#define MEADOW_SERVER_SQLITESTORE_H

#include <sqlite3.h>

#include "Store.h"

// The embedded store: one SQLite file, in WAL mode, opened by one server. Series are added on
// a connection of their own, the writer's; everything else goes on the other.
class SqliteStore : public Store {
  public:
    // Opens (or creates) the file at `path` and migrates it to `upToVersion`.
    SqliteStore(const std::string &path, int upToVersion);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore &) = delete;
    SqliteStore &operator=(const SqliteStore &) = delete;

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
    // The listener is called on `context`'s thread; so must announce() be.
    void listen(boost::asio::io_context &context, Listener listener) override {
        context_ = &context;
        listener_ = std::move(listener);
    }
    void stopListening() override { listener_ = nullptr; }
    void announce(const std::string &code, const std::string &event) override {
        if (listener_) listener_(code, event);
    }

  private:
    void execute(const std::string &sql);
    void migrate(int upToVersion);

    sqlite3 *db_ = nullptr;      // owned; closed in the destructor
    sqlite3 *writer_ = nullptr;  // owned, addSeries()'s; closed in the destructor
    // Borrowed, from listen(): where the series' events go once committed. Set before the
    // writer's first batch (the server listens before it serves), never changed after.
    boost::asio::io_context *context_ = nullptr;
    Listener listener_;
};

#endif
