// Decoding of Adam7 interlaced images: each of the seven passes is a reduced
// image whose scanlines are inflated and unfiltered like full ones; the pass
// copiers scatter their pixels to the pass's columns of the image storage.
// The per-pixel rules are those of the row copiers.
#include <cstring>

#include "png/pngdecode.h"
#include "png/pngzlib.h"

namespace {

template <bool Gamma>
inline uint8_t Map(const uint8_t* lut, uint8_t v) {
    return Gamma ? lut[v] : v;
}

// Colour types 2 and 6 at 8 or 16 bits (see StoreRowColor).
template <bool Gamma, int Sample, bool Alpha>
void StorePassColor(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    constexpr int Step = Sample * (Alpha ? 4 : 3);
    const uint8_t* lut = chunk->OwnerImage->GammaLut;
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < chunk->Width; x += step) {
        uint8_t* pixel = dest + 3 * x;
        pixel[0] = Map<Gamma>(lut, src[2 * Sample]);
        pixel[1] = Map<Gamma>(lut, src[Sample]);
        pixel[2] = Map<Gamma>(lut, src[0]);
        if (Alpha) alpha[x] = src[3 * Sample];
        src += Step;
    }
}

template <bool Gamma>
void StorePassRgb8(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassColor<Gamma, 1, false>(c, p, s, d, a); }
template <bool Gamma>
void StorePassRgb16(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassColor<Gamma, 2, false>(c, p, s, d, a); }
template <bool Gamma>
void StorePassRgba8(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassColor<Gamma, 1, true>(c, p, s, d, a); }
template <bool Gamma>
void StorePassRgba16(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassColor<Gamma, 2, true>(c, p, s, d, a); }

template <int Sample>
void StorePassGrayAlpha(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t* alpha) {
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < chunk->Width; x += step) {
        dest[x] = src[0];
        alpha[x] = src[Sample];
        src += 2 * Sample;
    }
}

void StorePassGrayAlpha8(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassGrayAlpha<1>(c, p, s, d, a); }
void StorePassGrayAlpha16(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) { StorePassGrayAlpha<2>(c, p, s, d, a); }

void StorePassGray16(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t*) {
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < chunk->Width; x += step) {
        dest[x] = src[0];
        src += 2;
    }
}

void StorePass8(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t*) {
    const int32_t step = PassColumnStep[pass];
    for (int32_t x = PassColumnStart[pass]; x < chunk->Width; x += step) dest[x] = *src++;
}

// Sub-byte samples of Depth bits, read from the most significant end of each
// source byte, stored as Cell-bit pixels of Factor times the sample and ORed
// into the (zero-filled) bitmap. Fill samples past the width are not stored.
template <int Depth, int Cell, int Factor>
void StorePassSubByte(TChunkIDAT* chunk, int pass, const uint8_t* src, uint8_t* dest, uint8_t*) {
    constexpr int Mask = (1 << Depth) - 1;
    const int32_t step = PassColumnStep[pass];
    int shift = 8 - Depth;
    for (int32_t x = PassColumnStart[pass]; x < chunk->Width; x += step) {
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

void StorePassGray2(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) {
    StorePassSubByte<2, 4, Gray2CellFactor>(c, p, s, d, a);
}
void StorePassPalette2(TChunkIDAT* c, int p, const uint8_t* s, uint8_t* d, uint8_t* a) {
    StorePassSubByte<2, 4, 1>(c, p, s, d, a);
}

template <bool Gamma>
TPassCopier SelectColorPassCopier(uint8_t colorType, uint8_t bitDepth) {
    if (colorType == 2) return bitDepth == 8 ? StorePassRgb8<Gamma> : StorePassRgb16<Gamma>;
    return bitDepth == 8 ? StorePassRgba8<Gamma> : StorePassRgba16<Gamma>;
}

}  // namespace

TPassCopier SelectPassCopier(uint8_t colorType, uint8_t bitDepth, bool identityGamma) {
    if (!IsValidColorFormat(colorType, bitDepth)) return nullptr;
    switch (colorType) {
        case 2:
        case 6:
            return identityGamma ? SelectColorPassCopier<false>(colorType, bitDepth)
                                 : SelectColorPassCopier<true>(colorType, bitDepth);
        case 4: return bitDepth == 8 ? StorePassGrayAlpha8 : StorePassGrayAlpha16;
        default:  // 0 and 3
            switch (bitDepth) {
                case 16: return StorePassGray16;
                case 8: return StorePass8;
                case 4: return StorePassSubByte<4, 4, 1>;
                case 2: return colorType == 0 ? StorePassGray2 : StorePassPalette2;
                default: return StorePassSubByte<1, 1, 1>;
            }
    }
}

void TChunkIDAT::DecodeProgressive(TScanlineBatches& scanlines) {
    TChunkIHDR* header = ImageHeader;
    const bool identityGamma = IsIdentityTable(OwnerImage->GammaLut);
    const TPassCopier copier = SelectPassCopier(header->ColorType, header->BitDepth, identityGamma);
    if (!copier) OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);
    // The last pass covers every column of its rows: with whole bytes per
    // pixel, its scanlines store like those of a non-interlaced image.
    const TRowCopier fullRowCopier =
        header->BitDepth >= 8 ? SelectRowCopier(header->ColorType, header->BitDepth, identityGamma) : nullptr;

    for (int pass = 0; pass < 7 && !scanlines.SourceEnded(); ++pass) {
        const int32_t columnStart = PassColumnStart[pass];
        const int32_t columnStep = PassColumnStep[pass];
        const int32_t passWidth = Width > columnStart ? (Width - columnStart + columnStep - 1) / columnStep : 0;
        const int32_t rowStart = PassRowStart[pass];
        const int32_t rowStep = PassRowStep[pass];
        const int32_t passHeight = Height > rowStart ? (Height - rowStart + rowStep - 1) / rowStep : 0;
        // An empty pass has no scanlines, not even filter-type bytes; every
        // pass starts against a zero row.
        ScanlineBytes = ScanlineLength(passWidth, header->ColorType, header->BitDepth);
        if (ScanlineBytes == 0) continue;
        scanlines.BeginRows(passHeight);
        const TRowCopier rowCopier = columnStep == 1 ? fullRowCopier : nullptr;
        int32_t y = rowStart;
        while (const uint8_t* row = scanlines.Next()) {
            if (header->ImageBits) {
                uint8_t* alpha = header->AlphaPlane ? header->AlphaPlane + size_t(y) * uint32_t(Width) : nullptr;
                if (rowCopier)
                    rowCopier(this, row + 1, header->ImageRow(uint32_t(y)), alpha);
                else
                    copier(this, pass, row + 1, header->ImageRow(uint32_t(y)), alpha);
            }
            y += rowStep;
        }
    }
}
