// The vocabulary of the PNG format shared by every stage: colour types,
// filter types, bit depths and the geometry of scanlines and Adam7 passes.
#pragma once

#include <cstdint>

// The colour types of the PNG standard (the header's ColorType byte; a
// header may hold any byte, and other values are refused when it is read).
enum TColorType : uint8_t {
    ctGray = 0,
    ctRgb = 2,
    ctPalette = 3,
    ctGrayAlpha = 4,
    ctRgba = 6,
};

// The filter types of the PNG standard (the first byte of each scanline;
// scanlines with other values are used as they stand).
enum TFilterType : uint8_t {
    ftNone = 0,
    ftSub = 1,
    ftUp = 2,
    ftAverage = 3,
    ftPaeth = 4,
};
constexpr int FilterTypeCount = 5;

// Samples per pixel of a colour type; 0 for a byte that is none.
int ChannelCount(uint8_t colorType);
// Colour types 4 and 6, whose pixels carry an alpha sample.
inline bool HasAlphaChannel(uint8_t colorType) { return colorType == ctGrayAlpha || colorType == ctRgba; }
// Colour types 2 and 6, stored as 24-bit blue, green, red.
inline bool IsTrueColor(uint8_t colorType) { return colorType == ctRgb || colorType == ctRgba; }

// True when the PNG standard allows the colour type with the bit depth
// (the combinations this component decodes and encodes).
bool IsValidColorFormat(uint8_t colorType, uint8_t bitDepth);

// Bytes of a scanline of that width, filter byte excluded: (width × depth
// + 7) div 8 for one sample per pixel, width × depth × samples div 8 for
// more; 0 for an unknown colour type.
int32_t ScanlineLength(int32_t width, uint8_t colorType, uint8_t bitDepth);
// Bytes of a complete pixel, the distance of the filters' left neighbour:
// 1 for pixels of less than a byte and for every palette image; 0 for a
// combination of colour type and bit depth that has no such size.
int32_t FilterPixelBytes(uint8_t colorType, uint8_t bitDepth);

// Adam7 passes, indexed 0 to 6 (the standard's passes 1 to 7).
constexpr int Adam7PassCount = 7;
extern const uint8_t PassRowStart[7];
extern const uint8_t PassColumnStart[7];
extern const uint8_t PassRowStep[7];
extern const uint8_t PassColumnStep[7];
// Columns of an image `width` pixels wide that the pass carries.
int32_t PassWidth(int pass, int32_t width);
// Rows of an image `height` rows high that the pass carries.
int32_t PassHeight(int pass, int32_t height);

// Sub-byte samples by bit depth: SampleMask[d] = 2^d - 1, FirstShift[d] = 8 - d.
extern const uint8_t SampleMask[9];
extern const uint8_t FirstShift[9];
