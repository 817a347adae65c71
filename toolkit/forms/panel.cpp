// Panels.
#include <QPainter>

#include "toolkit/forms/qt_p.h"

namespace {

// Fills the part of r inside clip, so that a partial repaint leaves the pixels around it alone;
// nothing is drawn when they don't meet.
void FillClipped(HDC dc, const TRect& r, const TRect& clip, COLORREF color) {
    TRect part = IntersectRects(r, clip);
    if (!IsEmptyRect(part)) FillSolidRect(dc, part.Left, part.Top, part.Right, part.Bottom, color);
}

// A one-pixel bevel ring just inside r.
void PaintBevel(HDC dc, const TRect& r, const TRect& clip, TPanelBevel bevel) {
    if (bevel == bvNone) return;
    COLORREF light = ColorToRGB(clBtnHighlight);
    COLORREF dark = ColorToRGB(clBtnShadow);
    // Light on the top and left makes the ring look raised; any other bevel that gets here has the
    // colours swapped and looks sunken.
    COLORREF topLeft = bevel == bvRaised ? light : dark;
    COLORREF bottomRight = bevel == bvRaised ? dark : light;
    FillClipped(dc, TRect{r.Left, r.Top, r.Right, r.Top + 1}, clip, topLeft);
    FillClipped(dc, TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, clip, topLeft);
    // Filled after the top and left edges, so the bottom-left and top-right corner pixels, which
    // both pairs cover, take this colour.
    FillClipped(dc, TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, clip, bottomRight);
    FillClipped(dc, TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, clip, bottomRight);
}

// A negative amount shrinks: -1 turns (0, 0, 100, 40) into (1, 1, 99, 39).
TRect Inflated(const TRect& r, int by) { return TRect{r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

}  // namespace

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
    BevelOuter_ = bevel;
    Invalidate();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
    BevelInner_ = bevel;
    Invalidate();
}

void TPanel::PaintWindow(TPaintContext& context) {
    TWinControl::PaintWindow(context);
    TRect r = ClientRect();
    PaintBevel(context.DC, r, context.Clip, BevelOuter_);
    // Steps past the pixel the outer ring used; without an outer bevel the inner one sits on the
    // panel's edge.
    if (BevelOuter_ != bvNone) r = Inflated(r, -1);
    PaintBevel(context.DC, r, context.Clip, BevelInner_);
    if (BevelInner_ != bvNone) r = Inflated(r, -1);
    if (Caption().empty()) return;
    QPainter painter(context.Image);
    painter.setClipRect(QRect(context.Clip.Left, context.Clip.Top, context.Clip.Width(), context.Clip.Height()));
    painter.setFont(ToQFont(Font()));
    painter.setPen(ToQColor(Enabled() ? Font()->Color() : clGrayText));
    painter.drawText(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(Caption()));
}
