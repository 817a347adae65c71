// Helpers for the bitmap, canvas and clipboard tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "support/bitmaps.h"
#include "support/gdi_balance.h"
#include "toolkit/graphics.h"

using GdiLeakCheck = testsupport::GdiBalanceTest;
using testsupport::PixelsOf;

// A width × height bitmap of the format whose pixel (x, y) is colours[(x + y) % n].
inline void Paint(TBitmap& bitmap, int width, int height, TPixelFormat format, const std::vector<TColor>& colours) {
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.Canvas()->SetPixel(x, y, colours[size_t(x + y) % colours.size()]);
}
