// The worker thread of TLatestWorker.
#include "toolkit/forms/latestworker.h"

// Hands jobs to one thread through a single waiting slot guarded by the mutex. A job counts as
// cancelled once the generation differs from the one Run noted when taking it. Thread_ is declared
// last, so the members Run uses exist before it starts.
TLatestWorker::TLatestWorker() : Thread_([this] { Run(); }) {}

TLatestWorker::~TLatestWorker() {
    {
        std::lock_guard<std::mutex> lock(Mutex_);
        Stopping_ = true;
        Waiting_ = nullptr;
        ++Generation_;
    }
    Wake_.notify_one();
    // Joined after the lock is released, because Run needs the mutex to see Stopping_.
    Thread_.join();
}

void TLatestWorker::Post(TJob job) {
    {
        std::lock_guard<std::mutex> lock(Mutex_);
        Waiting_ = std::move(job);
        ++Generation_;
    }
    Wake_.notify_one();
}

void TLatestWorker::Cancel() {
    std::lock_guard<std::mutex> lock(Mutex_);
    Waiting_ = nullptr;
    ++Generation_;
}

void TLatestWorker::Run() {
    for (;;) {
        TJob job;
        uint64_t generation;
        {
            std::unique_lock<std::mutex> lock(Mutex_);
            Wake_.wait(lock, [this] { return Stopping_ || Waiting_ != nullptr; });
            if (Stopping_) return;
            job = std::move(Waiting_);
            // A moved-from std::function has an unspecified value; without this the wait could
            // wake for a job already taken.
            Waiting_ = nullptr;
            generation = Generation_;
        }
        try {
            job([this, generation] { return Generation_ != generation; });
        } catch (...) {
            // The job's own business; the worker goes on.
        }
    }
}
