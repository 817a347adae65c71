// The worker threads of the block deflate.
#include "png/encode/worker_pool.h"

#include <unistd.h>

#include <map>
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

TWorkerPool& KeptWorkerPool(unsigned threads) {
    // Never destroyed, so that the pools stay reachable to the end.
    struct TKept {
        pid_t Owner = getpid();
        std::map<unsigned, TWorkerPool*> Pools;
        std::vector<TWorkerPool*> Parents;  // a forked child's: left as they are
    };
    static std::mutex lock;
    static TKept* const kept = new TKept;
    std::lock_guard<std::mutex> hold(lock);
    if (kept->Owner != getpid()) {
        // A child of fork: the pools' threads stayed in the parent, and
        // ending the pools would join threads that do not exist here.
        for (const auto& entry : kept->Pools) kept->Parents.push_back(entry.second);
        kept->Pools.clear();
        kept->Owner = getpid();
    }
    TWorkerPool*& pool = kept->Pools[threads];
    if (!pool) pool = new TWorkerPool(threads);
    return *pool;
}
