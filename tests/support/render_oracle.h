// Helpers of the drawing, conversion and pixel tests: what a PNG should look
// like (decoded by libpng, independently of the component), images built
// from bytes or taken from the PngSuite, and 24-bit bitmaps with a known
// background to draw onto.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/png_builder.h"

namespace rendertest {

using pngtest::Bytes;

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const Rgb& o) const { return R == o.R && G == o.G && B == o.B; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c);

inline Rgb RgbOf(TColor color) {
    return {uint8_t(color), uint8_t(uint32_t(color) >> 8), uint8_t(uint32_t(color) >> 16)};
}
inline TColor ColorOf(Rgb c) { return TColor(c.R | (c.G << 8) | (c.B << 16)); }

// out = (src * a + dst * (255 - a) + 255) >> 8 per channel.
Rgb Blend(Rgb src, Rgb dst, uint8_t alpha);

// A PNG as libpng decodes it to 8-bit RGBA: palettes expanded, tRNS turned
// into alpha, 16-bit samples cut to their high byte, grey spread to RGB.
// No gamma is applied.
struct Rgba8Image {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // RGBA, rows top-down
    Rgb ColorAt(int x, int y) const {
        const uint8_t* p = &Pixels[(size_t(y) * Width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    uint8_t AlphaAt(int x, int y) const { return Pixels[(size_t(y) * Width + x) * 4 + 3]; }
};
bool DecodeRgba8(const Bytes& file, Rgba8Image& image, std::string& error);

// The colour the component shows for a colour as libpng decodes it: every
// channel through the image's gamma table.
inline Rgb Displayed(const TPNGObject& png, Rgb decoded) {
    return {png.GammaLut[decoded.R], png.GammaLut[decoded.G], png.GammaLut[decoded.B]};
}

// ---------------------------------------------------------------- images
Bytes ReadFileBytes(const std::string& path);
std::string SuitePath(const std::string& name);
// The names of the PngSuite's valid files (the broken "x" files left out).
std::vector<std::string> ValidSuiteFiles();
void ReadPng(TPNGObject& png, const Bytes& bytes);

// Palette and tRNS bodies.
Bytes PaletteBody(const std::vector<Rgb>& colors);

// ---------------------------------------------------------------- bitmaps
// The background pattern: a different colour at nearly every position, so
// that a pixel taken from the wrong place shows.
Rgb PatternAt(int x, int y);
// A 24-bit bitmap filled with the pattern.
std::unique_ptr<TBitmap> PatternBitmap(int width, int height);
// A 24-bit bitmap filled with one colour.
std::unique_ptr<TBitmap> SolidBitmap(int width, int height, Rgb color);
// Pixel (x, y) of a 24-bit bitmap, read from its rows.
Rgb BitmapPixel(TBitmap& bitmap, int x, int y);
// Every pixel of a bitmap as read through its canvas (any pixel format).
std::vector<Rgb> CanvasPixels(TBitmap& bitmap);

// Fails the test when it ends with more or fewer live GDI objects or DCs
// than it started with.
class GdiBalanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    int Objects_ = 0;
    int DCs_ = 0;
};

}  // namespace rendertest
