// Batches of scanlines inflated ahead on a thread of their own, while the
// decoding thread unfilters and stores the batches before them. Internal to
// the component.
//
// For a large non-interlaced image, inflating is most of the decoding time
// and the one step that cannot be split; unfiltering and storing the rows
// can go on beside it. The worker makes exactly the inflate calls that the
// decoding thread would make one batch at a time (the same sizes, in the
// same order, over the same input), so the scanlines, the stream's
// position, the chunks crossed and the error raised are the same: only
// earlier. It stops at the first error, at the end of the source and after
// the run's last scanline; the decoding thread sees an error once it has
// handed out the scanlines completed before it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "png/pngimage.h"

struct TInflateContext;

// The smallest image data (scanlines with their filter-type bytes) inflated
// ahead: below it, starting the thread costs more than it saves. Tests set
// it to 0. (Images whose four areas would take more than 512 KiB, those of
// scanlines wider than about 96 KiB, are not inflated ahead either.)
extern int64_t InflateAheadMinimumBytes;

// What filling one batch gave: Bytes at its start (what was carried over
// from the batch before, the inflated bytes, and the zero bytes that
// complete a scanline cut short by the end of the source).
struct TBatchFill {
    int32_t Bytes = 0;
    bool SourceEnded = false;
    std::exception_ptr Error;  // raised after the scanlines completed before it
};

// Inflates the next batch of a run of scanlines of rowBytes each into dest,
// after the `carried` bytes already there: as many whole scanlines as fit in
// batchBytes (at least one, no more than rowsLeft), then what the input
// already held allows, up to room bytes in all. An error is kept in the
// result, with Bytes telling how far dest was filled.
TBatchFill FillBatch(TInflateContext& context, uint32_t& crc, uint8_t* dest, int32_t carried, int32_t rowsLeft,
                     int32_t batchBytes, int32_t rowBytes, int32_t room);

// A batch inflated ahead: Rows whole scanlines from Begin.
struct TAheadBatch {
    uint8_t* Begin = nullptr;
    int32_t Rows = 0;
    bool SourceEnded = false;
    std::exception_ptr Error;
};

class TInflateAhead {
public:
    // The areas the batches take turns in; a batch's area is written again
    // once the batch two after it has been taken (the batch after it still
    // needs its last scanline).
    static constexpr int AreaCount = 4;

    // Starts the worker on a run of `rows` scanlines of rowBytes each (areas
    // of areaBytes each). Started() tells whether the thread could be made.
    TInflateAhead(TInflateContext& context, uint32_t& crc, uint8_t* const areas[AreaCount], int32_t areaBytes,
                  int32_t batchBytes, int32_t rowBytes, int32_t rows);
    // Lets the batch being inflated end and joins the worker.
    ~TInflateAhead();
    TInflateAhead(const TInflateAhead&) = delete;
    TInflateAhead& operator=(const TInflateAhead&) = delete;

    bool Started() const { return Thread_.joinable(); }
    // The next batch, once inflated; one without rows, source ended, when
    // the worker has stopped.
    TAheadBatch Take();

private:
    void Work();

    TInflateContext& Context_;
    uint32_t& Crc_;
    uint8_t* Areas_[AreaCount];
    const int32_t AreaBytes_, BatchBytes_, RowBytes_, Rows_;
    // What the last batch held beyond its whole scanlines (less than one);
    // made here, so that the worker allocates nothing.
    std::vector<uint8_t> Carried_;

    std::mutex Lock_;
    std::condition_variable Filled_;  // a batch was made, or the worker stopped
    std::condition_variable Freed_;   // a batch was taken, or stopping
    TAheadBatch Batches_[AreaCount];
    int64_t Made_ = 0;   // batches made
    int64_t Taken_ = 0;  // batches taken
    bool WorkerDone_ = false;
    bool Stopping_ = false;
    std::thread Thread_;
};
