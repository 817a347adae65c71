// The drawing surfaces of windowed controls and scratch bitmaps.
#include "toolkit/forms/surface_p.h"

#include <algorithm>

#include "toolkit/sysutils.h"

namespace {

// A 32-bit top-down section of at least 1 x 1 pixels.
HBITMAP CreateSection(HDC dc, int width, int height, uint8_t** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Clamping keeps a real pixel behind every size, so a 0 x 0 request still yields a 1 x 1
    // section and a usable pointer.
    info.bmiHeader.biWidth = std::max(width, 1);
    // The negative height asks for top-down rows: 20 is passed as -20, and the memory then starts
    // at the top row.
    info.bmiHeader.biHeight = -std::max(height, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (bitmap == nullptr || memory == nullptr) {
        if (bitmap) DeleteObject(bitmap);
        throw EOutOfResources(SOutOfResources);
    }
    *bits = static_cast<uint8_t*>(memory);
    return bitmap;
}

}  // namespace

TRect IntersectRects(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    // Rectangles that lie apart give crossed edges: spans 0..10 and 20..30 yield Left 20, Right
    // 10. Touching ones count as empty too.
    if (IsEmptyRect(r)) return TRect{};
    return r;
}

// ---------------------------------------------------------------- surface
TSurface::TSurface() {
    DC_ = CreateCompatibleDC(nullptr);
    if (DC_ == nullptr) throw EOutOfResources(SOutOfResources);
    try {
        Bitmap_ = CreateSection(DC_, 1, 1, &Bits_);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the DC is released here.
        DeleteDC(DC_);
        throw;
    }
    Previous_ = SelectObject(DC_, Bitmap_);
}

TSurface::~TSurface() {
    // A bitmap must not be deleted while it is selected, so the DC gets its original one back
    // first.
    SelectObject(DC_, Previous_);
    DeleteObject(Bitmap_);
    DeleteDC(DC_);
}

void TSurface::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    uint8_t* bits = nullptr;
    // Creation is the step that can throw, so it comes before the old section is touched. Earlier
    // Bits() pointers die with that section.
    HBITMAP bitmap = CreateSection(DC_, width, height, &bits);
    SelectObject(DC_, bitmap);
    DeleteObject(Bitmap_);
    Bitmap_ = bitmap;
    Bits_ = bits;
    Width_ = width;
    Height_ = height;
}

// ---------------------------------------------------------------- scratch
TScratchBitmap::TScratchBitmap(int width, int height) {
    DC_ = CreateCompatibleDC(nullptr);
    if (DC_ == nullptr) throw EOutOfResources(SOutOfResources);
    try {
        Bitmap_ = CreateSection(DC_, width, height, &Bits_);
    } catch (...) {
        DeleteDC(DC_);
        throw;
    }
    Previous_ = SelectObject(DC_, Bitmap_);
}

TScratchBitmap::~TScratchBitmap() {
    SelectObject(DC_, Previous_);
    DeleteObject(Bitmap_);
    DeleteDC(DC_);
}
