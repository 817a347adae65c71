// Colours as tests write them: red, green and blue bytes, the toolkit's
// TColor made of them and taken apart, and the blend of a colour over a
// background.
#pragma once

#include <cstdint>
#include <ostream>

#include "toolkit/graphics.h"

namespace testsupport {

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const Rgb& o) const { return R == o.R && G == o.G && B == o.B; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// The bytes of a TColor as it stands (0x00BBGGRR) and back.
inline Rgb RgbOf(TColor color) {
    return {uint8_t(color), uint8_t(uint32_t(color) >> 8), uint8_t(uint32_t(color) >> 16)};
}
inline TColor ColorOf(Rgb c) { return TColor(c.R | (c.G << 8) | (c.B << 16)); }

// The channels of the colour a TColor stands for (system colours resolved).
inline uint8_t RedOf(TColor c) { return RgbOf(ColorToRGB(c)).R; }
inline uint8_t GreenOf(TColor c) { return RgbOf(ColorToRGB(c)).G; }
inline uint8_t BlueOf(TColor c) { return RgbOf(ColorToRGB(c)).B; }

// A channel of src over dst at the alpha: (src a + dst (255 - a) + 255) >> 8.
inline uint8_t Blend(uint8_t src, uint8_t dst, uint8_t alpha) {
    return uint8_t((src * alpha + dst * (255 - alpha) + 255) >> 8);
}
// The same for every channel.
inline Rgb Blend(Rgb src, Rgb dst, uint8_t alpha) {
    return {Blend(src.R, dst.R, alpha), Blend(src.G, dst.G, alpha), Blend(src.B, dst.B, alpha)};
}

}  // namespace testsupport
