/*
 * Builds responses that answer in the request's own HTTP version, errors being JSON responses with
 * a single "error" member.
 */
#include "Http.h"

#include <nlohmann/json.hpp>

HttpResponse emptyResponse(const HttpRequest &request, http::status status) {
    HttpResponse response{status, request.version()};
    // A 204 or 304 has no body by definition, and says nothing of a length.
    if (status != http::status::no_content && status != http::status::not_modified)
        response.content_length(0);
    return response;
}

HttpResponse jsonResponse(const HttpRequest &request, http::status status,
                          const std::string &json) {
    HttpResponse response{status, request.version()};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = json;
    // Takes the Content-Length from the body, so the body must be set before it.
    response.prepare_payload();
    return response;
}

HttpResponse jsonError(const HttpRequest &request, http::status status, const std::string &words) {
    // dump escapes quotes and control characters in the words, and throws if they are not valid
    // UTF-8.
    return jsonResponse(request, status, nlohmann::json{{"error", words}}.dump());
}
