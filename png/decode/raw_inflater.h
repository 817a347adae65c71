// The inflater of the image data: raw deflate data in, zlib's verdicts out.
// Internal to the component.
//
// Where the build has Intel's ISA-L (ALPHAMASK_ISAL) and the SIMD switch is
// on, ISA-L inflates the data, one deflate block at a time; everywhere else,
// and for every verdict, zlib does. The two give the same bytes for every
// block both accept, but they do not agree on what is an error: ISA-L
// accepts Huffman code sets that zlib rejects (over-subscribed or incomplete
// ones), and where both fail they may fail at different points. So that the
// image data always comes out exactly as zlib alone would give it:
//
// - Each block starts at a checkpoint: the bit where its header starts, the
//   output produced before it and the 32 KiB of that output that matches may
//   reach back into. The input is kept from the checkpoint on.
// - Every block header is checked first: where the quick check
//   (block_header.h) finds that zlib accepts it, ISA-L goes on; otherwise
//   zlib reads it (up to the first symbol, nothing inflated), and a header
//   zlib rejects fails right there, at the output produced before the
//   block, as zlib alone would fail.
// - ISA-L then inflates the block body alone: it is started afresh at the
//   checkpoint with that block's final-block bit set, so it stops where the
//   block ends, and the next checkpoint is where it stopped.
// - When ISA-L fails, zlib inflates the block again from its checkpoint (the
//   output already handed out skipped), and its verdict and output stand;
//   zlib then inflates to the end of that block, and ISA-L goes on with the
//   next one. The same happens when a block runs so long that keeping its
//   input would grow beyond MaxKeptInput.
// - The blocks of small images are inflated whole (block_inflate.h) where
//   they are all in hand and their output fits: between two checkpoints,
//   with nothing held back. Where that cannot be done, ISA-L inflates the
//   block as above.
// - The blocks of images of 16-bit samples are inflated by the component's
//   own loop (block_inflate.h) instead of ISA-L, from the same checkpoints:
//   into a staging area that holds the window before the block, as far as
//   the input held goes, the output handed out from there. It refuses what
//   zlib could judge otherwise, and zlib then inflates the block again as
//   above; at any end of the input its output is zlib's, so it holds
//   nothing back.
// - Where the input runs out, ISA-L may still hold a few bits that zlib
//   would already have decoded (a byte or two of output). Where that can
//   matter (the caller is about to stop at the end of its input, or the
//   output still needed is no more than those bits can give), Settle lets
//   zlib take over the block from its checkpoint, so the output at that
//   point is zlib's to the byte.
#pragma once

#include <cstdint>

#ifndef ALPHAMASK_HAVE_ISAL
#define ALPHAMASK_HAVE_ISAL 0
#endif

#include <zlib.h>

// Whether the image data of an image that needs imageDataBytes (scanlines
// with their filter-type bytes) is inflated with ISA-L: where the build has
// it, the SIMD switch is on (png/core/cpu.h) and the image data is at least
// IsalMinimumBytes.
bool UseIsalFor(int64_t imageDataBytes);
// The smallest image data inflated with ISA-L: 0, every image (with the
// block headers checked without zlib, ISA-L pays on the smallest images
// too); tests set it beyond any image to have zlib alone.
extern int64_t IsalMinimumBytes;
// The largest image data whose blocks are inflated whole where they can be
// (where ISA-L inflates): ISA-L is faster on larger images; tests set it
// to -1 to have ISA-L alone.
extern int64_t WholeBlockMaximumBytes;
// The least bit depth of the images whose blocks the component's own loop
// inflates where ISA-L would (beyond the images whose blocks are inflated
// whole): 16, whose literals have long codes (on 8-bit samples ISA-L, which
// decodes several short codes at once, is faster); tests set 1 to have it
// inflate every image.
extern int OwnBlocksLeastBitDepth;

class TBlockInflater;

class TRawInflater {
public:
    // useIsal: inflate with ISA-L where the build has it (else zlib only).
    explicit TRawInflater(bool useIsal);
    ~TRawInflater();
    TRawInflater(const TRawInflater&) = delete;
    TRawInflater& operator=(const TRawInflater&) = delete;

    // Ready for another stream, as if new (the buffers kept, but an input
    // buffer grown beyond one slice).
    void Reset();

    // True where ISA-L does the inflating.
    bool UsesIsal() const { return Isal_ != nullptr; }
    // Where ISA-L does the inflating, blocks are inflated whole where they
    // can be (until Reset).
    void TryWholeBlocks() { WholeBlocks_ = Isal_ != nullptr; }
    // Where ISA-L does the inflating, the component's own loop inflates the
    // blocks through its staging area (until Reset).
    void InflateOwnBlocks();

    // Room for `count` more bytes of input, to be filled and then announced
    // with InputAdded. Also usable as scratch space when the inflating is
    // done (nothing announced).
    uint8_t* InputSpace(int32_t count);
    void InputAdded(int32_t count);
    // Every byte of input given has been taken by the inflater.
    bool InputUsedUp() const;
    // Bytes of input given and not yet taken.
    int64_t InputHeld() const { return InputEnd_ - InputNext_; }
    // Takes one byte of input before the deflate data (the zlib header);
    // -1 when none is held.
    int TakeByte();
    // The inflating is over: nothing held need be kept, and InputSpace
    // serves as scratch.
    void Stop() { Mode_ = TMode::Ended; }

    // Inflates into dest (room bytes) as far as the input held allows. The
    // bytes written must stay as they are until OutputTaken, or until a
    // call whose dest does not continue them (matches reach back into them).
    // Returns Z_OK (the output is full, or more input is needed),
    // Z_STREAM_END (the deflate stream has ended) or zlib's negative code;
    // produced counts the bytes written, up to zlib's point of failure.
    int Inflate(uint8_t* dest, int32_t room, int32_t& produced);
    // The caller is about to change the output written so far: the part
    // that matches may reach back into is copied first.
    void OutputTaken();
    // The most output that the bits ISA-L holds back could still give; 0
    // once zlib inflates the current block.
    int32_t HeldBackBound() const;
    // Lets zlib take over the current block, so that the output reaches
    // exactly as far as zlib alone would with the input held; then as
    // Inflate.
    int Settle(uint8_t* dest, int32_t room, int32_t& produced);

    // The input kept for a block before zlib takes it over.
    static constexpr int32_t MaxKeptInput = 256 * 1024;
    // The staging area of the component's own loop, beyond the window.
    static constexpr int32_t StageBytes = 128 * 1024;
    // The most output decoded ahead of what was handed out: the staging
    // area, or ISA-L's buffer of its own (32 KiB).
    static constexpr int32_t MaxDecodedAhead = StageBytes;

    // For reading ahead (inflate.cpp): positions counted from the start of
    // the deflate data.
    // All input given so far, in bytes.
    int64_t InputGiven() const { return Dropped_ + InputEnd_; }
    // Whether `count` more bytes of input would still be kept whole for the
    // current block (no zlib takeover), so that it could be inflated again.
    bool CanKeep(int32_t count) const;
    // The bits taken so far: those of every symbol decoded, including the
    // symbols ISA-L has decoded ahead into a buffer of its own (up to 32 KiB
    // of output not yet given).
    uint64_t BitsTaken() const;
    // Output given so far.
    uint64_t OutputGiven() const { return Output_; }
    // Exactly the bits taken when the deflate stream ended.
    uint64_t EndBits() const { return EndBits_; }
    // The input bytes zlib had pulled when it failed.
    int64_t ZlibBytesTaken() const;
    // The output stops at `total` bytes: no block past it is started.
    void LimitOutput(uint64_t total) { OutputLimit_ = total; }
    // The first of `count` input ends (ascending, counted as InputGiven)
    // with which zlib alone, inflating from the current block's checkpoint,
    // gives output up to byte outputEnd; count where none does. Ends the
    // inflating.
    int FirstEndReaching(const int64_t* ends, int count, uint64_t outputEnd);

private:
    enum class TMode { Header, Isal, Own, Zlib, Ended };

    int InflateZlib(uint8_t* dest, int32_t room, int32_t& produced, int flush);
    void StartZlibAtCheckpoint(bool window);
    int ReadHeader();
    bool InflateWhole(uint8_t* dest, int32_t room, int32_t& produced, int& code);
    void StartIsal();
    bool StartOwn();
    int RunOwn(uint8_t* dest, int32_t room, int32_t& produced);
    int RunIsal(uint8_t* dest, int32_t room, int32_t& produced);
    int ReplayWithZlib(int32_t& produced);
    void Checkpoint(uint64_t bit, const uint8_t* dest, int32_t produced);
    void KeepWindow(const uint8_t* dest, int32_t produced);
    void JoinRun(const uint8_t* dest);
    int64_t KeptFrom() const;
    bool KeepsBlockInput() const;
    uint64_t IsalBitsTaken() const;
    void EndAt(uint64_t bits);

    z_stream Zlib_;
    struct inflate_state* Isal_ = nullptr;
    TMode Mode_ = TMode::Zlib;
    bool WholeBlocks_ = false;  // blocks are tried whole
    bool OwnBlocks_ = false;    // the component's own loop inflates
    bool Started_ = false;  // the first checkpoint has been set
    bool Starved_ = true;   // the last step stopped for want of input
    // zlib is reading the header at the checkpoint, which the input held
    // did not complete, and has taken the input before InputNext_.
    bool ZlibInHeader_ = false;

    // Input bytes [0, InputEnd_) of Input_; the inflater reads from
    // InputNext_ on (zlib's and ISA-L's own pointers while they inflate).
    uint8_t* Input_ = nullptr;
    int64_t InputCapacity_ = 0;
    int64_t InputEnd_ = 0;
    int64_t InputNext_ = 0;

    // The checkpoint of the current block (ISA-L only).
    uint64_t CheckBit_ = 0;       // bit offset in Input_ of its header
    uint64_t CheckOutput_ = 0;    // output produced before it
    bool FinalBlock_ = false;     // its final-block bit as stored
    uint8_t* CheckWindow_ = nullptr;  // up to 32 KiB of output before it
    int32_t CheckWindowBytes_ = 0;
    // The output before the current call: the last 32 KiB of it before the
    // current run, and the run (the calls' destinations one after another).
    uint8_t* Window_ = nullptr;
    int32_t WindowBytes_ = 0;
    const uint8_t* Run_ = nullptr;
    int32_t RunBytes_ = 0;
    uint64_t Output_ = 0;  // output produced before the current call
    int64_t Dropped_ = 0;  // input dropped from the front of Input_
    uint64_t EndBits_ = 0;
    uint64_t OutputLimit_ = UINT64_MAX;

    // The component's own loop, and its staging area: the window before the
    // current block, then the block's output, [0, StageEnd_) in all, handed
    // out up to StageGiven_; once it is nearly full, its last 32 KiB move to
    // its start.
    TBlockInflater* Own_ = nullptr;
    uint8_t* Stage_ = nullptr;
    int32_t StageEnd_ = 0;
    int32_t StageGiven_ = 0;
    bool OwnEnded_ = false;  // the block has ended (its output staged)
};
