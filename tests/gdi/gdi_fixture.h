// Helpers for the GDI tests: bitmaps selected into their own memory DC, a
// BITMAPINFO with a full colour table, and the fixture that fails a test
// that leaves GDI objects or DCs behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gdi/wingdi.h"
#include "support/gdi_balance.h"

struct FullBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// height > 0: bottom-up; < 0: top-down. The table gives the first entries;
// the others are black.
inline FullBitmapInfo MakeInfo(int width, int height, int bitCount, const std::vector<COLORREF>& table = {}) {
    FullBitmapInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitCount);
    info.header.biCompression = BI_RGB;
    for (size_t i = 0; i < table.size() && i < 256; ++i)
        info.colors[i] = RGBQUAD{GetBValue(table[i]), GetGValue(table[i]), GetRValue(table[i]), 0};
    return info;
}

inline int Stride(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

// A bitmap selected into a memory DC of its own; both die with the object.
class SelectedBitmap {
public:
    explicit SelectedBitmap(HBITMAP bitmap) : bitmap_(bitmap), dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, bitmap_);
    }
    ~SelectedBitmap() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    COLORREF Get(int x, int y) const { return GetPixel(dc_, x, y); }
    void Set(int x, int y, COLORREF c) const { SetPixel(dc_, x, y, c); }
    void Fill(COLORREF c, int width, int height) const { FillSolidRect(dc_, 0, 0, width, height, c); }

private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
};

// Holds the bits pointer so that it is set before SelectedBitmap is built.
struct DibBits {
    void* bits_ = nullptr;
};

// A DIB section selected into its own DC, with access to its memory.
class TestDib : private DibBits, public SelectedBitmap {
public:
    TestDib(int width, int height, int bitCount, const std::vector<COLORREF>& table = {})
        : DibBits(), SelectedBitmap(Create(MakeInfo(width, height, bitCount, table), &bits_)),
          width_(width), height_(height < 0 ? -height : height) {}

    uint8_t* bits() const { return static_cast<uint8_t*>(bits_); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static HBITMAP Create(const FullBitmapInfo& info, void** bits) {
        return CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, bits, nullptr, 0);
    }
    int width_;
    int height_;
};

using GdiTest = testsupport::GdiBalanceTest;
