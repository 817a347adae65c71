// The clipboard, which only knows bitmaps, and the graphic's palette query.
#include <memory>

#include "png/pngimage.h"
#include "png/storage_access.h"

void TPNGObject::SaveClipboardData(uint16_t& format, HANDLE& data, HPALETTE& palette) {
    auto bitmap = std::make_unique<TBitmap>();
    // Without pixels there is nothing to export: the conversion error that a
    // copy into a bitmap raises.
    if (HeaderWithStorage(this) == nullptr) TGraphic::AssignTo(bitmap.get());

    bitmap->SetWidth(PixelWidth());
    bitmap->SetHeight(PixelHeight());
    // Transparent images are drawn over the new bitmap's initial content.
    RenderTo(bitmap->Canvas(), Rect(0, 0, bitmap->Width(), bitmap->Height()));
    bitmap->SaveToClipboardFormat(format, data, palette);
}

void TPNGObject::LoadClipboardData(uint16_t format, HANDLE data, HPALETTE palette) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromClipboardFormat(format, data, palette);
    ImportBitmapHandle(bitmap->Handle(), false, 0);
}

HPALETTE TPNGObject::MakeGdiPalette() {
    TChunkIHDR* header = HeaderChunk();
    if (!header->HasStorage()) return nullptr;
    if ((header->ColorType == 0 || header->ColorType == 3) && PaletteHandle == nullptr) {
        // A LOGPALETTE of 256 entries, laid out as the variable-length record.
        struct {
            WORD Version;
            WORD EntryCount;
            PALETTEENTRY Entries[256];
        } logical = {0x300, 256, {}};
        // All 256 colour-table entries, whatever the palette's length.
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& entry = header->DibInfo.bmiColors[i];
            logical.Entries[i] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
        }
        PaletteHandle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
    }
    return PaletteHandle;
}
