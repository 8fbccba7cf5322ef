#ifndef MEADOW_BENCH_FAULTYPROXY_H
#define MEADOW_BENCH_FAULTYPROXY_H

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <random>

// A proxy on 127.0.0.1 in front of the server that spoils a share of its connections, one request
// each (clients send Connection: close): a request dropped (held unanswered) or reset before the
// server sees it, or an answer dropped or reset after the server has acted on the request. Its
// connection to the server is made from the client's own loopback address, so that the server's
// limits per address count each client as its own.
class FaultyProxy {
  public:
    struct Counts {
        std::atomic<int> passed{0}, requestDropped{0}, requestReset{0}, answerDropped{0},
            answerReset{0}, refused{0};  // refused: the server was not there
    };

    // Listens at once on any free port; works while `context` (borrowed) runs.
    FaultyProxy(boost::asio::io_context &context, unsigned short serverPort, double faultShare,
                std::uint64_t seed);

    unsigned short port() const;
    const Counts &counts() const { return counts_; }
    void stop();

  private:
    void accept();

    boost::asio::io_context &context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short serverPort_;
    double faultShare_;
    std::mt19937_64 random_;
    Counts counts_;
};

#endif
