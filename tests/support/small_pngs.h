// Small 8-bit PNG files of pixels spelled out in a test.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace testsupport {

// One RGBA pixel as the PNG file holds it.
struct Rgba {
    uint8_t R, G, B, A;
};

// An RGBA (colour type 6) file of the rows (all of one length).
Bytes RgbaPng(const std::vector<std::vector<Rgba>>& rows);
// A grey-with-alpha (colour type 4) file: pairs of grey, alpha.
Bytes GreyAlphaPng(const std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& rows);
// An RGB (colour type 2) file of one colour.
Bytes RgbPng(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace testsupport
