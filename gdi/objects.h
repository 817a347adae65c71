// The objects behind GDI handles: bitmaps, palettes and device contexts, and
// the registry that tells live handles from stale ones. Private to the gdi
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/pixels.h"
#include "gdi/wingdi.h"

struct GdiObject {
    enum class Kind { Bitmap, Palette };
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    const Kind kind;
};

struct GdiBitmap : GdiObject {
    GdiBitmap() : GdiObject(Kind::Bitmap) {}
    ~GdiBitmap() override;

    int width = 0;
    int height = 0;
    int bitCount = 0;
    int64_t stride = 0;
    bool topDown = true;
    bool dibSection = false;
    bool monochrome = false;  // a monochrome device bitmap
    uint8_t* bits = nullptr;  // owned
    std::vector<gdi::Rgb> table;  // colour table (DIB sections up to 8 bits, monochrome)
    int selectCount = 0;      // device contexts it is selected into

    int64_t ByteSize() const { return stride * height; }
    // The pixels as a transfer sees them; with asDevice false a monochrome
    // bitmap is a plain 1-bit surface with a black and white table.
    gdi::PixelView View(bool asDevice = true) const;
};

struct GdiPalette : GdiObject {
    GdiPalette() : GdiObject(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct GdiDeviceContext {
    bool screen = false;           // the screen: a colour device that ignores drawing
    GdiBitmap* bitmap = nullptr;   // the selected bitmap (memory DCs)
    COLORREF background = RGB(255, 255, 255);
    COLORREF text = RGB(0, 0, 0);
};

namespace gdi {

// Largest pixel memory one bitmap may have.
constexpr int64_t MaxBitmapBytes = int64_t(1) << 30;

// The 1×1 monochrome bitmap selected into every new memory DC.
GdiBitmap* StockBitmap();

// A new bitmap with zeroed pixel memory, or null when the size is absurd or
// the memory cannot be had. rowAlign is 4 for DIBs and 32-bit device bitmaps,
// 2 for monochrome bitmaps. The bitmap is registered as a live object.
GdiBitmap* NewBitmap(int width, int height, int bitCount, int rowAlign);

// Zeroed memory for pixels, freed with FreeBlock (never free()). Large blocks
// are recycled: see objects.cpp.
void* AllocateZeroed(size_t bytes);
void FreeBlock(void* memory);

// Registry of live handles.
void Register(GdiObject* object);
void Register(GdiDeviceContext* dc);
GdiBitmap* AsBitmap(HGDIOBJ handle);  // the stock bitmap included
GdiPalette* AsPalette(HGDIOBJ handle);
GdiDeviceContext* AsDC(HDC dc);

}  // namespace gdi
