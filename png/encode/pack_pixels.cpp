// Packing stored pixels back into raw PNG rows: one function per storage
// layout gathers the pixels at the columns first, first + step, … of an
// image row; the packers of whole rows (first 0, step 1) and of Adam7
// passes (the pass's first column and column step) are thin names over it.
//
// The storage keeps 8 bits per colour, grey or alpha sample (16-bit samples
// as their high byte), colour samples gamma-corrected and in the order
// blue, green, red. Packing reverses this: colour samples go through
// InverseGammaLut, 16-bit samples are written as the stored byte followed by
// a zero byte, grey and alpha samples pass unmapped.
#include <cstring>

#include "png/encode/encode.h"

namespace {

#define PNG_LAYOUT [[gnu::always_inline]] inline

// Writes a sample of Sample bytes: the stored byte, then zeros.
template <int Sample>
inline uint8_t* PutSample(uint8_t* raw, uint8_t value) {
    raw[0] = value;
    if (Sample == 2) raw[1] = 0;
    return raw + Sample;
}

// Colour types 2 and 6: stored blue, green, red (and the alpha plane) to
// red, green, blue (, alpha), colours through InverseGammaLut.
template <int Sample, bool Alpha>
PNG_LAYOUT void PackColor(const TChunkIDAT* chunk, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw,
                          int32_t first, int32_t step) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    for (int32_t x = first, width = chunk->Width; x < width; x += step) {
        const uint8_t* bgr = stored + 3 * x;
        raw = PutSample<Sample>(raw, lut[bgr[2]]);
        raw = PutSample<Sample>(raw, lut[bgr[1]]);
        raw = PutSample<Sample>(raw, lut[bgr[0]]);
        if (Alpha) raw = PutSample<Sample>(raw, alpha[x]);
    }
}

// One stored byte per pixel (8-bit grey and palette indices, 16-bit grey,
// grey with alpha), unmapped.
template <int Sample, bool Alpha>
PNG_LAYOUT void PackByte(const TChunkIDAT* chunk, const uint8_t* stored, const uint8_t* alpha, uint8_t* raw,
                         int32_t first, int32_t step) {
    for (int32_t x = first, width = chunk->Width; x < width; x += step) {
        raw = PutSample<Sample>(raw, stored[x]);
        if (Alpha) raw = PutSample<Sample>(raw, alpha[x]);
    }
}

// Sub-byte values of 1 or 4 bits: each taken from its bit position in the
// stored row and packed most significant bits first; the bits after the
// last value stay 0.
PNG_LAYOUT void PackSubByte(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, int32_t first,
                            int32_t step) {
    const uint8_t depth = chunk->ImageHeader->BitDepth;
    const int top = FirstShift[depth];
    const uint8_t mask = SampleMask[depth];
    std::memset(raw, 0, size_t(chunk->ScanlineBytes));
    int shift = top;
    for (int32_t x = first, width = chunk->Width; x < width; x += step) {
        const int32_t bit = x * depth;
        const uint8_t value = uint8_t(stored[bit >> 3] >> (top - (bit & 7))) & mask;
        *raw |= uint8_t(value << shift);
        shift -= depth;
        if (shift < 0) {
            ++raw;
            shift = top;
        }
    }
}

// ---------------------------------------------------------------- the packers
// Rows: every column. Passes: the pass's columns.
#define PNG_PACKERS(Name, ...) \
    void PackRow##Name(const TChunkIDAT* c, const uint8_t* s, uint8_t* r, const uint8_t* a) { \
        __VA_ARGS__(c, s, a, r, 0, 1); \
    } \
    void PackPass##Name(const TChunkIDAT* c, int p, const uint8_t* s, const uint8_t* a, uint8_t* r) { \
        __VA_ARGS__(c, s, a, r, PassColumnStart[p], PassColumnStep[p]); \
    }

PNG_PACKERS(Rgb8, PackColor<1, false>)
PNG_PACKERS(Rgb16, PackColor<2, false>)
PNG_PACKERS(Rgba8, PackColor<1, true>)
PNG_PACKERS(Rgba16, PackColor<2, true>)
PNG_PACKERS(GrayAlpha8, PackByte<1, true>)
PNG_PACKERS(GrayAlpha16, PackByte<2, true>)
PNG_PACKERS(Gray16, PackByte<2, false>)
#undef PNG_PACKERS

// Whole rows of 1-, 4- and 8-bit values are packed alike in PNG rows and in
// the bitmap: copied byte by byte.
void PackRowIndexed(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    std::memcpy(raw, stored, size_t(chunk->ScanlineBytes));
}

void PackPassIndexed(const TChunkIDAT* chunk, int pass, const uint8_t* stored, const uint8_t*, uint8_t* raw) {
    const int32_t first = PassColumnStart[pass], step = PassColumnStep[pass];
    if (chunk->ImageHeader->BitDepth == 8)
        PackByte<1, false>(chunk, stored, nullptr, raw, first, step);
    else
        PackSubByte(chunk, stored, raw, first, step);
}

// The row and the pass packer of one format.
struct TPackers {
    TRowPacker Row;
    TPassPacker Pass;
};

// Both packers of a format the encoder writes.
TPackers PackersOf(uint8_t colorType, uint8_t bitDepth) {
    const bool wide = bitDepth == 16;
    switch (colorType) {
        case ctRgb: return wide ? TPackers{PackRowRgb16, PackPassRgb16} : TPackers{PackRowRgb8, PackPassRgb8};
        case ctRgba: return wide ? TPackers{PackRowRgba16, PackPassRgba16} : TPackers{PackRowRgba8, PackPassRgba8};
        case ctGrayAlpha:
            return wide ? TPackers{PackRowGrayAlpha16, PackPassGrayAlpha16} : TPackers{PackRowGrayAlpha8, PackPassGrayAlpha8};
        default: return wide ? TPackers{PackRowGray16, PackPassGray16} : TPackers{PackRowIndexed, PackPassIndexed};
    }
}

// The PNG standard allows the format, and it is not bit depth 2.
bool IsPackable(uint8_t colorType, uint8_t bitDepth) { return IsValidColorFormat(colorType, bitDepth) && bitDepth != 2; }

}  // namespace

TRowPacker SelectRowPacker(uint8_t colorType, uint8_t bitDepth) {
    return IsPackable(colorType, bitDepth) ? PackersOf(colorType, bitDepth).Row : nullptr;
}

TPassPacker SelectPassPacker(uint8_t colorType, uint8_t bitDepth) {
    return IsPackable(colorType, bitDepth) ? PackersOf(colorType, bitDepth).Pass : nullptr;
}
