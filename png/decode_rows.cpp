// Decoding of non-interlaced images: the row copiers that turn an unfiltered
// scanline into a row of the image storage, the grey colour table, and the
// driver that pulls one scanline after another.
//
// Colour samples (types 2 and 6) pass through GammaLut; grey samples and
// palette indices are stored as indices into the colour table, which carries
// the gamma correction; alpha is stored as read. 16-bit samples keep their
// most significant byte.
#include <cstring>

#include "png/pngdecode.h"
#include "png/pngzlib.h"

namespace {

// The colour mapping of a copier: the gamma table, or nothing at all.
template <bool Gamma>
struct ColorMap {
    const uint8_t* Lut;
    explicit ColorMap(const TChunkIDAT* chunk) : Lut(chunk->OwnerImage->GammaLut) {}
    uint8_t operator()(uint8_t v) const { return Gamma ? Lut[v] : v; }
};

// Colour types 2 and 6 at 8 or 16 bits: Step bytes per source pixel, the
// samples of red, green, blue at 0, Sample, 2 * Sample, alpha at 3 * Sample.
template <bool Gamma, int Sample, bool Alpha>
void StoreRowColor(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    constexpr int Step = Sample * (Alpha ? 4 : 3);
    const ColorMap<Gamma> g(chunk);
    for (int32_t x = chunk->Width; x > 0; --x) {
        dest[0] = g(src[2 * Sample]);
        dest[1] = g(src[Sample]);
        dest[2] = g(src[0]);
        if (Alpha) *alpha++ = src[3 * Sample];
        dest += 3;
        src += Step;
    }
}

template <bool Gamma>
void StoreRowRgb8(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowColor<Gamma, 1, false>(c, s, d, a); }
template <bool Gamma>
void StoreRowRgb16(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowColor<Gamma, 2, false>(c, s, d, a); }
template <bool Gamma>
void StoreRowRgba8(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowColor<Gamma, 1, true>(c, s, d, a); }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// RGBA 8 without gamma: a pixel read as one word, swapped to B,G,R and
// written as one word whose fourth byte the next pixel overwrites; the last
// pixel goes byte by byte, so nothing lands beyond the row.
template <>
void StoreRowRgba8<false>(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    int32_t x = chunk->Width;
    for (; x > 1; --x) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        const uint32_t bgr = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
        std::memcpy(dest, &bgr, 4);
        *alpha++ = uint8_t(v >> 24);
        dest += 3;
        src += 4;
    }
    if (x == 1) {
        dest[0] = src[2];
        dest[1] = src[1];
        dest[2] = src[0];
        *alpha = src[3];
    }
}
#endif
template <bool Gamma>
void StoreRowRgba16(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowColor<Gamma, 2, true>(c, s, d, a); }

// Grey with alpha: the grey sample is a colour-table index.
template <int Sample>
void StoreRowGrayAlpha(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    for (int32_t x = chunk->Width; x > 0; --x) {
        *dest++ = src[0];
        *alpha++ = src[Sample];
        src += 2 * Sample;
    }
}

void StoreRowGrayAlpha8(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowGrayAlpha<1>(c, s, d, a); }
void StoreRowGrayAlpha16(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRowGrayAlpha<2>(c, s, d, a); }

void StoreRowGray16(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    for (int32_t x = chunk->Width; x > 0; --x) {
        *dest++ = src[0];
        src += 2;
    }
}

// 1-, 4- and 8-bit samples are packed as the bitmap packs them.
void StoreRowPacked(TChunkIDAT* chunk, const uint8_t* src, uint8_t* dest, uint8_t*) {
    std::memcpy(dest, src, size_t(chunk->ScanlineBytes));
}

// 2-bit samples widen to 4-bit cells, Factor times the sample. All
// ScanlineBytes source bytes are converted; the fill samples of the last
// byte land in the slack of the bitmap row.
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

void StoreRowGray2(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRow2Bit<Gray2CellFactor>(c, s, d, a); }
void StoreRowPalette2(TChunkIDAT* c, const uint8_t* s, uint8_t* d, uint8_t* a) { StoreRow2Bit<1>(c, s, d, a); }

template <bool Gamma>
TRowCopier SelectColorCopier(uint8_t colorType, uint8_t bitDepth) {
    if (colorType == 2) return bitDepth == 8 ? StoreRowRgb8<Gamma> : StoreRowRgb16<Gamma>;
    return bitDepth == 8 ? StoreRowRgba8<Gamma> : StoreRowRgba16<Gamma>;
}

}  // namespace

TRowCopier SelectRowCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    if (!IsValidColorFormat(colorType, bitDepth)) return nullptr;
    if (TRowCopier fast = SelectSimdRowCopier(colorType, bitDepth, identityGamma)) return fast;
    switch (colorType) {
        case 2:
        case 6:
            return identityGamma ? SelectColorCopier<false>(colorType, bitDepth)
                                 : SelectColorCopier<true>(colorType, bitDepth);
        case 4: return bitDepth == 8 ? StoreRowGrayAlpha8 : StoreRowGrayAlpha16;
        default:  // 0 and 3
            if (bitDepth == 16) return StoreRowGray16;
            if (bitDepth == 2) return colorType == 0 ? StoreRowGray2 : StoreRowPalette2;
            return StoreRowPacked;
    }
}

void SetupGrayPalette(TChunkIDAT* chunk) {
    TChunkIHDR* header = chunk->ImageHeader;
    if (header->ColorType != 0 && header->ColorType != 4) return;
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

void TChunkIDAT::DecodeSequential(TScanlineBatches& scanlines) {
    TChunkIHDR* header = ImageHeader;
    const TRowCopier copier =
        SelectRowCopier(header->ColorType, header->BitDepth, IsIdentityTable(OwnerImage->GammaLut));
    if (!copier) OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);

    scanlines.BeginRows(Height);
    int32_t y = 0;
    while (const uint8_t* row = scanlines.Next()) {
        // An image without pixels has no storage to write to.
        if (header->ImageBits) {
            uint8_t* alpha = header->AlphaPlane ? header->AlphaPlane + size_t(y) * uint32_t(Width) : nullptr;
            copier(this, row + 1, header->ImageRow(uint32_t(y)), alpha);
        }
        ++y;
    }
}
