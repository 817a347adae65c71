// Drawing with a colour key: the pixels of the key colour leave the
// background as it is.
#include <cstdlib>

#include "png/pngimage.h"

// The key colour's pixels are cut out with two monochrome masks built at the
// destination size: the background survives under the key pixels, the image
// is OR-ed in everywhere else. The image storage is never modified: the
// transfers work on a device-dependent copy of it.
void RenderColorKeyed(HDC dc, const uint8_t* bits, const BITMAPINFO* info, COLORREF key,
                      const TRect& rect) {
    const int dstWidth = rect.Right - rect.Left;
    const int dstHeight = rect.Bottom - rect.Top;
    const int srcWidth = std::abs(info->bmiHeader.biWidth);
    const int srcHeight = std::abs(info->bmiHeader.biHeight);

    HDC imageDC = CreateCompatibleDC(dc);
    HGDIOBJ oldImage = SelectObject(
        imageDC, CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS));

    HDC maskDC = CreateCompatibleDC(dc);
    HDC inverseMaskDC = CreateCompatibleDC(dc);
    HDC workDC = CreateCompatibleDC(dc);
    HGDIOBJ oldInverseMask = SelectObject(inverseMaskDC, CreateBitmap(dstWidth, dstHeight, 1, 1, nullptr));
    HGDIOBJ oldMask = SelectObject(maskDC, CreateBitmap(dstWidth, dstHeight, 1, 1, nullptr));
    HGDIOBJ oldWork = SelectObject(workDC, CreateCompatibleBitmap(dc, dstWidth, dstHeight));

    // Colour to monochrome: pixels of the background colour become 1.
    COLORREF oldBackground = SetBkColor(imageDC, key);
    StretchBlt(maskDC, 0, 0, dstWidth, dstHeight, imageDC, 0, 0, srcWidth, srcHeight, SRCCOPY);
    SetBkColor(imageDC, oldBackground);

    // 1 where the image shows.
    BitBlt(inverseMaskDC, 0, 0, dstWidth, dstHeight, maskDC, 0, 0, NOTSRCCOPY);
    // The background, kept only under the key pixels (mask 1 = white).
    BitBlt(workDC, 0, 0, dstWidth, dstHeight, dc, rect.Left, rect.Top, SRCCOPY);
    BitBlt(workDC, 0, 0, dstWidth, dstHeight, maskDC, 0, 0, SRCAND);
    // The key pixels of the image copy turn black, then the image is OR-ed in.
    StretchBlt(imageDC, 0, 0, srcWidth, srcHeight, inverseMaskDC, 0, 0, dstWidth, dstHeight, SRCAND);
    StretchBlt(workDC, 0, 0, dstWidth, dstHeight, imageDC, 0, 0, srcWidth, srcHeight, SRCPAINT);
    BitBlt(dc, rect.Left, rect.Top, dstWidth, dstHeight, workDC, 0, 0, SRCCOPY);

    DeleteObject(SelectObject(inverseMaskDC, oldInverseMask));
    DeleteObject(SelectObject(maskDC, oldMask));
    DeleteObject(SelectObject(workDC, oldWork));
    DeleteObject(SelectObject(imageDC, oldImage));
    DeleteDC(workDC);
    DeleteDC(inverseMaskDC);
    DeleteDC(maskDC);
    DeleteDC(imageDC);
}
