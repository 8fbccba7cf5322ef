/*
 * Runs the given coding on the job thread and posts each outcome to the io_context, whose thread
 * then calls `done`. A coding that throws a std::exception yields no bytes and its message as the
 * fault, and the jobs after it still run.
 */
#include "Compressor.h"

#include <brotli/encode.h>

#include <boost/asio/post.hpp>
#include <stdexcept>

Compressor::Compressor(boost::asio::io_context &context, Compress compress)
    : context_(context),
      compress_(std::move(compress)),
      thread_(1, [this](std::vector<Job> &jobs) { this->compress(jobs); }) {}

void Compressor::add(std::shared_ptr<const std::string> body, Done done) {
    thread_.add(Job{std::move(body), std::move(done)});
}

void Compressor::compress(std::vector<Job> &jobs) {
    for (Job &job : jobs) {
        std::optional<std::string> bytes;
        std::string fault;
        try {
            bytes = compress_(*job.body);
        } catch (const std::exception &error) {  // out of memory, say: told, not fatal
            fault = error.what();
        }
        // Lets go of this job's share of the body at once, not when the whole batch is finished.
        job.body.reset();
        boost::asio::post(context_, [alive = thread_.alive(), done = std::move(job.done),
                                     bytes = std::move(bytes), fault]() mutable {
            // Checked when the handler runs, not when it is posted: the compressor may have gone
            // in between, and its result is then dropped.
            if (alive.lock()) done(std::move(bytes), fault);
        });
    }
}

std::string brotli(const std::string &body) {
    // `size` goes in as the room in the buffer and comes back as the bytes written, to which the
    // string is then cut.
    std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
    if (size == 0) throw std::runtime_error("brotli: the body is too large");
    std::string out(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               body.size(), reinterpret_cast<const std::uint8_t *>(body.data()),
                               &size, reinterpret_cast<std::uint8_t *>(out.data())))
        throw std::runtime_error("brotli: the encoder failed");
    out.resize(size);
    return out;
}
