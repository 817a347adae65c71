// Drawing calls on device contexts: block transfers, DIB stretching, fills
// and single pixels. The screen DC takes every drawing call and shows
// nothing; reading from it gives nothing.
#include <cstddef>
#include <vector>

#include "gdi/dibinfo.h"
#include "gdi/objects.h"
#include "gdi/transfer.h"

using namespace gdi;

namespace {

DcColours ColoursOf(const GdiDeviceContext* src, const GdiDeviceContext* dst) {
    DcColours c;
    c.sourceBackground = RgbFromColorref(src ? src->background : dst->background);
    c.destBackground = RgbFromColorref(dst->background);
    c.destText = RgbFromColorref(dst->text);
    return c;
}

// The raw value that a colour is stored as in a surface: the nearest entry
// of a colour table (black and white for monochrome bitmaps), else the colour.
uint32_t RawOfColour(const PixelView& view, Rgb colour) {
    return view.Indexed() ? uint32_t(NearestIndex(view.table, view.tableSize, colour)) : colour;
}

Rgb ColourOfRaw(const PixelView& view, uint32_t raw) { return view.Indexed() ? view.ColourOfIndex(raw) : raw; }

// The bitmap that drawing on the DC changes: none for the screen, nor for
// the stock bitmap that all fresh memory DCs share.
GdiBitmap* DrawingTarget(GdiDeviceContext* dc) {
    return dc->screen || dc->bitmap == StockBitmap() ? nullptr : dc->bitmap;
}

}  // namespace

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    GdiDeviceContext* d = AsDC(dest);
    if (!d || !RopSupported(rop)) return FALSE;
    GdiDeviceContext* s = nullptr;
    if (RopUsesSource(rop)) {
        s = AsDC(src);
        if (!s) return FALSE;
        if (s->screen) return TRUE;  // the screen's pixels cannot be read back
    }
    GdiBitmap* target = DrawingTarget(d);
    if (!target) return TRUE;
    const PixelView destView = target->View();
    PixelView srcView;
    if (s) srcView = s->bitmap->View();
    return Transfer(destView, x, y, width, height, s ? &srcView : nullptr, srcX, srcY, srcWidth, srcHeight,
                    rop, ColoursOf(s, d))
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

// The source rectangle's y is counted from the top row of the image,
// whatever the DIB's orientation.
int StretchDIBits(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    GdiDeviceContext* d = AsDC(dest);
    DibFormat format;
    if (!d || !bits || usage != DIB_RGB_COLORS || !RopSupported(rop) || !ParseDibInfo(info, format)) return 0;
    GdiBitmap* target = DrawingTarget(d);
    if (!target) return format.height;
    const PixelView srcView = format.View(bits);
    if (!Transfer(target->View(), x, y, width, height, &srcView, srcX, srcY, srcWidth, srcHeight, rop,
                  ColoursOf(nullptr, d)))
        return 0;
    return format.height;
}

BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop) {
    GdiDeviceContext* d = AsDC(dest);
    if (!d || !RopSupported(rop) || RopUsesSource(rop)) return FALSE;
    GdiBitmap* target = DrawingTarget(d);
    if (!target) return TRUE;
    return Transfer(target->View(), x, y, width, height, nullptr, 0, 0, 0, 0, rop, ColoursOf(nullptr, d))
               ? TRUE
               : FALSE;
}

BOOL FillSolidRect(HDC dest, int left, int top, int right, int bottom, COLORREF color) {
    GdiDeviceContext* d = AsDC(dest);
    if (!d) return FALSE;
    GdiBitmap* target = DrawingTarget(d);
    if (!target) return TRUE;
    const PixelView view = target->View(false);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > view.width) right = view.width;
    if (bottom > view.height) bottom = view.height;
    if (left >= right || top >= bottom) return TRUE;
    const std::vector<uint32_t> run(size_t(right - left), RawOfColour(view, RgbFromColorref(color)));
    for (int row = top; row < bottom; ++row) WriteRun(view, row, left, right - left, run.data());
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    GdiDeviceContext* d = AsDC(dc);
    if (!d || d->screen) return CLR_INVALID;
    const PixelView view = d->bitmap->View(false);
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return CLR_INVALID;
    uint32_t raw = 0;
    GatherRow(view, y, &x, 1, &raw);
    return ColorrefFromRgb(ColourOfRaw(view, raw));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    GdiDeviceContext* d = AsDC(dc);
    GdiBitmap* target = d ? DrawingTarget(d) : nullptr;
    if (!target) return CLR_INVALID;
    const PixelView view = target->View(false);
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return CLR_INVALID;
    const uint32_t raw = RawOfColour(view, RgbFromColorref(color));
    WriteRun(view, y, x, 1, &raw);
    // 16-bit pixels hold 5 bits per channel: report what was stored.
    uint32_t stored = 0;
    GatherRow(view, y, &x, 1, &stored);
    return ColorrefFromRgb(ColourOfRaw(view, stored));
}
