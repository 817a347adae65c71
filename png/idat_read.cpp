// Reading the image data: the first IDAT chunk decodes the whole image from
// the run of IDAT chunks that starts with it, streaming: input in bounded
// slices, one scanline at a time in two row buffers.
#include <cstdlib>
#include <cstring>

#include "png/pngdecode.h"
#include "png/pngzlib.h"

CHUNK_CLASS_DEFINE(TChunkIDAT, TChunk);

namespace {

// Releases what one decoding run holds, however the run ends.
class DecodeRun {
public:
    DecodeRun(TChunkIDAT* chunk, TStream* stream) : Chunk_(chunk) { StartInflate(stream, Context); }
    ~DecodeRun() {
        EndInflate(Context);
        for (uint8_t*& buffer : Chunk_->RowBuffers) {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    DecodeRun(const DecodeRun&) = delete;
    DecodeRun& operator=(const DecodeRun&) = delete;

    TInflateContext Context;

private:
    TChunkIDAT* Chunk_;
};

}  // namespace

TChunkIDAT::~TChunkIDAT() {
    for (uint8_t*& buffer : RowBuffers) {
        std::free(buffer);
        buffer = nullptr;
    }
}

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

    DecodeRun run(this, stream);
    TInflateContext& context = run.Context;
    context.ChunkDataEnd = context.Position + length;
    ChunkDataEnd = context.ChunkDataEnd;

    const size_t rowBytes = size_t(ScanlineBytes) + 1;
    RowBuffers[0] = static_cast<uint8_t*>(std::calloc(rowBytes, 1));
    RowBuffers[1] = static_cast<uint8_t*>(std::malloc(rowBytes));
    if (!RowBuffers[0] || !RowBuffers[1]) throw EOutOfMemory(SOutOfMemory);
    CurrentRow = 1;

    if (OwnerImage->InterlaceOnWrite == 1)
        DecodeProgressive(context, crc);
    else
        DecodeSequential(context, crc);

    if (!FinishIdat(context, crc)) OwnerImage->Fail<EPngInvalidCRC>(EPngCrcErrorText);
    return true;
}
