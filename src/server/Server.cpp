/*
 * Ties the listening socket, the page's files, the rooms API and the hub of watchers together on
 * one io_context. The constructor sets up TLS, binds the port, subscribes to the store's events
 * and starts two chains that renew themselves: accepting connections and an hourly expiry sweep.
 * Each accepted connection becomes a Session, which calls back into route for its answers. Events
 * pass through the store to the hub.
 */
#include "Server.h"

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "Session.h"

namespace net = boost::asio;
using net::ip::tcp;

namespace {

tcp::endpoint endpointOf(const Settings &settings) {
    boost::system::error_code error;
    const auto address = net::ip::make_address(settings.listenAddress, error);
    if (error) throw std::runtime_error("no such address to listen on: " + settings.listenAddress);
    return {address, settings.listenPort};
}

// A path as it may go in a log: without its query, where nothing secret goes either.
std::string loggedPath(const HttpRequest &request) {
    const std::string target(request.target());
    // Without a ? or # the search gives npos, the largest size, so the minimum falls to 200 and
    // caps a long path.
    return target.substr(0, std::min<std::size_t>(target.find_first_of("?#"), 200));
}

}  // namespace

// The callback given to the API announces an empty event for a room; the listener set up below
// takes an empty event as the room's end and any other as something to publish to its watchers.
Server::Server(net::io_context &context, const Settings &settings, Store &store, Clock clock)
    : settings_(settings),
      store_(store),
      site_(context, settings.site, settings.isolated, settings.limits.fileBytes),
      api_(context, store, settings.limits, settings.tlsCertificate.empty() ? "http" : "https",
           std::move(clock), [&store](const std::string &code) { store.announce(code, ""); }),
      acceptor_(context),
      sweep_(context),
      acceptRetry_(context),
      connections_(std::make_shared<ConnectionCounts>(settings.limits.connections,
                                                      settings.limits.connectionsPerAddress)) {
    // Without a certificate tls_ stays null, and sessions given that null pointer speak plain
    // HTTP. The files are read before the port is bound, so a bad certificate or key fails without
    // taking the port.
    if (!settings.tlsCertificate.empty()) {
        tls_ = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
        // With these versions switched off, TLS 1.2 is the oldest a client can use.
        tls_->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                          net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                          net::ssl::context::no_tlsv1_1);
        boost::system::error_code error;
        tls_->use_certificate_chain_file(settings.tlsCertificate, error);
        if (error)
            throw std::runtime_error("cannot read the certificate " + settings.tlsCertificate +
                                     ": " + error.message());
        tls_->use_private_key_file(settings.tlsKey, net::ssl::context::pem, error);
        if (error)
            throw std::runtime_error("cannot read the key " + settings.tlsKey + ": " +
                                     error.message());
    }
    const tcp::endpoint endpoint = endpointOf(settings);
    acceptor_.open(endpoint.protocol());
    // Lets a restarted server bind its port again while connections of the previous run are still
    // winding down.
    acceptor_.set_option(net::socket_base::reuse_address(true));
    boost::system::error_code error;
    acceptor_.bind(endpoint, error);
    if (error)
        throw std::runtime_error("cannot listen on " + settings.listenAddress + ":" +
                                 std::to_string(settings.listenPort) + ": " + error.message());
    acceptor_.listen(net::socket_base::max_listen_connections);
    // Events come back from the store, whichever server stored the series.
    store.listen(context, [this](const std::string &code, const std::string &event) {
        if (event.empty())
            hub_.endRoom(code);
        else
            hub_.publish(code, event);
    });
    api_.sweepExpired();
    accept();
    sweepLater();
}

Server::~Server() {
    // The listener holds a pointer to this server and uses hub_, so it is stopped here, while the
    // members still exist.
    store_.stopListening();
}

unsigned short Server::port() const {
    // Asks the socket itself, as the settings may hold 0. A closed acceptor has no endpoint and
    // this throws, so it is to be called before stop().
    return acceptor_.local_endpoint().port();
}

// A pending accept or timer wait completes with an error, on which its handler returns without
// starting another.
void Server::stop() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    sweep_.cancel();
    acceptRetry_.cancel();
}

// One accept is pending at a time; its handler starts the next, either at once or after the retry
// timer.
void Server::accept() {
    acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted) return;
        if (error) {
            // Too many open files, say: told, and tried again in a moment rather than given up.
            std::cerr << "meadow-server: accept: " << error.message() << "\n";
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](boost::system::error_code waited) {
                if (!waited) accept();
            });
            return;
        }
        // A flood of connections from one address leaves room for everyone else's.
        boost::system::error_code ignored;
        // The peer may have gone already, and then has no endpoint; such connections are counted
        // together under "unknown".
        const auto peer = socket.remote_endpoint(ignored);
        const std::string address = ignored ? "unknown" : peer.address().to_string();
        // The place taken here is given back by the Session's destructor. The Session has to be
        // owned by a shared_ptr before start(), which takes shared_from_this() to keep it alive
        // through its pending operations.
        if (connections_->opens(address))
            std::make_shared<Session>(std::move(socket), address, connections_, *this, tls_.get())
                ->start();
        else
            socket.close(ignored);
        accept();
    });
}

// The next wait is set only once a sweep is done, so sweeps never overlap. A sweep that throws is
// logged and the chain goes on; a cancelled wait ends it.
void Server::sweepLater() {
    sweep_.expires_after(std::chrono::hours(1));
    sweep_.async_wait([this](boost::system::error_code error) {
        if (error) return;
        try {
            api_.sweepExpired();
        } catch (const std::exception &fault) {
            std::cerr << "meadow-server: expiry: " << fault.what() << "\n";
        }
        sweepLater();
    });
}

Reply Server::route(const Request &request) {
    const std::string target(request.message.target());
    // rfind from position 0 is a prefix test: "/api/rooms" goes to the API, "/apiary" to the site.
    const bool api = target == "/api" || target.rfind("/api/", 0) == 0;
    try {
        if (api) return api_.answer(request);
        return site_.answer(request.message);
    } catch (const std::exception &fault) {
        std::cerr << "meadow-server: " << request.message.method_string() << " "
                  << loggedPath(request.message) << ": " << fault.what() << "\n";
        // The fault's own text goes to the log alone. An API client gets a fixed sentence as JSON,
        // and a request for a file an empty 500.
        HttpResponse response =
            api ? jsonError(request.message, http::status::internal_server_error,
                            "the server failed; try again")
                : emptyResponse(request.message, http::status::internal_server_error);
        return Reply{std::move(response), nullptr, std::nullopt};
    }
}
