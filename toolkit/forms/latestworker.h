// A thread of its own that runs only the latest job given to it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Jobs run one at a time, on the worker's thread, in the order posted, but
// only the latest counts: posting a job drops one still waiting and tells
// the running one to stop (its cancelled() turns true; the job checks it as
// often as it can). An error leaving a job is dropped.
class TLatestWorker {
public:
    typedef std::function<bool()> TCancelled;
    typedef std::function<void(const TCancelled& cancelled)> TJob;

    TLatestWorker();
    // Cancels, then waits for the running job to return.
    ~TLatestWorker();
    TLatestWorker(const TLatestWorker&) = delete;
    TLatestWorker& operator=(const TLatestWorker&) = delete;

    void Post(TJob job);
    // Drops the waiting job and tells the running one to stop.
    void Cancel();

private:
    std::mutex Mutex_;
    std::condition_variable Wake_;
    TJob Waiting_;
    bool Stopping_ = false;
    // Rises with every Post and Cancel; a job runs for the value it started with.
    std::atomic<uint64_t> Generation_{0};
    std::thread Thread_;
    void Run();
};
