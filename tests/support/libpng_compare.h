// Compares the image storage of a decoded PNG with what libpng decodes from
// the same bytes, after the reduction the storage makes: 16-bit samples
// keep their high byte; colour samples, palette entries and the grey ramp
// pass through the gamma table of the file's gAMA chunk; alpha is unmapped.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "png/pngimage.h"
#include "support/bytes.h"
#include "support/libpng_reader.h"

namespace testsupport {

// The gamma tables in force when the palette and when the image data are
// read: built from the last gAMA chunk before each (a chunk not 4 bytes long
// counts as the value 1; the value 0 changes nothing).
struct GammaAtChunks {
    std::array<uint8_t, 256> AtPalette;
    std::array<uint8_t, 256> AtImageData;
};
GammaAtChunks GammaOf(const Bytes& file);

// Compares the image storage with libpng's samples, pixel by pixel: what
// differs (the header, the gamma table, the first few pixels), "" when
// nothing does.
std::string ImageDifference(const TPNGObject& png, const LibpngImage& ref, const GammaAtChunks& gamma);

// Decodes the bytes with libpng and with the component and compares them.
void ExpectDecodesLikeLibpng(const Bytes& file);

}  // namespace testsupport
