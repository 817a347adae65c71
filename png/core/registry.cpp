// The chunk-class registry: which class reads a chunk of a given type.
#include "png/pngimage.h"

TPNGPointerList* ChunkRegistry = nullptr;

namespace {
struct TClassCell {
    TChunkClass ChunkClass;
};
}  // namespace

void RegisterChunkClass(TChunkClass chunkClass) {
    if (!ChunkRegistry) ChunkRegistry = new TPNGPointerList(nullptr);
    ChunkRegistry->Append(new TClassCell{chunkClass});
}

void RegisterStandardChunks() {
    RegisterChunkClass(&TChunkIEND::ClassInfo);
    RegisterChunkClass(&TChunkIHDR::ClassInfo);
    RegisterChunkClass(&TChunkIDAT::ClassInfo);
    RegisterChunkClass(&TChunkPLTE::ClassInfo);
    RegisterChunkClass(&TChunkgAMA::ClassInfo);
    RegisterChunkClass(&TChunktRNS::ClassInfo);
    RegisterChunkClass(&TChunktIME::ClassInfo);
    RegisterChunkClass(&TChunktEXt::ClassInfo);
    RegisterChunkClass(&TChunkzTXt::ClassInfo);
}

void ReleaseChunkRegistry() {
    if (!ChunkRegistry) return;
    for (uint32_t i = 0; i < ChunkRegistry->ItemCount(); ++i)
        delete static_cast<TClassCell*>(ChunkRegistry->ItemAt(int32_t(i)));
    delete ChunkRegistry;
    ChunkRegistry = nullptr;
}

TChunk* CreateChunkForType(TPNGObject* owner, const uint8_t type[4]) {
    TChunkClass chunkClass = &TChunk::ClassInfo;
    if (ChunkRegistry) {
        for (uint32_t i = 0; i < ChunkRegistry->ItemCount(); ++i) {
            TChunkClass candidate = static_cast<TClassCell*>(ChunkRegistry->ItemAt(int32_t(i)))->ChunkClass;
            if (ChunkTypeIs(type, candidate->TypeCode())) {
                chunkClass = candidate;
                break;
            }
        }
    }
    TChunk* chunk = chunkClass->Create(owner);
    for (int i = 0; i < 4; ++i) chunk->ChunkType[i] = type[i];
    return chunk;
}
