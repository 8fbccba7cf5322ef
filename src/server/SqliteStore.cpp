/*
 * Keeps rooms, their series and the trials of each series in SQLite, through two small wrappers
 * that finalize statements and roll back unfinished transactions when an exception passes. A
 * failed prepare, bind or step throws std::runtime_error with SQLite's own message. The schema is
 * migrated on the first connection before the second is opened. A batch of series reads what it
 * needs, has planSeries() decide the outcomes, writes the planned rows and commits, all under one
 * write lock; only then are its events posted to the io_context. Pages are read back with two
 * queries, whose rows are merged in sequence order.
 */
#include "SqliteStore.h"

#include <boost/asio/post.hpp>
#include <map>
#include <stdexcept>

#include "Schema.h"
#include "SeriesBatch.h"

namespace {

// One prepared statement, finalized when it goes; bind() takes the parameters in order.
class Statement {
  public:
    // Compiles only the first statement in `sql`, as the rest of the text is not asked for. When
    // preparing fails, SQLite leaves the handle null, so throwing here, where the destructor will
    // not run, leaks nothing.
    Statement(sqlite3 *db, const std::string &sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters count from 1, so `bound_` is raised before use. SQLITE_TRANSIENT makes SQLite
    // copy the bytes at once, so a temporary string may be bound.
    Statement &bind(const std::string &text) {
        check(sqlite3_bind_text(statement_, ++bound_, text.data(), int(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement &bind(std::int64_t number) {
        check(sqlite3_bind_int64(statement_, ++bound_, number));
        return *this;
    }
    Statement &bind(const std::optional<double> &number) {
        check(number ? sqlite3_bind_double(statement_, ++bound_, *number)
                     : sqlite3_bind_null(statement_, ++bound_));
        return *this;
    }
    // Steps once: true while there is a row.
    bool step() {
        const int status = sqlite3_step(statement_);
        if (status == SQLITE_ROW) return true;
        if (status == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    void run() {
        while (step()) continue;
    }
    // Ready to run again with new parameters: a batch prepares each statement once.
    Statement &reset() {
        // The status is ignored because it only repeats the last step's error, which step() has
        // thrown already. The reset must come before any bind, as SQLite refuses to bind to a
        // statement still in the middle of its rows.
        sqlite3_reset(statement_);
        check(sqlite3_clear_bindings(statement_));
        // Without this the next bind would go on after the last parameter, to number 3 of 2, say,
        // and fail.
        bound_ = 0;
        return *this;
    }
    std::string text(int column) {
        // The text is fetched before its length, since fetching may convert the value and change
        // its size. The bytes belong to SQLite until the next step or reset, hence the copy; NULL
        // becomes an empty string.
        const auto *bytes = sqlite3_column_text(statement_, column);
        return bytes ? std::string(reinterpret_cast<const char *>(bytes),
                                   std::size_t(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    std::int64_t number(int column) { return sqlite3_column_int64(statement_, column); }
    std::optional<double> real(int column) {
        // sqlite3_column_double() gives 0.0 for NULL, so the type is asked first to keep a missing
        // number apart from a real zero.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_double(statement_, column);
    }

  private:
    void check(int status) {
        if (status != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3 *db_;
    sqlite3_stmt *statement_ = nullptr;
    int bound_ = 0;
};

// A transaction rolled back unless committed.
class Transaction {
  public:
    // IMMEDIATE takes the write lock at the start, so nothing read inside the transaction can be
    // changed by another connection before the commit. If BEGIN throws, the destructor does not
    // run and no ROLLBACK is sent.
    explicit Transaction(sqlite3 *db) : db_(db) { Statement(db, "BEGIN IMMEDIATE").run(); }
    ~Transaction() {
        // Goes through sqlite3_exec() with its status ignored, because Statement could throw, and
        // this may run while another exception is unwinding.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit() {
        Statement(db_, "COMMIT").run();
        // Reached only when COMMIT went through; if it throws, the destructor still rolls back.
        done_ = true;
    }

  private:
    sqlite3 *db_;
    bool done_ = false;
};

}  // namespace

namespace {

// A connection to the file at `path`: a writer waits up to 5 s for another's transaction, and
// each commit is flushed to the disk before it returns (WAL mode's synchronous FULL, SQLite's
// default), so that a stored series outlives a crash of the machine as well as of the server.
sqlite3 *open(const std::string &path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It carries the message,
        // which is copied before the close, and it has to be closed all the same.
        const std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    try {
        sqlite3_busy_timeout(db, 5000);
        Statement(db, "PRAGMA journal_mode = WAL").run();
        Statement(db, "PRAGMA synchronous = FULL").run();
        // Foreign keys are a setting of the connection, not of the file, so each connection has to
        // turn them on.
        Statement(db, "PRAGMA foreign_keys = ON").run();
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

}  // namespace

SqliteStore::SqliteStore(const std::string &path, int upToVersion) {
    db_ = open(path);
    try {
        migrate(upToVersion);
        // Last in the try block: should it throw, open() has closed its own handle and only `db_`
        // is left to close. The destructor does not run for a constructor that throws.
        writer_ = open(path);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_close(writer_);
    sqlite3_close(db_);
}

void SqliteStore::execute(const std::string &sql) {
    Statement(db_, sql).run();
}

// Each migration has its own transaction, so a failure keeps the ones before it. With the file at
// 2 and `upToVersion` 4, versions 1 and 2 are skipped, then 3 and 4 are applied. The break relies
// on the migrations being in ascending order.
void SqliteStore::migrate(int upToVersion) {
    execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (const schema::Migration &migration : schema::migrations()) {
        if (migration.version > upToVersion) break;
        Transaction transaction(db_);
        // Read again under the write lock: if another process was migrating the same file, its
        // version shows here and the step is not applied twice. Continuing rolls back a
        // transaction that changed nothing.
        if (schemaVersion() >= migration.version) continue;
        for (const std::string &statement : migration.statements) execute(statement);
        // The table is kept to one row, replaced in the same transaction as the schema change, so
        // the two cannot disagree.
        execute("DELETE FROM schema_version");
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?)")
            .bind(std::int64_t(migration.version))
            .run();
        transaction.commit();
    }
}

int SqliteStore::schemaVersion() {
    Statement query(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    // An aggregate without GROUP BY gives exactly one row, 0 for an empty table, so the result of
    // step() needs no look.
    query.step();
    return int(query.number(0));
}

bool SqliteStore::createRoom(const Room &room) {
    Statement insert(db_,
                     "INSERT INTO rooms (code, title, host_key_hash, is_open, created_at_ms,"
                     " last_series_at_ms, series_count) VALUES (?, ?, ?, ?, ?, ?, 0)"
                     " ON CONFLICT (code) DO NOTHING");
    insert.bind(room.code)
        .bind(room.title)
        .bind(room.hostKeyHash)
        .bind(std::int64_t(room.open))
        .bind(room.createdAtMs)
        .bind(room.lastSeriesAtMs)
        .run();
    // A taken code inserts nothing and counts 0 changes. The count is the connection's latest, so
    // it must be read before another write on it.
    return sqlite3_changes(db_) == 1;
}

// Closed and expired rooms are returned like others; judging them is left to the caller.
std::optional<Room> SqliteStore::room(const std::string &code) {
    Statement query(db_,
                    "SELECT code, title, host_key_hash, is_open, created_at_ms, last_series_at_ms,"
                    " series_count FROM rooms WHERE code = ?");
    query.bind(code);
    if (!query.step()) return std::nullopt;
    Room room;
    room.code = query.text(0);
    room.title = query.text(1);
    room.hostKeyHash = query.text(2);
    room.open = query.number(3) != 0;
    room.createdAtMs = query.number(4);
    room.lastSeriesAtMs = query.number(5);
    room.seriesCount = int(query.number(6));
    return room;
}

std::vector<Added> SqliteStore::addSeries(const std::vector<SeriesPost> &posts) {
    Transaction transaction(writer_);
    std::map<std::string, RoomBefore> rooms;
    // The highest sequence is read apart from the count because deletions make them differ: with
    // 1, 2 and 3 stored and 2 deleted, the count is 2 but the highest is 3, and numbering on from
    // the count would give 3 twice.
    Statement roomQuery(writer_,
                        "SELECT is_open, series_count, last_series_at_ms,"
                        " (SELECT COALESCE(MAX(sequence), 0) FROM series WHERE room = rooms.code)"
                        " FROM rooms WHERE code = ?");
    for (const std::string &code : roomsOf(posts)) {
        // A code without a row gets no entry in `rooms`. Columns 3 and 2 are swapped here: the
        // highest sequence goes before the last series' time.
        if (roomQuery.reset().bind(code).step())
            rooms[code] = RoomBefore{roomQuery.number(0) != 0, roomQuery.number(1),
                                     roomQuery.number(3), roomQuery.number(2)};
    }
    std::map<std::pair<std::string, std::string>, std::string> known;
    Statement knownQuery(writer_, "SELECT content FROM series WHERE room = ? AND id = ?");
    // Finds only series stored before this batch. A repeat within `posts` is not in the table yet,
    // so it has to be noticed from the posts themselves.
    for (const SeriesPost &post : posts)
        if (knownQuery.reset().bind(post.code).bind(post.stored.series.id).step())
            known[{post.code, post.stored.series.id}] = knownQuery.text(0);

    const SeriesBatch batch = planSeries(posts, rooms, known);
    Statement insertSeries(writer_,
                           "INSERT INTO series (room, id, sequence, player, date_time,"
                           " received_at_ms, refresh_hz, browser, timer_precision, version,"
                           " average, content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement insertTrial(writer_,
                          "INSERT INTO trials (room, series_id, trial, result_ms, kind, input,"
                          " hidden_or_lost_focus) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const SeriesBatch::Insert &insert : batch.inserts) {
        const SeriesPost &post = posts[insert.post];
        const Series &series = post.stored.series;
        insertSeries.reset()
            .bind(post.code)
            .bind(series.id)
            .bind(insert.sequence)
            .bind(series.player)
            .bind(series.dateTime)
            .bind(post.stored.receivedAtMs)
            .bind(series.refreshHz)
            .bind(series.browser)
            .bind(series.precision)
            .bind(series.version)
            .bind(std::int64_t(post.stored.average))
            .bind(insert.content)
            .run();
        for (std::size_t k = 0; k < series.trials.size(); ++k) {
            const Trial &trial = series.trials[k];
            // Trials are numbered from 1, and seriesPage() sorts by this number to give them back
            // in the order played here.
            insertTrial.reset()
                .bind(post.code)
                .bind(series.id)
                .bind(std::int64_t(k + 1))
                .bind(std::int64_t(trial.resultMs))
                .bind(trial.kind)
                .bind(trial.input)
                .bind(std::int64_t(trial.hiddenOrLostFocus))
                .run();
        }
    }
    Statement updateRoom(writer_,
                         "UPDATE rooms SET series_count = series_count + ?, last_series_at_ms = ?"
                         " WHERE code = ?");
    // The count is raised by what was added, 7 and 2 giving 9, while the time is overwritten.
    for (const SeriesBatch::RoomAfter &room : batch.rooms)
        updateRoom.reset().bind(room.added).bind(room.lastSeriesAtMs).bind(room.code).run();
    transaction.commit();

    // Committed: the watchers are told, on the io_context's thread, before the answers go.
    std::vector<std::pair<std::string, std::string>> events;
    for (const SeriesBatch::Insert &insert : batch.inserts)
        if (!posts[insert.post].event.empty())
            events.emplace_back(posts[insert.post].code, posts[insert.post].event);
    // The events are copies moved into the handler, as `posts` may be gone when it runs. The
    // handler also holds `this`, so the store must outlive the context's run; main() creates the
    // store first.
    if (context_ && !events.empty())
        boost::asio::post(*context_, [this, events = std::move(events)] {
            for (const auto &[code, event] : events) announce(code, event);
        });
    return batch.outcomes;
}

std::vector<StoredSeries> SqliteStore::seriesPage(const std::string &code,
                                                  std::int64_t afterSequence, int count) {
    std::vector<StoredSeries> page;
    Statement query(db_,
                    "SELECT id, sequence, player, date_time, received_at_ms, refresh_hz, browser,"
                    " timer_precision, version, average FROM series"
                    " WHERE room = ? AND sequence > ? ORDER BY sequence LIMIT ?");
    query.bind(code).bind(afterSequence).bind(std::int64_t(count));
    while (query.step()) {
        StoredSeries stored;
        stored.series.id = query.text(0);
        stored.sequence = query.number(1);
        stored.series.player = query.text(2);
        stored.series.dateTime = query.text(3);
        stored.receivedAtMs = query.number(4);
        stored.series.refreshHz = query.real(5);
        stored.series.browser = query.text(6);
        stored.series.precision = query.text(7);
        stored.series.version = query.text(8);
        stored.average = std::int32_t(query.number(9));
        page.push_back(std::move(stored));
    }
    // front() and back() below need at least one series.
    if (page.empty()) return page;
    Statement trials(db_,
                     "SELECT series_id, result_ms, kind, input, hidden_or_lost_focus FROM trials"
                     " JOIN series ON series.room = trials.room AND series.id = trials.series_id"
                     " WHERE trials.room = ? AND series.sequence BETWEEN ? AND ?"
                     " ORDER BY series.sequence, trials.trial");
    // Limits the trials to the page's span: a page of sequences 11, 13 and 14 asks for 11 to 14.
    trials.bind(code).bind(page.front().sequence).bind(page.back().sequence);
    std::size_t at = 0;
    while (trials.step()) {
        // Both queries are in sequence order, so `at` only moves forward, passing any series
        // without trials. Changing either ORDER BY would break the merge.
        const std::string id = trials.text(0);
        while (at < page.size() && page[at].series.id != id) ++at;
        if (at == page.size()) break;
        Trial trial;
        trial.resultMs = std::int32_t(trials.number(1));
        trial.kind = trials.text(2);
        trial.input = trials.text(3);
        trial.hiddenOrLostFocus = trials.number(4) != 0;
        page[at].series.trials.push_back(trial);
    }
    return page;
}

bool SqliteStore::closeRoom(const std::string &code) {
    Statement(db_, "UPDATE rooms SET is_open = 0 WHERE code = ?").bind(code).run();
    // SQLite counts the rows matched, changed or not, so closing a closed room again still gives
    // true.
    return sqlite3_changes(db_) == 1;
}

bool SqliteStore::deleteRoom(const std::string &code) {
    Statement(db_, "DELETE FROM rooms WHERE code = ?").bind(code).run();
    // Counts the room's row alone; rows removed through foreign keys are not included in
    // sqlite3_changes().
    return sqlite3_changes(db_) == 1;
}

bool SqliteStore::deleteSeries(const std::string &code, const std::string &id) {
    Transaction transaction(db_);
    Statement(db_, "DELETE FROM series WHERE room = ? AND id = ?").bind(code).bind(id).run();
    // Returning here rolls back, and the room's count stays as it was; otherwise the deletion and
    // the lower count are committed together.
    if (sqlite3_changes(db_) != 1) return false;
    Statement(db_, "UPDATE rooms SET series_count = series_count - 1 WHERE code = ?")
        .bind(code)
        .run();
    transaction.commit();
    return true;
}

int SqliteStore::deleteExpired(std::int64_t cutoffMs) {
    // Strictly before: with a cutoff of 1000, a room at 999 goes and one at 1000 stays.
    Statement(db_, "DELETE FROM rooms WHERE last_series_at_ms < ?").bind(cutoffMs).run();
    return sqlite3_changes(db_);
}
