// The chunk-class registry: which class reads a chunk of a given type.
#include <cstring>

#include "png/pngimage.h"

// Maps a chunk's four type bytes to the class that creates its object. Registration appends one
// cell per class to a shared list, made on first use; creation scans that list in order and falls
// back to TChunk. Classes must therefore be registered before chunks of their types are created,
// and releasing the registry brings back the fallback for every type.
TPNGPointerList* ChunkRegistry = nullptr;

namespace {
// A registered class, with its type code as one 32-bit word where the code
// has four characters, so that looking up a type compares one word per class.
struct TClassCell {
    explicit TClassCell(TChunkClass chunkClass) : ChunkClass(chunkClass) {
        const char* code = chunkClass->TypeCode();
        FourCharacters = std::strlen(code) == 4;
        if (FourCharacters) std::memcpy(&Code, code, 4);
    }
    // Both words are filled by memcpy from bytes in the same order, so equality holds on any byte
    // order and type needs no alignment.
    bool Matches(const uint8_t type[4]) const {
        if (!FourCharacters) return ChunkTypeIs(type, ChunkClass->TypeCode());
        uint32_t word;
        std::memcpy(&word, type, 4);
        return word == Code;
    }

    TChunkClass ChunkClass;
    bool FourCharacters = false;
    uint32_t Code = 0;
};
}  // namespace

// Duplicates are not checked: of two classes with the same type code, the one registered first is
// found.
void RegisterChunkClass(TChunkClass chunkClass) {
    if (!ChunkRegistry) ChunkRegistry = new TPNGPointerList(nullptr);
    ChunkRegistry->Append(new TClassCell(chunkClass));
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
    // Null lets a second release return at once and a later registration start a new list.
    ChunkRegistry = nullptr;
}

TChunk* CreateChunkForType(TPNGObject* owner, const uint8_t type[4]) {
    TChunkClass chunkClass = &TChunk::ClassInfo;
    if (ChunkRegistry) {
        for (uint32_t i = 0; i < ChunkRegistry->ItemCount(); ++i) {
            const TClassCell* cell = static_cast<TClassCell*>(ChunkRegistry->ItemAt(int32_t(i)));
            if (cell->Matches(type)) {
                chunkClass = cell->ChunkClass;
                break;
            }
        }
    }
    TChunk* chunk = chunkClass->Create(owner);
    // Set whichever class was chosen, so a TChunk fallback still carries the requested type.
    for (int i = 0; i < 4; ++i) chunk->ChunkType[i] = type[i];
    return chunk;
}
