// 24-bit BMP files read back by their documented layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A 24-bit BMP file read back: its header fields and pixels.
struct BmpFile {
    int Width = 0;
    int Height = 0;  // as stored: positive for bottom-up rows
    int BitCount = 0;
    // Top row first, blue, green, red per pixel, no padding.
    std::vector<uint8_t> Pixels;
    uint8_t At(int x, int y, int channel) const { return Pixels[(size_t(y) * Width + x) * 3 + channel]; }
};
// Reads a bottom-up 24-bit BMP file; fails the test (and returns false) on
// anything else.
bool ReadBmp24(const std::string& path, BmpFile& bmp);

}  // namespace testsupport
