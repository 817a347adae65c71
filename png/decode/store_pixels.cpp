// Storing unfiltered scanlines: one function per storage layout stores the
// pixels of a scanline at the columns first, first + step, … of an image
// row; the copiers of whole rows (first 0, step 1) and of Adam7 passes
// (the pass's first column and column step) are thin names over it.
//
// Colour samples (types 2 and 6) pass through GammaLut; grey samples and
// palette indices are stored as indices into the colour table, which carries
// the gamma correction; alpha is stored as read. 16-bit samples keep their
// most significant byte.
#include <cstring>

#include "png/core/storage_access.h"
#include "png/decode/decode.h"

namespace {

// The colour mapping of a copier: the gamma table, or nothing at all.
template <bool Gamma>
struct ColorMap {
    const uint8_t* Lut;
    explicit ColorMap(const TChunkIDAT* chunk) : Lut(chunk->OwnerImage->GammaLut) {}
    uint8_t operator()(uint8_t v) const { return Gamma ? Lut[v] : v; }
};

// The layouts are inlined into each thin name, so that a whole row runs
// with its column step known.
#define PNG_LAYOUT [[gnu::always_inline]] inline

// Colour types 2 and 6 at 8 or 16 bits: red, green, blue at bytes 0,
// Sample, 2 * Sample of the source pixel, alpha at 3 * Sample; stored as
// blue, green, red (3 bytes at column x) and the alpha plane.
template <bool Gamma, int Sample, bool Alpha>
PNG_LAYOUT void StoreColor(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha, int32_t first,
                           int32_t step) {
    constexpr int SourceBytes = Sample * (Alpha ? 4 : 3);
    const ColorMap<Gamma> g(chunk);
    const int32_t width = chunk->Width;
    uint8_t* pixel = dest + 3 * first;
    for (int32_t x = first; x < width; x += step, src += SourceBytes, pixel += 3 * step) {
        pixel[0] = g(src[2 * Sample]);
        pixel[1] = g(src[Sample]);
        pixel[2] = g(src[0]);
        if (Alpha) alpha[x] = src[3 * Sample];
    }
}

// One byte per pixel (8-bit grey or palette indices, the high byte of
// 16-bit grey, grey with alpha): the first byte of each source pixel.
template <int SourceBytes, bool Alpha>
PNG_LAYOUT void StoreByte(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha, int32_t first,
                          int32_t step) {
    constexpr int AlphaAt = SourceBytes / 2;
    const int32_t width = chunk->Width;
    for (int32_t x = first; x < width; x += step, src += SourceBytes) {
        dest[x] = src[0];
        if (Alpha) alpha[x] = src[AlphaAt];
    }
}

// Samples of Depth bits (1, 2 or 4), read from the most significant end of
// each source byte, stored as Cell-bit pixels of Factor times the sample and
// ORed into the (zero-filled) bitmap. Fill samples past the width are not
// stored.
template <int Depth, int Cell, int Factor>
PNG_LAYOUT void StoreSubByte(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, int32_t first, int32_t step) {
    constexpr int Mask = (1 << Depth) - 1;
    const int32_t width = chunk->Width;
    int shift = 8 - Depth;
    for (int32_t x = first; x < width; x += step) {
        const int value = ((*src >> shift) & Mask) * Factor;
        const int32_t bit = x * Cell;
        dest[bit >> 3] |= uint8_t(value << (8 - Cell - (bit & 7)));
        shift -= Depth;
        if (shift < 0) {
            shift = 8 - Depth;
            ++src;
        }
    }
}

// Whole rows of packed samples go byte by byte rather than sample by sample:
// 1-, 4- and 8-bit samples are packed as the bitmap packs them.
void StoreRowPacked(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    std::memcpy(dest, src, size_t(chunk->ScanlineBytes));
}

// 2-bit samples widen to 4-bit cells of Factor times the sample, a source
// byte to two bitmap bytes. All ScanlineBytes source bytes are converted;
// the fill samples of the last byte land in the slack of the bitmap row.
template <int Factor>
void StoreRow2Bit(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    struct Table {
        uint8_t Pair[16];  // two 2-bit samples -> one byte of two cells
        constexpr Table() : Pair() {
            for (int v = 0; v < 16; ++v) Pair[v] = uint8_t((Factor * (v >> 2)) << 4 | Factor * (v & 3));
        }
    };
    static constexpr Table table;
    for (int32_t i = chunk->ScanlineBytes; i > 0; --i) {
        const uint8_t b = *src++;
        *dest++ = table.Pair[b >> 4];
        *dest++ = table.Pair[b & 15];
    }
}

// ---------------------------------------------------------------- the copiers
// Rows: every column. Passes: the pass's columns.
#define PNG_COPIERS(Name, ...) \
    static void StoreRow##Name(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { \
        __VA_ARGS__(c, s, d, a, 0, 1); \
    } \
    static void StorePass##Name(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { \
        __VA_ARGS__(c, s, d, a, PassColumnStart[p], PassColumnStep[p]); \
    }

template <bool Gamma>
struct ColorCopiers {
    PNG_COPIERS(Rgb8, StoreColor<Gamma, 1, false>)
    PNG_COPIERS(Rgb16, StoreColor<Gamma, 2, false>)
    PNG_COPIERS(Rgba8, StoreColor<Gamma, 1, true>)
    PNG_COPIERS(Rgba16, StoreColor<Gamma, 2, true>)
};

PNG_COPIERS(GrayAlpha8, StoreByte<2, true>)
PNG_COPIERS(GrayAlpha16, StoreByte<4, true>)
PNG_COPIERS(Gray16, StoreByte<2, false>)
#undef PNG_COPIERS

void StoreRowGray2(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRow2Bit<Gray2CellFactor>(c, s, d, a); }
void StoreRowPalette2(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRow2Bit<1>(c, s, d, a); }

// Samples of 1 or 4 bits at every column: the source bytes ORed in whole,
// the fill samples of the last byte left out, as the sample loop stores them.
void StoreEveryColumnPacked(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, int depth) {
    const int64_t bits = int64_t(chunk->Width) * depth;
    const int64_t whole = bits / 8;
    for (int64_t i = 0; i < whole; ++i) dest[i] |= src[i];
    if (const int rest = int(bits % 8)) dest[whole] |= uint8_t(src[whole] & (0xFF << (8 - rest)));
}

// Packed samples of 1, 4 or 8 bits at their own bit positions.
void StorePassPacked(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t*) {
    const int32_t first = PassColumnStart[pass], step = PassColumnStep[pass];
    const int depth = chunk->ImageHeader->BitDepth;
    if (step == 1 && first == 0 && depth < 8) return StoreEveryColumnPacked(chunk, src, dest, depth);
    switch (depth) {
        case 1: StoreSubByte<1, 1, 1>(chunk, src, dest, first, step); break;
        case 4: StoreSubByte<4, 4, 1>(chunk, src, dest, first, step); break;
        default: StoreByte<1, false>(chunk, src, dest, nullptr, first, step); break;
    }
}
void StorePassGray2(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t*) {
    StoreSubByte<2, 4, Gray2CellFactor>(c, s, d, PassColumnStart[p], PassColumnStep[p]);
}
void StorePassPalette2(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t*) {
    StoreSubByte<2, 4, 1>(c, s, d, PassColumnStart[p], PassColumnStep[p]);
}

// The row and the pass copier of one format.
struct TCopiers {
    TRowCopier Row;
    TPassCopier Pass;
};

template <bool Gamma>
TCopiers ColorCopiersOf(uint8_t colorType, uint8_t bitDepth) {
    using C = ColorCopiers<Gamma>;
    if (colorType == ctRgb)
        return bitDepth == 8 ? TCopiers{C::StoreRowRgb8, C::StorePassRgb8} : TCopiers{C::StoreRowRgb16, C::StorePassRgb16};
    return bitDepth == 8 ? TCopiers{C::StoreRowRgba8, C::StorePassRgba8} : TCopiers{C::StoreRowRgba16, C::StorePassRgba16};
}

// Both copiers of a format the PNG standard allows.
TCopiers CopiersOf(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    switch (colorType) {
        case ctRgb:
        case ctRgba:
            return identityGamma ? ColorCopiersOf<false>(colorType, bitDepth) : ColorCopiersOf<true>(colorType, bitDepth);
        case ctGrayAlpha:
            return bitDepth == 8 ? TCopiers{StoreRowGrayAlpha8, StorePassGrayAlpha8}
                                 : TCopiers{StoreRowGrayAlpha16, StorePassGrayAlpha16};
        default:  // grey and palette
            if (bitDepth == 16) return {StoreRowGray16, StorePassGray16};
            if (bitDepth == 2)
                return colorType == ctGray ? TCopiers{StoreRowGray2, StorePassGray2}
                                           : TCopiers{StoreRowPalette2, StorePassPalette2};
            return {StoreRowPacked, StorePassPacked};
    }
}

}  // namespace

TRowCopier SelectRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    if (!IsValidColorFormat(colorType, bitDepth)) return nullptr;
    if (TRowCopier fast = SelectSimdRowCopier(colorType, bitDepth, identityGamma)) return fast;
    return CopiersOf(colorType, bitDepth, identityGamma).Row;
}

TPassCopier SelectPassCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    if (!IsValidColorFormat(colorType, bitDepth)) return nullptr;
    return CopiersOf(colorType, bitDepth, identityGamma).Pass;
}

void SetupGrayPalette(TChunkIDAT* chunk) {
    TChunkIHDR* header = chunk->ImageHeader;
    if (header->ColorType != ctGray && header->ColorType != ctGrayAlpha) return;
    const int n = 1 << header->DibInfo.bmiHeader.biBitCount;
    const uint8_t* lut = chunk->OwnerImage->GammaLut;
    // Levels spread evenly over 0 to 255: for the 2, 16 and 256 entries of
    // grey images the step is a whole number, which MulDiv's rounding keeps.
    const int step = n >= 2 && 255 % (n - 1) == 0 ? 255 / (n - 1) : 0;
    for (int i = 0; i < n; ++i) {
        RGBQUAD& entry = header->DibInfo.bmiColors[i];
        const uint8_t level = lut[step ? i * step : MulDiv(i, 255, n - 1)];
        entry.rgbBlue = entry.rgbGreen = entry.rgbRed = level;
    }
}
