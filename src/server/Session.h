#ifndef MEADOW_SERVER_SESSION_H
#define MEADOW_SERVER_SESSION_H

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <deque>
#include <memory>
#include <optional>

#include "ConnectionCounts.h"
#include "Http.h"
#include "Hub.h"

class Server;

// One connection: reads a request, answers it, and reads the next, until either side closes.
// A request that cannot be parsed is answered (400, 413, 431) and the connection closed. An
// export's rows and an event stream's events go as chunks of one response.
class Session : public Watcher, public std::enable_shared_from_this<Session> {
  public:
    // The server is borrowed, and used while the io_context runs (a session the io_context drops
    // as it goes touches only `connections`); so is `tls`, the certificate and key an HTTPS
    // connection is made with, or null for plain HTTP.
    // It counts as one of `connections` from `clientAddress` (counted in already) until it goes.
    Session(boost::asio::ip::tcp::socket socket, std::string clientAddress,
            std::shared_ptr<ConnectionCounts> connections, Server &server,
            boost::asio::ssl::context *tls);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    void start();

    void deliver(const std::string &event) override;
    void end() override;

  private:
    // Calls `use` with the stream requests and answers go through: TLS over TCP, or TCP.
    template <class Use>
    void onStream(Use &&use) {
        if (tls_)
            use(*tls_);
        else
            use(stream_);
    }
    void readRequest();
    void onRequest(boost::beast::error_code error);
    void answer();  // the request in the parser, as the server routes it
    void answerUnparsed(boost::beast::error_code error);
    void send(Reply reply);
    void onSent(boost::beast::error_code error, bool close);
    // Streams: the header written, then chunks as they come.
    void startStream();
    void writeNext();
    void watchForClose();
    void keepAliveLater();
    void close();
    void drain();

    boost::beast::tcp_stream stream_;  // the connection, and its timeouts
    std::unique_ptr<boost::beast::ssl_stream<boost::beast::tcp_stream &>> tls_;  // over stream_
    boost::beast::flat_buffer buffer_;
    Server &server_;
    std::string clientAddress_;
    std::shared_ptr<ConnectionCounts> connections_;
    std::optional<http::request_parser<http::string_body>> parser_;

    // The answer being written, and for a stream what comes after its header.
    std::shared_ptr<HttpResponse> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
    std::function<std::string()> nextChunk_;  // an export's rows
    bool watching_ = false;                   // an event stream
    bool chunked_ = true;  // HTTP/1.1; an HTTP/1.0 stream ends with the connection
    bool keepAlive_ = false;
    std::deque<std::string> pending_;  // an event stream's text not yet written
    bool writing_ = false;
    bool stuck_ = false;   // a write still going since the last keep-alive
    bool ending_ = false;  // the stream's last chunk goes after what is pending
    bool closed_ = false;
    boost::asio::steady_timer keepAliveTimer_;
    char discard_[4096];  // what a client sends that nobody reads: after a watcher's request, or
                          // after a close
};

#endif
