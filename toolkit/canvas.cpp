// TCanvas: drawing operations on a device context.
#include "toolkit/graphics.h"

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    const int width = graphic->Width(), height = graphic->Height();
    const TRect rect = Bounds(x, y, width, height);
    // Its far corner beyond the range of int: the rectangle would be clamped.
    if (width < 0 || height < 0 || rect.Width() != width || rect.Height() != height) return;
    graphic->Draw(this, rect);
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(this, rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    if (!canvas) return;
    StretchBlt(Handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), canvas->Handle(), source.Left, source.Top,
               source.Width(), source.Height(), CopyMode);
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    FillSolidRect(Handle_, rect.Left, rect.Top, rect.Right, rect.Bottom, COLORREF(ColorToRGB(BrushColor)) & 0xFFFFFF);
    Changed();
}

// The pixel's colour; -1 (CLR_INVALID) outside the surface.
TColor TCanvas::Pixel(int x, int y) { return TColor(GetPixel(Handle_, x, y)); }

void TCanvas::SetPixel(int x, int y, TColor color) {
    ::SetPixel(Handle_, x, y, COLORREF(ColorToRGB(color)) & 0xFFFFFF);
    Changed();
}
