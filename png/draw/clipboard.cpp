// The clipboard, which only knows bitmaps: a PNG leaves and arrives as one.
#include <memory>

#include "png/pngimage.h"
#include "png/core/storage_access.h"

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
