// Reading the image data: the first IDAT chunk decodes the whole image from
// the run of IDAT chunks that starts with it, streaming: input in bounded
// slices, scanlines in bounded batches.
#include <cstdlib>
#include <cstring>

#include "png/decode/decode.h"
#include "png/decode/scanline_batches.h"
#include "png/pngzlib.h"

CHUNK_CLASS_DEFINE(TChunkIDAT, TChunk);

namespace {

// Releases the inflate context however the run ends.
class DecodeRun {
public:
    DecodeRun(TStream* stream, TChunkIDAT* chunk, int64_t imageDataBytes) {
        StartInflate(stream, chunk, Context, imageDataBytes);
    }
    ~DecodeRun() { EndInflate(Context); }
    DecodeRun(const DecodeRun&) = delete;
    DecodeRun& operator=(const DecodeRun&) = delete;

    TInflateContext Context;
};

// The image data the image needs: every scanline with its filter-type
// byte (an Adam7 pass without pixels has none).
int64_t ImageDataBytes(const TChunkIHDR* header, bool adam7) {
    const int32_t width = int32_t(header->Width), height = int32_t(header->Height);
    if (!adam7) return int64_t(height) * (int64_t(ScanlineLength(width, header->ColorType, header->BitDepth)) + 1);
    int64_t bytes = 0;
    for (int pass = 0; pass < Adam7PassCount; ++pass) {
        const int32_t scanline = ScanlineLength(PassWidth(pass, width), header->ColorType, header->BitDepth);
        if (scanline > 0) bytes += int64_t(PassHeight(pass, height)) * (scanline + 1);
    }
    return bytes;
}

}  // namespace

// The row pointers only ever point into the buffers of a decoding run.
TChunkIDAT::~TChunkIDAT() = default;

bool TChunkIDAT::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    ImageHeader = OwnerImage->HeaderChunk();
    // The header read refuses these already; a header set up otherwise must
    // not reach the decoder either.
    if (!IsValidColorFormat(ImageHeader->ColorType, ImageHeader->BitDepth))
        OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);
    if (length < 0) OwnerImage->Fail<EPngError>(EPngChunkTooLongText);

    if (ImageHeader->UsesColorTable) SetupGrayPalette(this);
    Width = int32_t(ImageHeader->Width);
    Height = int32_t(ImageHeader->Height);
    uint32_t crc = UpdateCrc(0xFFFFFFFFu, type, 4);
    OwnerImage->RowGeometry(ScanlineBytes, PixelBytes);

    DecodeRun run(stream, this, ImageDataBytes(ImageHeader, OwnerImage->InterlaceOnWrite == 1));
    TInflateContext& context = run.Context;
    ChunkDataEnd = context.Position + length;

    // The first scanline goes to row 1, against the zero row as row 0.
    CurrentRow = 1;
    // A large non-interlaced image is inflated ahead on a worker thread.
    const bool adam7 = OwnerImage->InterlaceOnWrite == 1;
    TScanlineBatches scanlines(this, context, crc, !adam7);
    if (adam7)
        DecodeProgressive(scanlines);
    else
        DecodeSequential(scanlines);

    if (!FinishIdat(context, crc)) OwnerImage->Fail<EPngInvalidCRC>(EPngCrcErrorText);
    return true;
}
