// The rooms API through HTTP, against a server in this process on SQLite and on PostgreSQL: the
// API row by row, bad series, idempotence (one series at a time and many at once), who may, the
// limits, expiry and the event stream; and two servers on one PostgreSQL.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "PostgresCluster.h"
#include "ServerTestSupport.h"

using nlohmann::json;

namespace {

// Drives the server from outside, as a page or a host would. A test starts a TestServer on its own
// database, gets a code and host key from makeRoom, sends requests through call or postJson, and
// checks status, headers and body. Where it matters what was kept, storeSnapshot reads the
// database directly, so a refusal can be shown to have changed nothing. The Rooms tests take the
// kind of store as their parameter, while the last two tests need PostgreSQL itself. Rate limits
// and expiry are tested by adding to the server's nowMs instead of waiting. Requests within a test
// build on each other, so their order matters.
constexpr std::int64_t dayMs = 24 * 60 * 60 * 1000;

// `text` with {code}, {other} and {id} replaced.
std::string filled(std::string text, const std::map<std::string, std::string> &values) {
    // After each replacement the search starts again from the front, so a value must not contain
    // its own mark, or the loop would not end. A mark with no entry in `values` stays in the text
    // as it is.
    for (const auto &[name, value] : values) {
        const std::string mark = "{" + name + "}";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// Every error answer is {"error": "<plain words>"}.
void expectErrorShape(const Answer &answer, const std::string &what) {
    // Lets a success through unchecked, so callers can pass any answer. Status 0, which call gives
    // when the server closes without answering, also returns here; the caller's own check of the
    // status has to catch that.
    if (answer.status < 400) return;
    const json body = answer.json();
    // Exactly one field is allowed, so an answer that adds a detail beside "error" fails too. The
    // type is tested before get, which throws on a value that is not a string.
    EXPECT_TRUE(body.is_object() && body.size() == 1 && body.contains("error") &&
                body["error"].is_string() && !body["error"].get<std::string>().empty())
        << what << ": " << answer.body;
    EXPECT_EQ(answer.header("content-type"), "application/json") << what;
}

// Which bearer token a row of the table sends. The test turns it into headers when the row runs,
// because the real keys are known only once the rooms are made.
enum class Key { None, Host, Wrong, OtherRooms };

}  // namespace

// Every test here runs on each kind of store.
class Rooms : public ::testing::TestWithParam<const char *> {
  protected:
    // Skipping in SetUp keeps the test body from running, so no test needs its own check. The
    // parameter is a char pointer; making it a string compares the text and not the address.
    void SetUp() override {
        if (std::string(GetParam()) == "postgresql" && !PostgresCluster::installed())
            GTEST_SKIP() << "no PostgreSQL 15 (postgresql-15) installed";
    }
    // Calls freshDatabase anew each time. A test whose servers must share a store calls this once
    // and keeps the URL, as the expiry test does.
    std::string database() { return freshDatabase(GetParam()); }
};
// The kind becomes the end of the test's name, as in Stores/Rooms.X/postgresql. GoogleTest
// therefore needs the entries of storeKinds to be distinct, not empty, and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Stores, Rooms, ::testing::ValuesIn(storeKinds),
                         [](const auto &info) { return std::string(info.param); });

// One room goes through its whole life in a single run: a series is added, repeated, removed and
// added again, then the room is closed and deleted. The statuses hold only in this order.
TEST_P(Rooms, AnswersEachRequestInTurnAsTheTableSays) {
    TestServer server(Limits{}, database());
    const MadeRoom room = makeRoom(server.port(), "Class 4b");
    // A second room, needed only for its key: valid in itself, but not for the first room.
    const MadeRoom other = makeRoom(server.port(), "Class 4c");
    const std::string series = validSeries().dump();
    json changed = validSeries();
    // Same id as `series` with one result 1 ms off, which is enough to make it other content and
    // bring the 409.
    changed["trials"][0]["result_ms"] = 201;
    std::string lower = room.code;
    // The cast is needed because tolower is undefined for a negative char.
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::map<std::string, std::string> values = {
        {"code", room.code}, {"lower", lower}, {"id", validSeries()["id"]}};

    // One request and what must come back. `target` and the key are filled in when the row runs;
    // `expected` names only the fields to compare, so the answer may hold more.
    struct Row {
        const char *what;
        const char *method;
        const char *target;
        std::string body;
        Key key;
        int status;
        json expected;  // fields the answer's JSON has, when not null
    };
    // Rows lean on those above them. The second "a series" post gets 200 only because the first
    // got 201, and "the series back" gets 201 again only because the deletion freed the id. Mind
    // the limit of ten new rooms a minute from one address: two made above and six posts to
    // /api/rooms here come to eight.
    const Row rows[] = {
        {"a room without a title", "POST", "/api/rooms", "{}", Key::None, 201, nullptr},
        {"a room, no body", "POST", "/api/rooms", "", Key::None, 201, nullptr},
        {"a title of 81 characters", "POST", "/api/rooms",
         json{{"title", std::string(81, 'a')}}.dump(), Key::None, 400, nullptr},
        {"a title that is no text", "POST", "/api/rooms", R"({"title": 4})", Key::None, 400,
         nullptr},
        {"a field rooms do not have", "POST", "/api/rooms", R"({"name": "x"})", Key::None, 400,
         nullptr},
        {"no JSON", "POST", "/api/rooms", "{title", Key::None, 400, nullptr},
        {"GET the room list", "GET", "/api/rooms", "", Key::None, 405, nullptr},
        {"the room",
         "GET",
         "/api/rooms/{code}",
         "",
         Key::None,
         200,
         {{"code", room.code}, {"title", "Class 4b"}, {"open", true}}},
        {"the room, code in small letters",
         "GET",
         "/api/rooms/{lower}",
         "",
         Key::None,
         200,
         {{"code", room.code}}},
        {"no such room", "GET", "/api/rooms/ZZZZZZ", "", Key::None, 404, nullptr},
        {"look-alikes are no code", "GET", "/api/rooms/O0I1L0", "", Key::None, 404, nullptr},
        {"a series",
         "POST",
         "/api/rooms/{code}/series",
         series,
         Key::None,
         201,
         {{"id", values.at("id")}, {"average", 220}}},
        {"the same series again",
         "POST",
         "/api/rooms/{code}/series",
         series,
         Key::None,
         200,
         {{"id", values.at("id")}}},
        {"the same id, other content", "POST", "/api/rooms/{code}/series", changed.dump(),
         Key::None, 409, nullptr},
        {"a series to no room", "POST", "/api/rooms/ZZZZZZ/series", series, Key::None, 404,
         nullptr},
        {"the CSV without a key", "GET", "/api/rooms/{code}/trials.csv", "", Key::None, 401,
         nullptr},
        {"the CSV with a wrong key", "GET", "/api/rooms/{code}/trials.csv", "", Key::Wrong, 403,
         nullptr},
        {"the CSV with another room's key", "GET", "/api/rooms/{code}/trials.csv", "",
         Key::OtherRooms, 403, nullptr},
        {"the CSV", "GET", "/api/rooms/{code}/trials.csv", "", Key::Host, 200, nullptr},
        {"the JSON export", "GET", "/api/rooms/{code}/trials.json", "", Key::Host, 200, nullptr},
        {"events without a key", "GET", "/api/rooms/{code}/events", "", Key::None, 401, nullptr},
        {"a series out, wrong key", "DELETE", "/api/rooms/{code}/series/{id}", "", Key::Wrong, 403,
         nullptr},
        {"a series out", "DELETE", "/api/rooms/{code}/series/{id}", "", Key::Host, 204, nullptr},
        {"that series again", "DELETE", "/api/rooms/{code}/series/{id}", "", Key::Host, 404,
         nullptr},
        {"the series back", "POST", "/api/rooms/{code}/series", series, Key::None, 201, nullptr},
        {"close, no key", "POST", "/api/rooms/{code}/close", "", Key::None, 401, nullptr},
        {"close",
         "POST",
         "/api/rooms/{code}/close",
         "",
         Key::Host,
         200,
         {{"code", room.code}, {"open", false}}},
        {"a series, closed", "POST", "/api/rooms/{code}/series",
         validSeries("11111111-2222-4333-8444-555555555555").dump(), Key::None, 410, nullptr},
        {"the room, closed", "GET", "/api/rooms/{code}", "", Key::None, 200, {{"open", false}}},
        {"PUT a room", "PUT", "/api/rooms/{code}", "", Key::Host, 405, nullptr},
        {"an address the API has not", "GET", "/api/rooms/{code}/nothing", "", Key::Host, 404,
         nullptr},
        {"the room away, wrong key", "DELETE", "/api/rooms/{code}", "", Key::Wrong, 403, nullptr},
        {"the room away", "DELETE", "/api/rooms/{code}", "", Key::Host, 204, nullptr},
        {"the room, gone", "GET", "/api/rooms/{code}", "", Key::None, 404, nullptr},
        {"the CSV, room gone", "GET", "/api/rooms/{code}/trials.csv", "", Key::Host, 404, nullptr},
    };
    // The checks are EXPECTs, so the table runs on after a failure. Since the rows share one room,
    // a single wrong answer can make later rows fail too; read the first failure first.
    for (const Row &row : rows) {
        std::vector<std::string> headers;
        if (row.key == Key::Host) headers = bearer(room.hostKey);
        // As long as a real key and of characters a key may have, so it is refused for its value
        // and not for its form.
        if (row.key == Key::Wrong) headers = bearer(std::string(43, 'A'));
        if (row.key == Key::OtherRooms) headers = bearer(other.hostKey);
        // Requests without a body go out without a content type, as "a room, no body" and "close"
        // do, and must still be accepted.
        if (!row.body.empty()) headers.emplace_back("Content-Type: application/json");
        const Answer answer =
            call(server.port(), row.method, filled(row.target, values), row.body, headers);
        EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.body;
        expectErrorShape(answer, row.what);
        // The body is parsed only where fields are expected: a 204 has no body and the CSV is no
        // JSON.
        if (!row.expected.is_null()) {
            for (const auto &item : row.expected.items())
                EXPECT_EQ(answer.json()[item.key()], item.value())
                    << row.what << ": " << answer.body;
        }
        // HTTP requires a 401 to name the scheme to use. A wrong key gets 403 instead and is not
        // held to this.
        if (row.status == 401) {
            EXPECT_EQ(answer.header("www-authenticate"), "Bearer") << row.what;
        }
    }
}

// The code leaves out 0, 1, I, L and O, which are easily misread: 23 letters and 8 digits, so 31
// characters in six places. The key is 43 characters of URL-safe base64 at 6 bits each, 258 bits,
// the length that 32 bytes take without padding.
TEST_P(Rooms, ANewRoomHasAReadableCodeAKeyOf256BitsAndAJoinAddressWithoutTheKey) {
    TestServer server(Limits{}, database());
    std::set<std::string> codes;
    // Eight rooms stay under the ten a minute allowed to one address, so no clock has to be moved.
    for (int k = 0; k < 8; ++k) {
        const Answer answer = postJson(server.port(), "/api/rooms", "{}");
        ASSERT_EQ(answer.status, 201) << answer.body;
        const json made = answer.json();
        const std::string code = made["code"], key = made["hostKey"], join = made["joinUrl"];
        // regex_match has to match the whole string, so a seventh character fails as well.
        EXPECT_TRUE(std::regex_match(code, std::regex("[A-HJKMNP-Z2-9]{6}"))) << code;
        EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9_-]{43}"))) << key;
        // Comparing the whole address, and not just looking for the code in it, is what shows that
        // the key is not there.
        EXPECT_EQ(join, "http://127.0.0.1:" + std::to_string(server.port()) + "/?room=" + code);
        codes.insert(code);
        // Kept only as a hash.
        EXPECT_EQ(storeSnapshot(server.databaseUrl()).find(key), std::string::npos);
    }
    // A set drops duplicates, so a repeated code would leave fewer than eight.
    EXPECT_EQ(codes.size(), 8u);
}

// A series with one change, as JSON text.
std::string seriesWith(const std::function<void(json &)> &change) {
    json series = validSeries();
    change(series);
    return series.dump();
}

// A stored series comes first, under an id the rows do not use, so that the snapshot has trials in
// it that a bad post could disturb. The bad ones would be new series if let in, and would show up
// at once.
TEST_P(Rooms, RefusesEveryBadSeriesAndLeavesTheStoreAsItWas) {
    TestServer server(Limits{}, database());
    const MadeRoom room = makeRoom(server.port());
    ASSERT_EQ(postJson(server.port(), "/api/rooms/" + room.code + "/series",
                       validSeries("99999999-2222-4333-8444-555555555555").dump())
                  .status,
              201);
    const std::string before = storeSnapshot(server.databaseUrl());
    // Sets one field of trial `k`, counted from 0, and adds it if the trial has none, as with
    // "average". The inner lambda copies its captures.
    const auto trial = [](int k, const char *field, const json &value) {
        return seriesWith([=](json &s) { s["trials"][k][field] = value; });
    };
    std::string deep = "1";
    // Wraps the 1 in one more list each time: [1], then [[1]], up to 40 levels.
    for (int k = 0; k < 40; ++k) deep.insert(0, "[").append("]");
    // The defaults suit nearly all rows: 400, sent as JSON. Only the oversized body and the wrong
    // content type state their own.
    struct Row {
        const char *what;
        std::string body;
        int status = 400;
        const char *type = "application/json";
    };
    // Limits are tried one step past the edge: 25 characters of name, 61 of browser, results of -1
    // and 1000. Kind and result must also agree: 999 belongs to a false start alone, so either
    // without the other is refused. The oversized body also breaks the browser's limit, yet must
    // get 413 and not 400, so its size has to be judged first.
    const Row rows[] = {
        {"no JSON", "{\"id\": "},
        {"a list", "[1, 2]"},
        {"nested too deep", seriesWith([&](json &s) { s["player"] = json::parse(deep); })},
        {"no id", seriesWith([](json &s) { s.erase("id"); })},
        {"an id that is no UUID", seriesWith([](json &s) { s["id"] = "series-1"; })},
        {"an id that is a number", seriesWith([](json &s) { s["id"] = 7; })},
        {"a name of 25 characters",
         seriesWith([](json &s) { s["player"] = std::string(25, 'a'); })},
        {"a name on two lines", seriesWith([](json &s) { s["player"] = "Ada\nBob"; })},
        {"a name that is a number", seriesWith([](json &s) { s["player"] = 12; })},
        {"a name not in UTF-8",
         "{\"id\": \"0b6f5c4e-3f61-4a5e-9d1c-2a7e8f9b0c1d\", \"player\": \"\xC0\xAE\"}"},
        {"four trials", seriesWith([](json &s) { s["trials"].erase(4); })},
        {"six trials", seriesWith([](json &s) { s["trials"].push_back(s["trials"][0]); })},
        {"trials that are no list", seriesWith([](json &s) { s["trials"] = "five"; })},
        {"a trial that is no object", seriesWith([](json &s) { s["trials"][2] = 250; })},
        {"a result of 1000", trial(0, "result_ms", 1000)},
        {"a result below 0", trial(0, "result_ms", -1)},
        {"a result with a fraction", trial(0, "result_ms", 250.5)},
        {"a result as text", trial(0, "result_ms", "250")},
        {"a kind the game has not", trial(1, "kind", "miss")},
        {"an input the page has not", trial(1, "input", "voice")},
        {"hidden as text", trial(1, "hidden_or_lost_focus", "no")},
        {"a false start that is not 999", trial(2, "kind", "false start")},
        {"999 as a reaction", trial(2, "result_ms", 999)},
        {"an escape by key", seriesWith([](json &s) {
             // The whole trial is replaced so that only the input is wrong: an escape of 750 with
             // input "none" is accepted in the export test.
             s["trials"][3] = {{"result_ms", 750},
                               {"kind", "escape"},
                               {"input", "key"},
                               {"hidden_or_lost_focus", false}};
         })},
        {"an escape of 740", seriesWith([](json &s) {
             // Here the input is right and the result is wrong: an escape has to be 750.
             s["trials"][3] = {{"result_ms", 740},
                               {"kind", "escape"},
                               {"input", "none"},
                               {"hidden_or_lost_focus", false}};
         })},
        {"a reaction with no input", trial(3, "input", "none")},
        {"a field trials do not have", trial(4, "average", 1)},
        {"a time not in UTC",
         seriesWith([](json &s) { s["date_time"] = "2027-01-15T09:01:00+01:00"; })},
        {"a thirteenth month",
         seriesWith([](json &s) { s["date_time"] = "2027-13-15T09:01:00Z"; })},
        {"a rate as text", seriesWith([](json &s) { s["refresh_hz"] = "60"; })},
        {"a rate below 0", seriesWith([](json &s) { s["refresh_hz"] = -60; })},
        {"a browser of 61 characters",
         seriesWith([](json &s) { s["browser"] = std::string(61, 'b'); })},
        {"a precision of 41", seriesWith([](json &s) { s["precision"] = std::string(41, 'p'); })},
        {"a version of 41", seriesWith([](json &s) { s["version"] = std::string(41, 'v'); })},
        {"the client's own average", seriesWith([](json &s) { s["average"] = 1; })},
        {"over 16 KiB", seriesWith([](json &s) { s["browser"] = std::string(17 * 1024, 'b'); }),
         413},
        {"sent as text", validSeries().dump(), 415, "text/plain"},
    };
    for (const Row &row : rows) {
        const Answer answer = call(server.port(), "POST", "/api/rooms/" + room.code + "/series",
                                   row.body, {std::string("Content-Type: ") + row.type});
        EXPECT_EQ(answer.status, row.status) << row.what << ": " << answer.body;
        expectErrorShape(answer, row.what);
        // Compared after each row and not once at the end, so the first failure names the body
        // that got through.
        EXPECT_EQ(storeSnapshot(server.databaseUrl()), before) << row.what;
    }
}

// A repeat is answered 200 where the first post got 201, and the store must stay identical to the
// snapshot taken after that first post. A client that lost the answer can therefore send again.
TEST_P(Rooms, AStoredSeriesIsStoredOnceHoweverOftenItComes) {
    TestServer server(Limits{}, database());
    const MadeRoom room = makeRoom(server.port()), other = makeRoom(server.port());
    const std::string target = "/api/rooms/" + room.code + "/series";
    const json series = validSeries();
    EXPECT_EQ(postJson(server.port(), target, series.dump()).status, 201);
    const std::string once = storeSnapshot(server.databaseUrl());
    json upper = series;
    std::string id = series["id"];
    // Only the letters of the id change. A UUID means the same in either case, so this must count
    // as the same series and not as a new one.
    for (char &c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
    upper["id"] = id;
    json reordered = json::parse(R"({"version": "3f9c2a1b"})");
    reordered.update(series);
    for (const auto &[what, body] : std::vector<std::pair<std::string, std::string>>{
             {"again", series.dump()},
             {"its id in capitals", upper.dump()},
             {"its fields in another order", reordered.dump()}}) {
        const Answer answer = postJson(server.port(), target, body);
        EXPECT_EQ(answer.status, 200) << what << ": " << answer.body;
        EXPECT_EQ(storeSnapshot(server.databaseUrl()), once) << what;
    }
    // The same id with another player is neither stored nor allowed to replace the first: the
    // snapshot has to be the one from before.
    json changed = series;
    changed["player"] = "Bob";
    EXPECT_EQ(postJson(server.port(), target, changed.dump()).status, 409);
    EXPECT_EQ(storeSnapshot(server.databaseUrl()), once);
    // Ids belong to their room.
    EXPECT_EQ(postJson(server.port(), "/api/rooms/" + other.code + "/series", series.dump()).status,
              201);
}

// Twenty-four posts race. Whichever of the shared id is stored first decides the rest, so the
// expected statuses are worked out from the winner: nine 201s (the winner and eight series of
// their own), seven 200s and eight 409s.
TEST_P(Rooms, SeriesPostedAtOnceAreEachAnsweredAsIfAloneAndStoredOnce) {
    TestServer server(Limits{}, database());
    const MadeRoom room = makeRoom(server.port());
    const std::string target = "/api/rooms/" + room.code + "/series";
    // On connections of their own at once, so that the server stores them in the same batches:
    // one id with two contents, eight times each, and eight series of their own.
    const json ada = validSeries(), bob = validSeries(ada["id"], "Bob");
    std::vector<std::string> bodies;
    bodies.reserve(24);
    // Even places carry Ada and odd ones Bob. The check of the stored name at the end relies on
    // this.
    for (int k = 0; k < 16; ++k) bodies.push_back((k % 2 ? bob : ada).dump());
    // One digit completes the last group of the UUID, so `k` has to stay below 10.
    for (int k = 0; k < 8; ++k)
        bodies.push_back(
            validSeries("10000000-0000-4000-8000-00000000000" + std::to_string(k)).dump());
    // Sized before the threads start: each writes only its own element, so no lock is needed as
    // long as the vector is not resized.
    std::vector<int> statuses(bodies.size());
    std::vector<std::thread> posters;
    posters.reserve(bodies.size());
    for (std::size_t k = 0; k < bodies.size(); ++k)
        posters.emplace_back(
            [&, k] { statuses[k] = postJson(server.port(), target, bodies[k]).status; });
    // The statuses may be read only after every thread has been joined.
    for (std::thread &poster : posters) poster.join();

    // The first of the shared id stored is the one content it has; the others are compared with it.
    std::vector<std::size_t> created;
    // Only the first sixteen share an id. The eight after them each expect a 201 of their own.
    for (std::size_t k = 0; k < 16; ++k)
        if (statuses[k] == 201) created.push_back(k);
    // Stops the test here if there is not exactly one, since created[0] is used below.
    ASSERT_EQ(created.size(), 1u) << ::testing::PrintToString(statuses);
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        // If post 3, a Bob, came first, then 3 gets 201, the other odd ones 200 and the even ones
        // 409.
        const int expected = k >= 16                           ? 201
                             : k == created[0]                 ? 201
                             : bodies[k] == bodies[created[0]] ? 200
                                                               : 409;
        EXPECT_EQ(statuses[k], expected)
            << "post " << k << " of " << ::testing::PrintToString(statuses);
    }
    const Answer exported = call(server.port(), "GET", "/api/rooms/" + room.code + "/trials.json",
                                 "", bearer(room.hostKey));
    ASSERT_EQ(exported.status, 200);
    std::map<std::string, std::set<std::string>> players;  // by series id
    // A set of names for each series, so trials of one id stored under both Ada and Bob would show
    // as two names.
    for (const json &row : exported.json()) players[row["series_id"]].insert(row["player"]);
    // One shared series and eight others, with five trials each: 45 rows.
    EXPECT_EQ(exported.json().size(), 9u * 5);
    EXPECT_EQ(players.size(), 9u);
    // The name kept must be that of the post answered 201, so the answers and the store tell the
    // same story.
    EXPECT_EQ(players[ada["id"]], (std::set<std::string>{created[0] % 2 ? "Bob" : "Ada"}));
}

// Tries each of six requests with each of six headers. Without a usable bearer token the answer is
// 401; with a token that is not this room's key it is 403.
TEST_P(Rooms, OnlyTheHostsKeyExportsWatchesClosesAndDeletes) {
    TestServer server(Limits{}, database());
    const MadeRoom room = makeRoom(server.port()), other = makeRoom(server.port());
    ASSERT_EQ(
        postJson(server.port(), "/api/rooms/" + room.code + "/series", validSeries().dump()).status,
        201);
    // Closing and deleting are among the requests, so the final comparison with this snapshot
    // shows that none of them took effect.
    const std::string before = storeSnapshot(server.databaseUrl());
    const std::string base = "/api/rooms/" + room.code;
    const std::pair<const char *, std::string> requests[] = {
        {"GET", base + "/trials.csv"},
        {"GET", base + "/trials.json"},
        {"GET", base + "/events"},
        {"POST", base + "/close"},
        {"DELETE", base},
        {"DELETE", base + "/series/" + std::string(validSeries()["id"])},
    };
    // The Basic row carries the right key and still gets 401, because the scheme counts too. The
    // key with one character more or one less must fail like any other wrong key, so a match in
    // part is not enough.
    const std::pair<std::vector<std::string>, int> keys[] = {
        {{}, 401},
        {{"Authorization: Basic " + room.hostKey}, 401},
        {{"Authorization: Bearer"}, 401},
        {bearer(room.hostKey + "x"), 403},
        {bearer(room.hostKey.substr(1)), 403},
        {bearer(other.hostKey), 403},
    };
    for (const auto &[method, target] : requests) {
        for (const auto &[headers, status] : keys) {
            const Answer answer = call(server.port(), method, target, "", headers);
            EXPECT_EQ(answer.status, status)
                << method << " " << target << " with " << (headers.empty() ? "no key" : headers[0]);
            // No key, in part or whole, in any answer.
            EXPECT_EQ(answer.body.find(room.hostKey.substr(0, 12)), std::string::npos);
        }
    }
    EXPECT_EQ(storeSnapshot(server.databaseUrl()), before);
}

// Eight series of five trials are exported both ways. The CSV alters names to suit spreadsheets,
// while the JSON gives them back unchanged.
TEST_P(Rooms, TheExportsHaveARowPerTrialQuotedAndGuardedAsThePagesCsv) {
    Limits limits;
    // With eight series the pages hold 3, 3 and 2, so the numbering and order have to carry on
    // across two page breaks and a last page that is not full.
    limits.exportPageSeries = 3;  // the export read from the store in several pages
    TestServer server(limits, database());
    const MadeRoom room = makeRoom(server.port());
    // A name starting with =, +, - or @ gets an apostrophe in front, so that a spreadsheet does
    // not run it as a formula. Quoting comes after that: a comma or a quote puts the field in
    // quotes and doubles those inside, so the apostrophe ends up within them. Markup and an empty
    // name pass as they are.
    const std::vector<std::pair<std::string, std::string>> names = {
        // [name, as the CSV has it]
        {"Ada", "Ada"},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@sum", "'@sum"},
        {"Lovelace, Ada", "\"Lovelace, Ada\""},
        {"<b>Bo</b>", "<b>Bo</b>"},
        {"", ""},
    };
    for (std::size_t k = 0; k < names.size(); ++k) {
        json series =
            validSeries("00000000-0000-4000-8000-00000000000" + std::to_string(k), names[k].first);
        if (k == 1) {
            series["trials"][1] = {{"result_ms", 999},
                                   {"kind", "false start"},
                                   {"input", "mouse"},
                                   {"hidden_or_lost_focus", true}};
            series["trials"][2] = {{"result_ms", 750},
                                   {"kind", "escape"},
                                   {"input", "none"},
                                   {"hidden_or_lost_focus", false}};
            series["refresh_hz"] = nullptr;
        }
        // Gives each series its own time of receipt. The first comes one second after the clock's
        // start, hence the 08:00:01 expected below.
        server.nowMs += 1000;
        ASSERT_EQ(
            postJson(server.port(), "/api/rooms/" + room.code + "/series", series.dump()).status,
            201);
    }
    const Answer csv = call(server.port(), "GET", "/api/rooms/" + room.code + "/trials.csv", "",
                            bearer(room.hostKey));
    ASSERT_EQ(csv.status, 200);
    // Chunked means that no total length was announced, which fits an export read page by page.
    EXPECT_EQ(csv.header("transfer-encoding"), "chunked");
    std::vector<std::string> lines;
    // Cuts at each CRLF. The last line must end in one too, or the ASSERT stops the test. Quotes
    // are not looked at, so this works only while no name contains a CRLF.
    for (std::size_t at = 0; at < csv.body.size();) {
        const auto end = csv.body.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "a line without CRLF at " << at;
        lines.push_back(csv.body.substr(at, end - at));
        at = end + 2;
    }
    // The header and five lines for each of the eight names: 41.
    ASSERT_EQ(lines.size(), 1 + 5 * names.size());
    EXPECT_EQ(lines[0],
              "room,player,series,trial,result_ms,kind,input,date_time,received_at,refresh_hz,"
              "browser,precision,hidden_or_lost_focus,version,series_id");
    for (std::size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(lines[1 + 5 * k].substr(0, room.code.size() + 1 + names[k].second.size() + 1),
                  room.code + "," + names[k].second + ",")
            << names[k].first;
    // One line in full, to fix the order and form of the columns. The date_time is the player's
    // own, here an hour later than the received_at, which comes from the server's clock.
    EXPECT_EQ(lines[1], room.code + ",Ada,1,1,200,reaction,key,2027-01-15T09:01:00.000Z," +
                            "2027-01-15T08:00:01.000Z,60,Firefox 153,isolated (0.005 ms),no," +
                            "3f9c2a1b,00000000-0000-4000-8000-000000000000");
    EXPECT_NE(lines[7].find(",999,false start,mouse,"), std::string::npos) << lines[7];
    // The two commas in a row are the null refresh rate, written as an empty field.
    EXPECT_NE(lines[7].find(",,Firefox 153,isolated (0.005 ms),yes,"), std::string::npos)
        << lines[7];
    EXPECT_NE(lines[8].find(",750,escape,none,"), std::string::npos) << lines[8];

    const Answer exported = call(server.port(), "GET", "/api/rooms/" + room.code + "/trials.json",
                                 "", bearer(room.hostKey));
    const json rows = exported.json();
    ASSERT_TRUE(rows.is_array()) << exported.body.substr(0, 200);
    ASSERT_EQ(rows.size(), 5 * names.size());
    EXPECT_EQ(rows[5]["player"], names[1].first);  // the JSON keeps every value as it is
    EXPECT_EQ(rows[5]["refresh_hz"], nullptr);
    EXPECT_EQ(rows[6]["hidden_or_lost_focus"], true);
    // There is no header row here, so row 7 is series 2, trial 3: 7 / 5 + 1 and 7 % 5 + 1.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k]["series"], k / 5 + 1) << k;
        EXPECT_EQ(rows[k]["trial"], k % 5 + 1) << k;
        EXPECT_EQ(rows[k]["player"], names[k / 5].first) << k;
    }
}

// Requests are sent from several loopback addresses, which the server counts as separate clients.
// The order of posts decides which limit is hit first.
TEST_P(Rooms, TheLimitsHoldPerAddressPerRoomAndPerBody) {
    Limits limits;
    limits.seriesPerMinute = 3;
    limits.seriesPerRoom = 4;
    TestServer server(limits, database());
    // Rooms: ten a minute from one address; another address goes on; a minute later, again.
    for (int k = 0; k < 10; ++k) ASSERT_EQ(postJson(server.port(), "/api/rooms", "{}").status, 201);
    const Answer refused = postJson(server.port(), "/api/rooms", "{}");
    EXPECT_EQ(refused.status, 429);
    // A missing or unreadable header gives 0 here, which fails the check as well.
    const int wait = std::atoi(refused.header("retry-after").c_str());
    EXPECT_TRUE(wait > 0 && wait <= 60) << refused.header("retry-after");
    EXPECT_EQ(postJson(server.port(), "/api/rooms", "{}", {}, "127.0.0.2").status, 201);
    // The default address has used up its ten rooms, so makeRoom below would be refused without
    // this minute.
    server.nowMs += 60 * 1000;
    const MadeRoom room = makeRoom(server.port());

    // Series: three a minute from one address, four a room.
    const auto post = [&](int k, const std::string &from) {
        return postJson(
            server.port(), "/api/rooms/" + room.code + "/series",
            validSeries("00000000-0000-4000-8000-00000000000" + std::to_string(k)).dump(), {},
            from);
    };
    // These three use up what the address may post in a minute, but leave one place in the room.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(post(k, "127.0.0.3").status, 201) << k;
    EXPECT_EQ(post(3, "127.0.0.3").status, 429);
    // Answered 201 and not 200, so the same series refused just before was not stored. It is the
    // room's fourth and last.
    EXPECT_EQ(post(3, "127.0.0.4").status, 201);
    // Only the second post from this address, so the limit reached is the room's: 403 and not 429.
    const Answer full = post(4, "127.0.0.4");
    EXPECT_EQ(full.status, 403);
    EXPECT_EQ(full.json()["error"], "this room is full");
    expectErrorShape(full, "full");
}

// The held connections send nothing, so being open is enough to count. A refused client gets no
// HTTP answer at all, which call reports as status 0.
TEST_P(Rooms, ConnectionsHeldOpenByOneAddressLeaveRoomForOthers) {
    Limits limits;
    limits.connectionsPerAddress = 3;
    TestServer server(limits, database());
    namespace net = boost::asio;
    // Declared before the sockets so that it is destroyed after them, as they need it while they
    // close.
    net::io_context io;
    std::vector<std::unique_ptr<net::ip::tcp::socket>> held;
    for (int k = 0; k < 3; ++k) {
        held.push_back(std::make_unique<net::ip::tcp::socket>(io));
        held.back()->open(net::ip::tcp::v4());
        // Binding before connecting sets the address the server sees; port 0 lets the system pick
        // a free one.
        held.back()->bind({net::ip::make_address("127.0.0.5"), 0});
        held.back()->connect({net::ip::make_address("127.0.0.1"), server.port()});
    }
    // The fourth from that address is closed unanswered; another address is served.
    EXPECT_EQ(call(server.port(), "GET", "/", "", {}, "127.0.0.5").status, 0);
    EXPECT_EQ(call(server.port(), "GET", "/", "", {}, "127.0.0.6").status, 200);
    // One of the three closed, the address is served again once the server has seen it go
    // (a bounded number of tries).
    held.pop_back();
    int status = 0;
    // The server learns of the closed connection in its own time, so a first refusal is no
    // failure. The pauses add up to at most a second.
    for (int k = 0; k < 50 && status != 200; ++k) {
        status = call(server.port(), "GET", "/", "", {}, "127.0.0.5").status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

// Two rooms are made at the same moment, and only one gets a series, on day 29. A day and a
// millisecond later the other has run out, while the first counts its days from that series.
TEST_P(Rooms, ARoomExpiresItsDaysAfterItsLastSeriesAndItsDataGoes) {
    const std::string url = database();
    std::int64_t now = 0;
    MadeRoom kept, lapsed;
    {
        // The block ends the first server before the second one opens the same store.
        TestServer server(Limits{}, url);
        kept = makeRoom(server.port());
        lapsed = makeRoom(server.port());
        server.nowMs += 29 * dayMs;
        // The moment of the kept room's last series, from which its remaining time counts.
        now = server.nowMs;
        ASSERT_EQ(
            postJson(server.port(), "/api/rooms/" + kept.code + "/series", validSeries().dump())
                .status,
            201);
        // 30 days and a moment after its making, with no series: gone when asked for.
        server.nowMs += dayMs + 1;
        EXPECT_EQ(call(server.port(), "GET", "/api/rooms/" + lapsed.code).status, 404);
        EXPECT_EQ(
            postJson(server.port(), "/api/rooms/" + lapsed.code + "/series", validSeries().dump())
                .status,
            404);
        EXPECT_EQ(call(server.port(), "GET", "/api/rooms/" + kept.code).status, 200);
        // The room's code must be gone from the database too, not just hidden from requests.
        EXPECT_EQ(storeSnapshot(url).find(lapsed.code), std::string::npos);
    }
    // A server started after the room's time is up (here --room-days 10) deletes it, series and
    // all, unasked.
    Limits shorter;
    shorter.roomDays = 10;
    const std::string before = storeSnapshot(url);
    // Shows that the code and the name can be found in a snapshot at all; otherwise their absence
    // below would prove nothing.
    EXPECT_NE(before.find(kept.code), std::string::npos);
    EXPECT_NE(before.find("Ada"), std::string::npos);
    // Its clock starts ten days and one millisecond after the last series, just past the shorter
    // limit. No request is sent, and the snapshot is read straight away, so the deletion has to be
    // done by the time the server is up.
    TestServer later(shorter, url, true, now + 10 * dayMs + 1);
    EXPECT_EQ(storeSnapshot(url).find(kept.code), std::string::npos);
    EXPECT_EQ(storeSnapshot(url).find("Ada"), std::string::npos);
}

TEST_P(Rooms, AWatcherSeesEachSeriesAndKeepAlivesUntilTheRoomGoes) {
    Limits limits;
    // Short enough for a keep-alive to come well within the wait below.
    limits.keepAliveSeconds = 1;
    TestServer server(limits, database());
    const MadeRoom room = makeRoom(server.port());
    EventStream watcher(server.port(), room.code, room.hostKey);
    ASSERT_TRUE(watcher.waitFor("text/event-stream", 10)) << watcher.received();
    // The stream's first bytes come at once, before any event or keep-alive.
    EXPECT_TRUE(watcher.waitFor(": open", 10)) << watcher.received();
    EXPECT_TRUE(watcher.waitFor(": keep-alive", 10)) << watcher.received();
    EXPECT_LT(watcher.received().find(": open"), watcher.received().find(": keep-alive"))
        << watcher.received();

    json series = validSeries();
    series["player"] = "Ada <3";
    ASSERT_EQ(postJson(server.port(), "/api/rooms/" + room.code + "/series", series.dump()).status,
              201);
    ASSERT_TRUE(watcher.waitFor("\n\n", 10));
    ASSERT_TRUE(watcher.waitFor("event: series\ndata: ", 10)) << watcher.received();
    const std::string &text = watcher.received();
    // Skips the six characters of "data: "; the JSON runs from there to the end of the line.
    const auto data = text.find("data: ") + 6;
    const json event = json::parse(text.substr(data, text.find('\n', data) - data));
    EXPECT_EQ(event["id"], series["id"]);
    // The name comes through as it was sent, with its <, so whoever displays it has to escape it.
    EXPECT_EQ(event["player"], "Ada <3");
    // Worked out by the server: a series that brings its own average is refused.
    EXPECT_EQ(event["average"], 220);
    EXPECT_EQ(event["trials"].size(), 5u);
    EXPECT_EQ(event["trials"][4]["result_ms"], 240);
    // Posted again: stored already, so no second event.
    ASSERT_EQ(postJson(server.port(), "/api/rooms/" + room.code + "/series", series.dump()).status,
              200);
    // The room deleted: the stream ends with its last chunk.
    ASSERT_EQ(
        call(server.port(), "DELETE", "/api/rooms/" + room.code, "", bearer(room.hostKey)).status,
        204);
    // A chunk of length zero ends a chunked HTTP body. Once it is here nothing more can follow, so
    // the events can be counted for good.
    EXPECT_TRUE(watcher.waitFor("0\r\n\r\n", 10)) << watcher.received();
    std::size_t events = 0;
    for (auto at = text.find("event: series"); at != std::string::npos;
         at = text.find("event: series", at + 1))
        ++events;
    EXPECT_EQ(events, 1u);
}

// The two servers have only the database in common, so both the new series and the end of the room
// must reach the watcher through PostgreSQL.
TEST(TwoServers, AHostWatchingOneSeesASeriesPostedToTheOther) {
    if (!PostgresCluster::installed()) GTEST_SKIP() << "no PostgreSQL 15 (postgresql-15) installed";
    const std::string url = freshDatabase("postgresql");
    // Each has its own port and limits, but the same URL, so a room made on one is known to the
    // other.
    TestServer a(Limits{}, url), b(Limits{}, url);
    const MadeRoom room = makeRoom(a.port());
    EventStream watcher(a.port(), room.code, room.hostKey);
    ASSERT_TRUE(watcher.waitFor("text/event-stream", 10)) << watcher.received();
    ASSERT_EQ(
        postJson(b.port(), "/api/rooms/" + room.code + "/series", validSeries().dump()).status,
        201);
    EXPECT_TRUE(watcher.waitFor("event: series", 10)) << watcher.received();
    EXPECT_NE(watcher.received().find(validSeries()["id"].get<std::string>()), std::string::npos);
    // Deleted on B: A's stream ends.
    ASSERT_EQ(call(b.port(), "DELETE", "/api/rooms/" + room.code, "", bearer(room.hostKey)).status,
              204);
    EXPECT_TRUE(watcher.waitFor("0\r\n\r\n", 10)) << watcher.received();
}

// The server and the watcher's stream stay up while only the database restarts. Storing must work
// at the first request, while events may be missed until the server is listening again.
TEST(PostgresqlRestart, TheServerStoresAndPassesEventsAgainOnceItIsBack) {
    if (!PostgresCluster::installed()) GTEST_SKIP() << "no PostgreSQL 15 (postgresql-15) installed";
    const std::string url = freshDatabase("postgresql");
    TestServer server(Limits{}, url);
    const MadeRoom room = makeRoom(server.port());
    EventStream watcher(server.port(), room.code, room.hostKey);
    ASSERT_TRUE(watcher.waitFor("text/event-stream", 10)) << watcher.received();
    PostgresCluster::shared().restart();
    // The first request after the restart finds the connection gone and makes it again.
    const std::string target = "/api/rooms/" + room.code + "/series";
    EXPECT_EQ(postJson(server.port(), target, validSeries().dump()).status, 201);
    // The events resume once the listening connection is back (it tries each second): series
    // posted one after another, a bounded number, until one is seen.
    bool seen = false;
    // At most twenty tries of 0.5 each, the same wait in all as the 10 used elsewhere.
    for (int k = 0; k < 20 && !seen; ++k) {
        // Starting at 10 keeps the number at two digits up to 29, so the UUID keeps its length,
        // and each try has a new id that is stored with 201.
        const std::string id = "00000000-0000-4000-8000-0000000000" + std::to_string(10 + k);
        ASSERT_EQ(postJson(server.port(), target, validSeries(id).dump()).status, 201) << k;
        // Waits for the id just posted; one from an earlier try that was missed is not asked for
        // again.
        seen = watcher.waitFor(id, 0.5);
    }
    EXPECT_TRUE(seen) << watcher.received();
    // The first series after the restart must be in the store even if its event reached nobody.
    EXPECT_EQ(storeSnapshot(url).find(std::string(validSeries()["id"])) != std::string::npos, true);
}
