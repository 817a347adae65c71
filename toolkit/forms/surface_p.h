// Inside the window classes: the drawing surface of a windowed control, a
// 32-bit top-down DIB section selected into a memory device context.
#pragma once

#include <cstdint>

#include "gdi/wingdi.h"
#include "toolkit/classes.h"

class TSurface {
public:
    TSurface();
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // Makes a new section of the size (its pixels undefined until rendered);
    // the device context stays the same.
    void Resize(int width, int height);

    HDC DC() const { return DC_; }
    // Rows top-down, Width() * 4 bytes each: blue, green, red, unused.
    uint8_t* Bits() const { return Bits_; }
    int Width() const { return Width_; }
    int Height() const { return Height_; }
    TRect Rect() const { return TRect{0, 0, Width_, Height_}; }

private:
    HDC DC_ = nullptr;
    HBITMAP Bitmap_ = nullptr;
    HGDIOBJ Previous_ = nullptr;
    uint8_t* Bits_ = nullptr;
    int Width_ = 0;
    int Height_ = 0;
};

// A 32-bit top-down DIB section in a memory DC of its own, for one drawing
// operation; released when it goes out of scope.
class TScratchBitmap {
public:
    TScratchBitmap(int width, int height);
    ~TScratchBitmap();
    TScratchBitmap(const TScratchBitmap&) = delete;
    TScratchBitmap& operator=(const TScratchBitmap&) = delete;

    HDC DC() const { return DC_; }
    uint8_t* Bits() const { return Bits_; }

private:
    HDC DC_ = nullptr;
    HBITMAP Bitmap_ = nullptr;
    HGDIOBJ Previous_ = nullptr;
    uint8_t* Bits_ = nullptr;
};

// The intersection of two rectangles; empty (all zero) when they do not meet.
TRect IntersectRects(const TRect& a, const TRect& b);
inline bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
