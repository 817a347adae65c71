// Drawing with a colour key: the pixels of the key colour leave the
// background as it is.
#include <algorithm>
#include <cstdlib>

#include "png/pngimage.h"

namespace {

// A memory DC with a bitmap selected, both released on every way out.
class TScratchDC {
public:
    TScratchDC(HDC like, HBITMAP bitmap) : DC_(CreateCompatibleDC(like)), Bitmap_(bitmap) {
        Previous_ = SelectObject(DC_, Bitmap_);
    }
    ~TScratchDC() {
        SelectObject(DC_, Previous_);
        DeleteObject(Bitmap_);
        DeleteDC(DC_);
    }
    TScratchDC(const TScratchDC&) = delete;
    TScratchDC& operator=(const TScratchDC&) = delete;
    HDC Handle() const { return DC_; }

private:
    HDC DC_;
    HBITMAP Bitmap_;
    HGDIOBJ Previous_;
};

// The part of the destination that lands on the DC's bitmap: only it can
// be seen. A rectangle of negative extent covers the pixels from its first
// coordinate backwards and shows the image mirrored, as a stretch does.
TRect VisiblePart(HDC dc, const TRect& rect) {
    BITMAP surface = {};
    if (GetObjectA(GetCurrentObject(dc), int(sizeof surface), &surface) == 0) return TRect{0, 0, 0, 0};
    const int left = rect.Right < rect.Left ? rect.Right + 1 : rect.Left;
    const int right = rect.Right < rect.Left ? rect.Left + 1 : rect.Right;
    const int top = rect.Bottom < rect.Top ? rect.Bottom + 1 : rect.Top;
    const int bottom = rect.Bottom < rect.Top ? rect.Top + 1 : rect.Bottom;
    return TRect{std::max(left, 0), std::max(top, 0), std::min(right, int(surface.bmWidth)),
                 std::min(bottom, int(std::abs(surface.bmHeight)))};
}

}  // namespace

// The key colour's pixels are cut out with a monochrome mask: the
// background survives under the key pixels, the image is OR-ed in
// everywhere else. Everything is built for the visible part of the
// destination only: the image stretched to the whole rectangle and clipped
// to that part, its mask (1 where a pixel shows the key), the background
// kept under the mask, the image blackened under it, and the two OR-ed.
// Each destination pixel thus shows the image pixel that the stretch puts
// there, or the background where that pixel is the key colour: what masks
// built at the full destination size give, at the cost of what can be seen.
// The image storage is never modified.
void RenderColorKeyed(HDC dc, const uint8_t* bits, const BITMAPINFO* info, COLORREF key, const TRect& rect) {
    const TRect visible = VisiblePart(dc, rect);
    const int width = visible.Right - visible.Left, height = visible.Bottom - visible.Top;
    if (width <= 0 || height <= 0) return;
    const int srcWidth = std::abs(info->bmiHeader.biWidth);
    const int srcHeight = std::abs(info->bmiHeader.biHeight);

    TScratchDC image(dc, CreateCompatibleBitmap(dc, width, height));
    TScratchDC mask(dc, CreateBitmap(width, height, 1, 1, nullptr));
    TScratchDC inverseMask(dc, CreateBitmap(width, height, 1, 1, nullptr));
    TScratchDC work(dc, CreateCompatibleBitmap(dc, width, height));

    // The image at the destination's scale, in the device's format.
    StretchDIBits(image.Handle(), rect.Left - visible.Left, rect.Top - visible.Top, rect.Right - rect.Left,
                  rect.Bottom - rect.Top, 0, 0, srcWidth, srcHeight, bits, info, DIB_RGB_COLORS, SRCCOPY);
    // Colour to monochrome: pixels of the background colour become 1.
    const COLORREF oldBackground = SetBkColor(image.Handle(), key);
    BitBlt(mask.Handle(), 0, 0, width, height, image.Handle(), 0, 0, SRCCOPY);
    SetBkColor(image.Handle(), oldBackground);
    // 1 where the image shows.
    BitBlt(inverseMask.Handle(), 0, 0, width, height, mask.Handle(), 0, 0, NOTSRCCOPY);
    // The background, kept only under the key pixels (mask 1 = white).
    BitBlt(work.Handle(), 0, 0, width, height, dc, visible.Left, visible.Top, SRCCOPY);
    BitBlt(work.Handle(), 0, 0, width, height, mask.Handle(), 0, 0, SRCAND);
    // The key pixels of the image turn black, then the image is OR-ed in.
    BitBlt(image.Handle(), 0, 0, width, height, inverseMask.Handle(), 0, 0, SRCAND);
    BitBlt(work.Handle(), 0, 0, width, height, image.Handle(), 0, 0, SRCPAINT);
    BitBlt(dc, visible.Left, visible.Top, width, height, work.Handle(), 0, 0, SRCCOPY);
}
