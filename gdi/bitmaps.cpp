// Creating bitmaps and describing them: DIB sections, device bitmaps,
// monochrome bitmaps, their colour tables.
#include <algorithm>
#include <cstring>

#include "gdi/dibinfo.h"
#include "gdi/objects.h"

using namespace gdi;

namespace {

// A bitmap of the one colour device format: 32 bits, top-down, B,G,R,X.
GdiBitmap* NewDeviceBitmap(int width, int height) { return NewBitmap(width, height, 32, 4); }

GdiBitmap* NewMonochromeBitmap(int width, int height) {
    // Rows are padded to 2 bytes here, not 4: a width of 17 takes 17 bits, which round up to a
    // stride of 4 bytes.
    GdiBitmap* bitmap = NewBitmap(width, height, 1, 2);
    if (bitmap) {
        // GdiBitmap::View passes this flag on only for device views. It makes a blit use the DC's
        // colours instead of the table, which a 1-bit DIB section, left without the flag, does not
        // do.
        bitmap->monochrome = true;
        bitmap->table = StandardTable(1);
    }
    return bitmap;
}

// A device bitmap compatible with the DC: monochrome when the DC's selected
// bitmap is monochrome, colour otherwise. Zero sizes give the stock 1×1
// monochrome bitmap, as on Windows.
GdiBitmap* NewCompatibleBitmap(GdiDeviceContext* dc, int width, int height) {
    // A zero paired with a negative size still fails. The stock bitmap is shared, so callers have
    // to recognise it before they fill or delete what they get.
    if (width == 0 || height == 0) return (width < 0 || height < 0) ? nullptr : StockBitmap();
    if (dc->bitmap && dc->bitmap->monochrome) return NewMonochromeBitmap(width, height);
    return NewDeviceBitmap(width, height);
}

// The caller must have clamped start and count to the table, as nothing is checked here. Rgb holds
// blue in its low byte: 0x112233 gives blue 0x33, green 0x22, red 0x11.
void ToRgbQuads(const std::vector<Rgb>& table, UINT start, UINT count, RGBQUAD* out) {
    for (UINT i = 0; i < count; ++i) {
        const Rgb c = table[start + i];
        out[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
}

// The DIB section selected into the DC, if it has a colour table.
GdiBitmap* SelectedTableBitmap(HDC dc) {
    GdiDeviceContext* context = AsDC(dc);
    if (!context || !context->bitmap || !context->bitmap->dibSection || context->bitmap->bitCount > 8)
        return nullptr;
    return context->bitmap;
}

}  // namespace

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
    // Cleared before the checks, so that each failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    DibFormat format;
    // A null DC is accepted; one that is given must be live, but plays no further part.
    // ParseDibInfo comes last because it fills format, which is needed only once the other
    // arguments hold.
    if ((dc && !AsDC(dc)) || usage != DIB_RGB_COLORS || section || !ParseDibInfo(info, format))
        return nullptr;
    // DIB rows are padded to 4 bytes: 3 pixels of 24 bits are 9 bytes, stored in 12.
    GdiBitmap* bitmap = NewBitmap(format.width, format.height, format.bitCount, 4);
    if (!bitmap) return nullptr;
    bitmap->dibSection = true;
    bitmap->topDown = format.topDown;
    bitmap->table = std::move(format.table);
    // The caller gets the bitmap's own memory, not a copy. It belongs to the bitmap and goes with
    // it in DeleteObject.
    if (bits) *bits = bitmap->bits;
    return bitmap;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    GdiDeviceContext* context = AsDC(dc);
    if (!context || !header || header->biWidth < 0) return nullptr;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    GdiBitmap* bitmap = NewCompatibleBitmap(context, header->biWidth, height);
    // SetDIBits refuses the stock bitmap and returns 0, so without this test a zero-sized request
    // with CBM_INIT would end as a failure.
    if (!bitmap || bitmap == StockBitmap() || !(init & CBM_INIT)) return bitmap;
    // The pixels are read in the format of info, not of header. If info describes fewer rows than
    // the bitmap has, the others stay zero.
    if (!bits || SetDIBits(dc, bitmap, 0, UINT(height), bits, info, usage) == 0) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (planes != 1 || (bitCount != 1 && bitCount != 32)) return nullptr;
    if (width == 0 || height == 0) return (width < 0 || height < 0) ? nullptr : StockBitmap();
    GdiBitmap* bitmap = bitCount == 1 ? NewMonochromeBitmap(width, height) : NewDeviceBitmap(width, height);
    // Copies the bitmap's full memory, so bits must hold that many bytes with the same row
    // padding: a 10×3 monochrome bitmap takes 2 bytes a row, 6 in all.
    if (bitmap && bits) std::memcpy(bitmap->bits, bits, size_t(bitmap->ByteSize()));
    return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    GdiDeviceContext* context = AsDC(dc);
    return context ? NewCompatibleBitmap(context, width, height) : nullptr;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer) {
    if (GdiPalette* palette = AsPalette(object)) {
        if (!buffer) return int(sizeof(WORD));
        if (size < int(sizeof(WORD))) return 0;
        const WORD count = WORD(palette->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return int(sizeof(WORD));
    }
    GdiBitmap* bitmap = AsBitmap(object);
    if (!bitmap) return 0;
    // A null buffer asks for the size needed; the answer is that of BITMAP even for a DIB section.
    if (!buffer) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;

    BITMAP bm{};
    bm.bmWidth = bitmap->width;
    bm.bmHeight = bitmap->height;
    bm.bmWidthBytes = LONG(bitmap->stride);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(bitmap->bitCount);
    bm.bmBits = bitmap->dibSection ? bitmap->bits : nullptr;
    // The buffer size picks the structure: a DIB section asked for with less room than DIBSECTION
    // is described by the plain BITMAP.
    if (!bitmap->dibSection || size < int(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &bm, sizeof bm);
        return int(sizeof(BITMAP));
    }
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = bitmap->width;
    ds.dsBmih.biHeight = bitmap->topDown ? -bitmap->height : bitmap->height;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = WORD(bitmap->bitCount);
    ds.dsBmih.biCompression = BI_RGB;
    ds.dsBmih.biSizeImage = DWORD(bitmap->ByteSize());
    ds.dsBmih.biClrUsed = DWORD(bitmap->table.size());
    std::memcpy(buffer, &ds, sizeof ds);
    return int(sizeof(DIBSECTION));
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
    GdiBitmap* bitmap = SelectedTableBitmap(dc);
    if (!bitmap || !colors || start >= bitmap->table.size()) return 0;
    // The check of start above keeps this unsigned subtraction from wrapping. With 16 entries,
    // start 10 and count 20, 6 entries are copied.
    count = std::min<UINT>(count, UINT(bitmap->table.size()) - start);
    ToRgbQuads(bitmap->table, start, count, colors);
    return count;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
    GdiBitmap* bitmap = SelectedTableBitmap(dc);
    if (!bitmap || !colors || start >= bitmap->table.size()) return 0;
    count = std::min<UINT>(count, UINT(bitmap->table.size()) - start);
    // Only the table changes; pixels keep their indices and so take on the new colours. The
    // reserved byte is dropped.
    for (UINT i = 0; i < count; ++i)
        bitmap->table[start + i] = colors[i].rgbBlue | (Rgb(colors[i].rgbGreen) << 8) | (Rgb(colors[i].rgbRed) << 16);
    return count;
}

// Unlike GetObjectA, this gives the pixel pointer of device bitmaps too.
void* GdiBitmapMemory(HBITMAP handle) {
    GdiBitmap* bitmap = AsBitmap(handle);
    return bitmap ? bitmap->bits : nullptr;
}

// With null colors only the entry count is returned, so a caller can size its array first.
UINT GdiStandardColorTable(UINT bitCount, RGBQUAD* colors) {
    const std::vector<Rgb>& table = StandardTable(int(bitCount));
    if (colors) ToRgbQuads(table, 0, UINT(table.size()), colors);
    return UINT(table.size());
}
