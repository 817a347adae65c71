// Drawing a bitmap onto a canvas, stretched, optionally leaving out the
// pixels of its transparent colour.
#include "toolkit/bitmap_image.h"

using namespace bitmap_detail;

namespace {

// The destination AND NOT the source.
constexpr DWORD DestAndNotSource = 0x00220326;

HBITMAP NewColourBitmap(int width, int height) { return CreateFormatBitmap(pfDevice, width, height, {}); }

// Draws the image of source (width × height) into rect of dest, leaving the
// pixels of colour key out: a monochrome mask of the key pixels cuts the
// image out of a copy of the background, all at the rectangle's size.
void DrawColourKeyed(HDC dest, const TRect& rect, HDC source, int width, int height, COLORREF key) {
    const int w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0) return;
    OwnedBitmap maskBitmap(Require(CreateBitmap(w, h, 1, 1, nullptr)));
    OwnedBitmap imageBitmap(NewColourBitmap(w, h));
    OwnedBitmap workBitmap(NewColourBitmap(w, h));
    {
        ScopedMemoryDc mask(maskBitmap.Get()), image(imageBitmap.Get()), work(workBitmap.Get());
        // 1 where the image shows the key colour.
        const COLORREF oldBackground = SetBkColor(source, key);
        StretchBlt(mask.Handle(), 0, 0, w, h, source, 0, 0, width, height, SRCCOPY);
        SetBkColor(source, oldBackground);
        // The image with its key pixels black (the mask turns into white and
        // black by the fresh DC's colours).
        StretchBlt(image.Handle(), 0, 0, w, h, source, 0, 0, width, height, SRCCOPY);
        BitBlt(image.Handle(), 0, 0, w, h, mask.Handle(), 0, 0, DestAndNotSource);
        // The background where the key is, black elsewhere, then the image over it.
        BitBlt(work.Handle(), 0, 0, w, h, dest, rect.Left, rect.Top, SRCCOPY);
        BitBlt(work.Handle(), 0, 0, w, h, mask.Handle(), 0, 0, SRCAND);
        BitBlt(work.Handle(), 0, 0, w, h, image.Handle(), 0, 0, SRCPAINT);
        BitBlt(dest, rect.Left, rect.Top, w, h, work.Handle(), 0, 0, SRCCOPY);
    }
}

}  // namespace

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (!canvas || GetEmpty()) return;
    const Image& image = *Image_;
    if (!GetTransparent()) {
        StretchBlt(canvas->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), ImageDc(), 0, 0, image.Width,
                   image.Height, SRCCOPY);
        return;
    }
    DrawColourKeyed(canvas->Handle(), rect, ImageDc(), image.Width, image.Height,
                    COLORREF(ColorToRGB(TransparentColor())) & 0xFFFFFF);
}
