// 24-bit bitmaps with a known background for the drawing and conversion
// tests to draw onto, and bitmaps read back pixel by pixel.
#pragma once

#include <memory>
#include <vector>

#include "support/rgb.h"
#include "toolkit/graphics.h"

namespace testsupport {

// The background pattern: a different colour at nearly every position, so
// that a pixel taken from the wrong place shows.
Rgb PatternAt(int x, int y);
// A 24-bit bitmap filled with the pattern.
std::unique_ptr<TBitmap> PatternBitmap(int width, int height);
// A 24-bit bitmap filled with one colour.
std::unique_ptr<TBitmap> SolidBitmap(int width, int height, Rgb color);
// Pixel (x, y) of a 24-bit bitmap, read from its rows.
Rgb BitmapPixel(TBitmap& bitmap, int x, int y);

// Every pixel of a bitmap (any pixel format) read through its canvas, row
// by row from the top: as TColor, and as Rgb.
std::vector<TColor> PixelsOf(TBitmap& bitmap);
std::vector<Rgb> CanvasPixels(TBitmap& bitmap);

}  // namespace testsupport
