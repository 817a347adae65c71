// Drawing a PNG onto a canvas: the transparency kind, and the opaque and
// colour-keyed paths (the blended path is in render_blended.cpp).
#include <cstdlib>

#include "png/pngimage.h"
#include "png/storage_access.h"

TTransparencyKind TPNGObject::TransparencyKind() const {
    const TChunkIHDR* header = HeaderChunk();
    const TChunktRNS* transparency = FindChunk<TChunktRNS>(this);
    switch (header->ColorType) {
        case 0:  // grey
        case 2:  // RGB
            return transparency ? tkColorKey : tkOpaque;
        case 3:  // indexed
            if (!transparency) return tkOpaque;
            return transparency->IsColorKey ? tkColorKey : tkPerPixel;
        case 4:  // grey with alpha
        case 6:  // RGB with alpha
            return tkPerPixel;
        default:
            return tkOpaque;
    }
}

TColor TPNGObject::TransparentColorValue() const {
    const TChunktRNS* transparency = FindChunk<TChunktRNS>(this);
    return transparency ? transparency->KeyColor() : 0;
}

bool TPNGObject::IsTransparent() const { return TransparencyKind() != tkOpaque; }

void TPNGObject::RenderTo(TCanvas* canvas, const TRect& rect) {
    // An empty image, or a header whose read failed before the storage was
    // made, draws nothing.
    TChunkIHDR* header = HeaderWithStorage(this);
    if (header == nullptr) return;

    HDC dc = canvas->Handle();
    switch (TransparencyKind()) {
        case tkColorKey:
            RenderColorKeyed(dc, header->ImageBits, header->BitmapInfo(),
                             COLORREF(ColorToRGB(TransparentColorValue())), rect);
            break;
        case tkPerPixel:
            RenderBlended(dc, rect);
            break;
        case tkOpaque:
            StretchDIBits(dc, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, 0, 0,
                          int(header->Width), int(header->Height), header->ImageBits,
                          header->BitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
            break;
    }
}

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
