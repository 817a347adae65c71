// New PNG images made through the component's chunk classes, to be filled
// row by row and written with WriteToStream.
#pragma once

#include <cstdint>

#include "png/pngimage.h"

// Replaces the content of png by an image of width × height pixels, 8 bits
// per sample, of the colour type (0 grey or 6 RGBA), with zeroed storage
// and identity gamma tables: IHDR, a gAMA chunk of gammaValue when it is not
// 0, IDAT, IEND. Returns the header, which owns the storage.
TChunkIHDR* MakeEmptyPng(TPNGObject& png, uint32_t width, uint32_t height, uint8_t colorType,
                         uint32_t gammaValue = 0);
