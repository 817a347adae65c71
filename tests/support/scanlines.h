// Inflated image data taken apart into its scanlines by the PNG standard's
// geometry, and the filters undone.
#pragma once

#include <cstdint>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

// One scanline of the image data: its Adam7 pass (0 to 6; 0 without
// interlacing), its filter type and its filtered bytes.
struct Scanline {
    int Pass = 0;
    uint8_t Filter = 0;
    Bytes Data;
};

// Splits inflated image data into scanlines. Returns false when the data
// does not have exactly the expected length.
bool SplitScanlines(const Bytes& raw, uint32_t width, uint32_t height, int colorType, int bitDepth,
                    bool adam7, std::vector<Scanline>& lines);

// Reverses the filter of each scanline (pixelBytes = distance to the left
// neighbour), giving the raw rows of each pass; the first row of each pass
// is restored against zeros.
std::vector<Bytes> UnfilterScanlines(const std::vector<Scanline>& lines, int pixelBytes);

}  // namespace testsupport
