// The block deflate: the thread that feeds fills one block at a time,
// hands each full block to the worker pool and hands the deflated blocks
// to the sink in order. Four slots take turns.
#include "png/encode/block_deflate.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "png/encode/adler.h"
#include "png/encode/encode.h"
#include "png/encode/worker_pool.h"

namespace {
constexpr size_t WindowBytes = size_t(1) << 15;  // the deflate window: the dictionary of a block
constexpr int DeflateWindowBits = 15;
constexpr int DeflateMemoryLevel = 8;
// Room beyond deflateBound for the full flush that ends a block (an empty
// stored block and the bits before it).
constexpr size_t FlushMarginBytes = 16;
constexpr size_t LeastBlockBytes = size_t(256) << 10;
constexpr size_t GreatestBaseBytes = size_t(1) << 20;
constexpr size_t GreatestBlockBytes = size_t(8) << 20;
constexpr uint64_t OutputPerBlock = 4 << 10;

// Grows a buffer to at least `bytes`, keeping its first `keep` bytes.
void Reserve(uint8_t*& buffer, size_t& capacity, size_t bytes, size_t keep) {
    if (capacity >= bytes) return;
    uint8_t* grown = AllocateEncodeBuffer(bytes, false);
    if (keep > 0) std::memcpy(grown, buffer, keep);
    FreeEncodeBuffer(buffer);
    buffer = grown;
    capacity = bytes;
}
}  // namespace

size_t BaseBlockBytes(uint64_t inputBytes) {
    return size_t(std::clamp<uint64_t>(inputBytes / 8, LeastBlockBytes, GreatestBaseBytes));
}

size_t WantedBlockBytes(uint64_t inputSoFar, uint64_t outputSoFar, size_t baseBytes) {
    const uint64_t wanted = inputSoFar * OutputPerBlock / std::max<uint64_t>(outputSoFar, 1);
    return size_t(std::clamp<uint64_t>(wanted, baseBytes, std::max(baseBytes, GreatestBlockBytes)));
}

size_t SplitBlockBytes(uint64_t wantedBytes, uint64_t leftBytes, size_t baseBytes) {
    const uint64_t wanted = std::max<uint64_t>(wantedBytes, 1);
    const uint64_t blocks = std::max<uint64_t>((leftBytes + wanted / 2) / wanted, 1);
    return size_t(std::max<uint64_t>((leftBytes + blocks - 1) / blocks, baseBytes));
}

namespace {
std::atomic<int> ThreadCountOverride{-1};

// The cores this process may run on.
unsigned UsableCores() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return unsigned(CPU_COUNT(&cores));
    return std::thread::hardware_concurrency();
}
}  // namespace

unsigned DeflateThreadCount() {
    const int forced = ThreadCountOverride.load();
    if (forced >= 0) return unsigned(forced);
    static const unsigned cores = UsableCores();
    return cores >= 2 ? MaxDeflateThreads : 0;
}

void SetDeflateThreadCount(int threads) { ThreadCountOverride.store(threads < 0 ? -1 : threads); }

struct TBlockDeflate::TBlock {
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
    // Written by the worker before Busy is cleared under the lock.
    size_t OutputBytes = 0;
    uint32_t Adler = 1;  // of the block's input
    int Result = Z_OK;
    bool Busy = false;  // guarded by the lock: handed to the pool and not done
    z_stream Zlib = {};
    bool ZlibReady = false;
};

TBlockDeflate::TBlockDeflate(uint8_t level, uint64_t inputBytes, unsigned threads, TSink sink)
    : Level(level),
      InputBytes(inputBytes),
      BaseBytes(BaseBlockBytes(inputBytes)),
      Sink(std::move(sink)),
      Slots(new TBlock[SlotCount]),
      Threads(std::min(threads, MaxDeflateThreads)) {}

TBlockDeflate::~TBlockDeflate() {
    Pool.reset();  // the blocks being deflated end first
    for (unsigned i = 0; i < SlotCount; ++i) {
        TBlock& block = Slots[i];
        if (block.ZlibReady) deflateEnd(&block.Zlib);
        FreeEncodeBuffer(block.Input);
        FreeEncodeBuffer(block.Output);
    }
}

int TBlockDeflate::Start() {
    for (unsigned i = 0; i < SlotCount; ++i) {
        TBlock& block = Slots[i];
        const int result = deflateInit2(&block.Zlib, Level, Z_DEFLATED, -DeflateWindowBits, DeflateMemoryLevel,
                                        Z_DEFAULT_STRATEGY);
        if (result != Z_OK) return result;
        block.ZlibReady = true;
    }
    Pool.reset(new TWorkerPool(Threads));
    BeginBlock();
    return Z_OK;
}

TBlockDeflate::TBlock& TBlockDeflate::Slot(uint64_t index) { return Slots[index % SlotCount]; }

void TBlockDeflate::Feed(const uint8_t* data, size_t count) {
    while (count > 0) {
        TBlock& block = Slot(Filling);
        const size_t limit = block.Target ? block.Target : BaseBytes;
        if (block.Bytes == limit) {
            if (block.Target == 0) {
                DecideSize(block);
            } else {
                Submit(block, false);
                ++Filling;
                BeginBlock();
            }
            continue;
        }
        const size_t n = std::min(count, limit - block.Bytes);
        std::memcpy(block.Input + block.Dictionary + block.Bytes, data, n);
        block.Bytes += n;
        FedBytes += n;
        data += n;
        count -= n;
    }
}

void TBlockDeflate::Finish() {
    Submit(Slot(Filling), true);
    for (uint64_t index = Delivered; index <= Filling; ++index) Deliver(Slot(index));
}

// Takes the slot of the block SlotCount places before (handing that one to
// the sink first) and puts the end of the previous block in front.
void TBlockDeflate::BeginBlock() {
    TBlock& block = Slot(Filling);
    if (block.InUse) Deliver(block);
    size_t dictionary = 0;
    const uint8_t* end = nullptr;
    if (Filling > 0) {
        const TBlock& previous = Slot(Filling - 1);
        end = previous.Input + previous.Dictionary + previous.Bytes;
        dictionary = std::min(WindowBytes, previous.Dictionary + previous.Bytes);
    }
    Reserve(block.Input, block.InputCapacity, dictionary + BaseBytes, 0);
    if (dictionary > 0) std::memcpy(block.Input, end - dictionary, dictionary);
    block.Index = Filling;
    block.InUse = true;
    block.Dictionary = dictionary;
    block.Bytes = 0;
    block.Target = 0;
    block.Last = false;
    block.OutputBytes = 0;
    block.Result = Z_OK;
}

// Called once the block holds BaseBytes: its size, from the blocks at least
// BlockLag places before it (waiting for them to be done) and the input
// still to come.
void TBlockDeflate::DecideSize(TBlock& block) {
    size_t wanted = BaseBytes;
    if (block.Index >= BlockLag) {
        while (CountedBlocks + BlockLag <= block.Index) {
            TBlock& done = Slot(CountedBlocks);
            WaitFor(done);
            CountedInput += done.Bytes;
            CountedOutput += done.OutputBytes;
            ++CountedBlocks;
        }
        wanted = WantedBlockBytes(CountedInput, CountedOutput, BaseBytes);
    }
    const uint64_t before = FedBytes - block.Bytes;
    const size_t size = SplitBlockBytes(wanted, InputBytes > before ? InputBytes - before : 0, BaseBytes);
    Reserve(block.Input, block.InputCapacity, block.Dictionary + size, block.Dictionary + block.Bytes);
    block.Target = size;
}

void TBlockDeflate::Submit(TBlock& block, bool last) {
    block.Last = last;
    const size_t bound = deflateBound(&block.Zlib, uLong(block.Bytes)) + FlushMarginBytes;
    if (block.OutputCapacity < bound) {
        FreeEncodeBuffer(block.Output);
        block.OutputCapacity = 0;
        block.Output = AllocateEncodeBuffer(bound, false);
        block.OutputCapacity = bound;
    }
    {
        std::lock_guard<std::mutex> hold(Lock);
        block.Busy = true;
    }
    Pool->Run([this, &block] { Deflate(block); });
}

// On a worker (or the feeding thread without workers): the Adler-32 value
// of the input, then one raw deflate stream primed with the dictionary,
// ended byte-aligned by a full flush, or by the end of the stream for the
// last block.
void TBlockDeflate::Deflate(TBlock& block) {
    const uint32_t adler = UpdateAdler32(1, block.Input + block.Dictionary, block.Bytes);
    z_stream& zlib = block.Zlib;
    int result = deflateReset(&zlib);
    if (result == Z_OK && block.Dictionary > 0)
        result = deflateSetDictionary(&zlib, block.Input, uInt(block.Dictionary));
    if (result == Z_OK) {
        zlib.next_in = block.Input + block.Dictionary;
        zlib.avail_in = uInt(block.Bytes);
        zlib.next_out = block.Output;
        zlib.avail_out = uInt(block.OutputCapacity);
        result = deflate(&zlib, block.Last ? Z_FINISH : Z_FULL_FLUSH);
        const bool complete = block.Last ? result == Z_STREAM_END
                                         : result == Z_OK && zlib.avail_in == 0 && zlib.avail_out > 0;
        if (complete)
            result = Z_OK;
        else if (result >= 0)
            result = Z_BUF_ERROR;  // cut short: never with deflateBound's room
    }
    const size_t produced = block.OutputCapacity - zlib.avail_out;
    std::lock_guard<std::mutex> hold(Lock);
    block.OutputBytes = produced;
    block.Adler = adler;
    block.Result = result;
    block.Busy = false;
    // Under the lock: once the feeding thread sees the block done, nothing
    // here touches the object any more.
    Done.notify_all();
}

void TBlockDeflate::WaitFor(TBlock& block) {
    std::unique_lock<std::mutex> hold(Lock);
    Done.wait(hold, [&block] { return !block.Busy; });
}

void TBlockDeflate::Deliver(TBlock& block) {
    WaitFor(block);
    if (Failure == Z_OK && block.Result != Z_OK) Failure = block.Result;
    if (Failure == Z_OK) {
        Adler32 = uint32_t(adler32_combine(Adler32, block.Adler, z_off_t(block.Bytes)));
        Sink(block.Output, block.OutputBytes);
    }
    block.InUse = false;
    ++Delivered;
}
