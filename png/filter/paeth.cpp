// The Paeth predictor of the PNG standard, shared by the filters in both
// directions.
#include <cstdlib>

#include "png/pngimage.h"

uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft) {
    const int a = left, b = up, c = upperLeft;
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return left;
    if (pb <= pc) return up;
    return upperLeft;
}
