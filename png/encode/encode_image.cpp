// The encoding drivers: every row of the image, or Adam7's seven passes,
// packed, filtered and fed to deflate, which leaves as a run of IDAT chunks.
#include <algorithm>
#include <cstring>

#include "png/encode/encode.h"
#include "png/pngzlib.h"

namespace {

const uint8_t* AlphaRowOf(const TChunkIHDR* header, int32_t y) {
    return header->AlphaPlane ? header->AlphaPlane + size_t(y) * header->Width : nullptr;
}

// The fastest packer of the image's rows.
TRowPacker RowPackerOf(const TChunkIDAT* chunk) {
    const TChunkIHDR* header = chunk->ImageHeader;
    TRowPacker pack = SelectRowPacker(header->ColorType, header->BitDepth);
    const bool identity = IsIdentityTable(chunk->OwnerImage->InverseGammaLut);
    if (TRowPacker fast = SelectSimdRowPacker(header->ColorType, header->BitDepth, identity)) pack = fast;
    return pack;
}

// The sample: this many strips of up to StripBytes.
constexpr int SampleStrips = 8;
constexpr size_t StripBytes = 16384;

// Filters the packed row in RawRow and deflates it behind its filter type.
void EncodeRawRow(TChunkIDAT* chunk, TDeflateContext& context) {
    const uint8_t filter = chunk->ChooseFilter();
    DeflateToIdat(context, &filter, 1);
    DeflateToIdat(context, chunk->FilterRows[filter], uint32_t(chunk->ScanlineBytes));
}

}  // namespace

uint64_t FilteredImageBytes(int32_t width, int32_t height, uint8_t colorType, uint8_t bitDepth, uint8_t interlace) {
    auto rows = [&](int32_t columns, int32_t count) -> uint64_t {
        if (columns <= 0 || count <= 0) return 0;  // a pass without columns or rows sends nothing
        return uint64_t(ScanlineLength(columns, colorType, bitDepth) + 1) * uint64_t(count);
    };
    if (interlace == 0) return rows(width, height);
    if (interlace != 1) return 0;
    uint64_t total = 0;
    for (int pass = 0; pass < Adam7PassCount; ++pass) total += rows(PassWidth(pass, width), PassHeight(pass, height));
    return total;
}

// Strips of the rows as the sequential write packs and filters them (the
// row before each strip packed first, as the filters' previous row), each
// from an evenly spaced row on, StripBytes at most; an Adam7 write's passes
// are sampled as whole rows too. The encoder's row buffers are left as the
// write starts with them.
size_t TChunkIDAT::SampleImageData(uint8_t* out, size_t capacity) {
    const TRowPacker pack = RowPackerOf(this);
    size_t taken = 0;
    for (int strip = 0; pack && strip < SampleStrips && taken < capacity; ++strip) {
        int32_t y = int32_t(int64_t(2 * strip + 1) * Height / (2 * SampleStrips));
        std::memset(FilterRows[ftNone], 0, size_t(ScanlineBytes));
        if (y > 0) {
            pack(this, ImageHeader->ImageRow(uint32_t(y - 1)), RawRow, AlphaRowOf(ImageHeader, y - 1));
            ChooseFilter();
        }
        const size_t end = std::min(capacity, taken + StripBytes);
        for (; y < Height && taken < end; ++y) {
            pack(this, ImageHeader->ImageRow(uint32_t(y)), RawRow, AlphaRowOf(ImageHeader, y));
            const uint8_t filter = ChooseFilter();
            out[taken++] = filter;
            const size_t count = std::min(size_t(ScanlineBytes), end - taken);
            std::memcpy(out + taken, FilterRows[filter], count);
            taken += count;
        }
    }
    std::memset(FilterRows[ftNone], 0, size_t(ScanlineBytes));
    return taken;
}

void TChunkIDAT::EncodeSequential(TStream*, TDeflateContext& context) {
    // The image writer refuses formats without a packer before it starts.
    if (TRowPacker pack = RowPackerOf(this)) {
        for (int32_t y = 0; y < Height; ++y) {
            pack(this, ImageHeader->ImageRow(uint32_t(y)), RawRow, AlphaRowOf(ImageHeader, y));
            EncodeRawRow(this, context);
        }
    }
    FlushDeflate(context);
}

void TChunkIDAT::EncodeProgressive(TStream*, TDeflateContext& context) {
    // The image writer refuses formats without a packer before it starts.
    if (TPassPacker pack = SelectPassPacker(ImageHeader->ColorType, ImageHeader->BitDepth)) {
        for (int pass = 0; pass < Adam7PassCount; ++pass) {
            ScanlineBytes = ScanlineLength(PassWidth(pass, Width), ImageHeader->ColorType, ImageHeader->BitDepth);
            // The first row of every pass is filtered against zeros.
            std::memset(FilterRows[ftNone], 0, size_t(ScanlineBytes));
            if (ScanlineBytes == 0) continue;  // a pass without columns has no rows
            for (int32_t y = PassRowStart[pass]; y < Height; y += PassRowStep[pass]) {
                pack(this, pass, ImageHeader->ImageRow(uint32_t(y)), AlphaRowOf(ImageHeader, y), RawRow);
                EncodeRawRow(this, context);
            }
        }
    }
    FlushDeflate(context);
}
