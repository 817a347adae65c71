// Writing an Adam7 interlaced image: the pass packers, which gather the
// pixels of one pass from a stored row, and the driver that walks the seven
// passes. The per-pixel bytes are those of the row packers; every packer of
// colour samples maps them through InverseGammaLut, 16-bit RGB with alpha
// included, so that interlaced and plain writes of an image agree.
#include <cstring>

#include "png/pngencode.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

// Gathers the pixels of each Adam7 pass into packed scanlines, filters them and feeds them to
// deflate. SelectPassPacker picks a packer by colour type and bit depth, and EncodeProgressive
// calls it for each row of a pass: the packer fills RawRow, ChooseFilter picks the filtered row to
// send, and its filter byte and bytes go to one deflate context that the passes share.
// ScanlineBytes must hold the pass's row length before its first row is packed, since
// PackPassIndexed clears that many bytes and deflate is handed as many.
void PackPassIndexed(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t*, uint8_t* raw) {
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    const uint8_t depth = chunk->ImageHeader->BitDepth;
    if (depth == 8) {
        for (int32_t x = PassColumnStart[pass]; x < width; x += step) *raw++ = stored[x];
        return;
    }
    // Sub-byte values: take each from its bit position in the stored row
    // and pack them most significant bits first; the bits after the last
    // value stay 0.
    const int top = FirstShift[depth];
    const uint8_t mask = SampleMask[depth];
    // The values are ORed in below, so bits left from the row before would show through without
    // this.
    std::memset(raw, 0, size_t(chunk->ScanlineBytes));
    int shift = top;
    for (int32_t x = PassColumnStart[pass]; x < width; x += step) {
        // At depth 4, column 3 starts at bit 12: byte 1, bit 4 within it, so the shift is 4 - 4 =
        // 0 and the low nibble is taken.
        const int32_t bit = x * depth;
        const uint8_t value = uint8_t(stored[bit >> 3] >> (top - (bit & 7))) & mask;
        *raw |= uint8_t(value << shift);
        shift -= depth;
        // The byte is full: at depth 4 the shift goes 4, 0, -4, so two values share a byte.
        if (shift < 0) {
            ++raw;
            shift = top;
        }
    }
}

// The stored byte becomes the high byte, which PNG puts first: 0xAB is written as AB 00.
void PackPassGray16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t*, uint8_t* raw) {
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 2) {
        raw[0] = stored[x];
        raw[1] = 0;
    }
}

// Output is dense while input is strided: with columns from 4 in steps of 8, a 13-pixel row gives
// pixels 4 and 12 as 6 bytes.
void PackPassRgb8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t*, uint8_t* raw) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 3) {
        const uint8_t* bgr = stored + 3 * x;
        raw[0] = lut[bgr[2]];
        raw[1] = lut[bgr[1]];
        raw[2] = lut[bgr[0]];
    }
}

void PackPassRgb16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t*, uint8_t* raw) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 6) {
        const uint8_t* bgr = stored + 3 * x;
        raw[0] = lut[bgr[2]];
        raw[1] = 0;
        raw[2] = lut[bgr[1]];
        raw[3] = 0;
        raw[4] = lut[bgr[0]];
        raw[5] = 0;
    }
}

// Needs a valid alpha row; neither grey nor alpha goes through the gamma table.
void PackPassGrayAlpha8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha,
                        uint8_t* raw) {
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 2) {
        raw[0] = stored[x];
        raw[1] = alpha[x];
    }
}

void PackPassGrayAlpha16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha,
                         uint8_t* raw) {
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 4) {
        raw[0] = stored[x];
        raw[1] = 0;
        raw[2] = alpha[x];
        raw[3] = 0;
    }
}

void PackPassRgba8(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha,
                   uint8_t* raw) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 4) {
        const uint8_t* bgr = stored + 3 * x;
        raw[0] = lut[bgr[2]];
        raw[1] = lut[bgr[1]];
        raw[2] = lut[bgr[0]];
        raw[3] = alpha[x];
    }
}

// Only the three colours are mapped; alpha is copied as stored into the high byte of its sample.
void PackPassRgba16(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t* alpha,
                    uint8_t* raw) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    const int32_t width = chunk->Width;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < width; x += step, raw += 8) {
        const uint8_t* bgr = stored + 3 * x;
        raw[0] = lut[bgr[2]];
        raw[1] = 0;
        raw[2] = lut[bgr[1]];
        raw[3] = 0;
        raw[4] = lut[bgr[0]];
        raw[5] = 0;
        raw[6] = alpha[x];
        raw[7] = 0;
    }
}

TPassPacker SelectPassPacker(uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
        case 0:
            // Only 16-bit grey leaves here; smaller grey depths share the palette packer, and a
            // 16-bit palette still gets null.
            if (bitDepth == 16) return PackPassGray16;
            [[fallthrough]];
        case 3:
            return (bitDepth == 1 || bitDepth == 4 || bitDepth == 8) ? PackPassIndexed : nullptr;
        case 2: return bitDepth == 8 ? PackPassRgb8 : bitDepth == 16 ? PackPassRgb16 : nullptr;
        case 4: return bitDepth == 8 ? PackPassGrayAlpha8 : bitDepth == 16 ? PackPassGrayAlpha16 : nullptr;
        case 6: return bitDepth == 8 ? PackPassRgba8 : bitDepth == 16 ? PackPassRgba16 : nullptr;
        default: return nullptr;
    }
}

void TChunkIDAT::EncodeProgressive(TStream*, TDeflateContext& context) {
    // The image writer refuses formats without a packer before it starts.
    if (TPassPacker pack = SelectPassPacker(ImageHeader->ColorType, ImageHeader->BitDepth)) {
        const uint8_t* alphaPlane = ImageHeader->AlphaPlane;
        for (int pass = 0; pass < 7; ++pass) {
            // Replaces the full-width length for this pass; the row buffers were allocated for
            // whole rows, so a pass row fits.
            ScanlineBytes = ScanlineLength(EncodePassWidth(pass, Width), ImageHeader->ColorType,
                                           ImageHeader->BitDepth);
            // The first row of every pass is filtered against zeros.
            std::memset(FilterRows[0], 0, size_t(ScanlineBytes));
            // At width 3 the second pass, which starts at column 4, is empty; without this a lone
            // filter byte would go out for each of its rows.
            if (ScanlineBytes == 0) continue;  // a pass without columns has no rows
            // A pass that starts below the image sends nothing: at height 4 the third pass, from
            // row 4, never enters the loop.
            for (int32_t y = PassRowStart[pass]; y < Height; y += PassRowStep[pass]) {
                // The product is taken in size_t, as it can exceed 32 bits in a large image.
                const uint8_t* alpha = alphaPlane ? alphaPlane + size_t(y) * size_t(Width) : nullptr;
                pack(this, pass, ImageHeader->ImageRow(uint32_t(y)), alpha, RawRow);
                const uint8_t filter = ChooseFilter();
                DeflateToIdat(context, &filter, 1);
                DeflateToIdat(context, FilterRows[filter], uint32_t(ScanlineBytes));
            }
        }
    }
    // Called once after the last pass, so that all passes form a single deflate stream.
    FlushDeflate(context);
}
