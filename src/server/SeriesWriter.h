#ifndef MEADOW_SERVER_SERIESWRITER_H
#define MEADOW_SERVER_SERIESWRITER_H

#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "JobThread.h"
#include "Store.h"

// A thread of its own that stores the posted series, so that the io_context's thread never waits
// for the disk. The series that arrive while a batch is being committed are stored together in
// the next, one transaction and one flush for all of them; should that fail, each is stored on
// its own, so that one bad series never takes the others with it. Each outcome is handed back
// on the io_context's thread once its transaction is committed.
class SeriesWriter {
  public:
    // The outcome, or nothing when the store failed (the reason in `fault`): not stored.
    using Done = std::function<void(std::optional<Added> added, const std::string &fault)>;

    // `context` and `store` are borrowed and outlive the writer; a batch holds at most `most`.
    SeriesWriter(boost::asio::io_context &context, Store &store, std::size_t most = 64);
    // Waits for the batch being stored; those not begun are dropped, and so is any outcome not
    // yet handed back.
    ~SeriesWriter() = default;
    SeriesWriter(const SeriesWriter &) = delete;
    SeriesWriter &operator=(const SeriesWriter &) = delete;

    // Stores `post` after those added before it; `done` is then posted to the io_context.
    void add(SeriesPost post, Done done);

  private:
    struct Job {
        SeriesPost post;
        Done done;
    };
    void write(std::vector<Job> &jobs);
    // Each job's outcome, or its fault.
    void store(std::vector<Job> &jobs, std::vector<std::optional<Added>> &added,
               std::vector<std::string> &faults);

    boost::asio::io_context &context_;
    Store &store_;
    JobThread<Job> thread_;  // last: starts once the rest is made
};

#endif
