#ifndef MEADOW_SERVER_SERVER_H
#define MEADOW_SERVER_SERVER_H

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "ConnectionCounts.h"
#include "Hub.h"
#include "RoomsApi.h"
#include "Settings.h"
#include "Site.h"
#include "Store.h"

// The one server: the page's files at /, the rooms API under /api/rooms, on one port, every
// connection on one io_context (no thread of its own, so that a room's watchers cost a socket
// and a little memory each); posted series are stored on the API's writer thread meanwhile.
class Server {
  public:
    // Listens at once (throws std::runtime_error when it cannot); serves once the io_context runs.
    // The context, settings and store are borrowed and outlive the server.
    Server(boost::asio::io_context &context, const Settings &settings, Store &store,
           Clock clock = systemClockMs);
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // The port it listens on (the one chosen when the settings asked for 0).
    unsigned short port() const;

    // Stops accepting; connections end as the io_context stops.
    void stop();

    // What a request gets: the API's answer, or the site's; a fault while answering is a 500.
    Reply route(const Request &request);

    Hub &hub() { return hub_; }
    const Site &site() const { return site_; }

    const Limits &limits() const { return settings_.limits; }

  private:
    void accept();
    void sweepLater();

    const Settings &settings_;
    Store &store_;
    Site site_;
    Hub hub_;
    RoomsApi api_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer sweep_;
    boost::asio::steady_timer acceptRetry_;
    std::unique_ptr<boost::asio::ssl::context> tls_;  // HTTPS's certificate and key, if given
    std::shared_ptr<ConnectionCounts> connections_;
};

#endif
