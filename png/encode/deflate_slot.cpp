// The block deflate's slots, and the one set kept between images.
#include "png/encode/deflate_slot.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "png/encode/encode.h"

#if ALPHAMASK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

TDeflateSlot::~TDeflateSlot() {
    if (ZlibReady) deflateEnd(&Zlib);
    if (InflaterReady) inflateEnd(&Inflater);
#if ALPHAMASK_HAVE_LIBDEFLATE
    if (Compressor) libdeflate_free_compressor(Compressor);
#endif
    std::free(Scratch);
    FreeEncodeBuffer(Input);
    FreeEncodeBuffer(Output);
}

namespace {
// One set for the process, made on first use and never destroyed, so that
// an image written while the process exits still finds it whole.
struct TKeptSlots {
    std::mutex Lock;
    TDeflateSlots Slots;
};

TKeptSlots& Kept() {
    static TKeptSlots* kept = new TKeptSlots;
    return *kept;
}

void FreeLargeBuffer(uint8_t*& buffer, size_t& capacity) {
    if (capacity <= KeptSlotBufferBytes) return;
    FreeEncodeBuffer(buffer);
    capacity = 0;
}
}  // namespace

TDeflateSlots TakeDeflateSlots(unsigned count, uint8_t level) {
    TDeflateSlots slots;
    {
        TKeptSlots& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.Lock);
        slots = std::move(kept.Slots);
        kept.Slots = TDeflateSlots();
    }
    if (slots.Slots && slots.Count == count && slots.Level == level) return slots;
    slots.Slots.reset(new TDeflateSlot[count]);  // the old ones, if any, are freed
    slots.Count = count;
    slots.Level = level;
    return slots;
}

void KeepDeflateSlots(TDeflateSlots slots) {
    if (!slots.Slots) return;
    for (unsigned i = 0; i < slots.Count; ++i) {
        TDeflateSlot& slot = slots.Slots[i];
        FreeLargeBuffer(slot.Input, slot.InputCapacity);
        FreeLargeBuffer(slot.Output, slot.OutputCapacity);
        slot.InUse = false;
    }
    TKeptSlots& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.Lock);
    if (!kept.Slots.Slots) kept.Slots = std::move(slots);
    // else the slots are freed here, as `slots` goes
}

size_t KeptDeflateBufferBytes() {
    TKeptSlots& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.Lock);
    size_t bytes = 0;
    for (unsigned i = 0; i < kept.Slots.Count; ++i)
        bytes += kept.Slots.Slots[i].InputCapacity + kept.Slots.Slots[i].OutputCapacity;
    return bytes;
}

void FreeKeptDeflateSlots() {
    TDeflateSlots slots;
    TKeptSlots& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.Lock);
    std::swap(slots, kept.Slots);
}
