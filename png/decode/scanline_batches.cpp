// Scanlines inflated in batches: one inflate call fills many scanlines, so
// zlib copies long matches straight within its output instead of working
// through one short scanline at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "png/core/kept_block.h"
#include "png/decode/scanline_batches.h"
#include "png/filter/filter.h"
#include "png/pngzlib.h"

namespace {

// The areas of the last run on each thread, kept for the next run where
// they are no larger than this: allocating and freeing them costs about as
// much as the scanlines of a tiny image.
constexpr size_t MaxKeptAreaBytes = 256 * 1024;
thread_local TKeptBlock KeptAreas;

}  // namespace

TScanlineBatches::TScanlineBatches(TChunkIDAT* chunk, TInflateContext& context, uint32_t& crc)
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
    // Both areas in one block.
    auto* block = static_cast<uint8_t*>(KeptAreas.Take(size_t(AreaBytes_) * 2, BlockBytes_));
    if (!block) throw EOutOfMemory(SOutOfMemory);
    Areas_[0] = block;
    Areas_[1] = block + AreaBytes_;
    Next_ = End_ = block;
}

TScanlineBatches::~TScanlineBatches() {
    // The chunk's row pointers point into the areas.
    Chunk_->RowBuffers[0] = Chunk_->RowBuffers[1] = nullptr;
    KeptAreas.Return(Areas_[0], BlockBytes_, MaxKeptAreaBytes);
}

void TScanlineBatches::BeginRows(int32_t rows) {
    RowBytes_ = Chunk_->ScanlineBytes + 1;
    RowsLeft_ = rows;
    UnfilteredAhead_ = 0;
    Previous_ = nullptr;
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
    Next_ = dest;
    End_ = dest + carried;
    const int32_t rows = std::max<int32_t>(1, std::min(RowsLeft_, BatchBytes_ / RowBytes_));
    const int32_t wanted = rows * RowBytes_ - carried;

    int32_t got;
    try {
        got = InflateFromIdat(Context_, End_, wanted, Crc_, AreaBytes_ - carried);
    } catch (...) {
        // Only the scanlines completed before the error count.
        PendingError_ = std::current_exception();
        SourceEnded_ = true;
        End_ = Context_.Filled;
        return;
    }
    End_ += got;
    if (got < wanted) {
        SourceEnded_ = true;
        const int32_t cut = int32_t(End_ - Next_) % RowBytes_;
        if (cut > 0) {
            // A scanline cut short: the rest reads as 0.
            std::memset(End_, 0, size_t(RowBytes_ - cut));
            End_ += RowBytes_ - cut;
        }
    }
}

const uint8_t* TScanlineBatches::Next() {
    if (RowsLeft_ == 0) return nullptr;
    if (End_ - Next_ < RowBytes_) {
        if (!PendingError_ && !SourceEnded_) Refill();
        if (End_ - Next_ < RowBytes_) {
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
