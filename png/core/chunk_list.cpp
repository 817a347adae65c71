// The growable pointer lists: the chunk list of an image and the registry.
#include <cstdlib>
#include <cstring>

#include "png/pngimage.h"

// Keeps untyped pointers in one realloc'ed array; slots opened by growth stay null until PutItemAt
// fills them, and indexes out of range read as null or are ignored. The destructor here frees the
// array, not the items, so RemoveAllChunks deletes the chunks first.
TPNGPointerList::TPNGPointerList(TPNGObject* owner) : ListOwner_(owner) {}

TPNGPointerList::~TPNGPointerList() { std::free(ItemStore); }

void TPNGPointerList::SetItemCount(uint32_t count) {
    if (count == 0) {
        std::free(ItemStore);
        ItemStore = nullptr;
    } else {
        void** store = static_cast<void**>(std::realloc(ItemStore, size_t(count) * sizeof(void*)));
        // A failed realloc leaves the old block valid, and ItemStore still points to it.
        if (!store) throw EOutOfMemory(SOutOfMemory);
        for (uint32_t i = ItemCount_; i < count; ++i) store[i] = nullptr;
        ItemStore = store;
    }
    ItemCount_ = count;
}

void TPNGPointerList::Append(void* item) {
    SetItemCount(ItemCount_ + 1);
    PutItemAt(int32_t(ItemCount_ - 1), item);
}

void* TPNGPointerList::ItemAt(int32_t index) const {
    if (index < 0 || uint32_t(index) >= ItemCount_) return nullptr;
    return ItemStore[index];
}

void TPNGPointerList::PutItemAt(int32_t index, void* item) {
    if (index < 0 || uint32_t(index) >= ItemCount_) return;
    ItemStore[index] = item;
}

void* TPNGPointerList::RemoveItem(void* item) {
    // Searching from the end removes the last of several equal entries.
    for (uint32_t i = ItemCount_; i-- > 0;) {
        if (ItemStore[i] != item) continue;
        std::memmove(ItemStore + i, ItemStore + i + 1, (ItemCount_ - i - 1) * sizeof(void*));
        --ItemCount_;  // the store keeps its size
        return item;
    }
    return nullptr;
}

TChunk* TPNGList::FindByClass(TChunkClass chunkClass) const {
    for (uint32_t i = 0; i < ItemCount(); ++i) {
        TChunk* chunk = ItemAt(int32_t(i));
        // Empty slots occur while a stream is being read, since the list grows ahead of the
        // chunks.
        if (chunk && chunk->ClassType()->InheritsFrom(chunkClass)) return chunk;
    }
    return nullptr;
}
