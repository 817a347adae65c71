// Writing a non-interlaced image: the row packers, which turn a stored row
// back into a raw PNG row, and the driver that feeds the rows to deflate.
//
// The storage keeps 8 bits per colour, grey or alpha sample (16-bit samples
// as their high byte), colour samples gamma-corrected and in the order
// blue, green, red. Packing reverses this: colour samples go through
// InverseGammaLut, 16-bit samples are written as the stored byte followed by
// a zero byte, grey and alpha samples pass unmapped.
#include <cstring>

#include "png/pngencode.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

void PackRowIndexed(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    // 1-, 4- and 8-bit values are packed alike in PNG rows and in the bitmap.
    std::memcpy(raw, stored, size_t(chunk->ScanlineBytes));
}

void PackRowGray16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, raw += 2) {
        raw[0] = stored[x];
        raw[1] = 0;
    }
}

void PackRowRgb8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, stored += 3, raw += 3) {
        raw[0] = lut[stored[2]];
        raw[1] = lut[stored[1]];
        raw[2] = lut[stored[0]];
    }
}

void PackRowRgb16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t*) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, stored += 3, raw += 6) {
        raw[0] = lut[stored[2]];
        raw[1] = 0;
        raw[2] = lut[stored[1]];
        raw[3] = 0;
        raw[4] = lut[stored[0]];
        raw[5] = 0;
    }
}

void PackRowGrayAlpha8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha) {
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, raw += 2) {
        raw[0] = stored[x];
        raw[1] = alpha[x];
    }
}

void PackRowGrayAlpha16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha) {
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, raw += 4) {
        raw[0] = stored[x];
        raw[1] = 0;
        raw[2] = alpha[x];
        raw[3] = 0;
    }
}

void PackRowRgba8(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, stored += 3, raw += 4) {
        raw[0] = lut[stored[2]];
        raw[1] = lut[stored[1]];
        raw[2] = lut[stored[0]];
        raw[3] = alpha[x];
    }
}

void PackRowRgba16(const TChunkIDAT* chunk, const uint8_t* stored, uint8_t* raw, const uint8_t* alpha) {
    const uint8_t* lut = chunk->OwnerImage->InverseGammaLut;
    for (int32_t x = 0, w = chunk->Width; x < w; ++x, stored += 3, raw += 8) {
        raw[0] = lut[stored[2]];
        raw[1] = 0;
        raw[2] = lut[stored[1]];
        raw[3] = 0;
        raw[4] = lut[stored[0]];
        raw[5] = 0;
        raw[6] = alpha[x];
        raw[7] = 0;
    }
}

TRowPacker SelectRowPacker(uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
        case 0:
            if (bitDepth == 16) return PackRowGray16;
            [[fallthrough]];
        case 3:
            return (bitDepth == 1 || bitDepth == 4 || bitDepth == 8) ? PackRowIndexed : nullptr;
        case 2: return bitDepth == 8 ? PackRowRgb8 : bitDepth == 16 ? PackRowRgb16 : nullptr;
        case 4: return bitDepth == 8 ? PackRowGrayAlpha8 : bitDepth == 16 ? PackRowGrayAlpha16 : nullptr;
        case 6: return bitDepth == 8 ? PackRowRgba8 : bitDepth == 16 ? PackRowRgba16 : nullptr;
        default: return nullptr;
    }
}

void TChunkIDAT::EncodeSequential(TStream*, TDeflateContext& context) {
    // The image writer refuses formats without a packer before it starts.
    TRowPacker pack = SelectRowPacker(ImageHeader->ColorType, ImageHeader->BitDepth);
    if (pack) {
        const bool identity = IsIdentityTable(OwnerImage->InverseGammaLut);
        if (TRowPacker fast = SelectSimdRowPacker(ImageHeader->ColorType, ImageHeader->BitDepth, identity))
            pack = fast;
        const uint8_t* alphaPlane = ImageHeader->AlphaPlane;
        for (int32_t y = 0; y < Height; ++y) {
            const uint8_t* alpha = alphaPlane ? alphaPlane + size_t(y) * size_t(Width) : nullptr;
            pack(this, ImageHeader->ImageRow(uint32_t(y)), RawRow, alpha);
            const uint8_t filter = ChooseFilter();
            DeflateToIdat(context, &filter, 1);
            DeflateToIdat(context, FilterRows[filter], uint32_t(ScanlineBytes));
        }
    }
    FlushDeflate(context);
}
