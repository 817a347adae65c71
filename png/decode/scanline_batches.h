// Scanlines of the image data in batches: the decoder's unit of work
// between the inflater and the copiers. Internal to the component.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "png/pngimage.h"

struct TInflateContext;
class TInflateAhead;

// Inflates scanlines in batches of whole scanlines of about this many bytes
// (at least one scanline, two where a scanline holds no more than this): the
// inflater decodes large blocks of output much faster than one short
// scanline at a time.
constexpr int32_t ScanlineBatchBytes = 32768;

// Hands out the unfiltered scanlines of runs of rows (the whole image, or
// the Adam7 passes one after another), inflated in batches into two areas
// that take turns, so the previous scanline is still at hand when the next
// batch starts. Each batch may run ahead of the scanlines asked for, by as
// much again as the batch or ScanlineBatchBytes, whichever is less, with
// the input zlib already holds: zlib then stays on its fast path to the end
// of each batch, and a small image comes out of one call without a sliding
// window. What ran ahead is handed out next, also to the next run. The
// first scanline of a run is unfiltered against a zero row. The chunk's
// RowBuffers point at the current and the previous scanline (null for the
// zero row) while Unfilter runs.
//
// With `ahead`, a single run of a large image may have its later batches
// inflated ahead on a worker thread (decode/inflate_ahead.h says when), in
// four areas; everything else as above.
class TScanlineBatches {
public:
    // Sized for scanlines of up to chunk->ScanlineBytes bytes.
    TScanlineBatches(TChunkIDAT* chunk, TInflateContext& context, uint32_t& crc, bool ahead = false);
    ~TScanlineBatches();
    TScanlineBatches(const TScanlineBatches&) = delete;
    TScanlineBatches& operator=(const TScanlineBatches&) = delete;

    // Starts a run of `rows` scanlines of chunk->ScanlineBytes bytes each.
    void BeginRows(int32_t rows);
    // The next scanline, unfiltered, its filter-type byte first; null when
    // the run is complete or the source has ended. A scanline cut short by
    // the end of the source comes with its missing bytes 0. An error met
    // while inflating is raised once the scanlines completed before it have
    // been handed out, just as if they had been inflated one by one.
    const uint8_t* Next();
    // The source has ended: no later run finds data.
    bool SourceEnded() const { return SourceEnded_; }

private:
    void Refill();
    bool ShouldGoAhead() const;
    void StartAhead();
    void TakeAhead();
    // Where Next hands out nothing more: the worker, if any, has stopped.
    void StopAhead();

    TChunkIDAT* Chunk_;
    TInflateContext& Context_;
    uint32_t& Crc_;
    uint8_t* Areas_[4] = {};         // the last two only once inflated ahead
    size_t AheadBlockBytes_ = 0;     // the block those two lie in
    size_t BlockBytes_ = 0;     // the block both areas lie in
    int32_t BatchBytes_ = 0;    // whole scanlines of the widest run
    int32_t AreaBytes_ = 0;     // a batch and what may run ahead of it
    int32_t RowBytes_ = 0;      // scanline plus filter-type byte
    int32_t RowsLeft_ = 0;      // rows of the run not yet handed out
    int Area_ = 0;              // the area Next_ and End_ point into
    uint8_t* Next_ = nullptr;   // inflated bytes not yet handed out,
    uint8_t* End_ = nullptr;    // up to here
    const uint8_t* Previous_ = nullptr;  // null before a run's first scanline
    bool SourceEnded_ = false;
    int32_t UnfilteredAhead_ = 0;  // scanlines after this one already unfiltered
    std::exception_ptr PendingError_;
    bool AheadWanted_ = false;  // the first run may be inflated ahead
    int BatchesInflated_ = 0;   // by this thread in the run
    int64_t StartPosition_ = 0; // the source's position when the run began
    std::unique_ptr<TInflateAhead> Ahead_;
};
