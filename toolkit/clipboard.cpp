// The clipboard: one bitmap (and its palette) held in memory, or in a window
// system's clipboard when a backend is plugged in.
#include "toolkit/clipbrd.h"

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}

TClipboard::~TClipboard() { Clear(); }

// Takes the graphic's clipboard data; a picture gives its graphic's.
void TClipboard::Assign(TPersistent* source) {
    if (auto* picture = dynamic_cast<TPicture*>(source)) source = picture->Graphic();
    auto* graphic = dynamic_cast<TGraphic*>(source);
    if (!graphic) {
        TPersistent::Assign(source);
        return;
    }
    uint16_t format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    graphic->SaveToClipboardFormat(format, data, palette);
    SetAsHandle(format, data, palette);
}

// Fills a graphic (or a picture, with a new bitmap) from the clipboard's bitmap.
void TClipboard::AssignTo(TPersistent* dest) {
    Refresh();
    if (auto* picture = dynamic_cast<TPicture*>(dest)) {
        if (!Bitmap_) throw EInvalidGraphic(SUnknownClipboardFormat);
        TBitmap bitmap;
        bitmap.LoadFromClipboardFormat(CF_BITMAP, Bitmap_, Palette_);
        picture->SetGraphic(&bitmap);
        return;
    }
    if (auto* graphic = dynamic_cast<TGraphic*>(dest)) {
        if (!Bitmap_) throw EInvalidGraphic(SUnknownClipboardFormat);
        graphic->LoadFromClipboardFormat(CF_BITMAP, Bitmap_, Palette_);
        return;
    }
    TPersistent::AssignTo(dest);
}

bool TClipboard::HasFormat(uint16_t format) const {
    Refresh();
    if (format == CF_BITMAP) return Bitmap_ != nullptr;
    if (format == CF_PALETTE) return Palette_ != nullptr;
    return false;
}

void TClipboard::Clear() {
    if (Bitmap_) DeleteObject(Bitmap_);
    if (Palette_) DeleteObject(Palette_);
    Bitmap_ = nullptr;
    Palette_ = nullptr;
}

// A bitmap replaces the clipboard's content and goes to the backend too.
void TClipboard::SetAsHandle(uint16_t format, HANDLE data, HPALETTE palette) {
    if (format == CF_BITMAP) {
        Clear();
        Bitmap_ = static_cast<HBITMAP>(data);
        Palette_ = palette;
        if (Backend_ && Bitmap_) Backend_->PutBitmap(Bitmap_);
    } else if (format == CF_PALETTE) {
        if (Palette_) DeleteObject(Palette_);
        Palette_ = static_cast<HPALETTE>(data);
    } else {
        throw EInvalidGraphic(SUnknownClipboardFormat);
    }
}

HANDLE TClipboard::GetAsHandle(uint16_t format) const {
    Refresh();
    if (format == CF_BITMAP) return Bitmap_;
    if (format == CF_PALETTE) return Palette_;
    return nullptr;
}

void TClipboard::SetBackend(std::unique_ptr<TClipboardBackend> backend) { Backend_ = std::move(backend); }

// With a backend, the window system's clipboard is the truth: fetch its
// bitmap, which may have come from another program. Palettes do not travel
// through the backend.
void TClipboard::Refresh() const {
    if (!Backend_) return;
    HBITMAP fresh = Backend_->TakeBitmap();
    if (Bitmap_) DeleteObject(Bitmap_);
    if (Palette_) DeleteObject(Palette_);
    Bitmap_ = fresh;
    Palette_ = nullptr;
}
