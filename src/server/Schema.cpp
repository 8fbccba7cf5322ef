/*
 * Holds the database layout as an ordered list of numbered SQL steps, built once and shared by
 * reference. The first step creates rooms, series and trials, each table after the one it refers
 * to, and the second adds indexes on them. The newest version number is read from the end of the
 * list, so the steps must stay in ascending order.
 */
#include "Schema.h"

namespace schema {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<Migration> &migrations() {
    static const std::vector<Migration> all = {
        // 1: rooms, their series and each series' five trials.
        {1,
         {"CREATE TABLE rooms ("
          " code TEXT PRIMARY KEY,"
          " title TEXT NOT NULL,"
          " host_key_hash TEXT NOT NULL,"
          " is_open BOOLEAN NOT NULL,"
          " created_at_ms BIGINT NOT NULL,"
          " last_series_at_ms BIGINT NOT NULL,"
          " series_count INTEGER NOT NULL)",
          "CREATE TABLE series ("
          " room TEXT NOT NULL REFERENCES rooms (code) ON DELETE CASCADE,"
          " id TEXT NOT NULL,"
          " sequence BIGINT NOT NULL,"
          " player TEXT NOT NULL,"
          " date_time TEXT NOT NULL,"
          " received_at_ms BIGINT NOT NULL,"
          " refresh_hz DOUBLE PRECISION,"
          " browser TEXT NOT NULL,"
          " timer_precision TEXT NOT NULL,"
          " version TEXT NOT NULL,"
          " average INTEGER NOT NULL,"
          " content TEXT NOT NULL,"
          " PRIMARY KEY (room, id))",
          "CREATE TABLE trials ("
          " room TEXT NOT NULL,"
          " series_id TEXT NOT NULL,"
          " trial INTEGER NOT NULL,"
          " result_ms INTEGER NOT NULL,"
          " kind TEXT NOT NULL,"
          " input TEXT NOT NULL,"
          " hidden_or_lost_focus BOOLEAN NOT NULL,"
          " PRIMARY KEY (room, series_id, trial),"
          " FOREIGN KEY (room, series_id) REFERENCES series (room, id) ON DELETE CASCADE)"}},
        // 2: the export's order and the expiry sweep read by index, not by scanning.
        {2,
         {"CREATE UNIQUE INDEX series_in_order ON series (room, sequence)",
          "CREATE INDEX rooms_by_last_series ON rooms (last_series_at_ms)"}},
    };
    return all;
}

// Needs a non-empty list whose last entry has the highest number; here that gives 2.
int latestVersion() {
    return migrations().back().version;
}

}  // namespace schema
