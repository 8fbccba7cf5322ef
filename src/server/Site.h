#ifndef MEADOW_SERVER_SITE_H
#define MEADOW_SERVER_SITE_H

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Compressor.h"
#include "Http.h"

// The built page's files, served as a static host does: GET and HEAD, a type for each kind of
// file the page has and nothing else, compressed where the browser takes it (but for PNGs):
// Brotli, else gzip, the coding of the highest weight, Brotli on a tie; a tag per coding and 304
// for a browser that has the file; and the headers that make the page cross-origin isolated (so
// that its clock ticks in microseconds) unless `isolated` is false. Nothing outside the folder,
// whatever the path says or a link points to.
//
// Each file is compressed once per coding and version. Gzip (level 9, ~50 ms for the wasm) is
// made as it is first asked for; Brotli (quality 11, ~1 s for the wasm) on a thread of its own,
// and until it is made a browser that takes gzip too gets gzip, so that no visit waits for it; one
// that takes Brotli alone is answered once it is made.
class Site {
  public:
    // `context` is borrowed: the io_context the answers are made on, where a Brotli made comes
    // back to.
    Site(boost::asio::io_context &context, const std::string &folder, bool isolated,
         std::uint64_t largestFile);

    // The answer, or a Reply that waits (its `wait` set) until a Brotli it needs is made.
    Reply answer(const HttpRequest &request);

    // How many times a body was compressed in `coding` ("br" or "gzip"): once per file and
    // version. Read from any thread.
    int compressions(const std::string &coding) const;

  private:
    // A file as read, kept while its device, inode, size and modification time stay.
    struct File {
        std::string version;
        std::shared_ptr<const std::string> body;  // shared with the Brotli being made
        std::string hash;                         // the raw file's: each coding's tag is made of it
        std::map<std::string, std::string> coded;  // the bodies in each coding made so far
        std::set<std::string> failed;  // codings that failed: this version goes without them
        bool brotliBegun = false;
    };
    // The kept file at the real path `path` as it is now, or nothing for what is no regular file.
    File *file(const std::string &path);
    // Begins making the Brotli of the file at `path`, unless begun.
    void beginBrotli(const std::string &path, File &entry);
    void brotliMade(const std::string &path, const std::string &version,
                    std::optional<std::string> bytes, const std::string &fault);

    std::string folder_;  // real path, without a slash at the end
    bool isolated_;
    std::uint64_t largestFile_;
    std::map<std::string, File> files_;
    // Per file and version (path, a NUL, version): what asks again for each answer that waits
    // for its Brotli.
    std::map<std::string, std::vector<std::function<void()>>> waiting_;
    std::atomic<int> gzipped_{0};
    std::atomic<int> brotlis_{0};
    Compressor brotli_;  // last: its results come back to the members above
};

// The path a request target names, percent-escapes decoded, or nothing when it cannot be
// parsed: a bad escape or UTF-8 sequence, a NUL, an absolute form that is no http(s) URL or has a
// bad port, or neither form. Dot segments are resolved; one that climbs above / gives "..".
std::optional<std::string> requestedPath(const std::string &target);

// The codings of ours ("br", "gzip") that an Accept-Encoding header lets through, the highest
// weight first, Brotli first on a tie. A coding's weight is its own entry's if it has one,
// otherwise that of *; q=0 refuses.
std::vector<std::string> acceptedCodings(const std::string &header);

// The body gzipped at level 9.
std::string gzipped(const std::string &body);

#endif
