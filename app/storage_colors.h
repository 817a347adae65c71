// The colours of a decoded PNG image, a row at a time, whatever its
// storage: 24-bit pixels as they are, indexed pixels (grey, palette, grey
// with alpha) through the colour table.
#pragma once

#include <cstdint>

#include "png/pngimage.h"

// The value of pixel x in a row of indexed storage of bits (1, 4 or 8) per
// pixel, the leftmost pixel in the most significant bits of a byte.
inline unsigned StoredCell(const uint8_t* row, int x, unsigned bits) {
    const unsigned perByte = 8 / bits;
    const unsigned shift = 8 - bits - bits * (unsigned(x) % perByte);
    return (row[unsigned(x) / perByte] >> shift) & ((1u << bits) - 1);
}

// Writes the blue, green and red of each pixel of image row y (0 = top) to
// bgr (3 × width bytes).
void StorageColorRow(const TPNGObject& image, int y, uint8_t* bgr);

// The grey of 24-bit pixels: the mean of blue, green and red, rounded.
void GreyOfColorRow(const uint8_t* bgr, int width, uint8_t* grey);
