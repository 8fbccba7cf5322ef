#ifndef MEADOW_SERVER_COMPRESSOR_H
#define MEADOW_SERVER_COMPRESSOR_H

#include <boost/asio/io_context.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JobThread.h"

// A thread of its own that compresses bodies one after another, so that the io_context's thread
// never waits for a slow coding (Brotli at its smallest takes a second for the wasm). Each result
// is handed back on the io_context's thread.
class Compressor {
  public:
    using Compress = std::function<std::string(const std::string &body)>;
    // The compressed bytes, or nothing when compressing failed (the reason in `fault`).
    using Done = std::function<void(std::optional<std::string> bytes, const std::string &fault)>;

    // `context` is borrowed and outlives the compressor.
    Compressor(boost::asio::io_context &context, Compress compress);
    // Waits for the body being compressed; those not begun are dropped, and so is any result not
    // yet handed back.
    ~Compressor() = default;
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    // Compresses `body` after those added before it; `done` is then posted to the io_context.
    void add(std::shared_ptr<const std::string> body, Done done);

  private:
    struct Job {
        std::shared_ptr<const std::string> body;
        Done done;
    };
    void compress(std::vector<Job> &jobs);

    boost::asio::io_context &context_;
    Compress compress_;
    JobThread<Job> thread_;  // last: starts once the rest is made
};

// The body at Brotli's quality 11 and its default window (4 MiB), the smallest it makes.
std::string brotli(const std::string &body);

#endif
