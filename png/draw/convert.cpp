// Conversion between PNG images and bitmaps: the toolkit's copy protocol in
// both directions, rebuilding a PNG from a GDI bitmap, and the deep copy of
// one PNG object into another.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "png/pngimage.h"
#include "png/core/storage_access.h"

namespace {

// Lends the screen's device context for the length of a scope.
class ScreenDC {
public:
    ScreenDC() : DC_(GetDC(nullptr)) {}
    ~ScreenDC() { ReleaseDC(nullptr, DC_); }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Handle() const { return DC_; }

private:
    HDC DC_;
};

// The bitmap pixel format of a storage bit count; pfCustom when there is none.
TPixelFormat PixelFormatOfBitCount(unsigned bitCount) {
    switch (bitCount) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 24: return pf24bit;
        case 32: return pf32bit;
        default: return pfCustom;
    }
}

// A bitmap holding the image: a device bitmap made from the storage, as the
// toolkit converts it further; where the device format cannot hold an
// image that large (device bitmaps take 32 bits per pixel), a DIB section
// of the storage's own format, which needs no more than the storage. When
// neither can be made the conversion fails with the component's
// out-of-resources error, never with an empty bitmap.
HBITMAP BitmapOfStorage(const TChunkIHDR& header) {
    HBITMAP bitmap;
    {
        ScreenDC screen;
        bitmap = CreateDIBitmap(screen.Handle(), &header.DibInfo.bmiHeader, CBM_INIT, header.ImageBits,
                                header.BitmapInfo(), DIB_RGB_COLORS);
    }
    if (bitmap != nullptr) return bitmap;
    void* bits = nullptr;
    bitmap = CreateDIBSection(nullptr, header.BitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) throw EPNGOutMemory(EPngOutOfResourcesText);
    std::memcpy(bits, header.ImageBits, size_t(header.RowStride) * header.Height);
    return bitmap;
}

// Creates a chunk of the class owned by the image and appends it to its list.
template <class ChunkClass>
ChunkClass* AppendNewChunk(TPNGObject* image) {
    std::unique_ptr<TChunk> chunk(ChunkClass::ClassInfo.Create(image));
    image->ChunkList->Append(chunk.get());
    return static_cast<ChunkClass*>(chunk.release());
}

}  // namespace

void TPNGObject::CopyToBitmap(TPersistent* dest) {
    if (auto* png = dynamic_cast<TPNGObject*>(dest)) {
        png->CopyFromPng(this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    TChunkIHDR* header = HeaderWithStorage(this);
    // A bitmap cannot be made without pixels (no header, or a header whose
    // read failed): the toolkit's conversion error, as for any other target.
    if (bitmap == nullptr || header == nullptr) {
        TGraphic::AssignTo(dest);
        return;
    }

    bitmap->SetHandle(BitmapOfStorage(*header));
    const TPixelFormat format = PixelFormatOfBitCount(header->DibInfo.bmiHeader.biBitCount);
    if (format != pfCustom) bitmap->SetPixelFormat(format);

    // Only a colour key carries over; alpha does not. A bitmap used before
    // keeps no transparency of its previous image.
    if (TransparencyKind() == tkColorKey) {
        bitmap->SetTransparentColor(FindChunk<TChunktRNS>(this)->KeyColor());
        bitmap->SetTransparent(true);
    } else {
        bitmap->SetTransparent(false);
    }
}

void TPNGObject::CopyFrom(TPersistent* source) {
    if (auto* png = dynamic_cast<TPNGObject*>(source)) {
        CopyFromPng(png);
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        ImportBitmapHandle(bitmap->Handle(), bitmap->GetTransparent(),
                           ColorToRGB(bitmap->TransparentColor()));
        return;
    }
    TGraphic::Assign(source);
}

void TPNGObject::ImportBitmapHandle(HBITMAP bitmap, bool transparent, TColor key) {
    BITMAP description = {};
    if (GetObjectA(bitmap, int(sizeof(description)), &description) == 0) {
        // No bitmap behind the handle (an empty TBitmap has none): an empty
        // RGB image, as an empty device bitmap would give.
        description = {};
        description.bmBitsPixel = 24;
    }
    const bool indexed = description.bmBitsPixel < 16;

    RemoveAllChunks();
    TChunkIHDR* header = AppendNewChunk<TChunkIHDR>(this);
    TChunkPLTE* palette = indexed ? AppendNewChunk<TChunkPLTE>(this) : nullptr;
    TChunktRNS* transparency = transparent ? AppendNewChunk<TChunktRNS>(this) : nullptr;
    // The image data is produced from the storage when the PNG is written.
    AppendNewChunk<TChunkIDAT>(this);
    AppendNewChunk<TChunkIEND>(this);

    FillHeaderFromBitmap(header, bitmap, description);
    if (palette != nullptr) palette->EntryCount = int32_t(1) << description.bmBitsPixel;
    // Needs the header and, for an indexed image, the colour table just filled.
    if (transparency != nullptr) transparency->SetKeyColor(key);
}

void FillHeaderFromBitmap(TChunkIHDR* header, HBITMAP bitmap, const BITMAP& description) {
    header->Width = uint32_t(description.bmWidth);
    header->Height = uint32_t(std::abs(description.bmHeight));
    if (description.bmBitsPixel < 16) {
        header->BitDepth = uint8_t(description.bmBitsPixel);
        header->ColorType = ctPalette;
    } else {
        header->BitDepth = 8;
        header->ColorType = ctRgb;
    }
    header->CompressionMethod = 0;
    header->InterlaceMethod = 0;
    header->AllocateImage();
    if (!header->HasStorage()) return;

    // GDI converts the bitmap into the storage's format, rows bottom-up, and
    // fills the colour table for the indexed formats. No gamma is applied.
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, bitmap, 0, header->Height, header->ImageBits,
              reinterpret_cast<BITMAPINFO*>(&header->DibInfo), DIB_RGB_COLORS);
    DeleteDC(dc);
}

void TPNGObject::CopyFromPng(TPNGObject* source) {
    if (source == this) return;  // clearing the list would destroy the source
    InterlaceOnWrite = source->InterlaceOnWrite;
    SetMaxIdatBytes(source->MaxIdatBytes);
    DeflateLevel = source->DeflateLevel;
    EncodeFilters = source->EncodeFilters;

    RemoveAllChunks();
    // Chunks are created and filled in list order, so the header exists
    // before any chunk that reads it copies itself.
    const uint32_t count = source->ChunkList->ItemCount();
    for (uint32_t i = 0; i < count; ++i) {
        TChunk* original = source->ChunkList->ItemAt(int32_t(i));
        if (original == nullptr) continue;
        std::unique_ptr<TChunk> copy(original->ClassType()->Create(this));
        ChunkList->Append(copy.get());
        copy.release()->CopyFrom(original);
    }
}
