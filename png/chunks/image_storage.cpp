// The image storage owned by the header chunk: a bottom-up DIB section with
// its memory device context and 256-entry colour table, and a top-down
// alpha plane for the colour types with alpha.
#include <cstring>

#include "png/pngimage.h"

namespace {

// Bits per pixel of the bitmap for a colour type and bit depth; 0 when the
// combination has no layout.
uint16_t BitmapBitCount(uint8_t colorType, uint8_t bitDepth) {
    if (!IsValidColorFormat(colorType, bitDepth)) return 0;
    if (IsTrueColor(colorType)) return 24;
    switch (bitDepth) {
        case 1: return 1;
        case 2:
        case 4: return 4;
        default: return 8;  // 8, and 16 reduced to its most significant byte
    }
}

}  // namespace

TChunkIHDR::~TChunkIHDR() { ReleaseImage(); }

void TChunkIHDR::AllocateImage() {
    std::memset(&DibInfo, 0, sizeof(DibInfo));
    ReleaseImage();

    const uint16_t bitCount = BitmapBitCount(ColorType, BitDepth);
    if (bitCount == 0) {
        // No layout exists for this combination: no storage is made.
        OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);
    }
    UsesColorTable = bitCount != 24;
    BITMAPINFOHEADER& info = DibInfo.bmiHeader;
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = LONG(Width);
    info.biHeight = LONG(Height);
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biCompression = BI_RGB;
    RowStride = int32_t((uint32_t(bitCount) * Width + 31) / 32 * 4);

    const bool hasAlpha = HasAlphaChannel(ColorType);
    const uint64_t bitmapBytes = uint64_t(uint32_t(RowStride)) * Height;
    const uint64_t alphaBytes = hasAlpha ? uint64_t(Width) * Height : 0;
    if (bitmapBytes + alphaBytes > MaxImageStorageBytes)
        OwnerImage->Fail<EPNGSizeExceeds>(EPngStorageTooLargeText);

    MemoryDC = CreateCompatibleDC(nullptr);
    // An image without pixels (width or height 0) gets no pixel memory.
    if (bitmapBytes > 0) {
        if (hasAlpha) AlphaPlane = static_cast<uint8_t*>(GdiAllocateZeroed(size_t(alphaBytes)));
        void* bits = nullptr;
        if (MemoryDC && (AlphaPlane || !hasAlpha))
            DibHandle = CreateDIBSection(MemoryDC, BitmapInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!MemoryDC || !DibHandle || !bits || (hasAlpha && !AlphaPlane)) {
            ReleaseImage();
            OwnerImage->Fail<EPNGOutMemory>(EPngOutOfResourcesText);
        }
        // The DIB section comes zero-filled.
        ImageBits = static_cast<uint8_t*>(bits);
    }

    if (OwnerImage->PaletteHandle) {
        DeleteObject(OwnerImage->PaletteHandle);
        OwnerImage->PaletteHandle = nullptr;
    }
}

void TChunkIHDR::ReleaseImage() {
    if (DibHandle) DeleteObject(DibHandle);
    if (MemoryDC) DeleteDC(MemoryDC);
    GdiFreeBlock(AlphaPlane);
    DibHandle = nullptr;
    MemoryDC = nullptr;
    AlphaPlane = nullptr;
    ImageBits = nullptr;
}
