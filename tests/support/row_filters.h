// The five filter types of the PNG standard, written here from its
// definitions: a scanline filtered against the one before, and back.
#pragma once

#include <cstdint>

#include "support/bytes.h"

namespace testsupport {

// The Paeth predictor of left a, up b, upper-left c.
uint8_t Paeth(int a, int b, int c);
// What filter `type` predicts from left a, up b, upper-left c; 0 for None
// and for types the standard does not define.
int Predictor(uint8_t type, int a, int b, int c);

// One scanline (without its filter byte) filtered against the previous one
// (empty: all zero), the filter byte in front. pixelBytes is the distance
// to the left neighbour.
Bytes FilterScanline(uint8_t type, const Bytes& row, const Bytes& prev, int pixelBytes);
// The filtered bytes of a scanline (without its filter byte) restored
// against the previous restored one (empty: all zero).
Bytes UnfilterScanline(uint8_t type, const Bytes& filtered, const Bytes& prev, int pixelBytes);

}  // namespace testsupport
