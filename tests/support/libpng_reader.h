// An independent PNG decoder for tests: libpng reads a PNG byte stream into
// its samples exactly as the file holds them (no gamma, no scaling, no
// palette expansion, Adam7 undone), one uint16_t per sample.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pngtest {

struct LibpngImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    int Channels = 0;  // samples per pixel: 1 (grey, index), 2, 3 or 4
    bool HasTrns = false;  // libpng accepted a tRNS chunk
    // Height rows of Width * Channels samples, top row first, in file order
    // (red, green, blue, alpha; grey, alpha), each at its full bit depth.
    std::vector<uint16_t> Samples;
    std::vector<std::array<uint8_t, 3>> Palette;  // red, green, blue

    uint16_t Sample(uint32_t x, uint32_t y, int channel) const {
        return Samples[(size_t(y) * Width + x) * Channels + channel];
    }
};

// Decodes the bytes; false with libpng's message in error when it refuses them.
bool ReadWithLibpng(const std::vector<uint8_t>& file, LibpngImage& image, std::string& error);

// Decodes the bytes as 8-bit RGBA, whatever the file holds: libpng expands
// palettes, grey and sub-byte samples, turns a tRNS chunk into alpha
// (comparing whole 16-bit samples with the key), then keeps the high byte of
// 16-bit samples; images without transparency get alpha 255. No gamma.
// Width, Height, BitDepth, ColorType and Interlace describe the file;
// Channels is 4 and Samples hold 8-bit values.
bool ReadRgba8WithLibpng(const std::vector<uint8_t>& file, LibpngImage& image, std::string& error);

}  // namespace pngtest
