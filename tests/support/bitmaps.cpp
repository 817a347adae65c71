/*
 * Fills 24-bit bitmaps by writing a colour function's result into each scan line, and reads pixels
 * back in two ways. BitmapPixel takes three raw bytes from the row, so it fits 24-bit bitmaps
 * only. PixelsOf asks the canvas instead, and CanvasPixels converts what PixelsOf returns.
 */
#include "support/bitmaps.h"

namespace testsupport {

// The casts keep each sum modulo 256: at (10, 2) red is 370 + 22 + 3 = 395, stored as 139.
Rgb PatternAt(int x, int y) {
    return {uint8_t(x * 37 + y * 11 + 3), uint8_t(y * 53 + x * 5 + 7), uint8_t(x * y * 3 + 91)};
}

namespace {

// A 24-bit bitmap whose pixel (x, y) is colorAt(x, y).
template <class ColorAt>
std::unique_ptr<TBitmap> Bitmap24(int width, int height, ColorAt colorAt) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) {
            const Rgb c = colorAt(x, y);
            // Samples lie in the order blue, green, red, so pixel 2 fills bytes 6 to 8.
            row[3 * x] = c.B;
            row[3 * x + 1] = c.G;
            row[3 * x + 2] = c.R;
        }
    }
    return bitmap;
}

}  // namespace

std::unique_ptr<TBitmap> PatternBitmap(int width, int height) { return Bitmap24(width, height, PatternAt); }

std::unique_ptr<TBitmap> SolidBitmap(int width, int height, Rgb color) {
    return Bitmap24(width, height, [color](int, int) { return color; });
}

Rgb BitmapPixel(TBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
    return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

std::vector<TColor> PixelsOf(TBitmap& bitmap) {
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Canvas()->Pixel(x, y));
    return pixels;
}

std::vector<Rgb> CanvasPixels(TBitmap& bitmap) {
    std::vector<Rgb> pixels;
    for (TColor color : PixelsOf(bitmap)) pixels.push_back(RgbOf(color));
    return pixels;
}

}  // namespace testsupport
