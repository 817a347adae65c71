// Scanline and pass geometry, and the allowed formats.
#include "png/core/format.h"

#include "png/pngimage.h"

// Works out the bytes of a scanline and the pixels of each Adam7 pass from the image size, colour
// type and bit depth. ChannelCount feeds both byte calculations, and its 0 for an unknown colour
// type comes out of them as a size of 0. Only RowGeometry looks at an image object; the rest
// depend on their arguments and the constant tables.
const uint8_t PassRowStart[7] = {0, 0, 4, 0, 2, 0, 1};
const uint8_t PassColumnStart[7] = {0, 4, 0, 2, 0, 1, 0};
const uint8_t PassRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
const uint8_t PassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
const uint8_t SampleMask[9] = {0, 1, 3, 0, 15, 0, 0, 0, 255};
const uint8_t FirstShift[9] = {0, 7, 6, 0, 4, 0, 0, 0, 0};

namespace {
// Pixels of a line of `length` from `start` on, one every `step`.
int32_t Stepped(int32_t length, int32_t start, int32_t step) {
    // Rounds up, so a last partial step still counts: width 10 at pass index 1 (start 4, step 8)
    // gives (10 - 4 + 7) / 8 = 1.
    return length > start ? (length - start + step - 1) / step : 0;
}
}  // namespace

int ChannelCount(uint8_t colorType) {
    switch (colorType) {
        case ctGray:
        case ctPalette: return 1;
        case ctGrayAlpha: return 2;
        case ctRgb: return 3;
        case ctRgba: return 4;
        default: return 0;
    }
}

bool IsValidColorFormat(uint8_t colorType, uint8_t bitDepth) {
    const bool wide = bitDepth == 8 || bitDepth == 16;
    const bool narrow = bitDepth == 1 || bitDepth == 2 || bitDepth == 4;
    switch (colorType) {
        case ctGray: return wide || narrow;
        case ctPalette: return narrow || bitDepth == 8;
        case ctRgb:
        case ctGrayAlpha:
        case ctRgba: return wide;
        default: return false;
    }
}

int32_t ScanlineLength(int32_t width, uint8_t colorType, uint8_t bitDepth) {
    const int channels = ChannelCount(colorType);
    // Only one-channel pixels can be narrower than a byte: 10 gray pixels at depth 1 take (10 + 7)
    // / 8 = 2 bytes.
    if (channels == 1) return (width * bitDepth + 7) / 8;
    return width * bitDepth * channels / 8;
}

int32_t FilterPixelBytes(uint8_t colorType, uint8_t bitDepth) {
    if (colorType == ctPalette) return 1;
    const int channels = ChannelCount(colorType);
    if (bitDepth == 8 || bitDepth == 16) return bitDepth * channels / 8;
    const bool narrow = bitDepth == 1 || bitDepth == 2 || bitDepth == 4;
    return colorType == ctGray && narrow ? 1 : 0;
}

int32_t PassWidth(int pass, int32_t width) { return Stepped(width, PassColumnStart[pass], PassColumnStep[pass]); }

int32_t PassHeight(int pass, int32_t height) { return Stepped(height, PassRowStart[pass], PassRowStep[pass]); }

void TPNGObject::RowGeometry(int32_t& scanlineBytes, int32_t& pixelBytes) const {
    scanlineBytes = 0;
    pixelBytes = 0;
    // HeaderChunk fails without a header, so this test lets an empty image report 0 for both.
    if (!HasHeader()) return;
    const TChunkIHDR* header = HeaderChunk();
    scanlineBytes = ScanlineLength(int32_t(header->Width), header->ColorType, header->BitDepth);
    pixelBytes = FilterPixelBytes(header->ColorType, header->BitDepth);
}
