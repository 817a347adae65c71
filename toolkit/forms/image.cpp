// Image boxes.
#include "toolkit/forms/qt_p.h"

// Shows the graphic of a picture the control owns. A new picture or layout setting merely
// invalidates the control, and Paint works out the placement afresh.
TImage::TImage(TComponent* owner) : TGraphicControl(owner), Picture_(new TPicture) {
    Picture_->OnChange = [this](TPicture*) { Invalidate(); };
}

TImage::~TImage() {
    Picture_->OnChange = nullptr;
    delete Picture_;
}

void TImage::SetStretch(bool stretch) {
    Stretch_ = stretch;
    Invalidate();
}

void TImage::SetCenter(bool center) {
    Center_ = center;
    Invalidate();
}

void TImage::Paint(TPaintContext& context) {
    TGraphic* graphic = Picture_->Graphic();
    if (graphic == nullptr || graphic->Empty()) return;
    TRect box = BoundsRect();
    TRect dest = box;
    if (!Stretch_) {
        int left = box.Left, top = box.Top;
        if (Center_) {
            // A graphic larger than the box gets a negative offset and is cropped on both sides:
            // 100 wide in a box of 60 starts at -20.
            left += (box.Width() - graphic->Width()) / 2;
            top += (box.Height() - graphic->Height()) / 2;
        }
        dest = Bounds(left, top, graphic->Width(), graphic->Height());
    }
    DrawGraphicClipped(context.DC, graphic, dest, IntersectRects(context.Clip, box), Stretch_);
}
