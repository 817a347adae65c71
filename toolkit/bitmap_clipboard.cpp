// A bitmap's clipboard format: CF_BITMAP, a bitmap handle.
#include "toolkit/bitmap_image.h"

using namespace bitmap_detail;

// Passes bitmaps to and from the clipboard as copies: loading keeps a duplicate, so the caller's
// handle stays the caller's, and saving hands out a new bitmap and palette for the receiver to
// free.
void TBitmap::LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE) {
    if (format != CF_BITMAP || !data) throw EInvalidGraphic(SUnknownClipboardFormat);
    SetHandle(DuplicateImage(static_cast<HBITMAP>(data)));
}

void TBitmap::SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) {
    format = CF_BITMAP;
    data = nullptr;
    palette = nullptr;
    if (GetEmpty()) return;
    // Held by an owner until the last line, so that a failed buffer allocation below frees the
    // copy.
    OwnedBitmap copy(DuplicateImage(Image_->Handle));
    if (HPALETTE own = GetPalette()) {
        // A palette of the caller's own, with the same entries.
        std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
        auto* logical = reinterpret_cast<LOGPALETTE*>(buffer.data());
        logical->palVersion = 0x300;
        logical->palNumEntries = WORD(GetPaletteEntries(own, 0, 256, logical->palPalEntry));
        palette = CreatePalette(logical);
    }
    data = copy.Release();
}
