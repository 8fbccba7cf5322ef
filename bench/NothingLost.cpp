// server_nothing_lost: players post their series through a proxy that spoils a tenth of the
// requests and answers, retrying as the page does, while meadow-server is killed (SIGKILL) and
// started again twice and, on PostgreSQL, the database restarts once. Then every series must be
// stored exactly once, as posted; the program says what was lost, doubled and retried, and ends
// with status 1 when anything was lost or doubled. Loopback only; every wait is bounded.
//
//   server_nothing_lost --server PATH [--store sqlite|postgresql|both] [--players 1000]
//                       [--series 3] [--faults 0.1] [--cores 0,1]

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "FaultyProxy.h"
#include "PostgresCluster.h"
#include "RoomsClient.h"
#include "ServerProcess.h"

namespace net = boost::asio;
namespace http = boost::beast::http;
using net::ip::tcp;

namespace {

const int attemptSeconds = 3;  // a post with no whole answer by then is tried again
const int maxAttempts = 40;    // a player gives a series up after that many

// What the players saw, all of them.
struct Tally {
    std::mutex lock;
    std::map<std::string, std::string> posted;  // id to its body, each series a player made
    std::map<std::string, int> attempts;        // id to its posts
    std::map<int, int> statuses;                // every attempt's status (0: no whole answer)
    std::atomic<int> acknowledged{0}, givenUp{0}, playersDone{0};
};

// One player: its series one after another, each posted until the server says it has it.
class Player : public std::enable_shared_from_this<Player> {
  public:
    Player(net::io_context &context, int number, unsigned short proxyPort, std::string code,
           int series, Tally &tally)
        : context_(context),
          timer_(context),
          proxyPort_(proxyPort),
          code_(std::move(code)),
          random_(std::uint64_t(number) * 104729 + 7),
          tally_(tally) {
        // 127.1.X.Y: an address of its own, as players on a class's network have.
        address_ = net::ip::make_address_v4("127.1." + std::to_string(1 + number / 250) + "." +
                                            std::to_string(1 + number % 250));
        const std::string name = "player " + std::to_string(number);
        for (int k = 0; k < series; ++k) {
            const std::string id = seriesId(random_);
            bodies_.emplace_back(id, seriesBody(id, name, random_));
        }
        std::lock_guard<std::mutex> hold(tally_.lock);
        for (const auto &[id, body] : bodies_) tally_.posted[id] = body;
    }

    // Begins after `delayMs`, as players join a room over a few seconds.
    void start(int delayMs) {
        later(delayMs, [](Player &self) { self.attempt(); });
    }

  private:
    void later(int ms, const std::function<void(Player &)> &then) {
        auto self = shared_from_this();
        timer_.expires_after(std::chrono::milliseconds(ms));
        timer_.async_wait([self, then](boost::system::error_code error) {
            if (!error) then(*self);
        });
    }
    void attempt() {
        ++attempts_;
        const auto &[id, body] = bodies_[current_];
        {
            std::lock_guard<std::mutex> hold(tally_.lock);
            ++tally_.attempts[id];
        }
        stream_ = std::make_unique<boost::beast::tcp_stream>(context_);
        boost::system::error_code error;
        stream_->socket().open(tcp::v4(), error);
        if (!error) stream_->socket().bind(tcp::endpoint(address_, 0), error);
        if (error) return answered(0, 0);
        request_ = {http::verb::post, "/api/rooms/" + code_ + "/series", 11};
        request_.set(http::field::host, "127.0.0.1");
        request_.set(http::field::content_type, "application/json");
        request_.set(http::field::connection, "close");
        request_.body() = body;
        request_.prepare_payload();
        auto self = shared_from_this();
        stream_->expires_after(std::chrono::seconds(attemptSeconds));
        stream_->async_connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), proxyPort_),
            [self](boost::system::error_code connected) {
                if (connected) return self->answered(0, 0);
                http::async_write(
                    *self->stream_, self->request_,
                    [self](boost::system::error_code written, std::size_t) {
                        if (written) return self->answered(0, 0);
                        self->response_ = {};
                        self->buffer_.clear();
                        http::async_read(
                            *self->stream_, self->buffer_, self->response_,
                            [self](boost::system::error_code read, std::size_t) {
                                if (read) return self->answered(0, 0);
                                const auto after = self->response_.find(http::field::retry_after);
                                self->answered(
                                    int(self->response_.result_int()),
                                    after == self->response_.end()
                                        ? 0
                                        : std::atoi(std::string(after->value()).c_str()));
                            });
                    });
            });
    }
    void answered(int status, int retryAfterSeconds) {
        if (stream_) {
            boost::system::error_code ignored;
            stream_->socket().close(ignored);
        }
        {
            std::lock_guard<std::mutex> hold(tally_.lock);
            ++tally_.statuses[status];
        }
        // 201 stored, 200 stored before (an answer that was lost); the page is done with it.
        if (status == 201 || status == 200) {
            ++tally_.acknowledged;
            attempts_ = 0;
            if (++current_ == bodies_.size()) {
                ++tally_.playersDone;
                return;
            }
            return later(50 + int(random_() % 450), [](Player &self) { self.attempt(); });
        }
        // Any other answer but a refusal of the series itself is worth trying again.
        if ((status >= 400 && status < 500 && status != 429 && status != 408) ||
            attempts_ >= maxAttempts) {
            ++tally_.givenUp;
            ++tally_.playersDone;
            return;
        }
        const int backoff = std::min(2000, 100 << std::min(attempts_ - 1, 5));
        const int wait = status == 429 ? std::min(retryAfterSeconds, 10) * 1000
                                       : backoff / 2 + int(random_() % std::uint64_t(backoff));
        later(wait, [](Player &self) { self.attempt(); });
    }

    net::io_context &context_;
    net::steady_timer timer_;
    unsigned short proxyPort_;
    std::string code_;
    std::mt19937_64 random_;
    Tally &tally_;  // borrowed: the run's
    net::ip::address_v4 address_;
    std::vector<std::pair<std::string, std::string>> bodies_;  // id and body, in posting order
    std::size_t current_ = 0;
    int attempts_ = 0;  // of the current series
    std::unique_ptr<boost::beast::tcp_stream> stream_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    boost::beast::flat_buffer buffer_;
};

struct Options {
    std::string server;
    std::vector<std::string> stores{"sqlite", "postgresql"};
    int players = 1000;
    int series = 3;
    double faults = 0.1;
    std::string cores;
};

// Waits, at most `seconds`, until `done` holds.
bool waitUntil(const std::function<bool()> &done, int seconds) {
    for (int k = 0; k < seconds * 100; ++k) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// One run on one store; whether every series was stored exactly once.
bool run(const Options &options, const std::string &kind, const std::string &folder,
         PostgresCluster *cluster) {
    const std::string url =
        kind == "postgresql" ? cluster->newDatabase() : "sqlite:" + folder + "/rooms.db";
    std::vector<std::string> prefix;
    if (!options.cores.empty()) prefix = {"taskset", "-c", options.cores};
    // The server's limits at their defaults: each player is an address of its own.
    ServerProcess server(prefix, options.server, {"--site", folder, "--database", url},
                         folder + "/server-" + kind + ".log");
    server.start();
    const Room room = makeRoom(server.port());

    net::io_context context;
    FaultyProxy proxy(context, server.port(), options.faults, 20270104);
    Tally tally;
    std::mt19937_64 random(1);
    for (int k = 0; k < options.players; ++k)
        std::make_shared<Player>(context, k, proxy.port(), room.code, options.series, tally)
            ->start(int(random() % 4000));
    const double startMs = nowMs();
    std::thread players([&] { context.run(); });

    // The faults, each when a share of the series is in: the server killed twice, PostgreSQL
    // restarted once; a restart comes at once, as systemd's would.
    const int total = options.players * options.series;
    std::vector<std::string> done;
    auto at = [&](const std::string &what) {
        char line[160];
        std::snprintf(line, sizeof line, "%s at %.1f s, %d series acknowledged", what.c_str(),
                      (nowMs() - startMs) / 1000, tally.acknowledged.load());
        return std::string(line);
    };
    auto atShare = [&](double share) {
        return waitUntil([&] { return tally.acknowledged >= int(share * total); }, 60);
    };
    // A fault that fails (a server or a database that does not start) ends the run, the
    // players stopped first.
    std::string failure;
    try {
        if (atShare(0.2)) {
            server.kill();
            server.start();
            done.push_back(at("server killed and started"));
        }
        if (atShare(0.45)) {
            server.kill();
            server.start();
            done.push_back(at("server killed and started"));
        }
        if (kind == "postgresql" && atShare(0.7)) {
            cluster->restart();
            done.push_back(at("PostgreSQL restarted"));
        }
    } catch (const std::exception &fault) {
        failure = fault.what();
    }
    const bool finished =
        failure.empty() && waitUntil([&] { return tally.playersDone >= options.players; }, 180);
    done.push_back(at("every player done"));
    const double seconds = (nowMs() - startMs) / 1000;
    // What the proxy still holds (dropped answers wait out their limit) ends here.
    context.stop();
    players.join();
    if (!failure.empty()) throw std::runtime_error(failure);

    // What the store holds, through the host's export.
    const Answer exported =
        request(server.port(), "GET", "/api/rooms/" + room.code + "/trials.json", "", room.hostKey);
    server.stop();
    std::map<std::string, std::vector<int>> stored;  // id to its results, in trial order
    if (exported.status == 200)
        for (const auto &row : nlohmann::json::parse(exported.body))
            stored[row.at("series_id").get<std::string>()].push_back(
                row.at("result_ms").get<int>());
    int lost = 0, doubled = 0, altered = 0, unknown = 0, retried = 0, retries = 0;
    for (const auto &[id, body] : tally.posted) {
        const auto found = stored.find(id);
        if (found == stored.end()) {
            ++lost;
            continue;
        }
        std::vector<int> results;
        const auto series = nlohmann::json::parse(body);
        for (const auto &trial : series.at("trials"))
            results.push_back(trial.at("result_ms").get<int>());
        if (found->second.size() > results.size())
            ++doubled;
        else if (found->second != results)
            ++altered;
        const int posts = tally.attempts[id];
        if (posts > 1) ++retried;
        retries += std::max(0, posts - 1);
    }
    for (const auto &[id, results] : stored)
        if (!tally.posted.count(id)) ++unknown;

    const FaultyProxy::Counts &faults = proxy.counts();
    std::string statuses;
    for (const auto &[status, count] : tally.statuses)
        statuses += (statuses.empty() ? "" : ", ") + std::to_string(count) + "x" +
                    (status ? std::to_string(status) : std::string("no answer"));
    std::printf("nothing lost, %s: %d players x %d series = %d, in %.1f s\n", kind.c_str(),
                options.players, options.series, total, seconds);
    for (const std::string &line : done) std::printf("  %s\n", line.c_str());
    std::printf(
        "  proxy: %d passed; spoiled: %d requests dropped, %d reset, %d answers dropped, "
        "%d reset; %d refused while the server was down\n",
        faults.passed.load(), faults.requestDropped.load(), faults.requestReset.load(),
        faults.answerDropped.load(), faults.answerReset.load(), faults.refused.load());
    std::printf("  players' posts: %s\n", statuses.c_str());
    std::printf("  acknowledged %d, given up %d; stored %zu series\n", tally.acknowledged.load(),
                tally.givenUp.load(), stored.size());
    std::printf(
        "  lost %d (%.2f %%), doubled %d, altered %d, unknown %d; retried %d series "
        "(%.1f %%), %d retries in all\n",
        lost, 100.0 * lost / total, doubled, altered, unknown, retried, 100.0 * retried / total,
        retries);
    const bool whole = exported.status == 200 && finished && lost == 0 && doubled == 0 &&
                       altered == 0 && unknown == 0 && tally.givenUp == 0 &&
                       done.size() == (kind == "postgresql" ? 4u : 3u);
    if (!whole)
        std::printf("  FAILED: %s\n", exported.status != 200 ? "no export"
                                      : !finished ? "players still posting at the time limit"
                                      : done.size() < (kind == "postgresql" ? 4u : 3u)
                                          ? "the faults did not all come (series stalled)"
                                          : "series lost, doubled or altered");
    std::fflush(stdout);
    return whole;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    const bool parsed = parseFlags(
        "server_nothing_lost", argc, argv,
        {{"--server", [&](const std::string &value) { options.server = value; }},
         {"--store",
          [&](const std::string &value) {
              options.stores = value == "both" ? std::vector<std::string>{"sqlite", "postgresql"}
                                               : std::vector<std::string>{value};
          }},
         {"--players", [&](const std::string &value) { options.players = std::stoi(value); }},
         {"--series", [&](const std::string &value) { options.series = std::stoi(value); }},
         {"--faults", [&](const std::string &value) { options.faults = std::stod(value); }},
         {"--cores", [&](const std::string &value) { options.cores = value; }}});
    if (!parsed || options.server.empty() || options.players < 1 || options.players > 60000) {
        std::cerr << "usage: server_nothing_lost --server PATH [--store sqlite|postgresql|both]"
                     " [--players 1..60000] ...\n";
        return 2;
    }
    allowEveryFile();
    char pattern[] = "/tmp/meadow-nothing-lost-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = pattern;
    std::ofstream(folder + "/index.html") << "<!doctype html><title>nothing lost</title>\n";
    bool whole = true;
    try {
        std::unique_ptr<PostgresCluster> cluster;
        for (const std::string &kind : options.stores) {
            if (kind == "postgresql") {
                if (!PostgresCluster::installed()) {
                    std::printf("nothing lost, postgresql: no PostgreSQL 15 installed, skipped\n");
                    continue;
                }
                // Flushed to disk as in use.
                if (!cluster) cluster = std::make_unique<PostgresCluster>(true);
            } else if (kind != "sqlite") {
                throw std::runtime_error("no such store " + kind);
            }
            whole = run(options, kind, folder, cluster.get()) && whole;
        }
    } catch (const std::exception &fault) {
        std::cerr << "server_nothing_lost: " << fault.what() << "\n";
        whole = false;
    }
    std::filesystem::remove_all(folder);
    return whole ? 0 : 1;
}
