#ifndef MEADOW_TESTS_SERVER_SERVERTESTSUPPORT_H
#define MEADOW_TESTS_SERVER_SERVERTESTSUPPORT_H

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Server.h"
#include "Settings.h"
#include "Store.h"

// A private folder, removed with everything in it when the object goes.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// meadow-server in this process, on 127.0.0.1 and a port of its own, on an SQLite store in a
// temporary folder (or the database `url` names), serving a small site; its clock is the test's
// (`nowMs`), its io_context runs on a thread of its own until the object goes.
class TestServer {
  public:
    // With `tlsCertificate` and `tlsKey` (PEM files) it serves HTTPS.
    explicit TestServer(Limits limits = Limits{}, const std::string &url = "", bool isolated = true,
                        std::int64_t startMs = 1'800'000'000'000, std::string tlsCertificate = "",
                        std::string tlsKey = "");
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    unsigned short port() const { return port_; }
    const std::string &databaseUrl() const { return url_; }
    const std::string &sitePath() const { return site_; }
    const Server &server() const { return *server_; }
    std::atomic<std::int64_t> nowMs;  // 2027-01-15T08:00Z unless told, moved by the test

  private:
    TemporaryFolder folder_;
    std::string site_;
    std::string url_;
    Settings settings_;
    std::unique_ptr<Store> store_;
    boost::asio::io_context context_;
    std::unique_ptr<Server> server_;
    unsigned short port_ = 0;
    std::thread thread_;
};

// One answer as a client sees it.
struct Answer {
    int status = 0;                              // 0 when no whole answer came
    std::map<std::string, std::string> headers;  // names in lowercase
    std::string body;
    nlohmann::json json() const;  // the body parsed, or null when it is no JSON
    std::string header(const std::string &name) const;
};

// One request on a connection of its own; `headers` as "Name: value"; sent from the loopback
// address `from` (any of 127.0.0.0/8), the client address the server counts by.
Answer call(unsigned short port, const std::string &method, const std::string &target,
            const std::string &body = "", const std::vector<std::string> &headers = {},
            const std::string &from = "127.0.0.1");

// A JSON POST, and a request with the host's key.
Answer postJson(unsigned short port, const std::string &target, const std::string &body,
                const std::vector<std::string> &headers = {},
                const std::string &from = "127.0.0.1");
std::vector<std::string> bearer(const std::string &key);

// A room made through the API.
struct MadeRoom {
    std::string code;
    std::string hostKey;
};
MadeRoom makeRoom(unsigned short port, const std::string &title = "Class 4b");

// A valid series as a page posts it: reactions of 200..240 ms by key, and ways to change it.
nlohmann::json validSeries(const std::string &id = "0b6f5c4e-3f61-4a5e-9d1c-2a7e8f9b0c1d",
                           const std::string &player = "Ada");

// Everything the store holds, row by row, as text: what "the store unchanged" compares.
std::string storeSnapshot(const std::string &url);

// A new empty store of `kind` ("sqlite" or "postgresql", on the test process's own cluster) as
// a --database URL, kept until the process ends.
std::string freshDatabase(const std::string &kind);

// The kinds of store every API test runs on.
extern const char *const storeKinds[2];

// An event stream held open: the text received so far, read with a bounded wait.
class EventStream {
  public:
    EventStream(unsigned short port, const std::string &code, const std::string &key);
    ~EventStream();
    // Reads until the text received holds `needle` or `seconds` pass; whether it does.
    bool waitFor(const std::string &needle, double seconds);
    const std::string &received() const { return received_; }

  private:
    boost::asio::io_context context_;
    std::unique_ptr<boost::asio::ip::tcp::socket> socket_;
    std::string received_;
};

#endif
