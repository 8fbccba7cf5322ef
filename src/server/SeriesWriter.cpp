/*
 * Carries posts from the caller to the store on the writer's thread and their outcomes back to the
 * io_context. A batch goes through write, which has store fill two lists parallel to the jobs,
 * outcomes and faults, then posts one handler that calls the callbacks in job order.
 */
#include "SeriesWriter.h"

#include <boost/asio/post.hpp>
#include <exception>
#include <memory>

SeriesWriter::SeriesWriter(boost::asio::io_context &context, Store &store, std::size_t most)
    : context_(context),
      store_(store),
      thread_(most, [this](std::vector<Job> &jobs) { write(jobs); }) {}

void SeriesWriter::add(SeriesPost post, Done done) {
    thread_.add(Job{std::move(post), std::move(done)});
}

void SeriesWriter::write(std::vector<Job> &jobs) {
    std::vector<std::optional<Added>> added(jobs.size());
    std::vector<std::string> faults(jobs.size());
    store(jobs, added, faults);
    std::vector<Done> done;
    done.reserve(jobs.size());
    for (Job &job : jobs) done.push_back(std::move(job.done));
    boost::asio::post(context_, [alive = thread_.alive(), done = std::move(done),
                                 added = std::move(added), faults = std::move(faults)] {
        // The handler may run after the writer is gone; the callbacks are then not called.
        if (!alive.lock()) return;
        for (std::size_t k = 0; k < done.size(); ++k) done[k](added[k], faults[k]);
    });
}

void SeriesWriter::store(std::vector<Job> &jobs, std::vector<std::optional<Added>> &added,
                         std::vector<std::string> &faults) {
    std::vector<SeriesPost> posts;
    posts.reserve(jobs.size());
    // The posts are moved out of the jobs, so the retry below reads them from here.
    for (Job &job : jobs) posts.push_back(std::move(job.post));
    try {
        const std::vector<Added> outcomes = store_.addSeries(posts);
        for (std::size_t k = 0; k < outcomes.size(); ++k) added[k] = outcomes[k];
        return;
    } catch (const std::exception &fault) {
        // A lone post has no others to be separated from, so its fault is final.
        if (posts.size() == 1) {
            faults[0] = fault.what();
            return;
        }
    }
    // Nothing of the batch was stored: each on its own, the faulty one failing alone.
    for (std::size_t k = 0; k < posts.size(); ++k) {
        try {
            // If the second of three throws, added[1] stays empty with its reason in faults[1],
            // and the other two keep their outcomes.
            added[k] = store_.addSeries(std::vector<SeriesPost>{posts[k]}).front();
        } catch (const std::exception &fault) {
            faults[k] = fault.what();
        }
    }
}
