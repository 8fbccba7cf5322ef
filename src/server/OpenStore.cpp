/*
 * Picks the store by the prefix of the database address, and lets a single series be added through
 * the batch form.
 */
#include <stdexcept>

#include "PostgresStore.h"
#include "Schema.h"
#include "SqliteStore.h"
#include "Store.h"

std::unique_ptr<Store> openStore(const std::string &url, int upToVersion) {
    const int version = upToVersion < 0 ? schema::latestVersion() : upToVersion;
    const std::string sqlite = "sqlite:";
    // A bare sqlite: with no path after it falls through to the error.
    if (url.rfind(sqlite, 0) == 0 && url.size() > sqlite.size())
        return std::make_unique<SqliteStore>(url.substr(sqlite.size()), version);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresStore>(url, version);
    throw std::runtime_error("--database takes sqlite:PATH or postgresql://..., not " + url);
}

Added Store::addSeries(const std::string &code, const StoredSeries &stored, int maxSeries) {
    // A batch of one; front() needs its outcome to be there.
    SeriesPost post;
    post.code = code;
    post.stored = stored;
    post.maxSeries = maxSeries;
    return addSeries(std::vector<SeriesPost>{post}).front();
}
