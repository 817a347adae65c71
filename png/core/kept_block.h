// A block of memory kept per thread from one use to the next, where making
// and freeing it would cost as much as the work done in it (a small
// image's decoding). Internal to the PNG component.
#pragma once

#include <cstddef>

// Meant for thread_local instances: each thread keeps its own block, and it
// is freed when the thread ends; blocks returned after that (by destructors
// that run later) are freed straight away.
class TKeptBlock {
public:
    constexpr TKeptBlock() = default;
    ~TKeptBlock();
    TKeptBlock(const TKeptBlock&) = delete;
    TKeptBlock& operator=(const TKeptBlock&) = delete;

    // A block of at least bytes bytes: the kept one where it is large
    // enough, else a new one from malloc (null where there is no memory).
    // held receives its size.
    void* Take(size_t bytes, size_t& held);
    // Keeps the block of bytes bytes where it is no larger than maxKept and
    // larger than the one kept (which is then freed); else frees it.
    void Return(void* block, size_t bytes, size_t maxKept);

private:
    void* Block_ = nullptr;
    size_t Bytes_ = 0;
    bool Closed_ = false;
};
