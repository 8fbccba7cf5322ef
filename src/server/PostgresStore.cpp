/*
 * Stores rooms, series and trials in PostgreSQL over three connections: one for general queries,
 * one for adding series and one for listening. Calls that read or change rooms wrap their
 * statements in retried() and go through run(), which turns an error status into an exception;
 * Transaction rolls back when that exception passes. addSeries() locks, plans and writes a whole
 * batch with array parameters. Events leave as NOTIFY messages, and each listening server, the
 * sender included, gets them back through waitForNotifications() and hands them to its listener.
 * stopListening() has to run before the io_context goes.
 */
#include "PostgresStore.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "Schema.h"
#include "SeriesBatch.h"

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
    // A NULL reads as an empty string here, so a column that may be NULL is asked with null()
    // first.
    std::string text(int row, int column) const {
        return {PQgetvalue(result_, row, column), std::size_t(PQgetlength(result_, row, column))};
    }
    bool null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
    // Throws on an empty string, and so on NULL: schemaVersion() avoids that with COALESCE,
    // addSeries() with null().
    std::int64_t number(int row, int column) const { return std::stoll(text(row, column)); }
    bool truth(int row, int column) const { return text(row, column) == "t"; }
    // PQcmdTuples() gives the affected rows as text, empty for statements that count none, which
    // atoi() turns into 0.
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
    // Owned before its status is looked at, so the throw below still clears it.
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
        // Sent with PQexec() and its result dropped: run() could throw, and this destructor may be
        // running because of an exception already. PQclear() accepts the null that a failed call
        // can return.
        if (!done_) PQclear(PQexec(db_, "ROLLBACK"));
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit() {
        // done_ is set only after COMMIT succeeds, so a failed commit still gets a ROLLBACK.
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
        // Copied before PQfinish(), which frees the message along with the connection.
        const std::string reason = db ? PQerrorMessage(db) : "out of memory";
        PQfinish(db);
        // The address without a password that may be in it.
        throw std::runtime_error("cannot connect to PostgreSQL: " + reason);
    }
    // Quiet: the migrations' notices are no news.
    PQclear(PQexec(db, "SET client_min_messages = warning"));
    // The foreign keys' checks planned for the tables as they are at each use: a plan kept from
    // while a table was small scans it whole ever after (a fresh database's first 20,000 series
    // took 80 s to store instead of 5 s).
    PQclear(PQexec(db, "SET plan_cache_mode = force_custom_plan"));
    return db;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}
std::string truth(bool value) {
    return value ? "true" : "false";
}

// An array parameter as PostgreSQL reads one in text, each element quoted (NULL for nothing): a
// batch's rows go in one statement, a column to an array, unnest() making rows of them again.
std::string array(const std::vector<std::optional<std::string>> &elements) {
    std::string text = "{";
    for (const auto &element : elements) {
        // Anything past the opening brace means an element is there already, since even an empty
        // string adds its two quotes.
        if (text.size() > 1) text += ',';
        if (!element) {
            // Unquoted, this is SQL NULL; the word NULL as a value gets quotes and stays text.
            text += "NULL";
            continue;
        }
        text += '"';
        for (const char c : *element) {
            // Inside quotes only a quote and a backslash need escaping; commas and braces stand as
            // they are. The elements a"b and nothing give {"a\"b",NULL}.
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

// The columns of a batch's rows, filled row by row.
class Columns {
  public:
    // count must be at least 1: add() takes a remainder by it and rows() reads the first column.
    explicit Columns(std::size_t count) : columns_(count) {}
    Columns &add(std::optional<std::string> value) {
        // Values go round the columns in turn: with 3 columns the fifth value has at_ 4, and 4 % 3
        // puts it in column 1, row 1, both counted from 0. One value left out would shift
        // everything after it, so a missing value is added as nullopt.
        columns_[at_++ % columns_.size()].push_back(std::move(value));
        return *this;
    }
    std::size_t rows() const { return columns_.front().size(); }
    Parameters arrays() const {
        Parameters arrays;
        for (const auto &column : columns_) arrays.emplace_back(array(column));
        return arrays;
    }

  private:
    std::vector<std::vector<std::optional<std::string>>> columns_;
    std::size_t at_ = 0;
};

}  // namespace

PostgresStore::PostgresStore(const std::string &url, int upToVersion) : url_(url) {
    db_ = connect(url);
    // A constructor that throws gets no destructor call, so db_ is closed here if the migration or
    // the second connection fails.
    try {
        migrate(upToVersion);
        writer_ = connect(url);
    } catch (...) {
        PQfinish(db_);
        throw;
    }
}

PostgresStore::~PostgresStore() {
    stopListening();
    PQfinish(writer_);
    PQfinish(db_);
}

// May be called again, or without listen(): the pointers are null then, and PQfinish() does
// nothing with null.
void PostgresStore::stopListening() {
    retry_.reset();  // its wait cancelled, while the io_context it belongs to is still there
    if (socket_) {
        boost::system::error_code ignored;
        // Ends the pending wait with an error, on which the handler in waitForNotifications()
        // returns at once.
        socket_->cancel(ignored);
        socket_->release();  // the descriptor is libpq's, closed by PQfinish
        socket_.reset();
    }
    PQfinish(listening_);
    listening_ = nullptr;
    listener_ = nullptr;
}

void PostgresStore::migrate(int upToVersion) {
    // All the migrations share this transaction, so a statement that fails undoes the whole run,
    // the version row included, and the advisory lock goes with it.
    Transaction transaction(db_);
    // One server migrates at a time; the others wait, then find nothing left to do.
    run(db_, "SELECT pg_advisory_xact_lock(7403281)");
    run(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (const schema::Migration &migration : schema::migrations()) {
        // Expects the migrations in rising order of version. With the database at 2 and
        // upToVersion 3, versions 1 and 2 are skipped, 3 runs and 4 ends the loop.
        if (migration.version > upToVersion) break;
        if (schemaVersion() >= migration.version) continue;
        for (const std::string &statement : migration.statements) run(db_, statement);
        run(db_, "DELETE FROM schema_version");
        run(db_, "INSERT INTO schema_version (version) VALUES ($1)", {number(migration.version)});
    }
    transaction.commit();
}

int PostgresStore::schemaVersion() {
    // With no row yet MAX gives NULL, which COALESCE turns into 0.
    return int(run(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version")->number(0, 0));
}

bool PostgresStore::createRoom(const Room &room) {
    // A code already taken inserts nothing and changes 0 rows; the false result tells
    // RoomsApi::createRoom() to draw another.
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

std::vector<Added> PostgresStore::addSeries(const std::vector<SeriesPost> &posts) {
    // retried() is given writer_, the connection used below. The transaction lives inside the
    // lambda, so it has rolled back before retried() looks at the connection and perhaps runs the
    // whole batch again.
    return retried(writer_, [&] {
        PGconn *db = writer_;
        Transaction transaction(db);
        // A statement a step, however many series: the rooms' rows locked until the commit, in
        // code order (another server's batch for one of them waits its turn), then what they
        // hold already.
        std::vector<std::optional<std::string>> codes, ids, idRooms;
        for (const std::string &code : roomsOf(posts)) codes.emplace_back(code);
        for (const SeriesPost &post : posts) {
            idRooms.emplace_back(post.code);
            ids.emplace_back(post.stored.series.id);
        }
        std::map<std::string, RoomBefore> rooms;
        // Under PostgreSQL's default isolation each statement sees what was committed before it
        // began. Places and stored ids are read after this lock is held, so they include whatever
        // the batch it waited for has committed; read earlier, they could be out of date and give
        // two series one place. A code without a room gets no entry in rooms.
        const auto locked = run(db,
                                "SELECT code, is_open, series_count, last_series_at_ms FROM rooms"
                                " WHERE code = ANY($1::text[]) ORDER BY code FOR UPDATE",
                                {array(codes)});
        for (int row = 0; row < locked->rows(); ++row)
            rooms[locked->text(row, 0)] = RoomBefore{locked->truth(row, 1), locked->number(row, 2),
                                                     0, locked->number(row, 3)};
        // A room's highest place read from the end of its index, however many series it holds.
        const auto last = run(db,
                              "SELECT code, (SELECT MAX(sequence) FROM series WHERE room = code)"
                              " FROM unnest($1::text[]) AS code",
                              {array(codes)});
        // MAX is NULL for a room without series, whose lastSequence stays 0; the count() test
        // keeps operator[] from making an entry for a code without a room.
        for (int row = 0; row < last->rows(); ++row)
            if (!last->null(row, 1) && rooms.count(last->text(row, 0)))
                rooms[last->text(row, 0)].lastSequence = last->number(row, 1);
        std::map<std::pair<std::string, std::string>, std::string> known;
        const auto found = run(db,
                               "SELECT series.room, series.id, content FROM series"
                               " JOIN unnest($1::text[], $2::text[]) AS wanted (room, id)"
                               " ON series.room = wanted.room AND series.id = wanted.id",
                               {array(idRooms), array(ids)});
        for (int row = 0; row < found->rows(); ++row)
            known[{found->text(row, 0), found->text(row, 1)}] = found->text(row, 2);

        const SeriesBatch batch = planSeries(posts, rooms, known);
        // Nothing to write: the transaction rolls back on leaving, which frees the rooms' rows.
        if (batch.inserts.empty()) return batch.outcomes;
        // The widths must match the column lists of the inserts below, and each row is added in
        // the order of those lists, since SELECT * pairs them by position.
        Columns series(12), trials(7), events(1);
        for (const SeriesBatch::Insert &insert : batch.inserts) {
            const SeriesPost &post = posts[insert.post];
            const Series &one = post.stored.series;
            // refreshHz goes through the JSON library for a short text that reads back as the same
            // double; std::to_string() would cut it to six decimals. An absent one is stored as
            // NULL.
            series.add(post.code)
                .add(one.id)
                .add(number(insert.sequence))
                .add(one.player)
                .add(one.dateTime)
                .add(number(post.stored.receivedAtMs))
                .add(one.refreshHz
                         ? std::optional<std::string>(nlohmann::json(*one.refreshHz).dump())
                         : std::nullopt)
                .add(one.browser)
                .add(one.precision)
                .add(one.version)
                .add(number(post.stored.average))
                .add(insert.content);
            // Trials are numbered from 1, the order seriesPage() reads them back in.
            for (std::size_t k = 0; k < one.trials.size(); ++k)
                trials.add(post.code)
                    .add(one.id)
                    .add(number(std::int64_t(k + 1)))
                    .add(number(one.trials[k].resultMs))
                    .add(one.trials[k].kind)
                    .add(one.trials[k].input)
                    .add(truth(one.trials[k].hiddenOrLostFocus));
            // A code is six letters, so the first newline ends it.
            if (!post.event.empty()) events.add(post.code + "\n" + post.event);
        }
        run(db,
            "INSERT INTO series (room, id, sequence, player, date_time, received_at_ms, refresh_hz,"
            " browser, timer_precision, version, average, content)"
            " SELECT * FROM unnest($1::text[], $2::text[], $3::bigint[], $4::text[], $5::text[],"
            " $6::bigint[], $7::double precision[], $8::text[], $9::text[], $10::text[],"
            " $11::integer[], $12::text[])",
            series.arrays());
        run(db,
            "INSERT INTO trials (room, series_id, trial, result_ms, kind, input,"
            " hidden_or_lost_focus) SELECT * FROM unnest($1::text[], $2::text[], $3::integer[],"
            " $4::integer[], $5::text[], $6::text[], $7::boolean[])",
            trials.arrays());
        Columns changed(3);
        for (const SeriesBatch::RoomAfter &room : batch.rooms)
            changed.add(room.code).add(number(room.added)).add(number(room.lastSeriesAtMs));
        run(db,
            "UPDATE rooms SET series_count = series_count + changed.added,"
            " last_series_at_ms = changed.at FROM unnest($1::text[], $2::integer[], $3::bigint[])"
            " AS changed (code, added, at) WHERE rooms.code = changed.code",
            changed.arrays());
        // Sent by PostgreSQL when the transaction commits, and not at all when it does not.
        if (events.rows() > 0)
            run(db, "SELECT pg_notify($1, event) FROM unnest($2::text[]) AS event",
                {std::string(channel), events.arrays().front()});
        transaction.commit();
        return batch.outcomes;
    });
}

// Pages by place rather than by offset: the caller passes the last sequence it has seen, so series
// deleted between two calls shift nothing.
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
        // front() and back() below need at least one series.
        if (page.empty()) return page;
        const auto trials =
            run(db_,
                "SELECT trials.series_id, result_ms, kind, input, hidden_or_lost_focus FROM trials"
                " JOIN series ON series.room = trials.room AND series.id = trials.series_id"
                " WHERE trials.room = $1 AND series.sequence BETWEEN $2 AND $3"
                " ORDER BY series.sequence, trials.trial",
                {code, number(page.front().sequence), number(page.back().sequence)});
        // Both lists run in sequence order, so at only moves forward. For series A and B with
        // trials A, A, B it stays at 0 twice and then steps to 1; a series without trials is
        // passed over.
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
        // Counts the matched row even if it was closed already, so false means no such room.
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
        // In the same transaction as the delete, so that count and rows change together; an id not
        // found has returned above, without a commit.
        run(db_, "UPDATE rooms SET series_count = series_count - 1 WHERE code = $1", {code});
        transaction.commit();
        return true;
    });
}

int PostgresStore::deleteExpired(std::int64_t cutoffMs) {
    return retried([&] {
        // Strictly before: a room whose last series came at cutoffMs exactly is kept, as in
        // RoomsApi::liveRoom().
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
    // Wraps libpq's descriptor just to wait on it; the reading is left to libpq.
    socket_ =
        std::make_unique<boost::asio::posix::stream_descriptor>(context, PQsocket(listening_));
    waitForNotifications();
}

void PostgresStore::waitForNotifications() {
    // Each async_wait() reports once, so the handler starts the next one itself, except after
    // cancellation or a lost connection.
    socket_->async_wait(boost::asio::posix::stream_descriptor::wait_read,
                        [this](boost::system::error_code error) {
                            if (error) return;
                            if (PQconsumeInput(listening_) == 0) {
                                std::cerr << "meadow-server: PostgreSQL's events paused: "
                                          << PQerrorMessage(listening_);
                                return listenAgainLater();
                            }
                            // Taken until none is left: messages already read into libpq's buffer
                            // would not make the socket readable again, and would sit there until
                            // the next one came.
                            while (PGnotify *note = PQnotifies(listening_)) {
                                const std::string text = note->extra;
                                PQfreemem(note);
                                const auto newline = text.find('\n');
                                // Split at the first newline: CODE, newline, event text gives the
                                // listener its two arguments. Later newlines stay in the event,
                                // and a payload without one is ignored.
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
    // Must be gone before PQreset() below, which closes the old descriptor and opens another.
    socket_.reset();
    retry_->expires_after(std::chrono::seconds(1));
    retry_->async_wait([this](boost::system::error_code error) {
        if (error) return;
        PQreset(listening_);
        // A new session has no subscriptions, so LISTEN is sent again; null stands for a
        // connection still down.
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
