#ifndef MEADOW_SERVER_JOBTHREAD_H
#define MEADOW_SERVER_JOBTHREAD_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A thread of its own that takes the jobs added to it in order, up to `most` at a time, and hands
// them to `work`; what work posts back to the io_context checks alive() first, and finds the
// thread gone once it has been destroyed.
template <class Job>
class JobThread {
  public:
    using Work = std::function<void(std::vector<Job> &jobs)>;

    JobThread(std::size_t most, Work work)
        : most_(most == 0 ? 1 : most), work_(std::move(work)), thread_([this] { run(); }) {}
    // Waits for the jobs in hand; those not begun are dropped.
    ~JobThread() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        added_.notify_one();
        thread_.join();
    }
    JobThread(const JobThread &) = delete;
    JobThread &operator=(const JobThread &) = delete;

    void add(Job job) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        added_.notify_one();
    }
    std::weak_ptr<int> alive() const { return alive_; }

  private:
    void run() {
        while (true) {
            std::vector<Job> jobs;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                added_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                while (!jobs_.empty() && jobs.size() < most_) {
                    jobs.push_back(std::move(jobs_.front()));
                    jobs_.pop_front();
                }
            }
            work_(jobs);
        }
    }

    std::size_t most_;
    Work work_;
    std::mutex mutex_;  // guards jobs_ and stopping_
    std::condition_variable added_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::thread thread_;  // last: starts once the rest is made
};

#endif
