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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "png/pngimage.h"

struct TInflateContext;

// When the decoding thread hands the inflating to a worker: once it has
// inflated InflateAheadAfterBatches batches itself, where the image data
// still to come (scanlines with their filter-type bytes) is at least
// InflateAheadMinimumBytes and the input taken so far is at least a
// sixteenth of the output (data that compresses better inflates about as
// fast as it is handed over), and where a core is free for the worker (the
// images being read in the process and their workers fewer than its
// cores). Images whose four areas would take more than 512 KiB (scanlines
// wider than about 96 KiB) are inflated on the decoding thread, and so are
// images of 16-bit samples, which unfilter and store in a small part of
// their inflating time: inflated ahead, the benchmark's 16-bit RGB photo
// took 29.4 instead of 31.5 ms when decoded alone, but its rows in full
// runs of the benchmark read 0.55 to 0.76 x libpng's time, against 0.59
// to 0.61 x on the decoding thread.
constexpr int InflateAheadAfterBatches = 4;
constexpr int64_t InflateAheadInputShare = 16;
extern int64_t InflateAheadMinimumBytes;
// Tests: every non-interlaced image inflated ahead from its first batch on.
extern bool InflateAheadAlways;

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

    // Starts the worker on the `rows` scanlines of rowBytes each still to
    // come in a run, after the `carriedBytes` bytes at `carried` already
    // inflated (less than a scanline). The areas (of areaBytes each) are
    // filled in their order; the last one may still hold the scanline before
    // (free once the second batch has been taken). Started() tells whether
    // the thread could be made.
    TInflateAhead(TInflateContext& context, uint32_t& crc, uint8_t* const areas[AreaCount], int32_t areaBytes,
                  int32_t batchBytes, int32_t rowBytes, int32_t rows, const uint8_t* carried, int32_t carriedBytes);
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
    void Publish(int64_t made);

    TInflateContext& Context_;
    uint32_t& Crc_;
    uint8_t* Areas_[AreaCount];
    const int32_t AreaBytes_, BatchBytes_, RowBytes_, Rows_;
    int32_t CarriedBytes_;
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
    // Outside the lock: how many batches are made (Made_, or -1 once the
    // worker is done), for the decoding thread to wait on by spinning for a
    // while before it sleeps; and whether it sleeps, so that the worker wakes
    // it only then (waking a sleeping thread is slow in a virtual machine).
    std::atomic<int64_t> Published_{0};
    std::atomic<bool> Sleeping_{false};
    std::thread Thread_;
};
