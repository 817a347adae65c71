// The block deflate: the thread that feeds fills one block at a time and
// queues each full block; the pool's thread and the feeding thread itself
// take the queued blocks in order, and the feeding thread hands the
// deflated blocks to the sink in order. Four slots take turns.
#include "png/encode/block_deflate.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png/core/cpu.h"
#include "png/encode/adler.h"
#include "png/encode/encode.h"
#include "png/encode/stream_join.h"
#include "png/encode/worker_pool.h"

#if ALPHAMASK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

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
// libdeflate takes a block in pieces of at most this much, each its own
// stream joined to the next: its deflate blocks then never need more input
// than the reading side keeps for one (raw_inflater.h, MaxKeptInput).
constexpr size_t LibdeflatePieceBytes = size_t(256) << 10;
// Blocks whose deflated size is below this fraction of their input are
// deflated by zlib: on such data zlib's longer matches give the smaller
// output (libdeflate's, at the same level, come out up to a few per cent
// larger); on all other data libdeflate's is as small or smaller and made in
// a third to a half of the time.
constexpr uint64_t CompressibleRatio = 8;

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

unsigned PlannedBlocks(uint64_t estimatedOutput) {
    return unsigned(std::min<uint64_t>(estimatedOutput / CutBudgetBytes, 1u << 20)) + 1;
}

uint64_t EstimateDeflatedBytes(const uint8_t* sample, size_t sampleBytes, uint64_t inputBytes, uint8_t level) {
    if (sampleBytes == 0) return 0;
    size_t deflated = 0;
    std::vector<uint8_t> output;
#if ALPHAMASK_HAVE_LIBDEFLATE
    if (CpuFeatures().Enabled) {
        if (libdeflate_compressor* compressor = libdeflate_alloc_compressor(level)) {
            output.resize(libdeflate_deflate_compress_bound(compressor, sampleBytes));
            deflated = libdeflate_deflate_compress(compressor, sample, sampleBytes, output.data(), output.size());
            libdeflate_free_compressor(compressor);
        }
    }
#endif
    if (deflated == 0) {
        uLongf bytes = compressBound(uLong(sampleBytes));
        output.resize(bytes);
        if (compress2(output.data(), &bytes, sample, uLong(sampleBytes), level) == Z_OK) deflated = bytes;
    }
    // Where nothing could be deflated, nothing is known: as if nothing
    // compressed.
    if (deflated == 0) return inputBytes;
    return uint64_t(double(inputBytes) * double(deflated) / double(sampleBytes));
}

size_t BaseBlockBytes(uint64_t inputBytes) {
    return size_t(std::clamp<uint64_t>(inputBytes / 8, LeastBlockBytes, GreatestBaseBytes));
}

size_t EqualBlockBytes(uint64_t inputBytes, unsigned blocks) {
    return size_t(std::max<uint64_t>((inputBytes + blocks - 1) / std::max(blocks, 1u), LeastBlockBytes));
}

size_t WantedBlockBytes(uint64_t inputSoFar, uint64_t outputSoFar, size_t baseBytes) {
    const uint64_t wanted = inputSoFar * CutBudgetBytes / std::max<uint64_t>(outputSoFar, 1);
    return size_t(std::clamp<uint64_t>(wanted, baseBytes, std::max(baseBytes, GreatestBlockBytes)));
}

size_t SplitBlockBytes(uint64_t wantedBytes, uint64_t leftBytes, size_t baseBytes, uint64_t blocksBefore) {
    const uint64_t wanted = std::max<uint64_t>(wantedBytes, 1);
    uint64_t blocks = std::max<uint64_t>((leftBytes + wanted / 2) / wanted, 1);
    if ((blocksBefore + blocks) % 2 == 1) {
        if (leftBytes / (blocks + 1) >= baseBytes)
            ++blocks;
        else if (blocks >= 2)
            --blocks;
    }
    return size_t(std::max<uint64_t>((leftBytes + blocks - 1) / blocks, baseBytes));
}

namespace {
std::atomic<int> ThreadCountOverride{-1};
}  // namespace

unsigned DeflateThreadCount() {
    const int forced = ThreadCountOverride.load();
    if (forced >= 0) return unsigned(forced);
    return UsableCores() >= 2 ? MaxDeflateThreads : 0;
}

void SetDeflateThreadCount(int threads) { ThreadCountOverride.store(threads < 0 ? -1 : threads); }

unsigned EqualPlanBlocks(unsigned planned) { return (planned + 1) & ~1u; }

TBlockDeflate::TBlockDeflate(uint8_t level, uint64_t inputBytes, uint64_t estimatedOutput, unsigned threads,
                             TSink sink)
    : Level(level),
      UseLibdeflate(ALPHAMASK_HAVE_LIBDEFLATE && CpuFeatures().Enabled),
      InputBytes(inputBytes),
      EstimateCompressesWell(estimatedOutput * CompressibleRatio < inputBytes),
      EqualPlan(PlannedBlocks(estimatedOutput) < FixedPlanBlocks),
      BaseBytes(EqualPlan ? EqualBlockBytes(inputBytes, EqualPlanBlocks(PlannedBlocks(estimatedOutput)))
                          : BaseBlockBytes(inputBytes)),
      Sink(std::move(sink)),
      Slots(TakeDeflateSlots(SlotCount, level)),
      Threads(std::min(threads, MaxDeflateThreads)) {}

TBlockDeflate::~TBlockDeflate() {
    // Blocks not yet taken are dropped (the writing failed); the jobs handed
    // to the pool end first (the pool outlives the image), each after the
    // block it deflates.
    {
        std::unique_lock<std::mutex> hold(Lock);
        Stopping = true;
        Done.wait(hold, [this] { return PendingJobs == 0; });
    }
    KeepDeflateSlots(std::move(Slots));
}

int TBlockDeflate::Start() {
    for (unsigned i = 0; i < SlotCount; ++i) {
        TBlock& block = Slots.Slots[i];
        if (block.ZlibReady) continue;  // kept from the last image
        const int result = deflateInit2(&block.Zlib, Level, Z_DEFLATED, -DeflateWindowBits, DeflateMemoryLevel,
                                        Z_DEFAULT_STRATEGY);
        if (result != Z_OK) return result;
        block.ZlibReady = true;
    }
    // The feeding thread deflates too: the pool adds the others.
    if (Threads > 1) Pool = &KeptWorkerPool(Threads - 1);
    BeginBlock();
    return Z_OK;
}

TBlockDeflate::TBlock& TBlockDeflate::Slot(uint64_t index) { return Slots.Slots[index % SlotCount]; }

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
// SizeLag places before it and the input still to come.
void TBlockDeflate::DecideSize(TBlock& block) {
    if (EqualPlan) {
        block.Target = BaseBytes;
        return;
    }
    size_t wanted = BaseBytes;
    if (block.Index >= SizeLag) {
        std::unique_lock<std::mutex> hold(Lock);
        HelpUntil(hold, [this, &block] { return Count(SizeCount, block.Index - SizeLag); });
        wanted = WantedBlockBytes(SizeCount.Input, SizeCount.Output, BaseBytes);
    }
    const uint64_t before = FedBytes - block.Bytes;
    const size_t size = SplitBlockBytes(wanted, InputBytes > before ? InputBytes - before : 0, BaseBytes, block.Index);
    Reserve(block.Input, block.InputCapacity, block.Dictionary + size, block.Dictionary + block.Bytes);
    block.Target = size;
}

// Under the lock: adds the blocks done, in order, to the count, up to and
// including block `last`; true once it is counted. Counts stop there, so
// that what a block goes by is exactly its blocks before, whatever the timing.
bool TBlockDeflate::Count(TCount& count, uint64_t last) {
    while (count.Blocks <= last && Records[count.Blocks].Done) {
        count.Input += Records[count.Blocks].Input;
        count.Output += Records[count.Blocks].Output;
        ++count.Blocks;
    }
    return count.Blocks > last;
}

// The full block joins the queue and the pool is woken to take it; this
// thread deflates the oldest queued blocks itself while more wait than it
// keeps ahead for the pool (none without a pool).
void TBlockDeflate::Submit(TBlock& block, bool last) {
    block.Last = last;
    // How the block is deflated is decided when it is taken: room for either.
    size_t bound = deflateBound(&block.Zlib, uLong(block.Bytes)) + FlushMarginBytes;
    if (UseLibdeflate) bound = std::max(bound, LibdeflateBound(block.Bytes));
    if (block.OutputCapacity < bound) {
        FreeEncodeBuffer(block.Output);
        block.OutputCapacity = 0;
        block.Output = AllocateEncodeBuffer(bound, false);
        block.OutputCapacity = bound;
    }
    std::unique_lock<std::mutex> hold(Lock);
    Records.emplace_back();
    ++Submitted;
    WakePool();
    const uint64_t kept = Pool ? KeptAhead : 0;
    HelpUntil(hold, [this, kept] { return Submitted - Taken <= kept; });
}

// Under the lock: the next block in order where it may start, marked
// taken; else nullptr. How it is deflated follows from the blocks at least
// BlockLag places before it (the block waits for them), or, for the first
// ones, from the estimate. In an equal plan every block goes as the
// estimate says, and waits for none: its data compresses so well (below 7
// cuts' worth from at least 1 MiB of input, under a twelfth) that this is
// zlib.
TBlockDeflate::TBlock* TBlockDeflate::TakeNext() {
    if (Stopping || Taken == Submitted) return nullptr;
    const uint64_t index = Taken;
    bool libdeflate = UseLibdeflate && !EstimateCompressesWell;
    if (UseLibdeflate && !EqualPlan && index >= BlockLag) {
        if (!Count(LagCount, index - BlockLag)) return nullptr;
        libdeflate = LagCount.Output * CompressibleRatio >= LagCount.Input;
    }
    TBlock& block = Slot(index);
    block.Libdeflate = libdeflate;
    ++Taken;
    return &block;
}

// Under the lock, by a thread that has just deflated the block.
void TBlockDeflate::MarkDone(const TBlock& block) {
    TRecord& record = Records[block.Index];
    record.Input = block.Bytes;
    record.Output = block.OutputBytes;
    record.Done = true;
    Done.notify_all();
}

// Under the lock: a job for the pool where blocks wait and no job of this
// image is on its way.
void TBlockDeflate::WakePool() {
    if (!Pool || Stopping || PendingJobs > 0 || Taken == Submitted) return;
    ++PendingJobs;
    Pool->Run([this] { Work(); });
}

// A pool's job: deflates blocks as long as one may be taken.
void TBlockDeflate::Work() {
    std::unique_lock<std::mutex> hold(Lock);
    while (TBlock* block = TakeNext()) {
        hold.unlock();
        Deflate(*block);
        hold.lock();
        MarkDone(*block);
    }
    --PendingJobs;
    // Under the lock: once the feeding thread sees no job left, nothing
    // here touches the object any more.
    Done.notify_all();
}

// On the feeding thread: deflates the blocks that may be taken until
// `ready` holds, waiting where none may.
template <class TReady>
void TBlockDeflate::HelpUntil(std::unique_lock<std::mutex>& hold, TReady ready) {
    while (!ready()) {
        if (TBlock* block = TakeNext()) {
            hold.unlock();
            Deflate(*block);
            hold.lock();
            MarkDone(*block);
            WakePool();  // its end may let a block start that the pool's job left
        } else {
            Done.wait(hold);
        }
    }
}

// The most libdeflate's pieces of a block of `bytes` can take, each joined
// to the next.
size_t TBlockDeflate::LibdeflateBound(size_t bytes) {
    size_t bound = 0;
#if ALPHAMASK_HAVE_LIBDEFLATE
    for (size_t at = 0; at < bytes; at += LibdeflatePieceBytes)
        bound += libdeflate_deflate_compress_bound(nullptr, std::min(LibdeflatePieceBytes, bytes - at)) + FlushMarginBytes;
#else
    (void)bytes;
#endif
    return bound;
}

// On the thread that took the block (MarkDone then publishes it): the
// Adler-32 value of the input, then the block deflated, ended byte-aligned,
// or by the end of the stream for the last block.
void TBlockDeflate::Deflate(TBlock& block) {
    const uint32_t adler = UpdateAdler32(1, block.Input + block.Dictionary, block.Bytes);
    size_t produced = 0;
    int result = Z_STREAM_ERROR;
    if (block.Libdeflate && PrepareLibdeflate(block)) result = DeflateWithLibdeflate(block, produced);
    if (result != Z_OK) result = DeflateWithZlib(block, produced);
    block.OutputBytes = produced;
    block.Adler = adler;
    block.Result = result;
}

// On the worker: libdeflate's compressor and the inflater that finds where
// its streams end, made for the slot once. False where there is no memory
// for them (zlib then deflates the block).
bool TBlockDeflate::PrepareLibdeflate(TBlock& block) const {
#if ALPHAMASK_HAVE_LIBDEFLATE
    if (!block.Compressor) block.Compressor = libdeflate_alloc_compressor(Level);
    if (!block.InflaterReady) block.InflaterReady = inflateInit2(&block.Inflater, -DeflateWindowBits) == Z_OK;
    if (!block.Scratch) block.Scratch = static_cast<uint8_t*>(std::malloc(LibdeflatePieceBytes));
    return block.Compressor && block.InflaterReady && block.Scratch;
#else
    (void)block;
    return false;
#endif
}

// libdeflate's streams of the block's pieces, each but the block's very
// last made to go on into the next. Z_OK, or an error (the block is then
// deflated by zlib).
int TBlockDeflate::DeflateWithLibdeflate(TBlock& block, size_t& produced) {
#if ALPHAMASK_HAVE_LIBDEFLATE
    const uint8_t* input = block.Input + block.Dictionary;
    produced = 0;
    size_t at = 0;
    do {  // an empty block too makes one (empty) stream
        const size_t piece = std::min(LibdeflatePieceBytes, block.Bytes - at);
        const size_t room = block.OutputCapacity - produced;
        if (room < libdeflate_deflate_compress_bound(block.Compressor, piece) + FlushMarginBytes) return Z_BUF_ERROR;
        size_t bytes = libdeflate_deflate_compress(block.Compressor, input + at, piece, block.Output + produced,
                                                   room - FlushMarginBytes);
        if (bytes == 0) return Z_BUF_ERROR;
        const bool last = block.Last && at + piece >= block.Bytes;
        if (!last && !ContinueDeflateStream(block.Output + produced, bytes, block.Inflater, block.Scratch,
                                            LibdeflatePieceBytes))
            return Z_DATA_ERROR;
        produced += bytes;
        at += piece;
    } while (at < block.Bytes);
    return Z_OK;
#else
    (void)block;
    (void)produced;
    return Z_STREAM_ERROR;
#endif
}

// One raw deflate stream primed with the dictionary, ended byte-aligned by
// a full flush, or by the end of the stream for the last block.
int TBlockDeflate::DeflateWithZlib(TBlock& block, size_t& produced) {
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
    produced = block.OutputCapacity - zlib.avail_out;
    return result;
}

void TBlockDeflate::Deliver(TBlock& block) {
    {
        std::unique_lock<std::mutex> hold(Lock);
        HelpUntil(hold, [this, &block] { return Records[block.Index].Done; });
    }
    if (Failure == Z_OK && block.Result != Z_OK) Failure = block.Result;
    if (Failure == Z_OK) {
        Adler32 = uint32_t(adler32_combine(Adler32, block.Adler, z_off_t(block.Bytes)));
        Sink(block.Output, block.OutputBytes);
    }
    block.InUse = false;
    ++Delivered;
}
