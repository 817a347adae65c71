// The layout of a BMP file of uncompressed rows: BITMAPFILEHEADER,
// BITMAPINFOHEADER, colour table, then the rows bottom-up, each padded to a
// multiple of 4 bytes. All numbers are little-endian.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/wingdi.h"

// Bytes of one row of width pixels of bitCount bits, padding included.
int64_t BmpRowBytes(int64_t width, int bitCount);

// The bytes before the first row of a bottom-up BMP file of width × height
// pixels: both headers (biSizeImage and bfSize counting the padded rows) and
// the colour table, whose entries are written with a reserved byte of 0.
std::vector<uint8_t> BmpFileHeaders(int32_t width, int32_t height, int bitCount,
                                    const std::vector<RGBQUAD>& table);
