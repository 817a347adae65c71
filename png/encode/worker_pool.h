// A small pool of worker threads that run jobs in the order they were
// handed in, for the encoder's block deflate, and the pools the process
// keeps for it. Internal to the PNG component.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    // Starts up to `threads` threads (fewer when the system refuses more).
    // Without any thread, Run does the job on the calling thread at once.
    explicit TWorkerPool(unsigned threads);
    // Lets the running jobs end, drops the ones not started and joins every
    // thread: no thread outlives the pool.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // Queues the job for the next free thread. Jobs must not throw.
    void Run(std::function<void()> job);
    unsigned ThreadCount() const { return unsigned(Threads.size()); }

private:
    void Work();

    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Jobs;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

// The pool of `threads` threads that the process keeps for the block
// deflate, made on first use and never ended: an image then neither waits
// for threads to start nor for the scheduler to find them a free core, and
// images encoded at once on several threads share it. A process made by
// fork gets pools of its own (the parent's threads are not in it).
TWorkerPool& KeptWorkerPool(unsigned threads);
