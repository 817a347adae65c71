// The header chunk and the image storage it owns: a bottom-up DIB section
// with its memory device context and 256-entry colour table, and a top-down
// alpha plane for the colour types with alpha.
#include <cstdlib>
#include <cstring>

#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunkIHDR, TChunk);

namespace {

uint32_t ReadBe32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

void WriteBe32(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

// Bits per pixel of the bitmap for a colour type and bit depth; 0 when the
// combination has no layout.
uint16_t BitmapBitCount(uint8_t colorType, uint8_t bitDepth) {
    if (!IsValidColorFormat(colorType, bitDepth)) return 0;
    if (colorType == 2 || colorType == 6) return 24;
    switch (bitDepth) {
        case 1: return 1;
        case 2:
        case 4: return 4;
        default: return 8;  // 8, and 16 reduced to its most significant byte
    }
}

}  // namespace

bool IsValidColorFormat(uint8_t colorType, uint8_t bitDepth) {
    switch (colorType) {
        case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

TChunkIHDR::~TChunkIHDR() { ReleaseImage(); }

bool TChunkIHDR::ReadBody(TStream* stream, const uint8_t type[4], int32_t length) {
    if (!TChunk::ReadBody(stream, type, length)) return false;
    if (PayloadSize < 13) OwnerImage->Fail<EPngInvalidIHDR>(EPngCorruptIhdrText);

    Width = ReadBe32(Payload);
    Height = ReadBe32(Payload + 4);
    BitDepth = Payload[8];
    ColorType = Payload[9];
    CompressionMethod = Payload[10];
    FilterMethod = Payload[11];
    InterlaceMethod = Payload[12];

    if (Width > 65535 || Height > 65535) OwnerImage->Fail<EPNGSizeExceeds>(EPngSizeExceedsText);
    if (CompressionMethod != 0) OwnerImage->Fail<EPNGUnknownCompression>(EPngCompressionSchemeText);
    if (InterlaceMethod > 1) OwnerImage->Fail<EPNGUnknownInterlace>(EPngInterlaceSchemeText);
    // Refused here, so that no storage is made and no pixel decoded.
    if (!IsValidColorFormat(ColorType, BitDepth))
        OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);

    OwnerImage->SetInterlaceOnWrite(InterlaceMethod);
    AllocateImage();
    return true;
}

bool TChunkIHDR::WriteBody(TStream* stream) {
    // The storage holds 2-bit images as 4-bit pixels, and so they are written.
    if (BitDepth == 2) BitDepth = 4;
    ResizePayload(13);
    WriteBe32(Payload, Width);
    WriteBe32(Payload + 4, Height);
    Payload[8] = BitDepth;
    Payload[9] = ColorType;
    Payload[10] = CompressionMethod;
    Payload[11] = FilterMethod;
    Payload[12] = OwnerImage->InterlaceOnWrite;
    return WriteFramed(stream);
}

void TChunkIHDR::CopyFrom(TChunk* source) {
    if (!source->ClassType()->InheritsFrom(&TChunkIHDR::ClassInfo))
        OwnerImage->Fail<EPngError>(EPngChunksMustBeCompatibleText);
    const TChunkIHDR* from = static_cast<const TChunkIHDR*>(source);
    Width = from->Width;
    Height = from->Height;
    BitDepth = from->BitDepth;
    ColorType = from->ColorType;
    CompressionMethod = from->CompressionMethod;
    FilterMethod = from->FilterMethod;
    InterlaceMethod = from->InterlaceMethod;
    AllocateImage();

    if (ImageBits && from->ImageBits)
        std::memcpy(ImageBits, from->ImageBits, size_t(RowStride) * Height);
    if (AlphaPlane && from->AlphaPlane) std::memcpy(AlphaPlane, from->AlphaPlane, size_t(Width) * Height);
    std::memcpy(DibInfo.bmiColors, from->DibInfo.bmiColors, sizeof(DibInfo.bmiColors));
}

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

    const bool hasAlpha = ColorType == 4 || ColorType == 6;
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
