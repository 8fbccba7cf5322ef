#include "Session.h"

#include <boost/asio/write.hpp>
#include <chrono>
#include <iostream>

#include "Server.h"

namespace beast = boost::beast;
namespace net = boost::asio;

namespace {

// What every answer carries: no type guessed from the content, no address passed on.
void setCommonHeaders(HttpResponse &response) {
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
}

bool isParseError(const beast::error_code &error) {
    return &error.category() == &beast::http::make_error_code(http::error::bad_target).category();
}

}  // namespace

Session::Session(net::ip::tcp::socket socket, std::string clientAddress,
                 std::shared_ptr<ConnectionCounts> connections, Server &server,
                 net::ssl::context *tls)
    : stream_(std::move(socket)),
      server_(server),
      clientAddress_(std::move(clientAddress)),
      connections_(std::move(connections)),
      keepAliveTimer_(stream_.get_executor()) {
    if (tls) tls_ = std::make_unique<beast::ssl_stream<beast::tcp_stream &>>(stream_, *tls);
}

Session::~Session() {
    connections_->closes(clientAddress_);
}

void Session::start() {
    if (!tls_) return readRequest();
    stream_.expires_after(std::chrono::seconds(server_.limits().idleSeconds));
    tls_->async_handshake(net::ssl::stream_base::server,
                          [self = shared_from_this()](beast::error_code error) {
                              if (error) return self->close();
                              self->readRequest();
                          });
}

void Session::readRequest() {
    parser_.emplace();
    parser_->header_limit(std::uint32_t(server_.limits().headerBytes));
    parser_->body_limit(server_.limits().bodyBytes);
    stream_.expires_after(std::chrono::seconds(server_.limits().idleSeconds));
    onStream([this](auto &stream) {
        http::async_read(stream, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) {
                             self->onRequest(error);
                         });
    });
}

void Session::onRequest(beast::error_code error) {
    if (error == http::error::end_of_stream || error == http::error::partial_message)
        return close();
    if (error && isParseError(error)) return answerUnparsed(error);
    if (error) return close();  // a timeout, a reset: nobody to answer

    const HttpRequest &message = parser_->get();
    // Beast takes any digit for a version; HTTP/1.1 asks for a Host.
    if ((message.version() != 10 && message.version() != 11) ||
        (message.version() == 11 && message.find(http::field::host) == message.end())) {
        return answerUnparsed(http::error::bad_version);
    }
    keepAlive_ = message.keep_alive();
    if (message.method() == http::verb::connect) {
        HttpResponse refused = emptyResponse(message, http::status::method_not_allowed);
        refused.set(http::field::allow, "GET, HEAD");
        keepAlive_ = false;
        return send(Reply{std::move(refused), nullptr, std::nullopt});
    }
    answer();
}

void Session::answer() {
    send(server_.route(Request{parser_->get(), clientAddress_}));
}

void Session::answerUnparsed(beast::error_code error) {
    http::status status = http::status::bad_request;
    if (error == http::error::header_limit) status = http::status::request_header_fields_too_large;
    HttpRequest stand{http::verb::get, "/", 11};
    HttpResponse response = emptyResponse(stand, status);
    if (error == http::error::body_limit)
        response =
            jsonError(stand, http::status::payload_too_large,
                      "the body is over " + std::to_string(server_.limits().bodyBytes) + " bytes");
    keepAlive_ = false;
    send(Reply{std::move(response), nullptr, std::nullopt});
}

void Session::send(Reply reply) {
    if (reply.wait) {
        // Nothing to send yet (a file's Brotli is being made): the request is answered again
        // when it can be; nothing is read meanwhile, so the request stays in the parser.
        reply.wait([self = shared_from_this()] { self->answer(); });
        return;
    }
    if (reply.later) {
        // Nothing is read meanwhile either: the next request waits for this one's answer.
        reply.later([self = shared_from_this()](Reply answer) { self->send(std::move(answer)); });
        return;
    }
    response_ = std::make_shared<HttpResponse>(std::move(reply.response));
    HttpResponse &response = *response_;
    setCommonHeaders(response);
    response.keep_alive(keepAlive_);
    if (reply.nextChunk || reply.watchRoom) {
        nextChunk_ = std::move(reply.nextChunk);
        if (reply.watchRoom) {
            if (!server_.hub().add(*reply.watchRoom, shared_from_this(),
                                   server_.limits().watchersPerRoom)) {
                nextChunk_ = nullptr;
                HttpRequest stand{http::verb::get, "/", response.version()};
                return send(Reply{jsonError(stand, http::status::service_unavailable,
                                            "too many are watching this room"),
                                  nullptr, std::nullopt});
            }
            watching_ = true;
        }
        return startStream();
    }
    const bool close = !keepAlive_;
    stream_.expires_after(std::chrono::seconds(server_.limits().idleSeconds));
    onStream([this, &response, close](auto &stream) {
        http::async_write(stream, response,
                          [self = shared_from_this(), close](beast::error_code error, std::size_t) {
                              self->onSent(error, close);
                          });
    });
}

void Session::onSent(beast::error_code error, bool close) {
    response_.reset();
    if (error || close) return this->close();
    readRequest();
}

void Session::startStream() {
    HttpResponse &response = *response_;
    chunked_ = response.version() == 11;
    if (chunked_)
        response.chunked(true);
    else
        keepAlive_ = false, response.keep_alive(false);
    serializer_.emplace(response);
    if (watching_) {
        // Watchers stay as long as they like; the keep-alive comments find those gone.
        stream_.expires_never();
        watchForClose();
        keepAliveLater();
        // A first comment at once: some browsers hand a stream to the page only with its first
        // bytes, which would otherwise wait for the first event or keep-alive.
        pending_.emplace_back(": open\n\n");
    } else {
        stream_.expires_after(std::chrono::seconds(server_.limits().idleSeconds));
    }
    writing_ = true;
    onStream([this](auto &stream) {
        http::async_write_header(stream, *serializer_,
                                 [self = shared_from_this()](beast::error_code error, std::size_t) {
                                     self->writing_ = false;
                                     if (error) return self->close();
                                     self->writeNext();
                                 });
    });
}

void Session::writeNext() {
    if (closed_ || writing_) return;
    stuck_ = false;
    std::string text;
    bool last = false;
    if (nextChunk_) {
        try {
            text = nextChunk_();
        } catch (const std::exception &fault) {
            // The store failed half-way (the database gone, say): the stream stops without its
            // last chunk, which tells the client the export is not whole.
            std::cerr << "meadow-server: an export stopped: " << fault.what() << "\n";
            return close();
        }
        last = text.empty();
    } else if (!pending_.empty()) {
        text = std::move(pending_.front());
        pending_.pop_front();
    } else if (ending_) {
        last = true;
    } else {
        return;  // a watcher waits for the next event
    }
    auto buffer = std::make_shared<std::string>(std::move(text));
    const auto done = [self = shared_from_this(), buffer, last](beast::error_code error,
                                                                std::size_t) {
        self->writing_ = false;
        if (error) return self->close();
        if (!last) return self->writeNext();
        // The stream is over: the connection goes on as after any answer, or closes.
        self->nextChunk_ = nullptr;
        self->serializer_.reset();
        self->response_.reset();
        if (self->watching_ || !self->keepAlive_) return self->close();
        self->readRequest();
    };
    writing_ = true;
    if (!nextChunk_)
        stream_.expires_never();
    else
        stream_.expires_after(std::chrono::seconds(server_.limits().idleSeconds));
    if (!chunked_ && last) {
        writing_ = false;
        return close();
    }
    onStream([&](auto &stream) {
        if (!chunked_)
            net::async_write(stream, net::buffer(*buffer), done);
        else if (last)
            net::async_write(stream, http::make_chunk_last(), done);
        else
            net::async_write(stream, http::make_chunk(net::buffer(*buffer)), done);
    });
}

void Session::deliver(const std::string &event) {
    if (closed_ || ending_) return;
    if (pending_.size() >= server_.limits().watcherBacklog) return close();  // it reads too slowly
    pending_.push_back(event);
    writeNext();
}

void Session::end() {
    ending_ = true;
    writeNext();
}

void Session::watchForClose() {
    // The raw connection: whatever comes (under TLS, records nobody reads) is dropped, and its
    // end ends the stream.
    stream_.socket().async_read_some(
        net::buffer(discard_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->close();
            self->watchForClose();
        });
}

void Session::keepAliveLater() {
    keepAliveTimer_.expires_after(std::chrono::seconds(server_.limits().keepAliveSeconds));
    keepAliveTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
        if (error || self->closed_) return;
        // A comment that has not gone out by the next one means a reader that stopped reading.
        if (self->writing_ && self->stuck_) return self->close();
        self->stuck_ = self->writing_;
        if (!self->writing_) self->deliver(": keep-alive\n\n");
        self->keepAliveLater();
    });
}

void Session::close() {
    if (closed_) return;
    closed_ = true;
    keepAliveTimer_.cancel();
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    if (watching_) {
        stream_.socket().close(ignored);  // its reader is cancelled with it
        return;
    }
    // What the client still sends is read and dropped for a moment before the socket closes: a
    // close with unread bytes resets the connection, and the reset could overtake the answer.
    stream_.expires_after(std::chrono::seconds(2));
    drain();
}

void Session::drain() {
    stream_.async_read_some(net::buffer(discard_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                if (!error) return self->drain();
                                beast::error_code ignored;
                                self->stream_.socket().close(ignored);
                            });
}
