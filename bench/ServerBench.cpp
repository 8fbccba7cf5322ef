// server_bench: meadow-server's figures on its two stores, embedded SQLite and PostgreSQL, taking
// turns in one run. The server runs as a child process on the cores --cores names (taskset), and
// PostgreSQL beside it on the same; this program is the load, on the cores it was started on.
// Everything goes to 127.0.0.1, and every loop ends by count or by time.
//
//   server_bench --server [NAME=]PATH... [--sections posting,export] [--cores 0,1] [--rounds 3]
//                [--seconds 8] [--clients 50] [--watchers 2000] [--rooms 400] [--trials 100000]
//
// posting: --watchers event streams held open over --rooms rooms, then --clients clients each
//   posting one series after another for --seconds: series stored a second, the latency of each
//   post, the server's memory at that many connections, and the time from each post's answer to
//   each watcher's event of it. One fresh server and store a round, the stores in turn, and the
//   builds in turn when --server names several (bench/compare: before and after).
// export:  a room of --trials trials (a fifth as many series) on each store, exported as CSV and
//   JSON in turn, --rounds times each, on the last --server.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "PostgresCluster.h"
#include "RoomsClient.h"
#include "ServerProcess.h"

namespace net = boost::asio;
namespace http = boost::beast::http;
using net::ip::tcp;

namespace {

// Each default stands until its flag replaces it in main. `servers` has none, so main prints the
// usage and returns 2 when no --server was given.
struct Options {
    // Each build's name and meadow-server, taking turns round by round; the export the last's.
    std::vector<std::pair<std::string, std::string>> servers;
    std::vector<std::string> sections{"posting", "export"};
    // Read twice: taskset gets the text as it stands, and main splits it at the commas to place
    // PostgreSQL. Write it as single core numbers with commas between them.
    std::string cores = "0,1";
    int rounds = 3;
    int seconds = 8;
    int clients = 50;
    // Shared out over the rooms in turn, so the defaults put 2000 / 400 = 5 watchers on each room.
    int watchers = 2000;
    int rooms = 400;
    // Five trials make one series, so the default fills a room with 100000 / 5 = 20000 series.
    int trials = 100000;
};

// Empty parts are dropped: "0,,1" by ',' gives "0" and "1", and an empty text gives no parts.
std::vector<std::string> split(const std::string &text, char by) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, by);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

const tcp::endpoint server(unsigned short port) {
    return {net::ip::make_address("127.0.0.1"), port};
}

// One event stream held open; records when each series' event comes.
class Watcher : public std::enable_shared_from_this<Watcher> {
  public:
    Watcher(net::io_context &context, unsigned short port, Room room,
            std::vector<std::pair<std::string, double>> &seen, std::atomic<int> &open)
        : socket_(context), port_(port), room_(std::move(room)), seen_(seen), open_(open) {}

    // Needs a shared_ptr to own the watcher already, or shared_from_this() throws. Each handler
    // holds `self`, so the watcher lives as long as an operation is pending. A failed connect or
    // write just ends the chain: open_ is then not raised, which is how postingRound notices.
    void start() {
        auto self = shared_from_this();
        socket_.async_connect(server(port_), [self](boost::system::error_code error) {
            if (error) return;
            // Kept in a member because async_write only borrows the bytes until its handler runs;
            // a local string would be gone by then.
            self->request_ = "GET /api/rooms/" + self->room_.code +
                             "/events HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                             self->room_.hostKey + "\r\n\r\n";
            net::async_write(self->socket_, net::buffer(self->request_),
                             [self](boost::system::error_code written, std::size_t) {
                                 if (!written) self->read();
                             });
        });
    }
    // The pending read then completes with an error, and its handler returns without starting
    // another, which lets go of its hold on the watcher. Call it on the thread that runs the
    // context, since a socket may not be used from two threads at once.
    void close() {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

  private:
    // The next read starts only after take() has copied the last one's bytes, so a single chunk_
    // is enough and the pieces stay in order.
    void read() {
        auto self = shared_from_this();
        socket_.async_read_some(net::buffer(chunk_),
                                [self](boost::system::error_code error, std::size_t got) {
                                    if (error) return;
                                    self->take(std::string(self->chunk_, got));
                                    self->read();
                                });
    }
    // Works on whatever a read brought: half a response head, part of an event or several events.
    // What is incomplete stays in buffer_ for the next call. The time is taken before the parsing,
    // and all events completed by one read share it.
    void take(const std::string &text) {
        const double at = nowMs();
        buffer_ += text;
        if (!headed_) {
            const auto end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) return;
            // Searching backwards from position 0 tests for a prefix. Another status still ends
            // the head, but the stream is not counted as open.
            if (buffer_.rfind("HTTP/1.1 200", 0) == 0) ++open_;
            headed_ = true;
            buffer_.erase(0, end + 4);
        }
        // Events end with a blank line; the id's field comes in each as "id":"...".
        const auto last = buffer_.rfind("\n\n");
        // No event is complete yet, so everything is kept.
        if (last == std::string::npos) return;
        const std::string key = R"("id":")";
        // The bound does two jobs: an id in the unfinished event after `last` is left for a later
        // call, and npos, the largest value there is, ends the loop when no key remains. The 36
        // characters taken after the key are the length of a UUID's text.
        for (auto at_key = buffer_.find(key); at_key < last; at_key = buffer_.find(key, at_key + 1))
            seen_.emplace_back(buffer_.substr(at_key + key.size(), 36), at);
        // The start of an unfinished event stays at the front of the buffer.
        buffer_.erase(0, last + 2);
    }

    tcp::socket socket_;
    unsigned short port_;
    Room room_;
    std::vector<std::pair<std::string, double>> &seen_;  // borrowed: the run's, one thread's
    // Atomic because the watchers' thread raises it while postingRound polls it from its own.
    std::atomic<int> &open_;
    std::string request_, buffer_;
    // Set once the response head has been cut off; from then on buffer_ holds only the stream's
    // body.
    bool headed_ = false;
    char chunk_[16384];
};

// What the posting clients measured.
struct Posted {
    std::vector<double> latencyMs;                         // each 201's
    std::vector<std::pair<std::string, double>> answered;  // each stored series' id, answer time
    std::map<int, int> statuses;                           // every answer's status, 0: none
    // Wall time from before the first connect until the last client ended, so it can exceed the
    // time asked for by the answers still on their way.
    double seconds = 0;
};

// One client posting series one after another on one connection until the run's end or count.
class Poster : public std::enable_shared_from_this<Poster> {
  public:
    // `first` picks both the first room and the random seed, so clients with different values draw
    // different sequences and a client draws the same one in each run: `first` 0 seeds with 1, and
    // 7 with 7 * 7919 + 1 = 55434.
    Poster(net::io_context &context, unsigned short port, const std::vector<Room> &rooms, int first,
           double endMs, std::atomic<int> &left, Posted &posted, std::mutex &lock)
        : stream_(context),
          port_(port),
          rooms_(rooms),
          next_(first),
          endMs_(endMs),
          left_(left),
          posted_(posted),
          lock_(lock),
          random_(std::uint64_t(first) * 7919 + 1) {}

    void start() {
        auto self = shared_from_this();
        stream_.expires_after(std::chrono::seconds(30));
        stream_.async_connect(server(port_), [self](boost::system::error_code error) {
            if (!error) self->post();
        });
    }

  private:
    // The clock is checked first, so a client that time stops takes nothing from left_. fetch_sub
    // returns the value before it subtracts: with 1 left one client gets 1 and posts, and the next
    // gets 0 and finishes. The counter may end below zero, which does no harm as only the sign
    // matters.
    void post() {
        if (nowMs() >= endMs_ || left_.fetch_sub(1) <= 0) return finish();
        // Goes round the rooms from the client's own start: with `first` 21 and 400 rooms it posts
        // to rooms 21, 22 and so on, and after 399 to room 0. `rooms` must not be empty.
        const Room &room = rooms_[std::size_t(next_++) % rooms_.size()];
        id_ = seriesId(random_);
        // A new message each time, so no header of the last post remains; 11 is Beast's way to
        // write HTTP/1.1, whose connections stay open between requests.
        request_ = {http::verb::post, "/api/rooms/" + room.code + "/series", 11};
        request_.set(http::field::host, "127.0.0.1");
        request_.set(http::field::content_type, "application/json");
        request_.body() = seriesBody(id_, "p" + std::to_string(next_ % 1000), random_);
        // Sets Content-Length from the body, so it has to follow the body's assignment.
        request_.prepare_payload();
        auto self = shared_from_this();
        // Taken after the series is built: the latency covers the sending, the server's work and
        // the reading of the answer, not the making of the JSON.
        sentMs_ = nowMs();
        // Set anew for each post; the one deadline covers both the write and the read, and passing
        // it ends the pending operation with an error, so fail() runs.
        stream_.expires_after(std::chrono::seconds(30));
        http::async_write(stream_, request_, [self](boost::system::error_code error, std::size_t) {
            if (error) return self->fail();
            // Each answer is read into an empty message. buffer_ is kept instead, since it may
            // hold bytes received beyond the answer just parsed.
            self->response_ = {};
            http::async_read(self->stream_, self->buffer_, self->response_,
                             [self](boost::system::error_code read, std::size_t) {
                                 if (read) return self->fail();
                                 self->answered();
                             });
        });
    }
    // Any whole answer is counted and followed by the next post, but only a 201 adds a latency and
    // an id, so refusals show in the statuses and not in the quantiles.
    void answered() {
        const double at = nowMs();
        const int status = int(response_.result_int());
        ++statuses_[status];
        if (status == 201) {
            latencies_.push_back(at - sentMs_);
            seen_.emplace_back(id_, at);
        }
        post();
    }
    // Counts under status 0 and drops this client for the rest of the run; the others go on
    // without it.
    void fail() {
        ++statuses_[0];
        finish();
    }
    // Merges the client's own figures into the run's in one go, so the lock is taken once a client
    // and not once a post. No new operation starts after it, so the last `self` goes when the
    // handler returns.
    void finish() {
        std::lock_guard<std::mutex> hold(lock_);
        posted_.latencyMs.insert(posted_.latencyMs.end(), latencies_.begin(), latencies_.end());
        posted_.answered.insert(posted_.answered.end(), seen_.begin(), seen_.end());
        for (const auto &[status, count] : statuses_) posted_.statuses[status] += count;
    }

    boost::beast::tcp_stream stream_;
    unsigned short port_;
    const std::vector<Room> &rooms_;  // borrowed: the run's
    int next_;
    double endMs_;
    std::atomic<int> &left_;  // series the run may still post
    Posted &posted_;
    std::mutex &lock_;
    std::mt19937_64 random_;
    std::string id_;
    double sentMs_ = 0;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    boost::beast::flat_buffer buffer_;
    std::vector<double> latencies_;
    std::vector<std::pair<std::string, double>> seen_;
    std::map<int, int> statuses_;
};

// `clients` posting clients over `rooms` for at most `seconds` and at most `count` series.
Posted post(unsigned short port, const std::vector<Room> &rooms, int clients, double seconds,
            int count) {
    // All clients run on the calling thread, inside context.run(). It has no work guard, so it
    // returns once every client has run out of operations. That is why the clients may refer to
    // the locals here and to the caller's `rooms`.
    net::io_context context;
    Posted posted;
    std::mutex lock;
    std::atomic<int> left{count};
    const double startMs = nowMs();
    // The factor spreads the first rooms: clients 0, 1 and 2 begin at rooms 0, 7 and 14, as far as
    // there are that many.
    for (int k = 0; k < clients; ++k)
        std::make_shared<Poster>(context, port, rooms, k * 7, startMs + seconds * 1000, left,
                                 posted, lock)
            ->start();
    context.run();
    posted.seconds = (nowMs() - startMs) / 1000;
    return posted;
}

// Two posts without an answer and 950 stored give "2xno answer, 950x201"; the map's order puts
// status 0 first.
std::string statusLine(const std::map<int, int> &statuses) {
    std::string line;
    for (const auto &[status, count] : statuses)
        line += (line.empty() ? "" : ", ") + std::to_string(count) + "x" +
                (status ? std::to_string(status) : std::string("no answer"));
    return line;
}

// The stores in turn: a fresh database of each kind for each server.
struct Stores {
    std::string folder;
    PostgresCluster *cluster;  // borrowed; null without PostgreSQL 15
    // Numbers the SQLite files, rooms-1.db, rooms-2.db and so on, so no server of this run opens
    // another's data.
    int made = 0;
    std::vector<std::string> kinds() const {
        return cluster ? std::vector<std::string>{"sqlite", "postgresql"}
                       : std::vector<std::string>{"sqlite"};
    }
    std::string fresh(const std::string &kind) {
        if (kind == "postgresql") return cluster->newDatabase();
        return "sqlite:" + folder + "/rooms-" + std::to_string(++made) + ".db";
    }
};

// Returns only once the server has said where it listens, so port() is valid for the caller. The
// caller owns the process, and dropping the pointer kills a server that still runs. All servers
// append to one log in the stores' folder.
std::unique_ptr<ServerProcess> startServer(const Options &options, Stores &stores,
                                           const std::string &kind, const std::string &server) {
    // Limits that the benchmark's one address would meet at once are raised (its watchers and
    // posters are all 127.0.0.1's connections); the rest are the defaults (one watcher a room is
    // well under --watchers-per-room).
    auto process = std::make_unique<ServerProcess>(
        std::vector<std::string>{"taskset", "-c", options.cores}, server,
        std::vector<std::string>{"--site", stores.folder, "--database", stores.fresh(kind),
                                 "--rooms-per-minute", "1000000", "--series-per-minute", "1000000",
                                 "--series-per-room", "100000000", "--connections-per-address",
                                 "10000"},
        stores.folder + "/server.log");
    process->start();
    return process;
}

// One blocking request after another, before any measuring begins; a room that cannot be made ends
// the run by makeRoom's exception.
std::vector<Room> makeRooms(unsigned short port, int count) {
    std::vector<Room> rooms;
    rooms.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) rooms.push_back(makeRoom(port));
    return rooms;
}

struct Round {
    double seriesPerSecond, p50, p99, liveP50, liveP99, liveMax;
    double busy;  // the server's processor time over the posting's, 1: one core all the time
    // Idle is with the event streams open and nothing posted yet; peak is the kernel's high-water
    // mark since the process started, so it covers the whole round.
    long rssIdleKb, rssPeakKb;
    int missedEvents;
};

// One round of `kind` on the server `build` (a name and a path); `label` names it in the figures.
Round postingRound(const Options &options, Stores &stores, const std::string &kind,
                   const std::pair<std::string, std::string> &build, const std::string &label) {
    // The order below matters: rooms, streams, idle memory, posting, peak memory, and only then
    // the closing, because the figures from /proc can be read only while the server lives.
    auto process = startServer(options, stores, kind, build.second);
    const std::vector<Room> rooms = makeRooms(process->port(), options.rooms);
    const long rssBefore = process->statusKb("VmRSS");

    // A context and thread of their own for the streams: the posting occupies this thread, and
    // events must be stamped as they come in, not when it is over.
    net::io_context watching;
    // Written without a lock by the watchers' thread, so this thread may read it only after the
    // join.
    std::vector<std::pair<std::string, double>> seen;
    std::atomic<int> open{0};
    std::vector<std::shared_ptr<Watcher>> watchers;
    for (int k = 0; k < options.watchers; ++k) {
        watchers.push_back(std::make_shared<Watcher>(
            watching, process->port(), rooms[std::size_t(k) % rooms.size()], seen, open));
        watchers.back()->start();
    }
    // Keeps run() from returning while no stream has an operation pending; the closing task below
    // resets it.
    auto guard = net::make_work_guard(watching);
    std::thread watcherThread([&] { watching.run(); });
    // Polls ten times a second, for at most 600 tenths or 60 s.
    for (int tenth = 0; tenth < 600 && open < options.watchers; ++tenth)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (open < options.watchers)
        throw std::runtime_error("only " + std::to_string(open.load()) + " of " +
                                 std::to_string(options.watchers) + " event streams opened");
    // Lets the server settle after the last stream opened, so that the idle memory is not read in
    // the middle of that work.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Round round{};
    round.rssIdleKb = process->statusKb("VmRSS");

    const double cpuBefore = process->cpuSeconds();
    // A count far beyond what a round can reach, so the clock alone ends the posting.
    const Posted posted = post(process->port(), rooms, options.clients, options.seconds, 1 << 30);
    // Read before the pause, so the pause is not counted as processor time. 12 s of it over 8 s of
    // posting give 1.5; a server on several cores can pass 1.
    round.busy = (process->cpuSeconds() - cpuBefore) / posted.seconds;
    // The last events a moment to come.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    round.rssPeakKb = process->statusKb("VmHWM");
    // Run on the watchers' thread, which owns the sockets. With the guard gone, run() returns
    // after the handlers of the aborted reads.
    net::post(watching, [&] {
        for (auto &watcher : watchers) watcher->close();
        guard.reset();
    });
    watcherThread.join();
    process->stop();

    round.seriesPerSecond = double(posted.latencyMs.size()) / posted.seconds;
    round.p50 = quantile(posted.latencyMs, 0.5);
    round.p99 = quantile(posted.latencyMs, 0.99);
    // Every watcher of a room gets each of its series: answer to event, delivery by delivery.
    std::unordered_map<std::string, double> answeredAt(posted.answered.begin(),
                                                       posted.answered.end());
    std::vector<double> live;
    // Matched by id, so a series in a room with five watchers gives five values. Ids without a
    // recorded 201 are left out. Both times come from the same steady clock, and a value can be
    // negative when the event arrives before the poster has handled its answer.
    for (const auto &[id, at] : seen)
        if (const auto found = answeredAt.find(id); found != answeredAt.end())
            live.push_back(at - found->second);
    const int perRoom = options.watchers / options.rooms;
    // With 5 watchers a room and 1000 series stored, 5000 deliveries are due; 4998 found make 2
    // missed.
    round.missedEvents = int(posted.answered.size()) * perRoom - int(live.size());
    round.liveP50 = quantile(live, 0.5);
    round.liveP99 = quantile(live, 0.99);
    round.liveMax = quantile(live, 1);
    std::printf(
        "  %-18s %7.0f series/s  post p50 %6.2f ms  p99 %6.2f ms  | live p50 %6.2f ms  p99 "
        "%6.2f ms  max %7.2f ms  missed %d  | RSS %ld kB before the streams, %ld kB with %d open, "
        "peak %ld kB  | server busy %.0f %% of a core | %s\n",
        label.c_str(), round.seriesPerSecond, round.p50, round.p99, round.liveP50, round.liveP99,
        round.liveMax, round.missedEvents, rssBefore, round.rssIdleKb, options.watchers,
        round.rssPeakKb, 100 * round.busy, statusLine(posted.statuses).c_str());
    // Shows the round's line at once even when the output goes to a file or a pipe, which would
    // otherwise be buffered.
    std::fflush(stdout);
    return round;
}

// By nearest rank, so the result is one of the values even when their number is even, not a mean
// of the middle two.
double median(std::vector<double> values) {
    return quantile(std::move(values), 0.5);
}

void posting(const Options &options, Stores &stores) {
    std::printf(
        "posting: %d clients, %d event streams over %d rooms, %d s a round, %d rounds a "
        "store, the stores in turn\n",
        options.clients, options.watchers, options.rooms, options.seconds, options.rounds);
    std::map<std::string, std::vector<Round>> rounds;
    // Builds and stores change inside each round, so a machine that slows down or warms up during
    // the run affects them alike. Three rounds of two builds on two stores make 12 calls.
    for (int k = 0; k < options.rounds; ++k)
        for (const auto &build : options.servers)
            for (const std::string &kind : stores.kinds()) {
                // Also the key under which rounds are pooled for the medians, so several builds
                // need different names to stay apart.
                const std::string label =
                    options.servers.size() == 1 ? kind : build.first + " " + kind;
                rounds[label].push_back(postingRound(options, stores, kind, build, label));
            }
    std::printf("posting, medians of the rounds:\n");
    for (const auto &entry : rounds) {
        const std::string &kind = entry.first;
        const std::vector<Round> &list = entry.second;
        // Takes a pointer to a member of Round, whatever its number type. Each column has its own
        // median, so the figures on one printed line may come from different rounds.
        auto of = [&](auto field) {
            std::vector<double> values;
            values.reserve(list.size());
            for (const Round &round : list) values.push_back(double(round.*field));
            return median(values);
        };
        std::printf(
            "  %-18s %7.0f series/s  post p50 %6.2f ms  p99 %6.2f ms  | live p50 %6.2f "
            "ms  p99 %6.2f ms  | RSS with %d streams %.1f MB, peak %.1f MB | busy %.0f %%\n",
            kind.c_str(), of(&Round::seriesPerSecond), of(&Round::p50), of(&Round::p99),
            of(&Round::liveP50), of(&Round::liveP99), options.watchers,
            of(&Round::rssIdleKb) / 1024, of(&Round::rssPeakKb) / 1024, 100 * of(&Round::busy));
    }
}

void exporting(const Options &options, Stores &stores) {
    // `trials` has to be a multiple of 5, because the exported rows are compared with it below: 12
    // would make 2 series, which hold 10 trials.
    const int series = options.trials / 5;
    struct Served {
        std::string kind;
        // Owned here so that each store's server stays up through all the exports; if an exception
        // leaves the function, the destructor kills it.
        std::unique_ptr<ServerProcess> process;
        Room room;
    };
    std::vector<Served> served;
    for (const std::string &kind : stores.kinds()) {
        Served one{kind, startServer(options, stores, kind, options.servers.back().second), {}};
        one.room = makeRoom(one.process->port());
        const double startMs = nowMs();
        // The list of one room is a temporary that lives until post() returns, and post() returns
        // only when its clients are done, so their reference to it holds. Here the count is meant
        // to end the run, with 600 s as the bound.
        const Posted posted = post(one.process->port(), {one.room}, options.clients, 600, series);
        // A room that is not full would make the export look faster than it is, so the run stops
        // here.
        if (int(posted.latencyMs.size()) != series)
            throw std::runtime_error("the room got " + std::to_string(posted.latencyMs.size()) +
                                     " series: " + statusLine(posted.statuses));
        std::printf("export: %s room filled with %d series (%d trials) in %.1f s\n", kind.c_str(),
                    series, options.trials, (nowMs() - startMs) / 1000);
        served.push_back(std::move(one));
    }
    std::map<std::string, std::vector<double>> times;
    for (int k = 0; k < options.rounds; ++k)
        for (const char *format : {"csv", "json"})
            for (Served &one : served) {
                // The time covers connecting, the server's work and receiving the whole body; the
                // counting of rows comes after it is taken.
                const double startMs = nowMs();
                const Answer answer = request(one.process->port(), "GET",
                                              "/api/rooms/" + one.room.code + "/trials." + format,
                                              "", one.room.hostKey, 120);
                const double ms = nowMs() - startMs;
                // CSV has a heading line, so 100001 line ends mean 100000 rows, the last row's
                // line end included; in JSON each element of the outermost array is a row.
                const std::size_t rows =
                    format == std::string("csv")
                        ? std::size_t(std::count(answer.body.begin(), answer.body.end(), '\n')) - 1
                        : nlohmann::json::parse(answer.body).size();
                if (answer.status != 200 || int(rows) != options.trials)
                    throw std::runtime_error("export " + std::string(format) + " on " + one.kind +
                                             ": status " + std::to_string(answer.status) + ", " +
                                             std::to_string(rows) + " rows");
                std::printf("  %-10s %-4s %8.0f ms  %9zu bytes\n", one.kind.c_str(), format, ms,
                            answer.body.size());
                times[one.kind + " " + format].push_back(ms);
            }
    std::printf("export of %d trials, medians of %d:\n", options.trials, options.rounds);
    for (const auto &[name, list] : times)
        std::printf("  %-15s %8.0f ms\n", name.c_str(), median(list));
    for (Served &one : served) one.process->stop();
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    // Makes a flag's action that writes into the given option. It keeps a reference, so `options`
    // must outlive the parsing; std::stoi throws for a value that does not start with a number.
    const auto number = [](int &field) {
        return [&field](const std::string &value) { field = std::stoi(value); };
    };
    const bool parsed = parseFlags(
        "server_bench", argc, argv,
        {{"--server",
          [&](const std::string &value) {
              // Only the first '=' divides: "before=/opt/a" names /opt/a "before", and any later
              // '=' belongs to the path.
              const auto equals = value.find('=');
              if (equals == std::string::npos)
                  options.servers.emplace_back("this", value);
              else
                  options.servers.emplace_back(value.substr(0, equals), value.substr(equals + 1));
          }},
         {"--sections", [&](const std::string &value) { options.sections = split(value, ','); }},
         {"--cores", [&](const std::string &value) { options.cores = value; }},
         {"--rounds", number(options.rounds)},
         {"--seconds", number(options.seconds)},
         {"--clients", number(options.clients)},
         {"--watchers", number(options.watchers)},
         {"--rooms", number(options.rooms)},
         {"--trials", number(options.trials)}});
    if (!parsed || options.servers.empty()) {
        std::cerr
            << "usage: server_bench --server [NAME=]PATH... [--sections posting,export] ...\n";
        return 2;
    }
    // Done before any server starts, because a child gets the limit in force when it is forked.
    std::printf("open files allowed: %llu\n", allowEveryFile());

    // A writable array, since mkdtemp puts the folder's real name in place of the X's.
    char pattern[] = "/tmp/meadow-server-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    Stores stores{pattern, nullptr};
    // The folder doubles as the servers' --site. The temporary stream closes at the end of this
    // statement, so the page is on disk before a server starts.
    std::ofstream(stores.folder + "/index.html") << "<!doctype html><title>bench</title>\n";
    // Declared outside the try block because `stores` only borrows it: it has to outlast every
    // section.
    std::unique_ptr<PostgresCluster> cluster;
    try {
        if (PostgresCluster::installed()) {
            // PostgreSQL on the server's cores: its processes take this thread's affinity.
            cpu_set_t mine, theirs;
            // 0 means the calling thread. Its own cores are saved here and restored once the
            // cluster is made, so that the load does not run on the server's cores.
            sched_getaffinity(0, sizeof mine, &mine);
            CPU_ZERO(&theirs);
            for (const std::string &core : split(options.cores, ','))
                CPU_SET(std::stoi(core), &theirs);
            sched_setaffinity(0, sizeof theirs, &theirs);
            // Flushed to disk as in use, as SQLite's store is.
            cluster = std::make_unique<PostgresCluster>(true);
            sched_setaffinity(0, sizeof mine, &mine);
            stores.cluster = cluster.get();
        } else {
            std::printf("no PostgreSQL 15 installed: SQLite alone\n");
        }
        // Run in the order given; an unknown name is noticed only when its turn comes, after the
        // sections before it have run.
        for (const std::string &section : options.sections) {
            if (section == "posting")
                posting(options, stores);
            else if (section == "export")
                exporting(options, stores);
            else
                throw std::runtime_error("unknown section " + section);
        }
    } catch (const std::exception &fault) {
        std::cerr << "server_bench: " << fault.what() << "\n";
        std::filesystem::remove_all(stores.folder);
        return 1;
    }
    std::filesystem::remove_all(stores.folder);
    return 0;
}
