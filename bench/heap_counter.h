// Counts the bytes the process holds on the heap. The benchmark binary
// replaces malloc and its relatives (see heap_counter.cpp), so every
// allocation is seen: ours, the C++ runtime's and those made inside the
// shared libraries (zlib, libpng, libspng, stb_image).
//
// Sizes are the allocator's usable sizes (a little above what was asked
// for), counted the same way on allocation and on release. Single-threaded:
// the benchmark runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace heap {

// Bytes held now.
int64_t Current();
// The highest Current() since the last ResetPeak().
int64_t Peak();
// Starts a new peak measurement at the current level.
void ResetPeak();
// The usable size of a block handed out by malloc (0 for null).
size_t BlockSize(const void* block);

// Measures the peak heap growth of a piece of work: construct before it,
// read Growth() after it.
class PeakScope {
public:
    PeakScope() : base_(Current()) { ResetPeak(); }
    int64_t Growth() const { return Peak() - base_; }
    // What the work left allocated (its result).
    int64_t Retained() const { return Current() - base_; }

private:
    int64_t base_;
};

}  // namespace heap
