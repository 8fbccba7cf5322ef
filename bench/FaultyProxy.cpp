/*
 * Accepts connections on a loopback port and gives each one a fate, drawn from a seeded generator,
 * which a relay object of its own then carries out. The relay reads the first bytes from the
 * client, and unless the fate spoils the request it connects to the server, sends those bytes on
 * and copies both directions at once. Spoiled answers are read to their end before the client is
 * dropped or reset. Everything runs in handlers on the io_context, and the relays add their
 * outcomes to counters that belong to the proxy, so the proxy must outlive them.
 */
#include "FaultyProxy.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <memory>
#include <string>

namespace net = boost::asio;
using net::ip::tcp;

namespace {

// The order counts: accept() casts 0 to `pass` and 1 to 4 to the faults.
enum class Fate { pass, requestDropped, requestReset, answerDropped, answerReset };

// A socket closed with a TCP reset rather than an orderly end.
void reset(tcp::socket &socket) {
    boost::system::error_code ignored;
    // Lingering for zero seconds makes close() throw away unsent data and send a reset instead of
    // the normal ending.
    socket.set_option(net::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

// One client's connection and, unless its request is spoiled, the server's.
class Relay : public std::enable_shared_from_this<Relay> {
  public:
    // The executor is taken from the member `client_`, as the parameter has been moved from by
    // then; this relies on `client_` being declared first.
    Relay(tcp::socket client, unsigned short serverPort, Fate fate, FaultyProxy::Counts &counts)
        : client_(std::move(client)),
          server_(client_.get_executor()),
          limit_(client_.get_executor()),
          serverPort_(serverPort),
          fate_(fate),
          counts_(counts) {}

    void start() {
        // Each handler holds `self`, and nothing else owns the relay: it lives as long as some
        // operation is pending. It must therefore be created by make_shared.
        auto self = shared_from_this();
        // However it goes, nothing of it outlives 15 s; a held connection ends there.
        limit_.expires_after(std::chrono::seconds(15));
        limit_.async_wait([self](boost::system::error_code error) {
            // A cancelled timer arrives here with an error, which means end() has already run.
            if (!error) self->end();
        });
        client_.async_read_some(net::buffer(up_),
                                [self](boost::system::error_code error, std::size_t got) {
                                    if (error) return self->end();
                                    // Only what one read delivered, which may be less than the
                                    // whole request; pumpUp() fetches the rest.
                                    self->first_.assign(self->up_, got);
                                    self->onRequest();
                                });
    }

  private:
    void onRequest() {
        if (fate_ == Fate::requestReset) {
            ++counts_.requestReset;
            return reset(client_);
        }
        if (fate_ == Fate::requestDropped) {
            // No read or write is pending now, so the timer's handler alone keeps the relay, and
            // with it the open socket, alive.
            ++counts_.requestDropped;
            return;  // held until the client gives up or the limit ends it
        }
        boost::system::error_code error;
        const tcp::endpoint from = client_.remote_endpoint(error);
        server_.open(tcp::v4(), error);
        // Port 0 lets the system pick the port. The bind has to come between open and connect to
        // set the source address.
        if (!error) server_.bind(tcp::endpoint(from.address(), 0), error);
        if (error) return end();
        auto self = shared_from_this();
        server_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), serverPort_),
                              [self](boost::system::error_code connected) {
                                  if (connected) {
                                      // The client is reset here whatever its fate was, and the
                                      // connection counts as refused only.
                                      ++self->counts_.refused;
                                      return reset(self->client_);
                                  }
                                  net::async_write(
                                      self->server_, net::buffer(self->first_),
                                      [self](boost::system::error_code written, std::size_t) {
                                          if (written) return self->end();
                                          // Started only after the first bytes are written, or
                                          // later ones could get between them. The two directions
                                          // can then run side by side, since each has its own
                                          // buffer.
                                          self->pumpUp();
                                          self->pumpDown();
                                      });
                              });
    }
    // The rest of the request, as it comes.
    void pumpUp() {
        auto self = shared_from_this();
        client_.async_read_some(
            net::buffer(up_), [self](boost::system::error_code error, std::size_t got) {
                if (error) return;  // the client is done sending; the answer still comes
                net::async_write(self->server_, net::buffer(self->up_, got),
                                 [self](boost::system::error_code written, std::size_t) {
                                     // The next read waits for this write to finish because both
                                     // use `up_`.
                                     if (!written) self->pumpUp();
                                 });
            });
    }
    // The answer: passed on as it comes, or kept whole until the server ends it, then spoiled.
    void pumpDown() {
        auto self = shared_from_this();
        server_.async_read_some(
            net::buffer(down_), [self](boost::system::error_code error, std::size_t got) {
                if (error) return self->onAnswered();
                if (self->fate_ != Fate::pass) {
                    // The bytes are discarded, as the next read overwrites them. Reading on lets
                    // the server finish its answer, so that the fault strikes after it has done
                    // its work.
                    self->pumpDown();
                    return;
                }
                net::async_write(self->client_, net::buffer(self->down_, got),
                                 [self](boost::system::error_code written, std::size_t) {
                                     if (written) return self->end();
                                     self->pumpDown();
                                 });
            });
    }
    void onAnswered() {
        boost::system::error_code ignored;
        server_.close(ignored);
        switch (fate_) {
            case Fate::answerReset:
                ++counts_.answerReset;
                return reset(client_);
            case Fate::answerDropped:
                ++counts_.answerDropped;
                return;  // held
            // Only `pass` gets here: the two request faults returned in onRequest() before any
            // server connection was made.
            default:
                ++counts_.passed;
                // Tells the client that the answer is complete before the socket is closed.
                client_.shutdown(tcp::socket::shutdown_send, ignored);
                return end();
        }
    }
    // Closing the sockets and cancelling the timer makes the pending handlers complete with errors
    // and let go of `self`, which frees the relay. Calling it again is harmless, since errors are
    // ignored.
    void end() {
        boost::system::error_code ignored;
        client_.close(ignored);
        server_.close(ignored);
        limit_.cancel();
    }

    tcp::socket client_, server_;
    net::steady_timer limit_;
    unsigned short serverPort_;
    Fate fate_;
    FaultyProxy::Counts &counts_;  // borrowed: the proxy's
    char up_[16384], down_[16384];
    std::string first_;
};

}  // namespace

// Port 0 asks for a free port, which port() then reports. The first accept is queued here, but its
// handler waits until `context` runs. The same seed gives the same sequence of fates, in the order
// of the connections.
FaultyProxy::FaultyProxy(net::io_context &context, unsigned short serverPort, double faultShare,
                         std::uint64_t seed)
    : context_(context),
      acceptor_(context, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)),
      serverPort_(serverPort),
      faultShare_(faultShare),
      random_(seed) {
    accept();
}

unsigned short FaultyProxy::port() const {
    // This overload throws on a closed acceptor, so ask for the port before stop().
    return acceptor_.local_endpoint().port();
}

void FaultyProxy::stop() {
    boost::system::error_code ignored;
    // The pending accept comes back as aborted, which ends the chain of accepts; relays already
    // started carry on to their own end.
    acceptor_.close(ignored);
}

void FaultyProxy::accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket client) {
        if (error == net::error::operation_aborted) return;
        if (!error) {
            // A fault in faultShare of the connections, the four kinds alike.
            const double draw = std::uniform_real_distribution<double>(0, 1)(random_);
            Fate fate = Fate::pass;
            // Scales a draw below the share to 0..3 and adds 1. With a share of 0.2, a draw of
            // 0.13 gives int(2.6) = 2, so fate 3, `answerDropped`. A share of 0 never reaches the
            // division.
            if (draw < faultShare_) fate = Fate(1 + int(draw / faultShare_ * 4) % 4);
            std::make_shared<Relay>(std::move(client), serverPort_, fate, counts_)->start();
        }
        accept();
    });
}
