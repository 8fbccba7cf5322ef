#include "PostgresStore.h"

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Schema.h"

namespace {

// The channel the servers on one database tell each other a room's events on.
const char channel[] = "meadow_rooms";

// A query's result, cleared when it goes.
class Result {
  public:
    explicit Result(PGresult *result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *get() const { return result_; }
    int rows() const { return PQntuples(result_); }
    std::string text(int row, int column) const {
        return {PQgetvalue(result_, row, column), std::size_t(PQgetlength(result_, row, column))};
    }
    bool null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    std::int64_t number(int row, int column) const { return std::stoll(text(row, column)); }
    bool truth(int row, int column) const { return text(row, column) == "t"; }
    int changed() const { return std::atoi(PQcmdTuples(result_)); }

  private:
    PGresult *result_;
};

using Parameters = std::vector<std::optional<std::string>>;

// Runs `sql` with its parameters as text (nothing for NULL); throws with PostgreSQL's words.
std::unique_ptr<Result> run(PGconn *db, const std::string &sql, const Parameters &parameters = {}) {
    std::vector<const char *> values;
    for (const auto &parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    auto result = std::make_unique<Result>(PQexecParams(
        db, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result->get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(db));
    return result;
}

// A transaction rolled back unless committed.
class Transaction {
  public:
    explicit Transaction(PGconn *db) : db_(db) { run(db, "BEGIN"); }
    ~Transaction() {
        if (!done_) PQclear(PQexec(db_, "ROLLBACK"));
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit() {
        run(db_, "COMMIT");
        done_ = true;
    }

  private:
    PGconn *db_;
    bool done_ = false;
};

PGconn *connect(const std::string &url) {
    PGconn *db = PQconnectdb(url.c_str());
    if (PQstatus(db) != CONNECTION_OK) {
        const std::string reason = db ? PQerrorMessage(db) : "out of memory";
        PQfinish(db);
        // The address without a password that may be in it.
        throw std::runtime_error("cannot connect to PostgreSQL: " + reason);
    }
    // Quiet: the migrations' notices are no news.
    PQclear(PQexec(db, "SET client_min_messages = warning"));
    return db;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}
std::string truth(bool value) {
    return value ? "true" : "false";
}

}  // namespace

PostgresStore::PostgresStore(const std::string &url, int upToVersion) : url_(url) {
    db_ = connect(url);
    try {
        migrate(upToVersion);
    } catch (...) {
        PQfinish(db_);
        throw;
    }
}

PostgresStore::~PostgresStore() {
    stopListening();
    PQfinish(db_);
}

void PostgresStore::stopListening() {
    retry_.reset();  // its wait cancelled, while the io_context it belongs to is still there
    if (socket_) {
        boost::system::error_code ignored;
        socket_->cancel(ignored);
        socket_->release();  // the descriptor is libpq's, closed by PQfinish
        socket_.reset();
    }
    PQfinish(listening_);
    listening_ = nullptr;
    listener_ = nullptr;
}

void PostgresStore::migrate(int upToVersion) {
    Transaction transaction(db_);
    // One server migrates at a time; the others wait, then find nothing left to do.
    run(db_, "SELECT pg_advisory_xact_lock(7403281)");
    run(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (const schema::Migration &migration : schema::migrations()) {
        if (migration.version > upToVersion) break;
        if (schemaVersion() >= migration.version) continue;
        for (const std::string &statement : migration.statements) run(db_, statement);
        run(db_, "DELETE FROM schema_version");
        run(db_, "INSERT INTO schema_version (version) VALUES ($1)", {number(migration.version)});
    }
    transaction.commit();
}

int PostgresStore::schemaVersion() {
    return int(run(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version")->number(0, 0));
}

bool PostgresStore::createRoom(const Room &room) {
    return retried([&] {
        return run(db_,
                   "INSERT INTO rooms (code, title, host_key_hash, is_open, created_at_ms,"
                   " last_series_at_ms, series_count) VALUES ($1, $2, $3, $4, $5, $6, 0)"
                   " ON CONFLICT (code) DO NOTHING",
                   {room.code, room.title, room.hostKeyHash, truth(room.open),
                    number(room.createdAtMs), number(room.lastSeriesAtMs)})
                   ->changed() == 1;
    });
}

std::optional<Room> PostgresStore::room(const std::string &code) {
    return retried([&]() -> std::optional<Room> {
        const auto found = run(db_,
                               "SELECT code, title, host_key_hash, is_open, created_at_ms,"
                               " last_series_at_ms, series_count FROM rooms WHERE code = $1",
                               {code});
        if (found->rows() == 0) return std::nullopt;
        Room room;
        room.code = found->text(0, 0);
        room.title = found->text(0, 1);
        room.hostKeyHash = found->text(0, 2);
        room.open = found->truth(0, 3);
        room.createdAtMs = found->number(0, 4);
        room.lastSeriesAtMs = found->number(0, 5);
        room.seriesCount = int(found->number(0, 6));
        return room;
    });
}

Added PostgresStore::addSeries(const std::string &code, const StoredSeries &stored, int maxSeries) {
    return retried([&] {
        const Series &series = stored.series;
        Transaction transaction(db_);
        // The room's row locked until the end: another server's series for it waits its turn.
        const auto room =
            run(db_, "SELECT is_open, series_count FROM rooms WHERE code = $1 FOR UPDATE", {code});
        if (room->rows() == 0) return Added::NoRoom;
        const auto known =
            run(db_, "SELECT content FROM series WHERE room = $1 AND id = $2", {code, series.id});
        if (known->rows() == 1)
            return known->text(0, 0) == canonicalJson(series) ? Added::AlreadyStored
                                                              : Added::OtherContent;
        if (!room->truth(0, 0)) return Added::Closed;
        if (room->number(0, 1) >= maxSeries) return Added::Full;
        const std::string sequence =
            run(db_, "SELECT COALESCE(MAX(sequence), 0) + 1 FROM series WHERE room = $1", {code})
                ->text(0, 0);
        run(db_,
            "INSERT INTO series (room, id, sequence, player, date_time, received_at_ms, refresh_hz,"
            " browser, timer_precision, version, average, content)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12)",
            {code, series.id, sequence, series.player, series.dateTime, number(stored.receivedAtMs),
             series.refreshHz ? std::optional<std::string>(nlohmann::json(*series.refreshHz).dump())
                              : std::nullopt,
             series.browser, series.precision, series.version, number(stored.average),
             canonicalJson(series)});
        for (std::size_t k = 0; k < series.trials.size(); ++k) {
            const Trial &trial = series.trials[k];
            run(db_,
                "INSERT INTO trials (room, series_id, trial, result_ms, kind, input,"
                " hidden_or_lost_focus) VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {code, series.id, number(std::int64_t(k + 1)), number(trial.resultMs), trial.kind,
                 trial.input, truth(trial.hiddenOrLostFocus)});
        }
        run(db_,
            "UPDATE rooms SET series_count = series_count + 1, last_series_at_ms = $1 WHERE code = "
            "$2",
            {number(stored.receivedAtMs), code});
        transaction.commit();
        return Added::Stored;
    });
}

std::vector<StoredSeries> PostgresStore::seriesPage(const std::string &code,
                                                    std::int64_t afterSequence, int count) {
    return retried([&] {
        std::vector<StoredSeries> page;
        const auto found =
            run(db_,
                "SELECT id, sequence, player, date_time, received_at_ms, refresh_hz, browser,"
                " timer_precision, version, average FROM series"
                " WHERE room = $1 AND sequence > $2 ORDER BY sequence LIMIT $3",
                {code, number(afterSequence), number(count)});
        for (int row = 0; row < found->rows(); ++row) {
            StoredSeries stored;
            stored.series.id = found->text(row, 0);
            stored.sequence = found->number(row, 1);
            stored.series.player = found->text(row, 2);
            stored.series.dateTime = found->text(row, 3);
            stored.receivedAtMs = found->number(row, 4);
            if (!found->null(row, 5)) stored.series.refreshHz = std::stod(found->text(row, 5));
            stored.series.browser = found->text(row, 6);
            stored.series.precision = found->text(row, 7);
            stored.series.version = found->text(row, 8);
            stored.average = std::int32_t(found->number(row, 9));
            page.push_back(std::move(stored));
        }
        if (page.empty()) return page;
        const auto trials =
            run(db_,
                "SELECT trials.series_id, result_ms, kind, input, hidden_or_lost_focus FROM trials"
                " JOIN series ON series.room = trials.room AND series.id = trials.series_id"
                " WHERE trials.room = $1 AND series.sequence BETWEEN $2 AND $3"
                " ORDER BY series.sequence, trials.trial",
                {code, number(page.front().sequence), number(page.back().sequence)});
        std::size_t at = 0;
        for (int row = 0; row < trials->rows(); ++row) {
            const std::string id = trials->text(row, 0);
            while (at < page.size() && page[at].series.id != id) ++at;
            if (at == page.size()) break;
            Trial trial;
            trial.resultMs = std::int32_t(trials->number(row, 1));
            trial.kind = trials->text(row, 2);
            trial.input = trials->text(row, 3);
            trial.hiddenOrLostFocus = trials->truth(row, 4);
            page[at].series.trials.push_back(trial);
        }
        return page;
    });
}

bool PostgresStore::closeRoom(const std::string &code) {
    return retried([&] {
        return run(db_, "UPDATE rooms SET is_open = FALSE WHERE code = $1", {code})->changed() == 1;
    });
}

bool PostgresStore::deleteRoom(const std::string &code) {
    return retried(
        [&] { return run(db_, "DELETE FROM rooms WHERE code = $1", {code})->changed() == 1; });
}

bool PostgresStore::deleteSeries(const std::string &code, const std::string &id) {
    return retried([&] {
        Transaction transaction(db_);
        if (run(db_, "DELETE FROM series WHERE room = $1 AND id = $2", {code, id})->changed() != 1)
            return false;
        run(db_, "UPDATE rooms SET series_count = series_count - 1 WHERE code = $1", {code});
        transaction.commit();
        return true;
    });
}

int PostgresStore::deleteExpired(std::int64_t cutoffMs) {
    return retried([&] {
        return run(db_, "DELETE FROM rooms WHERE last_series_at_ms < $1", {number(cutoffMs)})
            ->changed();
    });
}

void PostgresStore::announce(const std::string &code, const std::string &event) {
    return retried([&] {
        // A code is six letters, so the first newline ends it.
        run(db_, "SELECT pg_notify($1, $2)", {std::string(channel), code + "\n" + event});
    });
}

void PostgresStore::listen(boost::asio::io_context &context, Listener listener) {
    listener_ = std::move(listener);
    context_ = &context;
    retry_ = std::make_unique<boost::asio::steady_timer>(context);
    listening_ = connect(url_);
    run(listening_, std::string("LISTEN ") + channel);
    socket_ =
        std::make_unique<boost::asio::posix::stream_descriptor>(context, PQsocket(listening_));
    waitForNotifications();
}

void PostgresStore::waitForNotifications() {
    socket_->async_wait(boost::asio::posix::stream_descriptor::wait_read,
                        [this](boost::system::error_code error) {
                            if (error) return;
                            if (PQconsumeInput(listening_) == 0) {
                                std::cerr << "meadow-server: PostgreSQL's events paused: "
                                          << PQerrorMessage(listening_);
                                return listenAgainLater();
                            }
                            while (PGnotify *note = PQnotifies(listening_)) {
                                const std::string text = note->extra;
                                PQfreemem(note);
                                const auto newline = text.find('\n');
                                if (newline != std::string::npos)
                                    listener_(text.substr(0, newline), text.substr(newline + 1));
                            }
                            waitForNotifications();
                        });
}

void PostgresStore::listenAgainLater() {
    // The database went away (a restart, say): the live events pause, and the listening
    // connection is made again each second until it is back. Events of the meantime are missed;
    // their series are stored and exported all the same.
    if (socket_) socket_->release();  // the descriptor is libpq's
    socket_.reset();
    retry_->expires_after(std::chrono::seconds(1));
    retry_->async_wait([this](boost::system::error_code error) {
        if (error) return;
        PQreset(listening_);
        PGresult *result = PQstatus(listening_) == CONNECTION_OK
                               ? PQexec(listening_, (std::string("LISTEN ") + channel).c_str())
                               : nullptr;
        const bool listening = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!listening) return listenAgainLater();
        socket_ = std::make_unique<boost::asio::posix::stream_descriptor>(*context_,
                                                                          PQsocket(listening_));
        waitForNotifications();
    });
}
