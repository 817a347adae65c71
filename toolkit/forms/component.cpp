// Components with owners, and fonts.
#include <algorithm>

#include "toolkit/forms/controls.h"

// Keeps the ownership tree: a component joins its owner's list when constructed and leaves it in
// its destructor, so one deleted by hand is not deleted again by its owner. Font setters end in
// Changed, which tells the listener even when the value is the same.
TComponent::TComponent(TComponent* owner) : Owner_(owner) {
    if (Owner_) Owner_->Components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (Owner_) {
        auto& list = Owner_->Components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void TComponent::DestroyComponents() {
    // Each component takes itself off the list as it goes.
    while (!Components_.empty()) {
        // Read afresh on every pass, since BeforeDestruction or a destructor may free or add other
        // components.
        TComponent* last = Components_.back();
        last->BeforeDestruction();
        delete last;
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : Components_)
        if (c->Name() == name) return c;
    return nullptr;
}

// ---------------------------------------------------------------- font
void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        Name_ = font->Name_;
        Height_ = font->Height_;
        Color_ = font->Color_;
        Style_ = font->Style_;
        // One notification after all four fields are copied, so the listener never sees a
        // half-assigned font.
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& name) {
    Name_ = name;
    Changed();
}

void TFont::SetHeight(int height) {
    Height_ = height;
    Changed();
}

void TFont::SetColor(TColor color) {
    Color_ = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    Style_ = style;
    Changed();
}
