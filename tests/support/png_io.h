// The component's image read from bytes and written to bytes, and the
// chunks it holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/bytes.h"

namespace testsupport {

// Reads the bytes into the image (replacing what it held); errors pass through.
void ReadPng(TPNGObject& png, const Bytes& bytes);
// A new image read from the bytes.
std::unique_ptr<TPNGObject> LoadPng(const Bytes& file);
// The bytes the image writes.
Bytes WritePng(TPNGObject& png);
// The types of the image's chunks, in list order.
std::vector<std::string> ChunkTypes(const TPNGObject& png);
// The image's first chunk of the class (or of a class derived from it), or null.
template <class ChunkClass>
ChunkClass* FindChunk(const TPNGObject& png) {
    return static_cast<ChunkClass*>(png.ChunkList->FindByClass(&ChunkClass::ClassInfo));
}
// The data of the frame a chunk writes; fails the test unless that is one
// whole frame of the type with a correct CRC.
Bytes WrittenChunkData(TChunk& chunk, const std::string& type);

}  // namespace testsupport
