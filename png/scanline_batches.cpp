// Scanlines inflated in batches: one inflate call fills many scanlines, so
// zlib copies long matches straight within its output instead of working
// through one short scanline at a time.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "png/pngdecode.h"
#include "png/pngzlib.h"

TScanlineBatches::TScanlineBatches(TChunkIDAT* chunk, TInflateContext& context, uint32_t& crc)
    : Chunk_(chunk), Context_(context), Crc_(crc) {
    // Never more rows than the image has (Adam7 passes have fewer rows, of
    // fewer bytes each).
    const int32_t rowBytes = chunk->ScanlineBytes + 1;
    const int32_t rows = std::max<int32_t>(1, std::min(ScanlineBatchBytes / rowBytes, chunk->Height));
    AreaBytes_ = rows * rowBytes;
    // Both areas in one block.
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(AreaBytes_) * 2));
    if (!block) throw EOutOfMemory(SOutOfMemory);
    Areas_[0] = block;
    Areas_[1] = block + AreaBytes_;
}

TScanlineBatches::~TScanlineBatches() {
    // The chunk's row pointers point into the areas.
    Chunk_->RowBuffers[0] = Chunk_->RowBuffers[1] = nullptr;
    std::free(Areas_[0]);
}

void TScanlineBatches::BeginRows(int32_t rows) {
    RowBytes_ = Chunk_->ScanlineBytes + 1;
    RowsLeft_ = rows;
    BatchLeft_ = 0;
    NextIsUnfiltered_ = false;
    // The next batch goes to the other area; this one's scanlines have all
    // been handed out, so its start becomes the zero row.
    std::memset(Areas_[Area_], 0, size_t(RowBytes_));
    Previous_ = Areas_[Area_];
}

void TScanlineBatches::FillBatch() {
    Area_ = 1 - Area_;
    uint8_t* dest = Areas_[Area_];
    const int32_t rows = std::min(RowsLeft_, AreaBytes_ / RowBytes_);
    const int32_t want = rows * RowBytes_;
    RowsLeft_ -= rows;
    BatchNext_ = dest;

    int32_t got;
    try {
        got = InflateFromIdat(Chunk_, Context_, dest, want, Crc_);
    } catch (...) {
        // Only the scanlines completed before the error count.
        PendingError_ = std::current_exception();
        SourceEnded_ = true;
        RowsLeft_ = 0;
        BatchLeft_ = int32_t(Context_.Zlib.next_out - dest) / RowBytes_;
        return;
    }
    BatchLeft_ = rows;
    if (got < want) {
        SourceEnded_ = true;
        RowsLeft_ = 0;
        const int32_t cut = got % RowBytes_;
        BatchLeft_ = got / RowBytes_;
        if (cut > 0) {
            // A scanline cut short: the rest reads as 0.
            std::memset(dest + got, 0, size_t(RowBytes_ - cut));
            ++BatchLeft_;
        }
    }
}

const uint8_t* TScanlineBatches::Next() {
    if (BatchLeft_ == 0) {
        if (PendingError_) {
            std::exception_ptr error = PendingError_;
            PendingError_ = nullptr;
            std::rethrow_exception(error);
        }
        if (RowsLeft_ == 0 || SourceEnded_) return nullptr;
        FillBatch();
        if (BatchLeft_ == 0) return Next();  // nothing came, or an error at once
    }
    uint8_t* row = BatchNext_;
    BatchNext_ += RowBytes_;
    --BatchLeft_;

    TChunkIDAT& chunk = *Chunk_;
    chunk.RowBuffers[chunk.CurrentRow] = row;
    chunk.RowBuffers[1 - chunk.CurrentRow] = const_cast<uint8_t*>(Previous_);
    if (NextIsUnfiltered_) {
        NextIsUnfiltered_ = false;
    } else if (BatchLeft_ > 0 &&
               UnfilterScanlinePair(row, BatchNext_, Previous_, chunk.ScanlineBytes, chunk.PixelBytes)) {
        NextIsUnfiltered_ = true;
    } else {
        chunk.Unfilter();
    }
    chunk.CurrentRow = uint8_t(1 - chunk.CurrentRow);
    Previous_ = row;
    return row;
}
