// Small helpers shared by the chunks, drawing, conversion and pixel access:
// finding a chunk of a class in an image's list, reaching the pixels only
// where they exist (a header whose read failed has no storage), and the
// colours and cells of the storage.
#pragma once

#include "png/pngimage.h"

// The first chunk of the class (or of a class derived from it), or null.
template <class ChunkClass>
ChunkClass* FindChunk(const TPNGObject* image) {
    return static_cast<ChunkClass*>(image->ChunkList->FindByClass(&ChunkClass::ClassInfo));
}

// The source of a chunk's copy as a chunk of the target's class; EPngError
// when it is of another class.
template <class ChunkClass>
ChunkClass* CopySource(const ChunkClass* target, TChunk* source) {
    if (!source->ClassType()->InheritsFrom(&ChunkClass::ClassInfo))
        target->OwnerImage->template Fail<EPngError>(EPngChunksMustBeCompatibleText);
    return static_cast<ChunkClass*>(source);
}

// The header of an image that holds pixels; null when there is no header or
// the header has no storage.
inline TChunkIHDR* HeaderWithStorage(const TPNGObject* image) {
    if (!image->HasHeader()) return nullptr;
    TChunkIHDR* header = image->HeaderChunk();
    return header->HasStorage() ? header : nullptr;
}

// A TColor (0x00BBGGRR) from its three channels.
inline TColor ColorFromRgb(uint8_t red, uint8_t green, uint8_t blue) {
    return TColor(uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16));
}

// A TColor from a colour-table entry read as 0x00RRGGBB.
inline TColor ColorFromEntry(uint32_t entry) {
    return ColorFromRgb(uint8_t(entry >> 16), uint8_t(entry >> 8), uint8_t(entry));
}

// A 2-bit grey sample s widens to the 4-bit cell 5 * s, so that the
// 16-entry grey ramp (entry i = 17 * i) shows it as 85 * s, its true level.
constexpr uint8_t Gray2CellFactor = 5;
