// The component's image storage read back by the layout it promises: the
// bitmap (bottom-up rows, 1-, 4-, 8- or 24-bit pixels, blue, green, red),
// the top-down alpha plane and the colour table.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "png/pngimage.h"
#include "support/bytes.h"

namespace testsupport {

// The colour-table index of pixel (x, y) of a 1-, 4- or 8-bit bitmap.
uint8_t StoredIndex(const TChunkIHDR* header, uint32_t x, uint32_t y);
// The displayed red, green, blue of pixel (x, y): the bitmap's samples, or
// the colour-table entry of its index.
std::array<uint8_t, 3> StoredColor(const TChunkIHDR* header, uint32_t x, uint32_t y);
uint8_t StoredAlpha(const TChunkIHDR* header, uint32_t x, uint32_t y);

// The bitmap's bytes, padding included; the alpha plane; and both with the
// 256-entry colour table after them.
Bytes BitmapBytes(const TChunkIHDR* header);
Bytes AlphaBytes(const TChunkIHDR* header);
Bytes StorageBytes(const TChunkIHDR* header);

// Compares the stored form of two images: header fields, the pixels of
// every row (fill bits after the last pixel ignored), the alpha plane and
// the colour table.
::testing::AssertionResult SameStoredImage(const TPNGObject& expected, const TPNGObject& actual);

}  // namespace testsupport
