/*
 * Passes PNG data between byte vectors and the component through a temporary TMemoryStream, and
 * takes a written chunk apart with ParseChunks to check its framing.
 */
#include "support/png_io.h"

#include <gtest/gtest.h>

#include "support/chunk_parser.h"
#include "support/memory_stream.h"

namespace testsupport {

void ReadPng(TPNGObject& png, const Bytes& bytes) {
    TMemoryStream stream;
    FillStream(stream, bytes);
    png.ReadFromStream(&stream);
}

std::unique_ptr<TPNGObject> LoadPng(const Bytes& file) {
    auto png = std::make_unique<TPNGObject>();
    ReadPng(*png, file);
    return png;
}

Bytes WritePng(TPNGObject& png) {
    TMemoryStream stream;
    png.WriteToStream(&stream);
    return StreamBytes(stream);
}

std::vector<std::string> ChunkTypes(const TPNGObject& png) {
    std::vector<std::string> types;
    // The length 4 is passed explicitly, so the type needs no terminating zero behind it.
    for (uint32_t i = 0; i < png.ChunkList->ItemCount(); ++i)
        types.emplace_back(reinterpret_cast<const char*>(png.ChunkList->ItemAt(int32_t(i))->ChunkType), 4);
    return types;
}

Bytes WrittenChunkData(TChunk& chunk, const std::string& type) {
    TMemoryStream out;
    EXPECT_TRUE(chunk.WriteBody(&out));
    bool complete = false;
    // The signature goes in front of the written chunk to give ParseChunks the layout of a file.
    const std::vector<ChunkRecord> chunks = ParseChunks(WithSignature(out.Memory(), size_t(out.Size())), &complete);
    EXPECT_TRUE(complete);
    // The EXPECT checks let the function go on; a wrong count returns here, because chunks[0] may
    // not exist.
    if (chunks.size() != 1) {
        ADD_FAILURE() << "wrote " << chunks.size() << " chunks";
        return {};
    }
    EXPECT_EQ(chunks[0].Type, type);
    EXPECT_TRUE(chunks[0].CrcOk);
    return chunks[0].Data;
}

}  // namespace testsupport
