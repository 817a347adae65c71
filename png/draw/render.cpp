// Drawing a PNG onto a canvas: the transparency kind, and the choice of the
// opaque path (one scaled transfer, here), the colour-keyed path
// (render_colorkey.cpp) and the blended path (render_blended.cpp).
#include "png/pngimage.h"
#include "png/core/storage_access.h"

TTransparencyKind TPNGObject::TransparencyKind() const {
    const TChunkIHDR* header = HeaderChunk();
    const TChunktRNS* transparency = FindChunk<TChunktRNS>(this);
    switch (header->ColorType) {
        case ctGray:
        case ctRgb:
            return transparency ? tkColorKey : tkOpaque;
        case ctPalette:
            if (!transparency) return tkOpaque;
            return transparency->IsColorKey ? tkColorKey : tkPerPixel;
        case ctGrayAlpha:
        case ctRgba:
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
