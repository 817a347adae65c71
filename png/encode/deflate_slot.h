// One slot of the block deflate: a block's input (behind the dictionary
// that primes it), its output, and the zlib and libdeflate states that
// deflate it. The slots of the last image written are kept for the next
// one, so that a large image's writing does not start by mapping and
// clearing fresh memory. Internal to the PNG component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <zlib.h>

struct TDeflateSlot {
    uint64_t Index = 0;
    bool InUse = false;  // holds a block not yet handed to the sink
    // The dictionary (the input just before the block), then the block's input.
    uint8_t* Input = nullptr;
    size_t InputCapacity = 0;
    size_t Dictionary = 0;
    size_t Bytes = 0;
    size_t Target = 0;  // the block's size; 0 until decided
    bool Last = false;
    uint8_t* Output = nullptr;
    size_t OutputCapacity = 0;
    // Written by the thread that deflates the block, before it is marked done.
    size_t OutputBytes = 0;
    uint32_t Adler = 1;  // of the block's input
    int Result = Z_OK;
    // How the block is deflated: by libdeflate, or by zlib alone.
    bool Libdeflate = false;
    z_stream Zlib = {};
    bool ZlibReady = false;
    // libdeflate's compressor, and zlib's inflater with room for its output
    // to find where each piece's stream ends: made by the worker on the
    // first block libdeflate takes (none for an image zlib deflates alone).
    struct libdeflate_compressor* Compressor = nullptr;
    z_stream Inflater = {};
    bool InflaterReady = false;
    uint8_t* Scratch = nullptr;

    TDeflateSlot() = default;
    ~TDeflateSlot();
    TDeflateSlot(const TDeflateSlot&) = delete;
    TDeflateSlot& operator=(const TDeflateSlot&) = delete;
};

// The slots of one block deflate: SlotCount of them, made for one deflate level.
struct TDeflateSlots {
    std::unique_ptr<TDeflateSlot[]> Slots;
    unsigned Count = 0;
    uint8_t Level = 0;
};

// Input and output buffers larger than this are freed when an image's
// writing ends; smaller ones are kept with their slot.
constexpr size_t KeptSlotBufferBytes = size_t(2) << 20;

// The slots kept from the last image written at this level, or, where
// there are none (or they were made for another level, and are then
// freed), `count` new ones.
TDeflateSlots TakeDeflateSlots(unsigned count, uint8_t level);
// Keeps the slots for the next image, their buffers over KeptSlotBufferBytes
// freed first; where slots are kept already (another image was written
// at the same time), frees them instead. The slots must be idle.
void KeepDeflateSlots(TDeflateSlots slots);
// The input and output buffer bytes of the kept slots (for tests).
size_t KeptDeflateBufferBytes();
// Frees the kept slots.
void FreeKeptDeflateSlots();
