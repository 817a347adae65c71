// Writing the image data: the IDAT chunk object prepares the row buffers,
// starts one deflate stream and lets the sequential or the Adam7 driver
// pack, filter and compress every row into a run of IDAT chunks.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "png/encode/block_deflate.h"
#include "png/encode/encode.h"
#include "png/filter/filter.h"
#include "png/pngzlib.h"

uint8_t* AllocateEncodeBuffer(size_t size, bool zeroed) {
    if (size == 0) size = 1;  // a valid block even for an empty row
    void* block = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (!block) throw EOutOfMemory(SOutOfMemory);
    return static_cast<uint8_t*>(block);
}

void FreeEncodeBuffer(uint8_t*& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

namespace {
// The sample of the image data that the estimate of its deflated size is
// made from (TChunkIDAT::SampleImageData).
constexpr size_t ImageDataSampleBytes = size_t(128) << 10;

// Releases the row buffers and the deflate stream of one write, also when
// a stream write or a refusal raises in the middle.
class TEncodeRun {
public:
    explicit TEncodeRun(TChunkIDAT* chunk) : Chunk(chunk) {}
    ~TEncodeRun() {
        if (Started) EndDeflate(Context);
        FreeEncodeBuffer(Chunk->RawRow);
        for (uint8_t*& row : Chunk->FilterRows) FreeEncodeBuffer(row);
    }
    TEncodeRun(const TEncodeRun&) = delete;
    TEncodeRun& operator=(const TEncodeRun&) = delete;

    TChunkIDAT* Chunk;
    TDeflateContext Context;
    bool Started = false;
};
}  // namespace

bool TChunkIDAT::WriteBody(TStream* stream) {
    TPNGObject* owner = OwnerImage;
    TChunkIHDR* header = owner->HeaderChunk();  // EPNGHeaderNotPresent without one

    // Every refusal comes before the first byte of image data is written.
    const uint8_t level = owner->DeflateLevel;
    if (level > 9) owner->Fail<EPngError>(EPngInvalidDeflateLevelText);
    // The storage holds 2-bit images as 4-bit pixels, and the header is
    // written with bit depth 4 for them; the image data follows it.
    if (header->BitDepth == 2 && IsValidColorFormat(header->ColorType, 2)) header->BitDepth = 4;
    if (!SelectRowPacker(header->ColorType, header->BitDepth))
        owner->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);
    // A header whose reading failed has no pixels to write.
    if (!header->HasStorage()) owner->Fail<EPNGHeaderNotPresent>(EPngNoValidHeaderText);

    ImageHeader = header;
    Width = int32_t(header->Width);
    Height = int32_t(header->Height);
    owner->RowGeometry(ScanlineBytes, PixelBytes);

    TEncodeRun run(this);
    const size_t rowBytes = size_t(ScanlineBytes);
    RawRow = AllocateEncodeBuffer(rowBytes, true);
    FilterRows[ftNone] = AllocateEncodeBuffer(rowBytes, true);  // the zero row before the first
    const uint8_t filters = owner->EncodeFilters & AllFilterTypes;
    for (int type = ftSub; type < FilterTypeCount; ++type)
        if (filters & (1u << type)) FilterRows[type] = AllocateEncodeBuffer(rowBytes, false);

    // The output buffer and every IDAT chunk but the last hold this many
    // bytes; it stays within what one chunk may carry.
    const uint32_t chunkBytes = std::min(std::max<uint32_t>(owner->MaxIdatBytes, 1), MaxChunkLength);
    const int started = StartDeflate(stream, level, chunkBytes, run.Context);
    run.Started = true;
    if (started != Z_OK) owner->Fail<EPngError>(EPngDeflateInitText);
    // Large images are deflated in blocks on several threads, where their
    // estimated deflated size allows a cut.
    const uint64_t dataBytes =
        FilteredImageBytes(Width, Height, header->ColorType, header->BitDepth, owner->InterlaceOnWrite);
    if (dataBytes >= BlockDeflateMinBytes) {
        std::vector<uint8_t> sample(ImageDataSampleBytes);
        const size_t sampled = SampleImageData(sample.data(), sample.size());
        const uint64_t estimate = EstimateDeflatedBytes(sample.data(), sampled, dataBytes, level);
        if (PlannedBlocks(estimate) > 1 && StartBlockDeflate(run.Context, level, dataBytes, estimate) != Z_OK)
            owner->Fail<EPngError>(EPngDeflateInitText);
    }

    switch (owner->InterlaceOnWrite) {
        case 0: EncodeSequential(stream, run.Context); break;
        case 1: EncodeProgressive(stream, run.Context); break;
        default: break;  // no other interlace method: no image data
    }
    if (run.Context.Result < 0)
        owner->Fail<EPNGZLIBError>(std::string(EPngCompressText) + ZlibResultText(run.Context.Result));
    return true;
}
