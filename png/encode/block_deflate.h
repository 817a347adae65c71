// Deflating a large image's data in blocks on several threads: the input is
// cut into blocks, each deflated raw by its own zlib stream primed with the
// 32 KiB of input before it and ended with a full flush (the last with the
// stream's end), so that the blocks, put one after the other, form one
// valid deflate stream; the Adler-32 value of the whole input is combined
// from the blocks'. Internal to the PNG component.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include <zlib.h>

#include "png/encode/deflate_slot.h"

class TWorkerPool;

// Image data of this many bytes or more (the filtered rows with their
// filter-type bytes) is deflated in blocks; smaller data in one stream.
constexpr uint64_t BlockDeflateMinBytes = uint64_t(1) << 20;

// Every cut between blocks costs some 20 to 40 bytes (the flush, and a new
// Huffman header where one stream would have gone on), so the data is cut
// about once per this much of its estimated deflated size: the cuts then
// take some 0.2 to 0.3 % of the output.
constexpr uint64_t CutBudgetBytes = 12 << 10;
// How many blocks the data may be cut into, by its estimated deflated size
// (EstimateDeflatedBytes): one (a single stream, no cut) below
// CutBudgetBytes. Below FixedPlanBlocks the blocks are equal, and as many
// as the threads can take at once (EqualPlanBlocks), so that the threads
// finish together; from FixedPlanBlocks on, each block's size follows from
// the blocks before it (WantedBlockBytes).
unsigned PlannedBlocks(uint64_t estimatedOutput);
constexpr unsigned FixedPlanBlocks = 8;
// The blocks of an equal plan for `planned`: the even number from it up.
unsigned EqualPlanBlocks(unsigned planned);
// Estimates the deflated size of inputBytes of image data from a sample of
// it (TChunkIDAT::SampleImageData), deflated by libdeflate where it is
// used, else by zlib, at the write's level.
uint64_t EstimateDeflatedBytes(const uint8_t* sample, size_t sampleBytes, uint64_t inputBytes, uint8_t level);

// How each block is deflated (libdeflate or zlib) follows from the
// compression of the blocks at least BlockLag places before it (for the
// first blocks, from the estimate), never from timing, so that the output
// depends on the data alone. A block is taken only once those are done,
// which bounds the blocks being deflated at once to BlockLag, so more
// threads than that would have nothing to do.
constexpr unsigned BlockLag = 2;
constexpr unsigned MaxDeflateThreads = BlockLag;
// The size of each block follows from the blocks at least SizeLag places
// before it: one place more than BlockLag, so that when a block is due for
// its size, the blocks it goes by are mostly done already, and the thread
// that feeds rarely waits there.
constexpr unsigned SizeLag = BlockLag + 1;

// How many threads deflate the blocks of one image, the thread that feeds
// them included: one where the process may run on a single core (the
// blocks are then all deflated on the thread that feeds them, to the same
// bytes), else MaxDeflateThreads: the thread that feeds and one of the
// pool's.
unsigned DeflateThreadCount();
// Replaces the automatic count (threads >= 0; -1 restores it), so that tests
// can run the threaded and the single-core path on any machine.
void SetDeflateThreadCount(int threads);

// Where the blocks are not all equal: the size of the first SizeLag blocks,
// and the least size of every block but the last: an eighth of the input,
// within 256 KiB to 1 MiB.
size_t BaseBlockBytes(uint64_t inputBytes);
// The size of the blocks of an equal plan of `blocks` blocks (but the
// last, which takes the rest): at least 256 KiB.
size_t EqualBlockBytes(uint64_t inputBytes, unsigned blocks);
// The size wanted for a later block, from what the blocks before it took in
// and gave out: large enough for about CutBudgetBytes of output, at least
// baseBytes, at most 8 MiB.
size_t WantedBlockBytes(uint64_t inputSoFar, uint64_t outputSoFar, size_t baseBytes);
// The size of the next block, after blocksBefore blocks: the `left` bytes
// still to come cut into equal blocks, as many as make each nearest the
// wanted size (one when fewer than one and a half wanted sizes are left),
// but at least baseBytes. Where that would make an odd number of blocks in
// all, one block more (if they stay at least baseBytes) or one fewer (if
// there are two or more): with an even number the two threads end together.
size_t SplitBlockBytes(uint64_t wantedBytes, uint64_t leftBytes, size_t baseBytes, uint64_t blocksBefore);

class TBlockDeflate {
public:
    // Receives the deflated blocks, in order, on the thread that feeds.
    using TSink = std::function<void(const uint8_t* bytes, size_t count)>;

    // inputBytes: how many bytes will be fed; estimatedOutput: their
    // estimated deflated size (both set the block sizes).
    TBlockDeflate(uint8_t level, uint64_t inputBytes, uint64_t estimatedOutput, unsigned threads, TSink sink);
    // Waits for the blocks being deflated and releases everything.
    ~TBlockDeflate();
    TBlockDeflate(const TBlockDeflate&) = delete;
    TBlockDeflate& operator=(const TBlockDeflate&) = delete;

    // Initialises the zlib streams: Z_OK, or zlib's error.
    int Start();
    // Takes bytes of input; hands deflated blocks to the sink as they are done.
    void Feed(const uint8_t* data, size_t count);
    // Deflates the rest as the last block and hands every block to the sink.
    void Finish();
    // Z_OK, or the first zlib error of a block (no later block reaches the sink).
    int Result() const { return Failure; }
    // The Adler-32 value of the input of the blocks handed to the sink,
    // combined from the blocks' own (each computed on its worker).
    uint32_t Adler() const { return Adler32; }

private:
    using TBlock = TDeflateSlot;
    // Two blocks deflating, one queued for the pool, one filling (or done and
    // waiting to be handed on): a thread that finishes a block finds the
    // next one ready.
    static constexpr unsigned SlotCount = BlockLag + 2;
    // Blocks left queued for the pool when the feeding thread deflates one.
    static constexpr uint64_t KeptAhead = 1;
    // What a block took in and gave out, once done; one per block submitted.
    struct TRecord {
        uint64_t Input = 0, Output = 0;
        bool Done = false;
    };
    // The blocks counted so far, in order, and what they took in and gave out.
    struct TCount {
        uint64_t Blocks = 0, Input = 0, Output = 0;
    };

    TBlock& Slot(uint64_t index);
    void BeginBlock();
    void DecideSize(TBlock& block);
    bool Count(TCount& count, uint64_t last);
    void Submit(TBlock& block, bool last);
    TBlock* TakeNext();
    void MarkDone(const TBlock& block);
    void WakePool();
    void Work();
    template <class TReady>
    void HelpUntil(std::unique_lock<std::mutex>& hold, TReady ready);
    static size_t LibdeflateBound(size_t bytes);
    void Deflate(TBlock& block);
    bool PrepareLibdeflate(TBlock& block) const;
    int DeflateWithLibdeflate(TBlock& block, size_t& produced);
    int DeflateWithZlib(TBlock& block, size_t& produced);
    void Deliver(TBlock& block);

    const uint8_t Level;
    // Blocks are deflated by libdeflate where the build has it and the SIMD
    // switch (png/core/cpu.h) is on, by zlib where they compress very well.
    const bool UseLibdeflate;
    const uint64_t InputBytes;
    // The estimate puts the data below an eighth (zlib for the first blocks).
    const bool EstimateCompressesWell;
    // All blocks BaseBytes (an equal plan), or each sized by the blocks
    // before it.
    const bool EqualPlan;
    const size_t BaseBytes;
    TSink Sink;
    // Taken from the ones the last image kept, and kept for the next.
    TDeflateSlots Slots;
    // The threads deflating at once, this one included.
    const unsigned Threads;
    uint64_t Filling = 0;    // the index of the block being filled
    uint64_t Delivered = 0;  // blocks handed to the sink
    uint64_t FedBytes = 0;
    int Failure = Z_OK;
    uint32_t Adler32 = 1;
    // The process's pool of Threads - 1 threads (worker_pool.h), or none.
    TWorkerPool* Pool = nullptr;
    // Guarded by the lock from here on.
    std::mutex Lock;
    std::condition_variable Done;
    std::vector<TRecord> Records;
    uint64_t Submitted = 0;  // blocks full and queued (or taken)
    uint64_t Taken = 0;      // blocks taken by a thread, in order
    // The counts for block sizes (up to SizeLag places before the block
    // filled) and for how blocks are deflated (BlockLag places before the
    // block taken).
    TCount SizeCount, LagCount;
    unsigned PendingJobs = 0;  // jobs of this image handed to the pool and not ended
    bool Stopping = false;     // the image is going: no block is taken any more
};
