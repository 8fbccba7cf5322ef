#include "SqliteStore.h"

#include <stdexcept>

#include "Schema.h"

namespace {

// One prepared statement, finalized when it goes; bind() takes the parameters in order.
class Statement {
  public:
    Statement(sqlite3 *db, const std::string &sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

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
    std::string text(int column) {
        const auto *bytes = sqlite3_column_text(statement_, column);
        return bytes ? std::string(reinterpret_cast<const char *>(bytes),
                                   std::size_t(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    std::int64_t number(int column) { return sqlite3_column_int64(statement_, column); }
    std::optional<double> real(int column) {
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
    explicit Transaction(sqlite3 *db) : db_(db) { Statement(db, "BEGIN IMMEDIATE").run(); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit() {
        Statement(db_, "COMMIT").run();
        done_ = true;
    }

  private:
    sqlite3 *db_;
    bool done_ = false;
};

}  // namespace

SqliteStore::SqliteStore(const std::string &path, int upToVersion) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path + ": " + reason);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA foreign_keys = ON");
        migrate(upToVersion);
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteStore::~SqliteStore() {
    sqlite3_close(db_);
}

void SqliteStore::execute(const std::string &sql) {
    Statement(db_, sql).run();
}

void SqliteStore::migrate(int upToVersion) {
    execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    for (const schema::Migration &migration : schema::migrations()) {
        if (migration.version > upToVersion) break;
        Transaction transaction(db_);
        if (schemaVersion() >= migration.version) continue;
        for (const std::string &statement : migration.statements) execute(statement);
        execute("DELETE FROM schema_version");
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?)")
            .bind(std::int64_t(migration.version))
            .run();
        transaction.commit();
    }
}

int SqliteStore::schemaVersion() {
    Statement query(db_, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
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
    return sqlite3_changes(db_) == 1;
}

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

Added SqliteStore::addSeries(const std::string &code, const StoredSeries &stored, int maxSeries) {
    const Series &series = stored.series;
    Transaction transaction(db_);
    Statement roomQuery(db_, "SELECT is_open, series_count FROM rooms WHERE code = ?");
    roomQuery.bind(code);
    if (!roomQuery.step()) return Added::NoRoom;
    const bool open = roomQuery.number(0) != 0;
    const std::int64_t count = roomQuery.number(1);

    Statement known(db_, "SELECT content FROM series WHERE room = ? AND id = ?");
    known.bind(code).bind(series.id);
    if (known.step())
        return known.text(0) == canonicalJson(series) ? Added::AlreadyStored : Added::OtherContent;
    if (!open) return Added::Closed;
    if (count >= maxSeries) return Added::Full;

    Statement next(db_, "SELECT COALESCE(MAX(sequence), 0) + 1 FROM series WHERE room = ?");
    next.bind(code).step();
    const std::int64_t sequence = next.number(0);
    Statement(db_,
              "INSERT INTO series (room, id, sequence, player, date_time, received_at_ms,"
              " refresh_hz, browser, timer_precision, version, average, content)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(code)
        .bind(series.id)
        .bind(sequence)
        .bind(series.player)
        .bind(series.dateTime)
        .bind(stored.receivedAtMs)
        .bind(series.refreshHz)
        .bind(series.browser)
        .bind(series.precision)
        .bind(series.version)
        .bind(std::int64_t(stored.average))
        .bind(canonicalJson(series))
        .run();
    for (std::size_t k = 0; k < series.trials.size(); ++k) {
        const Trial &trial = series.trials[k];
        Statement(db_,
                  "INSERT INTO trials (room, series_id, trial, result_ms, kind, input,"
                  " hidden_or_lost_focus) VALUES (?, ?, ?, ?, ?, ?, ?)")
            .bind(code)
            .bind(series.id)
            .bind(std::int64_t(k + 1))
            .bind(std::int64_t(trial.resultMs))
            .bind(trial.kind)
            .bind(trial.input)
            .bind(std::int64_t(trial.hiddenOrLostFocus))
            .run();
    }
    Statement(db_,
              "UPDATE rooms SET series_count = series_count + 1, last_series_at_ms = ?"
              " WHERE code = ?")
        .bind(stored.receivedAtMs)
        .bind(code)
        .run();
    transaction.commit();
    return Added::Stored;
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
    if (page.empty()) return page;
    Statement trials(db_,
                     "SELECT series_id, result_ms, kind, input, hidden_or_lost_focus FROM trials"
                     " JOIN series ON series.room = trials.room AND series.id = trials.series_id"
                     " WHERE trials.room = ? AND series.sequence BETWEEN ? AND ?"
                     " ORDER BY series.sequence, trials.trial");
    trials.bind(code).bind(page.front().sequence).bind(page.back().sequence);
    std::size_t at = 0;
    while (trials.step()) {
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
    return sqlite3_changes(db_) == 1;
}

bool SqliteStore::deleteRoom(const std::string &code) {
    Statement(db_, "DELETE FROM rooms WHERE code = ?").bind(code).run();
    return sqlite3_changes(db_) == 1;
}

bool SqliteStore::deleteSeries(const std::string &code, const std::string &id) {
    Transaction transaction(db_);
    Statement(db_, "DELETE FROM series WHERE room = ? AND id = ?").bind(code).bind(id).run();
    if (sqlite3_changes(db_) != 1) return false;
    Statement(db_, "UPDATE rooms SET series_count = series_count - 1 WHERE code = ?")
        .bind(code)
        .run();
    transaction.commit();
    return true;
}

int SqliteStore::deleteExpired(std::int64_t cutoffMs) {
    Statement(db_, "DELETE FROM rooms WHERE last_series_at_ms < ?").bind(cutoffMs).run();
    return sqlite3_changes(db_);
}
