/*
 * Answers the HTTP requests under /api/rooms. answer() splits the path, settles which methods the
 * route takes, and for the routes that need it looks up the room and checks the host key before it
 * hands over. A Reply may be complete at once, or carry a function that yields an export chunk by
 * chunk, the code of a room whose events to stream, or a function that sends the answer once a
 * posted series has been written. Rooms expire by the time of their last series: liveRoom()
 * deletes an expired one when it is asked for, sweepExpired() deletes them in bulk.
 */
#include "RoomsApi.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "Csv.h"
#include "Secrets.h"

using nlohmann::json;

std::int64_t systemClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

constexpr std::int64_t dayMs = 24 * 60 * 60 * 1000;

Reply reply(HttpResponse response) {
    return Reply{std::move(response), nullptr, std::nullopt};
}

Reply error(const Request &request, http::status status, const std::string &words) {
    return reply(jsonError(request.message, status, words));
}

Reply tooMany(const Request &request, int seconds, const std::string &what) {
    Reply answer = error(
        request, http::status::too_many_requests,
        "too many " + what + " from your address; try again in " + std::to_string(seconds) + " s");
    answer.response.set(http::field::retry_after, std::to_string(seconds));
    return answer;
}

// ISO 8601 in UTC with milliseconds, as the page writes its dates.
std::string isoTime(std::int64_t ms) {
    // 1500 ms gives 1 s here and 500 from the remainder below: 1970-01-01T00:00:01.500Z.
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms % 1000));
    return text;
}

// The path's segments after /api/rooms, without the query.
std::vector<std::string> apiSegments(const std::string &target) {
    // /api/rooms gives no segments, and /api/rooms/CODE/close?x=1 gives CODE and close. A path
    // outside the API, /api/roomsX among them, gives a lone ?, which no real segment can be
    // because the path is cut at the first one.
    std::string path = target.substr(0, target.find_first_of("?#"));
    const std::string prefix = "/api/rooms";
    std::vector<std::string> segments;
    if (path.rfind(prefix, 0) != 0) return {"?"};
    path = path.substr(prefix.size());
    if (path.empty()) return segments;
    if (path[0] != '/') return {"?"};
    std::size_t at = 1;
    // The test is <= rather than <, so that a trailing slash yields an empty last segment:
    // CODE/close/ has three segments and matches no route.
    while (at <= path.size()) {
        const auto next = path.find('/', at);
        segments.push_back(path.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return segments;
}

// A code as typed, in capitals; nothing when it cannot be one.
std::optional<std::string> roomCode(std::string text) {
    if (text.size() != secrets::codeLength) return std::nullopt;
    for (char &c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        bool known = false;
        for (const char *letter = secrets::codeAlphabet; *letter; ++letter) known |= c == *letter;
        if (!known) return std::nullopt;
    }
    return text;
}

bool isJson(const HttpRequest &message) {
    const std::string type(message[http::field::content_type]);
    // Parameters, blanks and letter case do not count: Application/JSON; charset=utf-8 passes,
    // text/json does not.
    const std::string base = type.substr(0, type.find(';'));
    std::string lowered;
    for (const char c : base)
        if (c != ' ' && c != '\t') lowered += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lowered == "application/json";
}

json trialsJson(const Series &series) {
    json trials = json::array();
    for (const Trial &trial : series.trials)
        trials.push_back({{"result_ms", trial.resultMs},
                          {"kind", trial.kind},
                          {"input", trial.input},
                          {"hidden_or_lost_focus", trial.hiddenOrLostFocus}});
    return trials;
}

json roomJson(const Room &room) {
    return {{"code", room.code}, {"title", room.title}, {"open", room.open}};
}

// The order here must be that of the fields in csvRows(), which writes them by position.
const char exportColumns[] =
    "room,player,series,trial,result_ms,kind,input,date_time,received_at,refresh_hz,browser,"
    "precision,hidden_or_lost_focus,version,series_id";

// A number as the page's JavaScript writes it: a whole one without a fraction (60, not 60.0).
json jsNumber(double value) {
    // The bound keeps the conversion to 64 bits in range; 59.94 keeps its fraction and larger
    // numbers stay doubles.
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::int64_t(value);
    return value;
}
std::string number(double value) {
    return jsNumber(value).dump();
}

// A series' five rows in the CSV, CRLF after each.
std::string csvRows(const std::string &code, const StoredSeries &stored, std::int64_t number_) {
    // number_ is the series' place in the export, the trial is counted from 1, and an absent
    // refresh rate leaves its field empty.
    std::string rows;
    const Series &series = stored.series;
    for (std::size_t k = 0; k < series.trials.size(); ++k) {
        const Trial &trial = series.trials[k];
        rows += csv::text(code) + ',' + csv::text(series.player) + ',' + std::to_string(number_) +
                ',' + std::to_string(k + 1) + ',' + std::to_string(trial.resultMs) + ',' +
                csv::text(trial.kind) + ',' + csv::text(trial.input) + ',' +
                csv::text(series.dateTime) + ',' + csv::text(isoTime(stored.receivedAtMs)) + ',' +
                (series.refreshHz ? number(*series.refreshHz) : "") + ',' +
                csv::text(series.browser) + ',' + csv::text(series.precision) + ',' +
                csv::yesNo(trial.hiddenOrLostFocus) + ',' + csv::text(series.version) + ',' +
                csv::text(series.id) + "\r\n";
    }
    return rows;
}

// The same rows as JSON objects, each on a line of its own and followed by a comma but the last.
std::string jsonRows(const std::string &code, const StoredSeries &stored, std::int64_t number_,
                     bool &first) {
    std::string rows;
    const Series &series = stored.series;
    for (std::size_t k = 0; k < series.trials.size(); ++k) {
        const Trial &trial = series.trials[k];
        // ordered_json keeps the fields in this order; plain json would sort them by name.
        nlohmann::ordered_json row = {
            {"room", code},
            {"player", series.player},
            {"series", number_},
            {"trial", k + 1},
            {"result_ms", trial.resultMs},
            {"kind", trial.kind},
            {"input", trial.input},
            {"date_time", series.dateTime},
            {"received_at", isoTime(stored.receivedAtMs)},
            {"refresh_hz", series.refreshHz ? jsNumber(*series.refreshHz) : json(nullptr)},
            {"browser", series.browser},
            {"precision", series.precision},
            {"hidden_or_lost_focus", trial.hiddenOrLostFocus},
            {"version", series.version},
            {"series_id", series.id},
        };
        // The separator goes before a row, since the last one is not known until the store runs
        // out. first belongs to the caller and carries over from chunk to chunk, so only the
        // export's first row goes without a comma.
        rows += (first ? "\n" : ",\n") + row.dump();
        first = false;
    }
    return rows;
}

}  // namespace

// The two limiters count apart, so an address that has used up its new rooms can still post
// series.
RoomsApi::RoomsApi(boost::asio::io_context &context, Store &store, const Limits &limits,
                   std::string scheme, Clock clock,
                   std::function<void(const std::string &)> roomGone)
    : store_(store),
      limits_(limits),
      scheme_(std::move(scheme)),
      clock_(std::move(clock)),
      roomGone_(std::move(roomGone)),
      roomCreations_(limits.roomsPerMinute, limits.trackedAddresses),
      seriesPosts_(limits.seriesPerMinute, limits.trackedAddresses),
      writer_(context, store) {}

std::int64_t RoomsApi::expiryMs() const {
    // dayMs is 64 bits wide, which the product needs: 30 days are 2,592,000,000 ms, more than a
    // 32-bit int holds.
    return clock_() - limits_.roomDays * dayMs;
}

// Between sweeps an expired room may still be in the store; liveRoom() treats it as gone when it
// is asked for.
int RoomsApi::sweepExpired() {
    return store_.deleteExpired(expiryMs());
}

std::optional<Room> RoomsApi::liveRoom(const std::string &code) {
    std::optional<Room> room = store_.room(code);
    if (room && room->lastSeriesAtMs < expiryMs()) {
        // Deleted first, then reported through roomGone_; the caller cannot tell an expired room
        // from one that never was.
        store_.deleteRoom(code);
        roomGone_(code);
        return std::nullopt;
    }
    return room;
}

Reply RoomsApi::answer(const Request &request) {
    const std::vector<std::string> segments = apiSegments(std::string(request.message.target()));
    const http::verb method = request.message.method();
    const auto notAllowed = [&](const char *allow) {
        Reply answer = error(request, http::status::method_not_allowed,
                             "this address takes " + std::string(allow));
        answer.response.set(http::field::allow, allow);
        return answer;
    };
    if (segments.empty()) {
        if (method != http::verb::post) return notAllowed("POST");
        return createRoom(request);
    }
    if (segments.size() > 3 || segments[0] == "?")
        return error(request, http::status::not_found, "no such address in the API");
    // Empty for an impossible code, but that is not answered yet: the method is judged first, so a
    // wrong method gets 405 whether or not the room exists.
    const auto code = roomCode(segments[0]);
    const std::string what = segments.size() >= 2 ? segments[1] : "";
    // The route, with the methods each takes.
    const char *allow = nullptr;
    if (segments.size() == 1)
        allow = "GET, DELETE";
    else if (segments.size() == 2 && (what == "series" || what == "close"))
        allow = "POST";
    else if (segments.size() == 2 &&
             (what == "trials.csv" || what == "trials.json" || what == "events"))
        allow = "GET";
    else if (segments.size() == 3 && what == "series")
        allow = "DELETE";
    if (allow == nullptr)
        return error(request, http::status::not_found, "no such address in the API");
    // Looks the method's name up in the list, so the same text serves the test and the Allow
    // header.
    const bool allowed =
        std::string(allow).find(std::string(http::to_string(method))) != std::string::npos;
    if (!allowed || method == http::verb::unknown) return notAllowed(allow);

    // The room is not looked up here. The post carries the limits it must meet, and the writer's
    // outcome says whether the room is missing, closed or full, so that the check and the insert
    // stay together.
    if (what == "series" && segments.size() == 2) {
        if (!code) return error(request, http::status::not_found, "no such room");
        return postSeries(request, *code);
    }
    const std::optional<Room> room = code ? liveRoom(*code) : std::nullopt;
    if (!room) return error(request, http::status::not_found, "no such room");
    // Showing a room takes no key; everything after the next line does.
    if (segments.size() == 1 && method == http::verb::get) return showRoom(request, room->code);
    if (auto refused = refusedHost(request, *room)) return std::move(*refused);
    if (segments.size() == 1) return deleteRoom(request, *room);
    if (what == "trials.csv" || what == "trials.json")
        return exportTrials(request, *room, what == "trials.csv");
    if (what == "close") return closeRoom(request, *room);
    if (what == "series") return deleteSeries(request, *room, segments[2]);
    // The event stream: the session holds it open and the hub feeds it.
    HttpResponse response{http::status::ok, request.message.version()};
    response.set(http::field::content_type, "text/event-stream");
    response.set(http::field::cache_control, "no-store");
    return Reply{std::move(response), nullptr, room->code};
}

Reply RoomsApi::createRoom(const Request &request) {
    // Counted before the body is looked at, so a malformed request uses up the allowance too.
    if (const int wait = roomCreations_.secondsToWait(request.clientAddress, clock_()))
        return tooMany(request, wait, "new rooms");
    const std::string &body = request.message.body();
    std::string title;
    // No body at all is allowed, without a content type, and gives a room with an empty title.
    if (!body.empty()) {
        if (!isJson(request.message))
            return error(request, http::status::unsupported_media_type,
                         "the body must be JSON (Content-Type: application/json)");
        json value;
        try {
            // Runs as the parser goes, so nesting past jsonDepth stops it there instead of after
            // the whole value is built. Returning false would merely drop a value, so it throws,
            // and the catch below answers as for other broken JSON.
            value = json::parse(body, [this](int depth, json::parse_event_t, json &) {
                if (depth > limits_.jsonDepth) throw std::invalid_argument("too deep");
                return true;
            });
        } catch (const std::exception &) {
            return error(request, http::status::bad_request, "the body is not JSON");
        }
        if (!value.is_object())
            return error(request, http::status::bad_request, "the body must be a JSON object");
        for (const auto &item : value.items())
            if (item.key() != "title")
                return error(request, http::status::bad_request,
                             "unknown field \"" + item.key() + "\"");
        if (value.contains("title")) {
            if (!value["title"].is_string())
                return error(request, http::status::bad_request, "\"title\" must be text");
            title = value["title"].get<std::string>();
            if (characterCount(title) > 80)
                return error(request, http::status::bad_request,
                             "\"title\" is longer than 80 characters");
            if (hasControlCharacter(title))
                return error(request, http::status::bad_request,
                             "\"title\" holds a control character");
        }
    }
    // The store gets only the hash; the key itself leaves in this reply and cannot be read back
    // later.
    const std::string hostKey = secrets::newHostKey();
    Room room;
    room.title = title;
    room.hostKeyHash = secrets::sha256Hex(hostKey);
    // Both set to now, since expiry goes by lastSeriesAtMs and a zero there would make the room
    // expired from the start.
    room.createdAtMs = room.lastSeriesAtMs = clock_();
    // A code already taken is drawn again; 31^6 codes make that rare.
    bool created = false;
    // createRoom() returns false for a taken code; after 20 such draws in a row the client is
    // asked to try again.
    for (int attempt = 0; attempt < 20 && !created; ++attempt) {
        room.code = secrets::newRoomCode();
        created = store_.createRoom(room);
    }
    if (!created)
        return error(request, http::status::service_unavailable, "no free room code; try again");
    const std::string host(request.message[http::field::host]);
    // The Host header comes from the client and goes into a link. One that is empty or holds a
    // character that could end or split the host part is left out, and the link is relative:
    // /?room=CODE.
    const bool plainHost = !host.empty() && host.find_first_of(" /\\?#@\"<>") == std::string::npos;
    const std::string joinUrl =
        (plainHost ? scheme_ + "://" + host : std::string()) + "/?room=" + room.code;
    return reply(
        jsonResponse(request.message, http::status::created,
                     json{{"code", room.code}, {"hostKey", hostKey}, {"joinUrl", joinUrl}}.dump()));
}

Reply RoomsApi::postSeries(const Request &request, const std::string &code) {
    if (const int wait = seriesPosts_.secondsToWait(request.clientAddress, clock_()))
        return tooMany(request, wait, "series");
    if (!isJson(request.message))
        return error(request, http::status::unsupported_media_type,
                     "the body must be JSON (Content-Type: application/json)");
    const SeriesParse parse = parseSeries(request.message.body(), limits_.jsonDepth);
    if (!parse.series) return error(request, http::status::bad_request, parse.error);

    // Everything needed for storing goes into the post, since that happens after this method has
    // returned. The event text is made here too, so the store can send it with the commit.
    SeriesPost post;
    post.code = code;
    post.stored.series = *parse.series;
    post.stored.receivedAtMs = clock_();
    post.stored.average = seriesAverageOf(post.stored.series);
    post.maxSeries = limits_.seriesPerRoom;
    post.expiredBeforeMs = expiryMs();
    post.event = seriesEvent(post.stored);
    Reply answer;
    // Answered once the writer has stored it: a 201 only for a series on the disk.
    answer.later = [this, post = std::move(post),
                    version = request.message.version()](std::function<void(Reply)> send) {
        // id and average are copied for the answer because the post itself goes to the writer; an
        // empty added means the store failed, with the reason in fault.
        writer_.add(post, [this, code = post.code, id = post.stored.series.id,
                           average = post.stored.average, version, send = std::move(send)](
                              std::optional<Added> added, const std::string &fault) {
            send(seriesAnswer(version, code, id, average, added, fault));
        });
    };
    return answer;
}

Reply RoomsApi::seriesAnswer(unsigned version, const std::string &code, const std::string &id,
                             std::int32_t average, std::optional<Added> added,
                             const std::string &fault) {
    // The response builders want a request, and the original was not kept; its HTTP version is the
    // part that was carried over.
    const HttpRequest stand{http::verb::post, "/", version};
    const auto answer = [&](http::status status, const std::string &words) {
        return reply(jsonError(stand, status, words));
    };
    if (!added) {
        std::cerr << "meadow-server: a series for room " << code << " was not stored: " << fault
                  << "\n";
        return answer(http::status::internal_server_error, "the server failed; try again");
    }
    switch (*added) {
        // A repeat of a stored series succeeds with 200 and its id and average, so a client that
        // missed the first answer can post again.
        case Added::Stored:
        case Added::AlreadyStored:
            return reply(jsonResponse(
                stand, *added == Added::Stored ? http::status::created : http::status::ok,
                json{{"id", id}, {"average", average}}.dump()));
        case Added::OtherContent:
            return answer(http::status::conflict,
                          "a different series with this id is stored already");
        case Added::NoRoom:
            // A failure here is logged and goes no further, so the 404 is still sent.
            try {
                liveRoom(code);  // an expired room deleted, its watchers told
            } catch (const std::exception &failed) {
                std::cerr << "meadow-server: room " << code << ": " << failed.what() << "\n";
            }
            return answer(http::status::not_found, "no such room");
        case Added::Closed:
            return answer(http::status::gone, "this room is closed");
        case Added::Full:
            return answer(http::status::forbidden, "this room is full");
    }
    return answer(http::status::internal_server_error, "the series was not stored");
}

Reply RoomsApi::showRoom(const Request &request, const std::string &code) {
    const auto room = store_.room(code);
    return reply(jsonResponse(request.message, http::status::ok, roomJson(*room).dump()));
}

// Empty means the key fits and the request may go on. A missing key gets 401 with
// WWW-Authenticate, a wrong one 403.
std::optional<Reply> RoomsApi::refusedHost(const Request &request, const Room &room) {
    const std::string header(request.message[http::field::authorization]);
    const std::string scheme = "Bearer ";
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) {
        Reply answer = error(request, http::status::unauthorized,
                             "this needs the room's host key (Authorization: Bearer KEY)");
        answer.response.set(http::field::www_authenticate, "Bearer");
        return answer;
    }
    const std::string key = header.substr(scheme.size());
    // The hashes are compared, as the key itself is not stored, and in constant time, so the
    // timing does not tell how much of them matched.
    if (!secrets::sameInConstantTime(secrets::sha256Hex(key), room.hostKeyHash))
        return error(request, http::status::forbidden, "that is not this room's host key");
    return std::nullopt;
}

Reply RoomsApi::exportTrials(const Request &request, const Room &room, bool csv) {
    HttpResponse response{http::status::ok, request.message.version()};
    response.set(http::field::content_type,
                 csv ? "text/csv; charset=utf-8; header=present" : "application/json");
    response.set(http::field::cache_control, "no-store");
    response.set(http::field::content_disposition, std::string("attachment; filename=\"meadow-") +
                                                       room.code + (csv ? ".csv\"" : ".json\""));
    // Read a page of series at a time while the connection takes the rows, so that a large room
    // never sits in memory whole.
    struct Progress {
        std::int64_t afterSequence = 0;
        std::int64_t number = 0;
        bool started = false, first = true, done = false;
    };
    // Shared because nextChunk may be copied as a std::function: the copies must go on from one
    // position.
    auto progress = std::make_shared<Progress>();
    Store &store = store_;
    const int pageSeries = limits_.exportPageSeries;
    // Copied, as the chunks are asked for after answer() and its room are gone. The store is held
    // by reference and has to outlive the export.
    const std::string code = room.code;
    auto nextChunk = [&store, progress, pageSeries, code, csv]() -> std::string {
        // An empty string ends the export.
        if (progress->done) return {};
        std::string chunk;
        if (!progress->started) {
            progress->started = true;
            chunk = csv ? std::string(exportColumns) + "\r\n" : "[";
        }
        const auto page = store.seriesPage(code, progress->afterSequence, pageSeries);
        for (const StoredSeries &stored : page) {
            // Counts the series written, not their places: with places 1 and 3 left after a
            // deletion, the export numbers them 1 and 2.
            ++progress->number;
            chunk += csv ? csvRows(code, stored, progress->number)
                         : jsonRows(code, stored, progress->number, progress->first);
            progress->afterSequence = stored.sequence;
        }
        // A short page is the last. With 4 series and pages of 2, the third page is empty and ends
        // it, which still closes the JSON array.
        if (int(page.size()) < pageSeries) {
            progress->done = true;
            if (!csv) chunk += "\n]\n";
        }
        return chunk;
    };
    return Reply{std::move(response), nextChunk, std::nullopt};
}

Reply RoomsApi::closeRoom(const Request &request, const Room &room) {
    store_.closeRoom(room.code);
    Room closed = room;
    closed.open = false;
    return reply(jsonResponse(request.message, http::status::ok, roomJson(closed).dump()));
}

Reply RoomsApi::deleteRoom(const Request &request, const Room &room) {
    // The store first: if it throws, the watchers are not told that the room is gone.
    store_.deleteRoom(room.code);
    roomGone_(room.code);
    return reply(emptyResponse(request.message, http::status::no_content));
}

Reply RoomsApi::deleteSeries(const Request &request, const Room &room, const std::string &id) {
    // Capital hex digits are accepted by lowering them before the store looks for the id.
    std::string lowered = id;
    for (char &c : lowered)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (!store_.deleteSeries(room.code, lowered))
        return error(request, http::status::not_found, "no such series in this room");
    return reply(emptyResponse(request.message, http::status::no_content));
}

std::string RoomsApi::seriesEvent(const StoredSeries &stored) {
    // dump() writes one line and escapes newlines inside strings, so a single data: field holds it
    // all; the blank line at the end closes the event.
    const json data = {{"id", stored.series.id},
                       {"player", stored.series.player},
                       {"trials", trialsJson(stored.series)},
                       {"average", stored.average},
                       {"date_time", stored.series.dateTime},
                       {"received_at", isoTime(stored.receivedAtMs)}};
    return "event: series\ndata: " + data.dump() + "\n\n";
}
