// Helpers of the tool's tests: PNG files made for a test, BMP files read
// back, and the application started once for the window tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/png_builder.h"
#include "toolkit/graphics.h"

namespace apptest {

// One RGBA pixel as the PNG file holds it.
struct Rgba {
    uint8_t R, G, B, A;
};

// An 8-bit RGBA (colour type 6) PNG file of the rows (all of one length).
pngtest::Bytes RgbaPng(const std::vector<std::vector<Rgba>>& rows);
// An 8-bit grey-with-alpha (colour type 4) PNG file: pairs of grey, alpha.
pngtest::Bytes GreyAlphaPng(const std::vector<std::vector<std::pair<uint8_t, uint8_t>>>& rows);
// An 8-bit RGB (colour type 2) PNG file of the rows (red, green, blue bytes).
pngtest::Bytes RgbPng(int width, int height, uint8_t r, uint8_t g, uint8_t b);

void WriteBytes(const std::string& path, const pngtest::Bytes& bytes);
pngtest::Bytes ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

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

// One blended channel over a background, as the image is drawn on a window.
inline uint8_t Blend(uint8_t src, uint8_t dst, uint8_t a) {
    return uint8_t((src * a + dst * (255 - a) + 255) >> 8);
}

inline uint8_t RedOf(TColor c) { return uint8_t(ColorToRGB(c)); }
inline uint8_t GreenOf(TColor c) { return uint8_t(ColorToRGB(c) >> 8); }
inline uint8_t BlueOf(TColor c) { return uint8_t(ColorToRGB(c) >> 16); }

// Starts the window system for this test program (once).
void StartApplication();

}  // namespace apptest
