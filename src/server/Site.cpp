/*
 * Answers GET and HEAD requests with files from one folder, compressed as the client accepts.
 * answer() turns the request target into a real path inside the folder, gets the file from a cache
 * checked against the disk, and picks a coding by Accept-Encoding. Gzip is made while the request
 * is answered; Brotli is handed to brotli_, and its result comes back through brotliMade(). Until
 * then a client gets gzip, or its request waits and is asked again. The cache entry holds the raw
 * body, its hash and the codings made of it, so a changed file starts over with a new entry.
 */
#include "Site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "Secrets.h"
#include "Series.h"

namespace {

// Also the list of what may be served: answer() gives 404 for an extension not in it, before it
// looks at the disk. The match is exact, so ".PNG" isn't found.
const std::map<std::string, std::string> &types() {
    static const std::map<std::string, std::string> byExtension = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".webmanifest", "application/manifest+json"},
    };
    return byExtension;
}

// The extension of the last segment of `path`, with its dot, or empty.
std::string extension(const std::string &path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot in a folder's name doesn't count ("/v1.2/page" has no extension), nor does one that
    // starts the last segment ("/.html"). Without a slash, npos + 1 wraps to 0, which covers a
    // leading dot there too.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    return path.substr(dot);
}

// ASCII letters only, whatever the locale; other bytes stay as they are.
std::string lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Gives at least one part, an empty one for empty text, so callers may take parts[0] unasked.
// Empty parts are kept: "a,,b" gives three.
std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (true) {
        const auto next = text.find(separator, at);
        parts.push_back(text.substr(at, next - at));
        if (next == std::string::npos) return parts;
        at = next + 1;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-escapes decoded; nothing for a bad escape.
std::optional<std::string> percentDecoded(const std::string &text) {
    // One pass, so what an escape decodes to isn't decoded again: "%2541" becomes "%41".
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            out += text[k];
            continue;
        }
        // Both digits must be there: "%41" passes with k + 2 = 2 below the size 3, while "%4" is a
        // bad escape.
        if (k + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[k + 1]), low = hexValue(text[k + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        k += 2;
    }
    return out;
}

// Whether a raw path segment is "." or ".." as a URL parser takes them (escaped dots too).
int dots(const std::string &segment) {
    const std::string s = lower(segment);
    if (s == "." || s == "%2e") return 1;
    if (s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e") return 2;
    return 0;
}

// Whether If-None-Match names `tag`, weakly compared, or is "*".
bool matchesTag(const std::string &header, const std::string &tag) {
    for (const std::string &entry : split(header, ',')) {
        std::string named = trim(entry);
        // The W/ of a weak tag is dropped, so W/"x" matches "x". `tag` comes with its quotes, as
        // it stands in the header.
        if (named.rfind("W/", 0) == 0) named = named.substr(2);
        if (named == "*" || named == tag) return true;
    }
    return false;
}

}  // namespace

// The decoded path of a request target, given as a path or as a whole http or https URL. Nothing
// means a malformed target (answered 400); ".." means one that climbs above the root (answered
// 404), and can't be mistaken for a path, as those start with a slash.
std::optional<std::string> requestedPath(const std::string &target) {
    std::string rest;
    if (!target.empty() && target[0] == '/') {
        rest = target;
    } else {
        const std::string lowered = lower(target.substr(0, 8));
        std::size_t after;
        if (lowered.rfind("http://", 0) == 0)
            after = 7;
        else if (lowered.rfind("https://", 0) == 0)
            after = 8;
        else
            return std::nullopt;
        const auto end = target.find_first_of("/?#", after);
        std::string authority = target.substr(after, end - after);
        // A user name and password before the host are skipped; the last @ ends them.
        if (const auto at = authority.rfind('@'); at != std::string::npos)
            authority = authority.substr(at + 1);
        const auto bracket = authority.rfind(']');
        const auto colon = authority.rfind(':');
        // A colon inside the brackets of an IPv6 host starts no port: in "[::1]" the bracket comes
        // after the last colon, in "[::1]:8000" before it.
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
            const std::string port = authority.substr(colon + 1);
            // At most five digits reach stol, so it can't overflow, and an empty port ("host:") is
            // let through without calling it.
            if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
                (!port.empty() && std::stol(port) > 65535))
                return std::nullopt;
            authority = authority.substr(0, colon);
        }
        if (authority.empty()) return std::nullopt;
        rest = end == std::string::npos ? "/" : target.substr(end);
        if (rest[0] != '/') rest = "/" + rest;
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    for (char &c : rest)
        if (c == '\\') c = '/';  // as a URL parser takes it in an http URL
    // Dot segments resolved on the raw path, then each segment decoded.
    std::vector<std::string> segments;
    // rest starts with a slash in either form, so substr(1) has something to skip. "/a/../b" gives
    // "a", "..", "b" and ends as "/b".
    const std::vector<std::string> raw = split(rest.substr(1), '/');
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const int kind = dots(raw[k]);
        const bool last = k + 1 == raw.size();
        if (kind == 0) {
            segments.push_back(raw[k]);
            continue;
        }
        if (kind == 2) {
            if (segments.empty()) return std::string("..");
            segments.pop_back();
        }
        // A dot segment at the end names a folder, so the path keeps its final slash: "/a/b/.."
        // becomes "/a/", and answer() then looks for index.html there.
        if (last) segments.emplace_back("");
    }
    std::string path;
    for (const std::string &segment : segments) path += "/" + segment;
    if (path.empty()) path = "/";
    // Decoding comes after the dots are resolved, so an escaped slash can still bring new ones in:
    // "/a%2f..%2f.." decodes to "/a/../..". The check on the real path in answer() is what keeps
    // such a path inside the folder. A NUL is refused because it would cut the path short in the C
    // calls.
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->find('\0') != std::string::npos || !validUtf8(*decoded))
        return std::nullopt;
    return decoded;
}

// The codings of "br" and "gzip" that an Accept-Encoding header allows, the most wanted first.
// "br;q=0.5, gzip" gives gzip, then br; "gzip;q=0, *" gives br alone.
std::vector<std::string> acceptedCodings(const std::string &header) {
    std::map<std::string, double> weights;
    for (const std::string &entry : split(header, ',')) {
        const std::vector<std::string> parts = split(entry, ';');
        const std::string name = lower(trim(parts[0]));
        if (name.empty()) continue;
        double weight = 1;
        for (std::size_t k = 1; k < parts.size(); ++k) {
            const auto equals = parts[k].find('=');
            const std::string key = lower(trim(parts[k].substr(0, equals)));
            if (key != "q") continue;
            const std::string value =
                equals == std::string::npos ? "" : trim(parts[k].substr(equals + 1));
            // 0 to 1 with at most three decimals; anything else refuses rather than guesses.
            bool good = !value.empty() && (value[0] == '0' || value[0] == '1');
            if (good && value.size() > 1) {
                good = value[1] == '.' && value.size() <= 5;
                for (std::size_t d = 2; good && d < value.size(); ++d)
                    good =
                        value[d] >= '0' && value[d] <= '9' && (value[0] == '0' || value[d] == '0');
            }
            // A weight that doesn't parse counts as 0, which refuses the coding: "0.5" and "1.000"
            // are good, "1.5" and ".5" are not.
            weight = good ? std::strtod(value.c_str(), nullptr) : 0;
        }
        const std::string coding = name == "x-gzip" ? "gzip" : name;
        // A coding named twice keeps its higher weight; a new entry in the map starts at 0.
        weights[coding] = std::max(weights[coding], weight);
    }
    // A coding's own entry goes before "*", even when its weight is 0.
    const auto weight = [&weights](const std::string &coding) {
        if (weights.count(coding)) return weights[coding];
        return weights.count("*") ? weights["*"] : 0.0;
    };
    std::vector<std::string> accepted;
    for (const char *coding : {"br", "gzip"})  // in the order a tie goes
        if (weight(coding) > 0) accepted.emplace_back(coding);
    // Stable, so equal weights keep the order of the loop above and "gzip, br" gives br first.
    std::stable_sort(
        accepted.begin(), accepted.end(),
        [&weight](const std::string &a, const std::string &b) { return weight(a) > weight(b); });
    return accepted;
}

// The whole body in one deflate call at level 9, the slowest and smallest; answer() keeps the
// result, so this is paid once for each version of a file.
std::string gzipped(const std::string &body) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: no deflate");
    // deflateBound is the most the output can take, so a single call with Z_FINISH has room to end
    // the stream.
    std::string out(deflateBound(&stream, uLong(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Before the status is looked at, so zlib's memory is released when this throws as well.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
    return out;
}

Site::Site(boost::asio::io_context &context, const std::string &folder, bool isolated,
           std::uint64_t largestFile)
    : isolated_(isolated), largestFile_(largestFile), brotli_(context, brotli) {
    // The folder is kept with its links resolved, as answer() compares it with resolved paths. A
    // folder that doesn't exist stops the construction.
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr)
        throw std::runtime_error("no site folder " + folder);
    folder_ = real;
}

int Site::compressions(const std::string &coding) const {
    return coding == "br" ? brotlis_.load() : coding == "gzip" ? gzipped_.load() : 0;
}

// The cache entry of a real path, read anew when the file has changed. Null when it can't be
// opened or isn't a regular file; a file too large or one that fails while being read throws.
Site::File *Site::file(const std::string &path) {
    // Non-blocking open: a FIFO named like a page must not hold the server up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Closes the descriptor on each way out below, the throws included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    // Device, inode, size and time of change tell versions apart: a file renamed over the old one
    // has another inode, one written in place another time.
    const std::string version =
        std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
        std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
        std::to_string(status.st_mtim.tv_nsec);
    const auto known = files_.find(path);
    if (known != files_.end() && known->second.version == version) return &known->second;
    // Checked before the body is allocated. Also a file that has grown since it was cached comes
    // here, as its version no longer matches.
    if (std::uint64_t(status.st_size) > largestFile_)
        throw std::runtime_error(path + " is larger than the largest file served");
    std::string body(std::size_t(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < body.size()) {
        const ssize_t got = ::read(fd, body.data() + filled, body.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        // End of file before the size fstat gave means the file shrank meanwhile; a short body
        // must not be cached under this version.
        if (got <= 0) throw std::runtime_error("cannot read " + path);
        filled += std::size_t(got);
    }
    File read;
    read.version = version;
    read.hash = secrets::sha256Base64Url(body).substr(0, 27);
    read.body = std::make_shared<const std::string>(std::move(body));
    // Replaces the whole entry, so codings made from an older body go with it.
    return &(files_[path] = std::move(read));
}

// Starts the Brotli of an entry, once for each version however many requests ask for it.
void Site::beginBrotli(const std::string &path, File &entry) {
    if (entry.brotliBegun) return;
    entry.brotliBegun = true;
    // The callback takes the path and version by value rather than the entry, which may hold a
    // newer file by the time the bytes are ready.
    brotli_.add(entry.body, [this, path, version = entry.version](std::optional<std::string> bytes,
                                                                  const std::string &fault) {
        brotliMade(path, version, std::move(bytes), fault);
    });
}

void Site::brotliMade(const std::string &path, const std::string &version,
                      std::optional<std::string> bytes, const std::string &fault) {
    const auto found = files_.find(path);
    // Bytes made from an older version are dropped; stored here they would go out under the new
    // file's tag.
    if (found != files_.end() && found->second.version == version) {
        if (bytes) {
            found->second.coded["br"] = std::move(*bytes);
            ++brotlis_;
        } else {
            // Not tried again for this version: it goes in the other codings.
            std::cerr << "meadow-server: no Brotli of " << path << ": " << fault << "\n";
            found->second.failed.insert("br");
        }
    }
    // Those that waited ask again, for this version or (the file changed meanwhile) the next.
    const auto waited = waiting_.find(path + '\0' + version);
    if (waited == waiting_.end()) return;
    // Taken out of the map before any is called: asking again can run answer(), which may add to
    // waiting_ while this loop goes.
    const std::vector<std::function<void()>> again = std::move(waited->second);
    waiting_.erase(waited);
    for (const auto &ask : again) ask();
}

// A Reply holds either a finished response or only `wait`, to which the caller gives a function
// that asks again.
Reply Site::answer(const HttpRequest &request) {
    const auto plain = [&request](http::status status) {
        return Reply{emptyResponse(request, status), nullptr, std::nullopt};
    };
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        Reply refused = plain(http::status::method_not_allowed);
        refused.response.set(http::field::allow, "GET, HEAD");
        return refused;
    }
    const auto path = requestedPath(std::string(request.target()));
    if (!path) return plain(http::status::bad_request);
    // A path that ends in a slash names a folder and gets its index.html; "/" is the page itself.
    const std::string name = path->back() == '/' ? *path + "index.html" : *path;
    const std::string type = extension(name);
    const auto typeFound = types().find(type);
    if (typeFound == types().end() || *path == "..") return plain(http::status::not_found);

    // Nothing outside the site, whatever the path says or a link points to.
    char real[PATH_MAX];
    const std::string candidate = folder_ + name;
    if (::realpath(candidate.c_str(), real) == nullptr) return plain(http::status::not_found);
    const std::string realPath = real;
    // The slash after the folder matters: without it "/srv/site-old/a.html" would pass as part of
    // "/srv/site". Links are resolved by now, so one that leads out of the folder is refused here.
    if (realPath.rfind(folder_ + "/", 0) != 0) return plain(http::status::not_found);
    File *entry = file(realPath);
    if (entry == nullptr) return plain(http::status::not_found);

    const bool compressible = type != ".png";  // a PNG is compressed already
    std::vector<std::string> accepted;
    // A coding that failed for this version is left out, so a request that waited for Brotli in
    // vain gets the file in another form instead of waiting again.
    if (compressible && request.count(http::field::accept_encoding))
        for (std::string &coding :
             acceptedCodings(std::string(request[http::field::accept_encoding])))
            if (!entry->failed.count(coding)) accepted.push_back(std::move(coding));
    // A tag per coding, as each is another body; the raw file's hash in each, so that a tag
    // names its coding without the body being made.
    const auto tagOf = [entry](const std::string &coding) {
        return "\"" + entry->hash + (coding.empty() ? "" : "-" + coding) + "\"";
    };

    HttpResponse response{http::status::ok, request.version()};
    response.set(http::field::cache_control, "no-cache");
    if (compressible) response.set(http::field::vary, "Accept-Encoding");
    // A browser that has the file in any coding it takes gets 304 for that one, even one not yet
    // made here (a server started again).
    if (request.count(http::field::if_none_match)) {
        const std::string given(request[http::field::if_none_match]);
        std::vector<std::string> takes = accepted;
        takes.emplace_back();  // as it is
        // The accepted codings go first and the raw file last, so "*" is answered with the tag of
        // the coding the client likes best. No body is compressed for a 304.
        for (const std::string &coding : takes) {
            if (!matchesTag(given, tagOf(coding))) continue;
            // No length or type: a browser takes a 304's headers into the response it keeps,
            // and a length of 0 would empty it.
            response.result(http::status::not_modified);
            response.set(http::field::etag, tagOf(coding));
            return Reply{std::move(response), nullptr, std::nullopt};
        }
    }

    // Empty stands for the raw file from here on, in tagOf() too.
    std::string coding = accepted.empty() ? "" : accepted.front();
    if (coding == "br" && !entry->coded.count("br")) {
        beginBrotli(realPath, *entry);
        // With "gzip, br" the first visit starts the Brotli and gets gzip with the gzip tag;
        // visits after it is made get br.
        if (std::find(accepted.begin(), accepted.end(), "gzip") != accepted.end()) {
            coding = "gzip";  // meanwhile: no visit waits for it
        } else {
            // The client takes Brotli but not gzip. The key joins path and version with a NUL,
            // which a path can't contain, and must be built just as brotliMade() builds it, or the
            // waiting request would not be found.
            Reply waits;
            waits.wait = [this,
                          key = realPath + '\0' + entry->version](std::function<void()> again) {
                waiting_[key].push_back(std::move(again));
            };
            return waits;
        }
    }
    // Made here, so the first request for it bears the time; later ones find it in the entry.
    if (coding == "gzip" && !entry->coded.count("gzip")) {
        entry->coded["gzip"] = gzipped(*entry->body);
        ++gzipped_;
    }
    response.set(http::field::etag, tagOf(coding));
    response.set(http::field::content_type, typeFound->second);
    // Browsers give a page shared memory (SharedArrayBuffer) only when it is isolated by the first
    // two headers; the third keeps other origins from loading the files.
    if (isolated_) {
        response.set("Cross-Origin-Opener-Policy", "same-origin");
        response.set("Cross-Origin-Embedder-Policy", "require-corp");
        response.set("Cross-Origin-Resource-Policy", "same-origin");
    }
    // Scripts from this origin only, so inline ones don't run; WebAssembly may be compiled, while
    // JavaScript's eval stays off.
    if (type == ".html")
        response.set("Content-Security-Policy", "script-src 'self' 'wasm-unsafe-eval'");
    const std::string &body = coding.empty() ? *entry->body : entry->coded[coding];
    if (!coding.empty()) response.set(http::field::content_encoding, coding);
    // Set from the body chosen, not from the response's, so that HEAD reports the length GET would
    // send while its own body stays empty.
    response.content_length(body.size());
    if (request.method() == http::verb::get) response.body() = body;
    return Reply{std::move(response), nullptr, std::nullopt};
}
