// The image behind a TBitmap and the GDI helpers its files share. Private to
// the toolkit's bitmap files.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/graphics.h"

struct TBitmap::Image {
    HBITMAP Handle = nullptr;  // null while Width or Height is 0
    TPixelFormat Format = pfDevice;
    int Width = 0;
    int Height = 0;
    uint8_t* Bits = nullptr;  // pixel memory of Handle
    int64_t Stride = 0;
    bool TopDown = true;
    HPALETTE Palette = nullptr;  // made on demand for formats with a colour table
    HDC Dc = nullptr;            // see TBitmap::ImageDc
    HGDIOBJ DcStock = nullptr;   // the bitmap that Dc came with
};

namespace bitmap_detail {

// Bits per pixel of a format: pfDevice 32, pf15bit and pf16bit 16 (5-5-5),
// pfCustom 0.
int BitCountOf(TPixelFormat format);
// The format of a DIB section of that bit count; pfCustom for others.
TPixelFormat FormatOfBitCount(int bitCount);

typedef std::vector<RGBQUAD> ColorTable;
// The table a new bitmap of that bit count gets (empty above 8 bits).
ColorTable StandardTable(int bitCount);
// The colour table of the DIB section selected into dc (empty if none).
ColorTable TableOf(HDC dc);

// Raises EOutOfResources when a GDI object could not be made.
HBITMAP Require(HBITMAP bitmap);

// A new bitmap of the format: a bottom-up DIB section with the colour table
// (a standard one when table is empty), or a device bitmap for pfDevice.
// Its pixels are zero. Raises EOutOfResources.
HBITMAP CreateFormatBitmap(TPixelFormat format, int width, int height, const ColorTable& table);

// The image selected into source (width × height) converted to the format.
// An indexed target keeps the source's colour table when it fits, else gets
// the exact colours of the image when there are few enough of them, else a
// standard table with each pixel mapped to its nearest entry.
HBITMAP ConvertImage(HDC source, int width, int height, TPixelFormat format);

// A copy of a bitmap in its own format, colour table and orientation.
HBITMAP DuplicateImage(HBITMAP bitmap);

// A bitmap owned until released: frees it when an error leaves early.
class OwnedBitmap {
public:
    explicit OwnedBitmap(HBITMAP bitmap) : Bitmap_(bitmap) {}
    ~OwnedBitmap() {
        if (Bitmap_) DeleteObject(Bitmap_);
    }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    HBITMAP Get() const { return Bitmap_; }
    HBITMAP Release() {
        HBITMAP b = Bitmap_;
        Bitmap_ = nullptr;
        return b;
    }

private:
    HBITMAP Bitmap_;
};

// A memory DC with a bitmap selected for the length of a scope; the bitmap
// is not freed with it. Raises EOutOfResources when no DC can be made.
class ScopedMemoryDc {
public:
    explicit ScopedMemoryDc(HBITMAP bitmap);
    ~ScopedMemoryDc();
    ScopedMemoryDc(const ScopedMemoryDc&) = delete;
    ScopedMemoryDc& operator=(const ScopedMemoryDc&) = delete;
    HDC Handle() const { return Dc_; }

private:
    HDC Dc_;
    HGDIOBJ Old_;
};

}  // namespace bitmap_detail
