/*
 * Runs a real server inside the test process and gives tests the means to talk to it and look
 * behind it. TestServer lays out a small site and a store in a temporary folder, then runs the
 * server's io_context on a second thread, so the test thread can block in call() or an EventStream
 * over loopback sockets. The request helpers all go through call() and build on each other:
 * makeRoom() yields the host key that bearer() turns into a header. storeSnapshot() goes past the
 * server and reads the database through its own connection, so that a test can compare its
 * contents before and after.
 */
#include "ServerTestSupport.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "PostgresCluster.h"

namespace net = boost::asio;
namespace beast = boost::beast;
using net::ip::tcp;

TemporaryFolder::TemporaryFolder() {
    char pattern[] = "/tmp/meadow-server-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // is copied only afterwards.
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The overload taking an error code is used because an exception leaving a destructor would
    // end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

TestServer::TestServer(Limits limits, const std::string &url, bool isolated, std::int64_t startMs,
                       std::string tlsCertificate, std::string tlsKey)
    : nowMs(startMs) {
    settings_.tlsCertificate = std::move(tlsCertificate);
    settings_.tlsKey = std::move(tlsKey);
    site_ = folder_.path() + "/site";
    std::filesystem::create_directories(site_);
    std::ofstream(site_ + "/index.html") << "<!doctype html><title>meadow</title>\n";
    std::ofstream(site_ + "/page.js") << "console.log('page');\n";
    // The default store lies in folder_, the first member declared after the clock and so
    // destroyed after store_: the database is let go before its folder is removed.
    url_ = url.empty() ? "sqlite:" + folder_.path() + "/rooms.db" : url;
    settings_.listenAddress = "127.0.0.1";
    // Port 0 has the system pick a free port, so servers can run side by side; the real number is
    // known only from server_->port().
    settings_.listenPort = 0;
    settings_.site = site_;
    settings_.database = url_;
    settings_.isolated = isolated;
    settings_.limits = limits;
    store_ = openStore(url_);
    server_ =
        std::make_unique<Server>(context_, settings_, *store_, [this] { return nowMs.load(); });
    port_ = server_->port();
    // Started last, since from here on the handlers run on this thread and need the store and
    // server complete. The clock is atomic because the test moves it meanwhile.
    thread_ = std::thread([this] { context_.run(); });
}

TestServer::~TestServer() {
    // stop() makes run() return even with connections still open. Only after the join is the
    // server destroyed, so no handler can be running on it, and context_ still outlives it.
    context_.stop();
    thread_.join();
    server_.reset();
}

// With exceptions off, a failed parse gives a discarded value, which is turned into null here; an
// empty body ends the same way.
nlohmann::json Answer::json() const {
    return nlohmann::json::parse(body, nullptr, false).is_discarded() ? nlohmann::json()
                                                                      : nlohmann::json::parse(body);
}

// The lookup is exact and call() stores names in lowercase, so ask for "content-type", not
// "Content-Type". An absent header and an empty one both give "".
std::string Answer::header(const std::string &name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

Answer call(unsigned short port, const std::string &method, const std::string &target,
            const std::string &body, const std::vector<std::string> &headers,
            const std::string &from) {
    net::io_context context;
    beast::tcp_stream stream(context);
    stream.expires_after(std::chrono::seconds(30));
    // Opened and bound by hand before connecting, as the source address must be fixed by then;
    // port 0 leaves the client's port to the system.
    stream.socket().open(tcp::v4());
    stream.socket().bind(tcp::endpoint(net::ip::make_address(from), 0));
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    std::string text = method + " " + target +
                       " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nConnection: close\r\n";
    for (const std::string &line : headers) text += line + "\r\n";
    // A POST states its length even when empty ("Content-Length: 0"), while a GET without a body
    // sends none.
    if (!body.empty() || method == "POST")
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    // A failed connect or write throws, whereas a failed read comes back as status 0.
    net::write(stream, net::buffer(text));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 30);
    parser.skip(method == "HEAD");  // its length is the GET's, and no body follows
    beast::error_code error;
    http::read(stream, buffer, parser, error);
    Answer answer;
    if (error || !parser.is_done()) return answer;  // status 0: no whole answer
    const auto &message = parser.get();
    answer.status = int(message.result_int());
    // A header sent twice keeps only its last value.
    for (const auto &field : message) {
        std::string name(field.name_string());
        for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        answer.headers[name] = std::string(field.value());
    }
    answer.body = message.body();
    return answer;
}

Answer postJson(unsigned short port, const std::string &target, const std::string &body,
                const std::vector<std::string> &headers, const std::string &from) {
    std::vector<std::string> all = headers;
    all.emplace_back("Content-Type: application/json");
    return call(port, "POST", target, body, all, from);
}

std::vector<std::string> bearer(const std::string &key) {
    return {"Authorization: Bearer " + key};
}

MadeRoom makeRoom(unsigned short port, const std::string &title) {
    const Answer answer = postJson(port, "/api/rooms", nlohmann::json{{"title", title}}.dump());
    if (answer.status != 201) throw std::runtime_error("no room made: " + answer.body);
    const auto made = answer.json();
    return {made["code"], made["hostKey"]};
}

nlohmann::json validSeries(const std::string &id, const std::string &player) {
    nlohmann::json trials = nlohmann::json::array();
    // Gives 200, 210, 220, 230 and 240 ms, whose average is 220. Equal arguments give equal
    // content, so a repeated post can count as the same series and another player as a different
    // one.
    for (int k = 0; k < 5; ++k)
        trials.push_back({{"result_ms", 200 + 10 * k},
                          {"kind", "reaction"},
                          {"input", "key"},
                          {"hidden_or_lost_focus", false}});
    return {{"id", id},
            {"player", player},
            {"trials", trials},
            {"date_time", "2027-01-15T09:01:00.000Z"},
            {"refresh_hz", 60},
            {"browser", "Firefox 153"},
            {"precision", "isolated (0.005 ms)"},
            {"version", "3f9c2a1b"}};
}

namespace {

// The ORDER BY makes the text independent of the order in which a database happens to return its
// rows.
const char *const snapshotQueries[] = {"SELECT * FROM rooms ORDER BY code",
                                       "SELECT * FROM series ORDER BY room, id",
                                       "SELECT * FROM trials ORDER BY room, series_id, trial"};

std::string sqliteSnapshot(const std::string &path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle to be released; closing a null one does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot read " + path);
    }
    std::string out;
    // Captures nothing, so that it converts to the C callback SQLite wants; the text comes in
    // through the void pointer. Returning anything but 0 would stop the query.
    const auto row = [](void *into, int columns, char **values, char **) {
        auto &text = *static_cast<std::string *>(into);
        for (int k = 0; k < columns; ++k) text += std::string(values[k] ? values[k] : "NULL") + "|";
        text += "\n";
        return 0;
    };
    for (const char *query : snapshotQueries) {
        out += std::string(query) + ":\n";
        sqlite3_exec(db, query, row, &out, nullptr);
    }
    sqlite3_close(db);
    return out;
}

std::string postgresSnapshot(const std::string &url) {
    PGconn *db = PQconnectdb(url.c_str());
    if (PQstatus(db) != CONNECTION_OK) {
        PQfinish(db);
        throw std::runtime_error("cannot read " + url);
    }
    std::string out;
    for (const char *query : snapshotQueries) {
        out += std::string(query) + ":\n";
        PGresult *result = PQexec(db, query);
        // PQgetvalue gives an empty string for a NULL, so PQgetisnull has to tell the two apart.
        for (int row = 0; row < PQntuples(result); ++row) {
            for (int column = 0; column < PQnfields(result); ++column)
                out += std::string(PQgetisnull(result, row, column)
                                       ? "NULL"
                                       : PQgetvalue(result, row, column)) +
                       "|";
            out += "\n";
        }
        PQclear(result);
    }
    PQfinish(db);
    return out;
}

}  // namespace

const char *const storeKinds[2] = {"sqlite", "postgresql"};

std::string storeSnapshot(const std::string &url) {
    const std::string sqlite = "sqlite:";
    // Matches only at the start: "sqlite:/tmp/a/rooms.db" is read as the file "/tmp/a/rooms.db",
    // and any other URL goes to PostgreSQL whole.
    if (url.rfind(sqlite, 0) == 0) return sqliteSnapshot(url.substr(sqlite.size()));
    return postgresSnapshot(url);
}

std::string freshDatabase(const std::string &kind) {
    if (kind == "postgresql") return PostgresCluster::shared().newDatabase();
    // Static, so the files outlast the test that asked for them and go at exit. Only a name is
    // made here, rooms-1.db, then rooms-2.db; opening the store creates the file.
    static TemporaryFolder folder;
    static int count = 0;
    return "sqlite:" + folder.path() + "/rooms-" + std::to_string(++count) + ".db";
}

// Only sends the request; the answer's status line and headers are read later by waitFor() and
// land in received_ before the events.
EventStream::EventStream(unsigned short port, const std::string &code, const std::string &key)
    : socket_(std::make_unique<tcp::socket>(context_)) {
    socket_->connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    const std::string text = "GET /api/rooms/" + code + "/events HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                             "Authorization: Bearer " + key + "\r\n\r\n";
    net::write(*socket_, net::buffer(text));
}

EventStream::~EventStream() {
    boost::system::error_code ignored;
    socket_->close(ignored);
}

bool EventStream::waitFor(const std::string &needle, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Searches everything since the stream opened, so text that came earlier counts at once and a
    // needle split between two reads is still found.
    while (received_.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{socket_->native_handle(), POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // anew.
        if (::poll(&ready, 1, int(left.count())) <= 0) continue;
        char chunk[4096];
        boost::system::error_code error;
        const std::size_t got = socket_->read_some(net::buffer(chunk), error);
        // The server closing the stream also arrives here as an error, ending the wait early.
        if (error) return received_.find(needle) != std::string::npos;
        received_.append(chunk, got);
    }
    return true;
}
