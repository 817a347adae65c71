// What the drawing code should show for an image: the colours libpng
// decodes (independently of the component) as the component displays them.
#pragma once

#include <cstdint>

#include "png/pngimage.h"
#include "support/libpng_reader.h"
#include "support/rgb.h"

namespace testsupport {

// The colour and alpha of pixel (x, y) of an image libpng decoded to 8-bit RGBA
// (LibpngRows::Rgba8). No gamma is applied.
inline Rgb ColorAt(const LibpngImage& rgba, int x, int y) {
    const uint8_t* p = rgba.Row(uint32_t(y)) + 4 * x;
    return {p[0], p[1], p[2]};
}
inline uint8_t AlphaAt(const LibpngImage& rgba, int x, int y) { return rgba.Row(uint32_t(y))[4 * x + 3]; }

// The colour the component shows for a colour as libpng decodes it: every
// channel through the image's gamma table.
inline Rgb Displayed(const TPNGObject& png, Rgb decoded) {
    return {png.GammaLut[decoded.R], png.GammaLut[decoded.G], png.GammaLut[decoded.B]};
}

}  // namespace testsupport
