// The worker threads of the block deflate.
#include "png/encode/worker_pool.h"

#include <system_error>

TWorkerPool::TWorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        try {
            Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the jobs go to the threads there are, or to the caller
        }
    }
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Stopping = true;
        Jobs.clear();
    }
    Wake.notify_all();
    for (std::thread& thread : Threads) thread.join();
}

void TWorkerPool::Run(std::function<void()> job) {
    if (Threads.empty()) {
        job();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        Jobs.push_back(std::move(job));
    }
    Wake.notify_one();
}

void TWorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(Lock);
            Wake.wait(hold, [this] { return Stopping || !Jobs.empty(); });
            if (Stopping) return;
            job = std::move(Jobs.front());
            Jobs.pop_front();
        }
        job();
    }
}
