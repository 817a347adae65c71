// The pixels of an image as libpng decodes it, independently of the
// component.
#pragma once

#include <cstdint>

#include "support/libpng_reader.h"
#include "support/rgb.h"

namespace testsupport {

// The colour of pixel (x, y) of an image libpng decoded to 8-bit RGBA
// (LibpngRows::Rgba8). No gamma is applied.
inline Rgb ColorAt(const LibpngImage& rgba, int x, int y) {
    const uint8_t* p = rgba.Row(uint32_t(y)) + 4 * x;
    return {p[0], p[1], p[2]};
}

}  // namespace testsupport
