// Labels.
#include <QPainter>

#include "toolkit/forms/qt_p.h"

// Draws a one-line caption over an optional background. The setters store a value and invalidate,
// and Paint turns the stored values into Qt alignment flags.
TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::SetAlignment(TAlignment alignment) {
    Alignment_ = alignment;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout layout) {
    Layout_ = layout;
    Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
    Transparent_ = transparent;
    Invalidate();
}

void TLabel::Paint(TPaintContext& context) {
    TRect box = BoundsRect();
    TRect clip = IntersectRects(context.Clip, box);
    if (IsEmptyRect(clip)) return;
    // Comes before the caption check, so an opaque label without text still shows its colour.
    if (!Transparent_) FillSolidRect(context.DC, clip.Left, clip.Top, clip.Right, clip.Bottom, ColorToRGB(Color()));
    if (Caption().empty()) return;
    int flags = Qt::TextSingleLine;
    flags |= Alignment_ == taCenter ? Qt::AlignHCenter : Alignment_ == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    flags |= Layout_ == tlCenter ? Qt::AlignVCenter : Layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    QPainter painter(context.Image);
    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    painter.setFont(ToQFont(Font()));
    painter.setPen(ToQColor(Enabled() ? Font()->Color() : clGrayText));
    // Laid out in the whole box, not in the clip, so a partial repaint puts the text exactly where
    // a full one does.
    painter.drawText(QRect(box.Left, box.Top, box.Width(), box.Height()), flags, QString::fromStdString(Caption()));
}
