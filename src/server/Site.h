#ifndef MEADOW_SERVER_SITE_H
#define MEADOW_SERVER_SITE_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Http.h"

// The built page's files, served as a static host does: GET and HEAD, a type for each kind of
// file the page has and nothing else, gzip where the browser takes it (but for PNGs), a tag and
// 304 for a browser that has the file, and the headers that make the page cross-origin isolated
// (so that its clock ticks in microseconds) unless `isolated` is false. Nothing outside the
// folder, whatever the path says or a link points to.
class Site {
  public:
    Site(const std::string &folder, bool isolated, std::uint64_t largestFile);

    HttpResponse answer(const HttpRequest &request);

    // How many times a file was gzipped: once per file and version.
    int compressions() const { return compressions_; }

  private:
    // A file as read, kept while its device, inode, size and modification time stay.
    struct File {
        std::string version;
        std::string body;
        std::string tag;
        std::optional<std::string> gzipped;
    };
    // The kept file at the real path `path` as it is now, or nothing for what is no regular file.
    File *file(const std::string &path);

    std::string folder_;  // real path, without a slash at the end
    bool isolated_;
    std::uint64_t largestFile_;
    std::map<std::string, File> files_;
    int compressions_ = 0;
};

// The path a request target names, percent-escapes decoded, or nothing when it cannot be
// parsed: a bad escape or UTF-8 sequence, a NUL, an absolute form that is no http(s) URL or has a
// bad port, or neither form. Dot segments are resolved; one that climbs above / gives "..".
std::optional<std::string> requestedPath(const std::string &target);

// Whether an Accept-Encoding header lets gzip through (its own weight, else that of *).
bool acceptsGzip(const std::string &header);

// The body gzipped at level 9.
std::string gzipped(const std::string &body);

#endif
