// The Adam7 passes as the PNG standard gives them.
#pragma once

#include <cstdint>

namespace testsupport {

// First row, first column, row step and column step of a pass.
struct Pass {
    uint32_t Row, Column, RowStep, ColumnStep;
};
// The standard's passes 1 to 7.
inline constexpr Pass Adam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                  {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
// Every row and column: an image without interlacing.
inline constexpr Pass WholeImage = {0, 0, 1, 1};

// Rows (or columns) of an image `size` high (or wide) that a pass starting
// at `start` with `step` carries.
inline uint32_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
    return size > start ? (size - start + step - 1) / step : 0;
}

}  // namespace testsupport
