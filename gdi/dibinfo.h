// Reading a BITMAPINFO: the format it describes and its colour table.
// Private to the gdi library.
#pragma once

#include <vector>

#include "gdi/pixels.h"
#include "gdi/wingdi.h"

namespace gdi {

struct DibFormat {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bitCount = 0;
    int64_t stride = 0;
    std::vector<Rgb> table;  // biClrUsed entries, or all 2^bitCount when it is 0

    // A view of pixel memory laid out in this format.
    PixelView View(const void* bits) const;
};

// Checks the header (uncompressed, 1 plane, 1/4/8/16/24/32 bits, non-zero
// size that fits the bitmap size limit) and reads the colour table that
// follows it. Returns false for anything else.
bool ParseDibInfo(const BITMAPINFO* info, DibFormat& format);

}  // namespace gdi
