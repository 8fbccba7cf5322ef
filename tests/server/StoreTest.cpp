// The store under the API: a store made by the first schema keeps every series through the
// migrations, and a series that fails half-way leaves nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "PostgresCluster.h"
#include "Schema.h"
#include "Secrets.h"
#include "ServerTestSupport.h"
#include "Store.h"

namespace {

Room roomNamed(const std::string &code) {
    Room room;
    room.code = code;
    room.title = "Class 4b";
    room.hostKeyHash = secrets::sha256Hex("key");
    room.createdAtMs = room.lastSeriesAtMs = 1000;
    return room;
}

StoredSeries storedSeries(const std::string &id) {
    StoredSeries stored;
    stored.series = *parseSeries(validSeries(id).dump(), 8).series;
    stored.receivedAtMs = 2000;
    stored.average = seriesAverageOf(stored.series);
    return stored;
}

// Runs `sql` on the SQLite file of `url` through a connection of its own.
void runSql(const std::string &url, const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(url.substr(7).c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace

class Migrations : public ::testing::TestWithParam<const char *> {
  protected:
    void SetUp() override {
        if (std::string(GetParam()) == "postgresql" && !PostgresCluster::installed())
            GTEST_SKIP() << "no PostgreSQL 15 (postgresql-15) installed";
    }
};
INSTANTIATE_TEST_SUITE_P(Stores, Migrations, ::testing::ValuesIn(storeKinds),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(Migrations, AStoreOfTheFirstSchemaKeepsEverySeriesThroughThem) {
    const std::string url = freshDatabase(GetParam());
    {
        const auto first = openStore(url, 1);
        EXPECT_EQ(first->schemaVersion(), 1);
        ASSERT_TRUE(first->createRoom(roomNamed("ABCDEF")));
        for (const char *id :
             {"00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002"})
            ASSERT_EQ(first->addSeries("ABCDEF", storedSeries(id), 10), Added::Stored);
    }
    const std::string before = storeSnapshot(url);
    const auto latest = openStore(url);
    EXPECT_EQ(latest->schemaVersion(), schema::latestVersion());
    EXPECT_EQ(storeSnapshot(url), before);
    const auto page = latest->seriesPage("ABCDEF", 0, 10);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[1].series.id, "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(page[1].series.trials.size(), 5u);
    EXPECT_EQ(page[1].average, 220);
    // Opened again, nothing is migrated twice.
    EXPECT_EQ(openStore(url)->schemaVersion(), schema::latestVersion());
}

TEST(Store, ASeriesThatFailsHalfWayLeavesNothing) {
    TemporaryFolder folder;
    const std::string url = "sqlite:" + folder.path() + "/rooms.db";
    const auto store = openStore(url);
    ASSERT_TRUE(store->createRoom(roomNamed("ABCDEF")));
    // The disk full, say, at the third trial.
    runSql(url,
           "CREATE TRIGGER fail_third BEFORE INSERT ON trials WHEN NEW.trial = 3"
           " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const std::string before = storeSnapshot(url);
    EXPECT_THROW(
        store->addSeries("ABCDEF", storedSeries("00000000-0000-4000-8000-000000000001"), 10),
        std::runtime_error);
    EXPECT_EQ(storeSnapshot(url), before);
    runSql(url, "DROP TRIGGER fail_third");
    EXPECT_EQ(store->addSeries("ABCDEF", storedSeries("00000000-0000-4000-8000-000000000001"), 10),
              Added::Stored);
    EXPECT_EQ(store->room("ABCDEF")->seriesCount, 1);
}

TEST(Store, ANewCodeIsDrawnFromTheAlphabetEvenly) {
    // 31 letters, 6000 draws: each letter about 194 times; far below or above is a biased draw.
    std::map<char, int> counts;
    for (int k = 0; k < 1000; ++k)
        for (const char c : secrets::newRoomCode()) ++counts[c];
    EXPECT_EQ(counts.size(), std::string(secrets::codeAlphabet).size());
    for (const auto &[letter, count] : counts)
        EXPECT_TRUE(count > 100 && count < 300) << letter << count;
}
