#ifndef MEADOW_SERVER_HTTP_H
#define MEADOW_SERVER_HTTP_H

#include <boost/beast/http.hpp>
#include <functional>
#include <optional>
#include <string>

// The server's words for HTTP, on Boost.Beast.
namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// A request with what the connection knows of it.
struct Request {
    const HttpRequest &message;
    std::string clientAddress;  // the peer's IP address, what the rate limits count by
};

// What a request gets: a whole response; or, when `nextChunk` is set, the response's header
// followed by chunks until it gives an empty one (an export); or, when `watchRoom` is set, the
// header followed by the room's events (an event stream); or, when `wait` is set, nothing yet:
// `wait` is given what asks for the answer again, called on the io_context's thread once the
// answer can be made (a file's Brotli made); or, when `later` is set, nothing yet either:
// `later` is given what sends the answer, called on the io_context's thread once it is made (a
// series stored).
struct Reply {
    HttpResponse response;
    std::function<std::string()> nextChunk;
    std::optional<std::string> watchRoom;
    std::function<void(std::function<void()> again)> wait = nullptr;
    std::function<void(std::function<void(Reply)> send)> later = nullptr;
};

// A response with no body: a status the client needs no words for.
HttpResponse emptyResponse(const HttpRequest &request, http::status status);

// A JSON response; for an error, `{"error": words}` (jsonError).
HttpResponse jsonResponse(const HttpRequest &request, http::status status, const std::string &json);
HttpResponse jsonError(const HttpRequest &request, http::status status, const std::string &words);

#endif
