// Helpers for the bitmap, canvas and clipboard tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "toolkit/graphics.h"

// Fails the test when it ends with more or fewer live GDI objects or DCs
// than it started with.
class GdiLeakCheck : public ::testing::Test {
protected:
    void SetUp() override {
        objects_ = GdiLiveObjectCount();
        dcs_ = GdiLiveDCCount();
    }
    void TearDown() override {
        EXPECT_EQ(GdiLiveObjectCount(), objects_) << "GDI objects leaked or freed twice";
        EXPECT_EQ(GdiLiveDCCount(), dcs_) << "device contexts leaked";
    }

private:
    int objects_ = 0;
    int dcs_ = 0;
};

// The colours of every pixel, row by row from the top, read through the canvas.
inline std::vector<TColor> PixelsOf(TBitmap& bitmap) {
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Canvas()->Pixel(x, y));
    return pixels;
}

// A width × height bitmap of the format whose pixel (x, y) is colours[(x + y) % n].
inline void Paint(TBitmap& bitmap, int width, int height, TPixelFormat format, const std::vector<TColor>& colours) {
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.Canvas()->SetPixel(x, y, colours[size_t(x + y) % colours.size()]);
}
