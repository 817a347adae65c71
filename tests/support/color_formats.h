// The colour types and bit depths of the PNG standard, listed here as it
// lists them.
#pragma once

#include <cstdint>

namespace testsupport {

// Samples per pixel: 3 for RGB (2), 2 for grey with alpha (4), 4 for RGBA
// (6), else 1.
inline int Channels(int colorType) {
    switch (colorType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

struct ColorFormat {
    uint8_t ColorType, BitDepth;
};
// Every combination of colour type and bit depth the standard allows.
inline constexpr ColorFormat AllFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                        {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

}  // namespace testsupport
