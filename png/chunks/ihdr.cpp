// The header chunk: the image's size and format, read, checked, written
// and copied. It owns the image storage (image_storage.cpp).
#include <cstring>
#include <new>

#include "png/core/bytes.h"
#include "png/core/kept_block.h"
#include "png/core/storage_access.h"
#include "png/pngimage.h"

CHUNK_CLASS_DEFINE(TChunkIHDR, TChunk);

namespace {
// Header objects of classes derived from TChunkIHDR may be larger; none is
// kept beyond this.
constexpr size_t MaxKeptHeaderBytes = 4096;
thread_local TKeptBlock KeptHeader;
}  // namespace

void* TChunkIHDR::operator new(size_t bytes) {
    size_t held = 0;
    void* memory = KeptHeader.Take(bytes, held);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void TChunkIHDR::operator delete(void* memory, size_t bytes) {
    if (memory) KeptHeader.Return(memory, bytes, MaxKeptHeaderBytes);
}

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
    const TChunkIHDR* from = CopySource(this, source);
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
