/*
 * Talks to an HTTP server on this machine's loopback address and prepares what is sent to it. Each
 * request opens its own connection and blocks the caller until the reply or a failure, and room
 * creation is built on it. Series ids and bodies draw from a generator the caller owns, so the
 * same seed and call order give the same values. The rest reads command-line flags, raises the
 * open-file limit, and supplies a clock and quantiles for timings.
 */
#include "RoomsClient.h"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace net = boost::asio;
namespace http = boost::beast::http;

// Arguments are taken in pairs, and each handler runs as its pair is read, so flags before a bad
// one have already taken effect when this returns false.
bool parseFlags(const std::string &program, int argc, char **argv, const Flags &flags) {
    for (int k = 1; k < argc; k += 2) {
        const std::string flag = argv[k];
        const auto found = flags.find(flag);
        if (found == flags.end() || k + 1 >= argc) {
            std::cerr << program << ": "
                      << (found == flags.end() ? "unknown flag " : "no value for ") << flag << "\n";
            return false;
        }
        try {
            found->second(argv[k + 1]);
        } catch (const std::exception &) {  // std::stoi's
            std::cerr << program << ": " << flag << " cannot take " << argv[k + 1] << "\n";
            return false;
        }
    }
    return true;
}

// Each open socket takes a descriptor. The soft limit can go up to the hard one without extra
// privileges.
unsigned long long allowEveryFile() {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    return static_cast<unsigned long long>(files.rlim_cur);
}

Answer request(unsigned short port, const std::string &method, const std::string &target,
               const std::string &body, const std::string &hostKey, int seconds) {
    net::io_context context;
    boost::beast::tcp_stream stream(context);
    Answer answer;
    http::request<http::string_body> message(http::string_to_verb(method), target, 11);
    message.set(http::field::host, "127.0.0.1");
    message.set(http::field::connection, "close");
    if (!hostKey.empty()) message.set(http::field::authorization, "Bearer " + hostKey);
    if (!body.empty()) {
        message.set(http::field::content_type, "application/json");
        message.body() = body;
    }
    message.prepare_payload();
    boost::system::error_code error;
    // Set once, so connecting, writing and reading share this one deadline.
    stream.expires_after(std::chrono::seconds(seconds));
    // The write starts inside the connect handler, so a single run covers both. The handlers hold
    // references to locals, which outlive them because run returns only when they are done.
    stream.async_connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                         [&](boost::system::error_code e) {
                             if (e) {
                                 error = e;
                                 return;
                             }
                             http::async_write(stream, message,
                                               [&](auto written, std::size_t) { error = written; });
                         });
    context.run();
    if (error) return answer;
    // A context that ran out of work stays stopped. Without the restart the next run would return
    // at once, with nothing read and error still clear.
    context.restart();
    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Replaces Beast's much smaller default, beyond which a long reply ends in an error; this is 4
    // GiB.
    parser.body_limit(1ull << 32);
    http::async_read(stream, buffer, parser, [&](auto read, std::size_t) { error = read; });
    context.run();
    if (error) return answer;
    answer.status = int(parser.get().result_int());
    answer.body = std::move(parser.get().body());
    return answer;
}

// Any status but 201 throws, and so does a reply lacking either key.
Room makeRoom(unsigned short port) {
    const Answer made = request(port, "POST", "/api/rooms", R"({"title":"bench"})");
    if (made.status != 201)
        throw std::runtime_error("no room: " + std::to_string(made.status) + " " + made.body);
    const auto json = nlohmann::json::parse(made.body);
    return {json.at("code").get<std::string>(), json.at("hostKey").get<std::string>()};
}

// A random UUID of version 4: 36 characters and the terminator. The fourth group keeps 14 random
// bits under the variant bits, so 0xffff becomes bfff and 0 becomes 8000.
std::string seriesId(std::mt19937_64 &random) {
    const std::uint64_t high = random(), low = random();
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx", unsigned(high >> 32),
                  unsigned(high >> 16) & 0xffff, unsigned(high) & 0xfff,
                  0x8000 | (unsigned(low >> 48) & 0x3fff),
                  static_cast<unsigned long long>(low & 0xffffffffffffull));
    return text;
}

// Five draws from the generator give reaction times of 180 to 379 ms.
std::string seriesBody(const std::string &id, const std::string &player, std::mt19937_64 &random) {
    nlohmann::json trials = nlohmann::json::array();
    for (int k = 0; k < 5; ++k)
        trials.push_back({{"result_ms", 180 + int(random() % 200)},
                          {"kind", "reaction"},
                          {"input", "key"},
                          {"hidden_or_lost_focus", false}});
    const nlohmann::json series = {{"id", id},
                                   {"player", player},
                                   {"trials", trials},
                                   {"date_time", "2027-01-04T09:01:00.000Z"},
                                   {"refresh_hz", 60},
                                   {"browser", "Firefox 153"},
                                   {"precision", "isolated (0.005 ms)"},
                                   {"version", "bench"}};
    return series.dump();
}

// Nearest rank: for 10 values and q 0.5, ceil(5) - 1 = 4, the fifth smallest. At q 0 nothing is
// subtracted, as the unsigned rank would wrap. The vector is a copy because nth_element reorders
// it.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    const std::size_t rank =
        std::min(values.size() - 1, std::size_t(std::ceil(q * double(values.size()))) - (q > 0));
    std::nth_element(values.begin(), values.begin() + long(rank), values.end());
    return values[rank];
}

// Steady, so wall-clock changes don't disturb it; only differences between readings mean anything.
double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
