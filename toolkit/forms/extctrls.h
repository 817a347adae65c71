// Panels and image boxes.
#pragma once

#include "toolkit/forms/controls.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// A coloured window that holds other controls, with optional bevels and a
// centred caption.
class TPanel : public TWinControl {
public:
    TOOLKIT_CLASS_NAME(TPanel)
    explicit TPanel(TComponent* owner);

    TPanelBevel BevelOuter() const { return BevelOuter_; }
    void SetBevelOuter(TPanelBevel bevel);
    TPanelBevel BevelInner() const { return BevelInner_; }
    void SetBevelInner(TPanelBevel bevel);

    void PaintWindow(TPaintContext& context) override;

private:
    TPanelBevel BevelOuter_ = bvRaised;
    TPanelBevel BevelInner_ = bvNone;
};

// Shows a picture: unscaled from its top-left corner and clipped to the box,
// centred when Center is set, scaled to the box when Stretch is set. A new
// picture repaints the box.
class TImage : public TGraphicControl {
public:
    TOOLKIT_CLASS_NAME(TImage)
    explicit TImage(TComponent* owner);
    ~TImage() override;

    TPicture* Picture() { return Picture_; }
    bool Stretch() const { return Stretch_; }
    void SetStretch(bool stretch);
    bool Center() const { return Center_; }
    void SetCenter(bool center);

    void Paint(TPaintContext& context) override;

private:
    TPicture* Picture_;
    bool Stretch_ = false;
    bool Center_ = false;
};
