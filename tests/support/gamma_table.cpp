/*
 * Computes a 256-entry gamma lookup table for use as an expected result.
 */
#include "support/gamma_table.h"

#include <cmath>

namespace testsupport {

std::array<uint8_t, 256> ExpectedGammaTable(uint32_t value) {
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    // Must come before the exponent, which would divide by zero.
    if (value == 0) return table;
    // The value 100000 gives the exponent 1/2.2, which maps entry 128 to 186.
    const long double exponent = 1.0L / (value / 100000.0L * 2.2L);
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::nearbyint(std::pow(i / 255.0L, exponent) * 255.0L));
    return table;
}

}  // namespace testsupport
