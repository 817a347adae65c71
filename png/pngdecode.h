// Internals of the image decoder: the row and pass copiers that turn an
// unfiltered scanline into the image storage, and the helpers the decoding
// drivers share. Not part of the component's public interface.
#pragma once

#include <cstdint>
#include <exception>

#include "png/pngimage.h"

struct TInflateContext;

// Stores one unfiltered scanline (src = the byte after the filter-type byte)
// into a bitmap row (dest) and, for colour types with alpha, an alpha row.
typedef void (*TRowCopier)(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha);

// Stores one unfiltered scanline of Adam7 pass `pass` (0 to 6) at the
// pass's columns of a bitmap row and an alpha row.
typedef void (*TPassCopier)(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest,
                            uint8_t* alpha);

// The copier for a colour type and bit depth; null for a combination the
// PNG standard does not allow. identityGamma picks the variant that leaves
// colour samples as they are (same result, no table look-up).
TRowCopier SelectRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);
TPassCopier SelectPassCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

// A copier working on blocks of pixels in SIMD registers, where there is one
// for the format and the processor; null otherwise. Stores what the plain
// copier stores.
TRowCopier SelectSimdRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma);

// Undoes Sub (1), Average (3) or Paeth (4) for a scanline (filter-type byte
// not included) of whole pixels of 2 to 8 bytes in SIMD registers. Returns
// false, having changed nothing, where there is no such path for them.
bool UnfilterScanlineSimd(uint8_t type, uint8_t* cur, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes);

// Undoes the filters of two consecutive scanlines (filter-type byte first)
// at once, the first against prev, the second against the first: faster than
// one after the other where each uses Average or Paeth. Returns false, having
// changed nothing, where there is no such path for them.
bool UnfilterScanlinePair(uint8_t* first, uint8_t* second, const uint8_t* prev, int32_t scanlineBytes,
                          int32_t pixelBytes);

// Undoes the filters of several of `available` consecutive scanlines
// (filter-type byte first, stride bytes apart), the first against prev,
// each next one against the one before, at once where a SIMD path takes
// them: eight scanlines of 1-byte pixels, four of 2-byte pixels or two of
// wider ones, all with Average or Paeth. Returns how many it undid; 0,
// having changed nothing, where there is no such path for them.
int32_t UnfilterScanlinesAhead(uint8_t* first, int32_t stride, int32_t available, const uint8_t* prev,
                               int32_t scanlineBytes, int32_t pixelBytes);

// Writes the grey ramp (through GammaLut) into the colour table of grey
// images (colour types 0 and 4); leaves the palette of other types alone.
void SetupGrayPalette(TChunkIDAT* chunk);

// A 2-bit grey sample s widens to the 4-bit cell 5 * s, so that the
// 16-entry grey ramp (entry i = 17 * i) shows it as 85 * s, its true level.
constexpr uint8_t Gray2CellFactor = 5;

// Inflates scanlines in batches of whole scanlines of about this many bytes
// (at least one scanline): zlib decodes large blocks of output much faster
// than one short scanline at a time.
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
class TScanlineBatches {
public:
    // Sized for scanlines of up to chunk->ScanlineBytes bytes.
    TScanlineBatches(TChunkIDAT* chunk, TInflateContext& context, uint32_t& crc);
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

    TChunkIDAT* Chunk_;
    TInflateContext& Context_;
    uint32_t& Crc_;
    uint8_t* Areas_[2] = {};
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
};
