#include "Site.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "Secrets.h"
#include "Series.h"

namespace {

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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    return path.substr(dot);
}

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
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            out += text[k];
            continue;
        }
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
        if (named.rfind("W/", 0) == 0) named = named.substr(2);
        if (named == "*" || named == tag) return true;
    }
    return false;
}

}  // namespace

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
        if (const auto at = authority.rfind('@'); at != std::string::npos)
            authority = authority.substr(at + 1);
        const auto bracket = authority.rfind(']');
        const auto colon = authority.rfind(':');
        if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
            const std::string port = authority.substr(colon + 1);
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
        if (last) segments.emplace_back("");
    }
    std::string path;
    for (const std::string &segment : segments) path += "/" + segment;
    if (path.empty()) path = "/";
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->find('\0') != std::string::npos || !validUtf8(*decoded))
        return std::nullopt;
    return decoded;
}

bool acceptsGzip(const std::string &header) {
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
            weight = good ? std::strtod(value.c_str(), nullptr) : 0;
        }
        const std::string coding = name == "x-gzip" ? "gzip" : name;
        weights[coding] = std::max(weights[coding], weight);
    }
    if (weights.count("gzip")) return weights["gzip"] > 0;
    return weights.count("*") && weights["*"] > 0;
}

std::string gzipped(const std::string &body) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib: no deflate");
    std::string out(deflateBound(&stream, uLong(body.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("zlib: deflate did not finish");
    return out;
}

Site::Site(const std::string &folder, bool isolated, std::uint64_t largestFile)
    : isolated_(isolated), largestFile_(largestFile) {
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr)
        throw std::runtime_error("no site folder " + folder);
    folder_ = real;
}

Site::File *Site::file(const std::string &path) {
    // Non-blocking open: a FIFO named like a page must not hold the server up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    const std::string version =
        std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
        std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
        std::to_string(status.st_mtim.tv_nsec);
    const auto known = files_.find(path);
    if (known != files_.end() && known->second.version == version) return &known->second;
    if (std::uint64_t(status.st_size) > largestFile_)
        throw std::runtime_error(path + " is larger than the largest file served");
    File read;
    read.version = version;
    read.body.resize(std::size_t(status.st_size));
    std::size_t filled = 0;
    while (filled < read.body.size()) {
        const ssize_t got = ::read(fd, read.body.data() + filled, read.body.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("cannot read " + path);
        filled += std::size_t(got);
    }
    // The raw file's hash, so that the gzipped and the plain body share the tag.
    read.tag = "\"" + secrets::sha256Base64Url(read.body).substr(0, 27) + "\"";
    return &(files_[path] = std::move(read));
}

HttpResponse Site::answer(const HttpRequest &request) {
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        HttpResponse response = emptyResponse(request, http::status::method_not_allowed);
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    const auto path = requestedPath(std::string(request.target()));
    if (!path) return emptyResponse(request, http::status::bad_request);
    const std::string name = path->back() == '/' ? *path + "index.html" : *path;
    const std::string type = extension(name);
    const auto typeFound = types().find(type);
    if (typeFound == types().end() || *path == "..")
        return emptyResponse(request, http::status::not_found);

    // Nothing outside the site, whatever the path says or a link points to.
    char real[PATH_MAX];
    const std::string candidate = folder_ + name;
    if (::realpath(candidate.c_str(), real) == nullptr)
        return emptyResponse(request, http::status::not_found);
    const std::string realPath = real;
    if (realPath.rfind(folder_ + "/", 0) != 0)
        return emptyResponse(request, http::status::not_found);
    File *entry = file(realPath);
    if (entry == nullptr) return emptyResponse(request, http::status::not_found);

    const bool compressible = type != ".png";  // a PNG is compressed already
    HttpResponse response{http::status::ok, request.version()};
    response.set(http::field::etag, entry->tag);
    response.set(http::field::cache_control, "no-cache");
    if (compressible) response.set(http::field::vary, "Accept-Encoding");
    if (matchesTag(std::string(request[http::field::if_none_match]), entry->tag)) {
        // No length or type: a browser takes a 304's headers into the response it keeps, and a
        // length of 0 would empty it.
        response.result(http::status::not_modified);
        return response;
    }
    response.set(http::field::content_type, typeFound->second);
    if (isolated_) {
        response.set("Cross-Origin-Opener-Policy", "same-origin");
        response.set("Cross-Origin-Embedder-Policy", "require-corp");
        response.set("Cross-Origin-Resource-Policy", "same-origin");
    }
    if (type == ".html")
        response.set("Content-Security-Policy", "script-src 'self' 'wasm-unsafe-eval'");
    const std::string *body = &entry->body;
    if (compressible && request.count(http::field::accept_encoding) &&
        acceptsGzip(std::string(request[http::field::accept_encoding]))) {
        if (!entry->gzipped) {
            entry->gzipped = gzipped(entry->body);
            ++compressions_;
        }
        body = &*entry->gzipped;
        response.set(http::field::content_encoding, "gzip");
    }
    response.content_length(body->size());
    if (request.method() == http::verb::get) response.body() = *body;
    return response;
}
