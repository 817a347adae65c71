// The gamma table a gAMA value calls for, computed here with pow.
#pragma once

#include <array>
#include <cstdint>

namespace testsupport {

// The table for a gAMA value and a display gamma of 2.2 (extended
// precision, rounded to the nearest); the identity for the value 0.
std::array<uint8_t, 256> ExpectedGammaTable(uint32_t value);

}  // namespace testsupport
