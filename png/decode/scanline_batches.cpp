// Scanlines inflated in batches: one inflate call fills many scanlines, so
// zlib copies long matches straight within its output instead of working
// through one short scanline at a time.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "png/core/cpu.h"
#include "png/core/kept_block.h"
#include "png/decode/inflate_ahead.h"
#include "png/decode/raw_inflater.h"
#include "png/decode/scanline_batches.h"
#include "png/filter/filter.h"
#include "png/pngzlib.h"

namespace {

// The two areas of the last run on each thread, and the two more of the last
// run inflated ahead, kept for the next run where they are no larger than
// this: allocating and freeing them costs about as much as the scanlines of
// a tiny image (and blocks above glibc's mmap threshold come as fresh pages
// each time).
constexpr size_t MaxKeptAreaBytes = 256 * 1024;
thread_local TKeptBlock KeptAreas;
thread_local TKeptBlock KeptAheadAreas;
// The image data being decoded in the process, and the workers inflating
// ahead: a worker is started only where a core is free for it.
std::atomic<int> BusyThreads{0};
// The four areas of a run inflated ahead take at most this much: images of
// wider scanlines are inflated on the decoding thread.
constexpr size_t MaxAheadAreaBytes = 2 * MaxKeptAreaBytes;

}  // namespace

TScanlineBatches::TScanlineBatches(TChunkIDAT* chunk, TInflateContext& context, uint32_t& crc, bool ahead)
    : Chunk_(chunk), Context_(context), Crc_(crc) {
    // Never more rows than the image has (Adam7 passes have fewer rows, of
    // fewer bytes each); two at least where a scanline holds at most
    // ScanlineBatchBytes, so that wide scanlines can still be unfiltered in
    // pairs however little input each inflate call finds.
    const int32_t rowBytes = chunk->ScanlineBytes + 1;
    const int32_t fewest = rowBytes <= ScanlineBatchBytes ? 2 : 1;
    const int32_t rows = std::max<int32_t>(1, std::min(std::max(fewest, ScanlineBatchBytes / rowBytes), chunk->Height));
    BatchBytes_ = rows * rowBytes;
    AreaBytes_ = BatchBytes_ + std::min(BatchBytes_, ScanlineBatchBytes);
    AheadWanted_ = ahead && size_t(AreaBytes_) * TInflateAhead::AreaCount <= MaxAheadAreaBytes &&
                   (InflateAheadAlways ||
                    (chunk->ImageHeader->BitDepth <= 8 && context.ImageBytes >= InflateAheadMinimumBytes));
    // Both areas in one block; the two more a run inflated ahead needs in
    // another, when it starts.
    auto* block = static_cast<uint8_t*>(KeptAreas.Take(size_t(AreaBytes_) * 2, BlockBytes_));
    if (!block) throw EOutOfMemory(SOutOfMemory);
    BusyThreads.fetch_add(1);
    Areas_[0] = block;
    Areas_[1] = block + AreaBytes_;
    Next_ = End_ = block;
}

TScanlineBatches::~TScanlineBatches() {
    // The worker writes into the areas until it has stopped.
    if (Ahead_) {
        Ahead_.reset();
        BusyThreads.fetch_sub(1);
    }
    BusyThreads.fetch_sub(1);
    // The chunk's row pointers point into the areas.
    Chunk_->RowBuffers[0] = Chunk_->RowBuffers[1] = nullptr;
    KeptAreas.Return(Areas_[0], BlockBytes_, MaxKeptAreaBytes);
    if (Areas_[2]) KeptAheadAreas.Return(Areas_[2], AheadBlockBytes_, MaxKeptAreaBytes);
}

void TScanlineBatches::BeginRows(int32_t rows) {
    RowBytes_ = Chunk_->ScanlineBytes + 1;
    RowsLeft_ = rows;
    UnfilteredAhead_ = 0;
    Previous_ = nullptr;
    BatchesInflated_ = 0;
    StartPosition_ = Context_.Position;
}

// Decided once, when the batch after the first InflateAheadAfterBatches is
// due (see there).
bool TScanlineBatches::ShouldGoAhead() const {
    if (InflateAheadAlways) return true;
    // Other images being read (the batch command's jobs, say) keep the
    // cores busy already.
    if (unsigned(BusyThreads.load()) + 1 > UsableCores()) return false;
    // The input the inflater has taken (it is given slices ahead).
    const int64_t input = Context_.Position - StartPosition_ - Context_.Inflater->InputHeld();
    return Context_.ImageBytes - Context_.Delivered >= InflateAheadMinimumBytes &&
           input * InflateAheadInputShare >= Context_.Delivered;
}

// The worker takes over: its first batch goes to the area after the
// current one, which holds the scanline before, and what is left of the
// current batch (less than a scanline) is carried over to it.
void TScanlineBatches::StartAhead() {
    auto* block = static_cast<uint8_t*>(KeptAheadAreas.Take(size_t(AreaBytes_) * 2, AheadBlockBytes_));
    if (!block) return;  // inflated on this thread, as before
    Areas_[2] = block;
    Areas_[3] = block + AreaBytes_;
    uint8_t* order[TInflateAhead::AreaCount];
    for (int i = 0; i < TInflateAhead::AreaCount; ++i) order[i] = Areas_[(Area_ + 1 + i) % TInflateAhead::AreaCount];
    Ahead_.reset(new TInflateAhead(Context_, Crc_, order, AreaBytes_, BatchBytes_, RowBytes_, RowsLeft_, Next_,
                                   int32_t(End_ - Next_)));
    if (!Ahead_->Started()) {
        Ahead_.reset();
        return;
    }
    BusyThreads.fetch_add(1);
    Next_ = End_;
}

void TScanlineBatches::TakeAhead() {
    const TAheadBatch batch = Ahead_->Take();
    Next_ = batch.Begin;
    End_ = batch.Begin + size_t(batch.Rows) * RowBytes_;
    SourceEnded_ = batch.SourceEnded;
    PendingError_ = batch.Error;
}

void TScanlineBatches::StopAhead() {
    if (!Ahead_) return;
    Ahead_.reset();
    BusyThreads.fetch_sub(1);
}

// Less than a scanline is left: moves it to the start of the other area
// (whose scanlines have all been handed out; the previous scanline is in
// this one) and inflates after it at least the next batch of the run, and
// what runs ahead of it.
void TScanlineBatches::Refill() {
    uint8_t* dest = Areas_[1 - Area_];
    const int32_t carried = int32_t(End_ - Next_);
    if (carried > 0) std::memcpy(dest, Next_, size_t(carried));
    Area_ = 1 - Area_;
    ++BatchesInflated_;
    const TBatchFill fill = FillBatch(Context_, Crc_, dest, carried, RowsLeft_, BatchBytes_, RowBytes_, AreaBytes_);
    Next_ = dest;
    End_ = dest + fill.Bytes;
    SourceEnded_ = fill.SourceEnded;
    PendingError_ = fill.Error;
}

const uint8_t* TScanlineBatches::Next() {
    if (RowsLeft_ == 0) {
        StopAhead();
        return nullptr;
    }
    if (End_ - Next_ < RowBytes_) {
        if (!PendingError_ && !SourceEnded_) {
            if (AheadWanted_ && (InflateAheadAlways || BatchesInflated_ >= InflateAheadAfterBatches)) {
                AheadWanted_ = false;
                if (ShouldGoAhead()) StartAhead();
            }
            if (Ahead_)
                TakeAhead();
            else
                Refill();
        }
        if (End_ - Next_ < RowBytes_) {
            StopAhead();
            if (!PendingError_) return nullptr;
            std::exception_ptr error = PendingError_;
            PendingError_ = nullptr;
            std::rethrow_exception(error);
        }
    }
    uint8_t* row = Next_;
    Next_ += RowBytes_;
    --RowsLeft_;

    TChunkIDAT& chunk = *Chunk_;
    chunk.RowBuffers[chunk.CurrentRow] = row;
    chunk.RowBuffers[1 - chunk.CurrentRow] = const_cast<uint8_t*>(Previous_);
    if (UnfilteredAhead_ > 0) {
        --UnfilteredAhead_;
    } else {
        // This scanline and those after it that are at hand, within the run.
        const int32_t available = std::min<int32_t>(RowsLeft_ + 1, int32_t((End_ - row) / RowBytes_));
        const int32_t done = Previous_ ? UnfilterScanlinesAhead(row, RowBytes_, available, Previous_,
                                                                chunk.ScanlineBytes, chunk.PixelBytes)
                                       : 0;
        if (done > 0)
            UnfilteredAhead_ = done - 1;
        else
            chunk.Unfilter();
    }
    chunk.CurrentRow = uint8_t(1 - chunk.CurrentRow);
    Previous_ = row;
    return row;
}
