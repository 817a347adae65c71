/*
 * Rebuilds a PNG object as an empty 8-bit image by appending its chunks in file order.
 */
#include "app/png_build.h"

namespace {

TChunk* AppendChunk(TPNGObject& png, const TChunkClassInfo& chunkClass) {
    TChunk* chunk = chunkClass.Create(&png);
    png.ChunkList->Append(chunk);
    return chunk;
}

}  // namespace

TChunkIHDR* MakeEmptyPng(TPNGObject& png, uint32_t width, uint32_t height, uint8_t colorType,
                         uint32_t gammaValue) {
    png.RemoveAllChunks();  // also makes both gamma tables the identity
    auto* header = static_cast<TChunkIHDR*>(AppendChunk(png, TChunkIHDR::ClassInfo));
    header->Width = width;
    header->Height = height;
    header->BitDepth = 8;
    header->ColorType = colorType;
    header->CompressionMethod = 0;
    header->FilterMethod = 0;
    header->InterlaceMethod = 0;
    png.SetInterlaceOnWrite(0);
    // Comes after the fields above, which describe the image to allocate.
    header->AllocateImage();
    // The PNG standard wants gAMA before the image data, so it is appended ahead of IDAT.
    if (gammaValue != 0) static_cast<TChunkgAMA*>(AppendChunk(png, TChunkgAMA::ClassInfo))->SetGammaValue(gammaValue);
    AppendChunk(png, TChunkIDAT::ClassInfo);
    AppendChunk(png, TChunkIEND::ClassInfo);
    return header;
}
