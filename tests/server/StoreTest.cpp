// The store under the API: a store made by the first schema keeps every series through the
// migrations, a series that fails half-way leaves nothing behind, each series of a batch gets
// the outcome it would get alone and only the stored ones' events go out, and the writer stores
// the others of a batch when one fails.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>

#include "PostgresCluster.h"
#include "Schema.h"
#include "Secrets.h"
#include "SeriesWriter.h"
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

// A post of `id` to `code`, its event naming it; `player` changes its content.
SeriesPost postOf(const std::string &code, const std::string &id, const std::string &player = "Ada",
                  int maxSeries = 10, std::int64_t expiredBeforeMs = 0) {
    SeriesPost post;
    post.code = code;
    post.stored.series = *parseSeries(validSeries(id, player).dump(), 8).series;
    post.stored.receivedAtMs = 2000;
    post.stored.average = seriesAverageOf(post.stored.series);
    post.maxSeries = maxSeries;
    post.expiredBeforeMs = expiredBeforeMs;
    post.event = "event of " + code + " " + id;
    return post;
}

// Runs `context` until `done` holds or 10 s pass, a tenth of a second at a time.
template <class Done>
void runUntil(boost::asio::io_context &context, Done done) {
    const auto waiting = boost::asio::make_work_guard(context);  // for what another thread posts
    for (int k = 0; k < 100 && !done(); ++k) {
        context.restart();
        context.run_for(std::chrono::milliseconds(100));
    }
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

// A batch of series on each kind of store.
class Batches : public Migrations {};
INSTANTIATE_TEST_SUITE_P(Stores, Batches, ::testing::ValuesIn(storeKinds),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(Batches, EachSeriesGetsItsOwnOutcomeAndOnlyTheStoredAreAnnounced) {
    const std::string url = freshDatabase(GetParam());
    const auto store = openStore(url);
    boost::asio::io_context context;
    std::vector<std::string> events;
    store->listen(context, [&](const std::string &code, const std::string &event) {
        events.push_back(code + ": " + event);
    });
    for (const char *code : {"OPENAA", "CLOSED", "OTHERS"})
        ASSERT_TRUE(store->createRoom(roomNamed(code)));
    Room old = roomNamed("OLDONE");
    old.lastSeriesAtMs = 500;
    ASSERT_TRUE(store->createRoom(old));
    ASSERT_TRUE(store->closeRoom("CLOSED"));
    const std::string one = "00000000-0000-4000-8000-000000000001",
                      two = "00000000-0000-4000-8000-000000000002",
                      three = "00000000-0000-4000-8000-000000000003",
                      four = "00000000-0000-4000-8000-000000000004";
    ASSERT_EQ(store->addSeries("OPENAA", postOf("OPENAA", one).stored, 10), Added::Stored);

    const std::vector<std::pair<SeriesPost, Added>> table = {
        {postOf("OPENAA", two), Added::Stored},
        {postOf("OPENAA", two), Added::AlreadyStored},        // twice in one batch
        {postOf("OPENAA", two, "Bob"), Added::OtherContent},  // the id taken earlier in it
        {postOf("OPENAA", one), Added::AlreadyStored},        // stored before
        {postOf("OPENAA", one, "Bob"), Added::OtherContent},  // a 409 among the stored
        {postOf("NOROOM", three), Added::NoRoom},
        {postOf("CLOSED", three), Added::Closed},
        {postOf("OLDONE", three, "Ada", 10, 1000), Added::NoRoom},  // expired
        {postOf("OPENAA", three, "Ada", 3), Added::Stored},         // the third of three
        {postOf("OPENAA", four, "Ada", 3), Added::Full},
        {postOf("OTHERS", two), Added::Stored},  // ids belong to their room
    };
    std::vector<SeriesPost> posts;
    posts.reserve(table.size());
    for (const auto &row : table) posts.push_back(row.first);
    const std::vector<Added> outcomes = store->addSeries(posts);
    ASSERT_EQ(outcomes.size(), table.size());
    for (std::size_t k = 0; k < table.size(); ++k)
        EXPECT_EQ(int(outcomes[k]), int(table[k].second))
            << "post " << k << ": " << table[k].first.code << " "
            << table[k].first.stored.series.id;

    // In order, each in the place it would have had alone.
    std::vector<std::string> placed;
    for (const char *code : {"OPENAA", "OTHERS", "CLOSED"})
        for (const StoredSeries &stored : store->seriesPage(code, 0, 10))
            placed.push_back(std::string(code) + " " + std::to_string(stored.sequence) + " " +
                             stored.series.id + " " + stored.series.player + " " +
                             std::to_string(stored.series.trials.size()));
    EXPECT_EQ(placed, (std::vector<std::string>{
                          "OPENAA 1 " + one + " Ada 5", "OPENAA 2 " + two + " Ada 5",
                          "OPENAA 3 " + three + " Ada 5", "OTHERS 1 " + two + " Ada 5"}));
    EXPECT_EQ(store->room("OPENAA")->seriesCount, 3);
    EXPECT_EQ(store->room("OTHERS")->seriesCount, 1);
    EXPECT_TRUE(store->room("OLDONE"));  // left for the API to delete and announce

    const std::vector<std::string> announced = {"OPENAA: event of OPENAA " + two,
                                                "OPENAA: event of OPENAA " + three,
                                                "OTHERS: event of OTHERS " + two};
    runUntil(context, [&] { return events.size() >= announced.size(); });
    context.restart();
    context.run_for(std::chrono::milliseconds(200));  // and nothing more comes
    EXPECT_EQ(events, announced);
    store->stopListening();
}

TEST(Store, ASeriesThatFailsInABatchFailsAloneAndTheOthersAreStored) {
    TemporaryFolder folder;
    const std::string url = "sqlite:" + folder.path() + "/rooms.db";
    const auto store = openStore(url);
    ASSERT_TRUE(store->createRoom(roomNamed("ABCDEF")));
    const std::vector<std::string> ids = {
        "00000000-0000-4000-8000-000000000001", "00000000-0000-4000-8000-000000000002",
        "00000000-0000-4000-8000-000000000003", "00000000-0000-4000-8000-000000000004"};
    // The second one's third trial cannot be written (the disk full, say).
    runSql(
        url,
        "CREATE TRIGGER fail_one BEFORE INSERT ON trials WHEN NEW.trial = 3 AND NEW.series_id = '" +
            ids[1] + "' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The file held by another writer meanwhile: the writer's first batch waits for it while the
    // rest queue up, so that the failing one is stored with others, whatever the first took.
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(url.substr(7).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    boost::asio::io_context context;
    std::map<std::string, std::string> outcomes;  // by id: the outcome, or the fault
    {
        SeriesWriter writer(context, *store);
        for (const std::string &id : ids)
            writer.add(postOf("ABCDEF", id), [&outcomes, id](std::optional<Added> added,
                                                             const std::string &fault) {
                outcomes[id] = added ? (*added == Added::Stored ? "stored" : "other") : fault;
            });
        EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        runUntil(context, [&] { return outcomes.size() == ids.size(); });
    }
    sqlite3_close(holder);
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{ids[0], "stored"},
                                                            {ids[1], "SQLite: disk full"},
                                                            {ids[2], "stored"},
                                                            {ids[3], "stored"}}));
    std::vector<std::string> stored;
    for (const StoredSeries &one : store->seriesPage("ABCDEF", 0, 10))
        stored.push_back(one.series.id);
    EXPECT_EQ(stored, (std::vector<std::string>{ids[0], ids[2], ids[3]}));
    EXPECT_EQ(store->room("ABCDEF")->seriesCount, 3);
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
