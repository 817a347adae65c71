// The inflater of the image data: ISA-L block by block where it is built in,
// zlib for every verdict (see raw_inflater.h).
#include "png/decode/raw_inflater.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "png/core/cpu.h"
#include "png/decode/block_header.h"
#include "png/decode/block_inflate.h"
#include "png/decode/block_tables.h"
#include "toolkit/sysutils.h"

#if ALPHAMASK_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

constexpr int32_t WindowBytes = 32768;
// Any result of a step that is not one of zlib's codes: the current block
// has ended (or its header was read) and the next step follows.
constexpr int NextStep = 100;

[[noreturn]] void OutOfMemory() { throw EOutOfMemory(SOutOfMemory); }

// window = the last WindowBytes of window (windowBytes long) followed by
// more (moreBytes long).
void KeepTail(uint8_t* window, int32_t& windowBytes, const uint8_t* more, int32_t moreBytes) {
    if (moreBytes >= WindowBytes) {
        std::memcpy(window, more + moreBytes - WindowBytes, WindowBytes);
        windowBytes = WindowBytes;
        return;
    }
    const int32_t kept = std::min(windowBytes, WindowBytes - moreBytes);
    if (kept < windowBytes) std::memmove(window, window + windowBytes - kept, size_t(kept));
    std::memcpy(window + kept, more, size_t(moreBytes));
    windowBytes = kept + moreBytes;
}

}  // namespace

int64_t IsalMinimumBytes = 0;
int64_t WholeBlockMaximumBytes = int64_t(64) << 10;
int OwnBlocksLeastBitDepth = 16;

bool UseIsalFor(int64_t imageDataBytes) {
    return ALPHAMASK_HAVE_ISAL && CpuFeatures().Enabled && imageDataBytes >= IsalMinimumBytes;
}

TRawInflater::TRawInflater(bool useIsal) {
    std::memset(&Zlib_, 0, sizeof(Zlib_));
    // A failed initialisation shows as a stream error at the first inflate.
    inflateInit2(&Zlib_, -MAX_WBITS);
#if ALPHAMASK_HAVE_ISAL
    if (useIsal) {
        Isal_ = static_cast<inflate_state*>(std::malloc(sizeof(inflate_state)));
        CheckWindow_ = static_cast<uint8_t*>(std::malloc(WindowBytes));
        Window_ = static_cast<uint8_t*>(std::malloc(WindowBytes));
        if (!Isal_ || !CheckWindow_ || !Window_) {
            std::free(Isal_);
            std::free(CheckWindow_);
            std::free(Window_);
            inflateEnd(&Zlib_);
            OutOfMemory();
        }
        isal_inflate_init(Isal_);
        Mode_ = TMode::Header;
    }
#else
    (void)useIsal;
#endif
}

TRawInflater::~TRawInflater() {
    inflateEnd(&Zlib_);
    std::free(Isal_);
    std::free(CheckWindow_);
    std::free(Window_);
    std::free(Input_);
    std::free(Stage_);
    delete Own_;
}

void TRawInflater::Reset() {
    inflateReset(&Zlib_);
    Mode_ = Isal_ ? TMode::Header : TMode::Zlib;
    WholeBlocks_ = false;
    OwnBlocks_ = false;
    StageEnd_ = StageGiven_ = 0;
    OwnEnded_ = false;
    Started_ = false;
    Starved_ = true;
    ZlibInHeader_ = false;
    InputEnd_ = InputNext_ = 0;
    CheckBit_ = CheckOutput_ = Output_ = 0;
    Dropped_ = 0;
    EndBits_ = 0;
    OutputLimit_ = UINT64_MAX;
    FinalBlock_ = false;
    CheckWindowBytes_ = WindowBytes_ = RunBytes_ = 0;
    Run_ = nullptr;
    if (InputCapacity_ > 65536) {
        std::free(Input_);
        Input_ = nullptr;
        InputCapacity_ = 0;
    }
}

// ---------------------------------------------------------------- input
// Where the input that must be kept starts: from the current block's
// checkpoint while ISA-L inflates (zlib may have to inflate the block
// again), from the first byte not yet taken while zlib does.
int64_t TRawInflater::KeptFrom() const {
    switch (Mode_) {
        case TMode::Header:
        case TMode::Isal:
        case TMode::Own: return Started_ ? int64_t(CheckBit_ / 8) : InputNext_;
        case TMode::Zlib: return InputNext_;
        default: return InputEnd_;
    }
}

uint8_t* TRawInflater::InputSpace(int32_t count) {
    if (InputEnd_ + count <= InputCapacity_) return Input_ + InputEnd_;
    // Drops what need not be kept.
    int64_t from = KeptFrom();
    if (from > 0) {
        std::memmove(Input_, Input_ + from, size_t(InputEnd_ - from));
        InputEnd_ -= from;
        InputNext_ -= from;
        Dropped_ += from;
        if (Started_ && KeepsBlockInput()) CheckBit_ -= uint64_t(from) * 8;
        if (Mode_ == TMode::Own) Own_->DropInput(uint64_t(from) * 8);
    }
    // A block too long to keep: zlib takes it over from here (nothing
    // delivered is written again), and its input need not be kept.
    if (Isal_ && Started_ && KeepsBlockInput() && InputEnd_ + count > MaxKeptInput) {
        int32_t produced = 0;
        if (Mode_ == TMode::Isal || Mode_ == TMode::Own) {
            // Replays up to the output handed out so far; with no room
            // left, nothing more is inflated.
            ReplayWithZlib(produced);
        }
        // In the header state nothing of the block has been inflated: zlib
        // starts at the checkpoint as ISA-L would.
        if (Mode_ == TMode::Header) {
            StartZlibAtCheckpoint(true);
            Mode_ = TMode::Zlib;
        }
        return InputSpace(count);
    }
    if (InputEnd_ + count > InputCapacity_) {
        const int64_t wanted = std::max<int64_t>(InputEnd_ + count, std::min<int64_t>(InputCapacity_ * 2, MaxKeptInput));
        void* grown = std::realloc(Input_, size_t(wanted));
        if (!grown) OutOfMemory();
        Input_ = static_cast<uint8_t*>(grown);
        InputCapacity_ = wanted;
    }
    return Input_ + InputEnd_;
}

bool TRawInflater::CanKeep(int32_t count) const {
    return Isal_ && KeepsBlockInput() && InputEnd_ - KeptFrom() + count <= MaxKeptInput;
}

bool TRawInflater::KeepsBlockInput() const {
    return Mode_ == TMode::Header || Mode_ == TMode::Isal || Mode_ == TMode::Own;
}

void TRawInflater::InputAdded(int32_t count) {
    InputEnd_ += count;
    if (count > 0) Starved_ = false;
}

int TRawInflater::TakeByte() {
    if (InputNext_ >= InputEnd_) return -1;
    const int byte = Input_[InputNext_++];
    if (InputNext_ >= InputEnd_) Starved_ = true;
    return byte;
}

// ---------------------------------------------------------------- zlib
int TRawInflater::InflateZlib(uint8_t* dest, int32_t room, int32_t& produced, int flush) {
    for (;;) {
        Zlib_.next_in = Input_ + InputNext_;
        Zlib_.avail_in = uInt(InputEnd_ - InputNext_);
        Zlib_.next_out = dest + produced;
        Zlib_.avail_out = uInt(room - produced);
        int code = inflate(&Zlib_, flush);
        produced = int32_t(Zlib_.next_out - dest);
        InputNext_ = Zlib_.next_in - Input_;
        // Z_FINISH answers Z_BUF_ERROR where Z_NO_FLUSH would answer Z_OK.
        if (code == Z_BUF_ERROR) code = Z_OK;
        if (code == Z_STREAM_END) EndAt(BitsTaken());
        if (code != Z_OK) return code;
        // Z_BLOCK: a block has ended; the next one is ISA-L's again. After
        // the final block (64) zlib would answer Z_STREAM_END straight on.
        if (flush == Z_BLOCK && (Zlib_.data_type & 128)) {
            if (Zlib_.data_type & 64) {
                EndAt(BitsTaken());
                return Z_STREAM_END;
            }
            // The output is complete: the checkpoint stays where the block
            // that completed it started.
            if (Output_ + uint64_t(produced) >= OutputLimit_) return Z_OK;
            Checkpoint(uint64_t(InputNext_) * 8 - uint64_t(Zlib_.data_type & 7), dest, produced);
            Mode_ = TMode::Header;
            return NextStep;
        }
        if (produced == room) return Z_OK;
        if (Zlib_.avail_in == 0) {
            Starved_ = true;
            return Z_OK;
        }
    }
}

// zlib starts afresh at the checkpoint's bit (the bits of its byte before
// it dropped), with the window before the block where it is to inflate.
void TRawInflater::StartZlibAtCheckpoint(bool window) {
    ZlibInHeader_ = false;
    inflateReset(&Zlib_);
    if (window && CheckWindowBytes_ > 0) inflateSetDictionary(&Zlib_, CheckWindow_, uInt(CheckWindowBytes_));
    const uint64_t byte = CheckBit_ / 8;
    const int bit = int(CheckBit_ % 8);
    InputNext_ = int64_t(byte);
    if (bit > 0) {
        inflatePrime(&Zlib_, 8 - bit, Input_[byte] >> bit);
        ++InputNext_;
    }
}

// The header of the block at the checkpoint: Z_OK when it is whole and zlib
// accepts it, zlib's negative code when zlib rejects it, Z_BUF_ERROR where
// the input ends first. The quick check decides where it can; elsewhere
// zlib reads the header, stopping before its first symbol. A header that
// the input held does not complete is read on by zlib as more input comes,
// not again from its start (image data cut into chunks of a few bytes
// would otherwise cost a read of the header so far for each chunk).
int TRawInflater::ReadHeader() {
    if (!ZlibInHeader_) {
        if (BlockHeaderAccepted(Input_, InputEnd_, CheckBit_)) return Z_OK;
        if (CheckBit_ / 8 >= uint64_t(InputEnd_)) return Z_BUF_ERROR;
        StartZlibAtCheckpoint(false);
        ZlibInHeader_ = true;
    }
    uint8_t none = 0;
    Zlib_.next_in = Input_ + InputNext_;
    Zlib_.avail_in = uInt(InputEnd_ - InputNext_);
    Zlib_.next_out = &none;
    Zlib_.avail_out = 0;
    const int code = inflate(&Zlib_, Z_TREES);
    InputNext_ = Zlib_.next_in - Input_;
    // 256: the header has been read up to the block's first symbol.
    const bool whole = (Zlib_.data_type & 256) != 0;
    const bool rejected = code < 0 && code != Z_BUF_ERROR;
    if (rejected || whole) ZlibInHeader_ = false;
    if (rejected) return code;
    return whole ? Z_OK : Z_BUF_ERROR;
}

// The block at the checkpoint inflated whole, where it can be: the next
// step follows its end (code NextStep, or Z_STREAM_END after the final
// block). A block that would complete the output and is not the last is
// left to ISA-L, whose checkpoint then stays before it.
bool TRawInflater::InflateWhole(uint8_t* dest, int32_t room, int32_t& produced, int& code) {
    // Matches may reach back only into the output of the current run, so
    // the run must hold all the output.
    if (ZlibInHeader_ || Output_ != uint64_t(RunBytes_)) return false;
    TWholeBlock block;
    if (!InflateWholeBlock(Input_, InputEnd_, CheckBit_, dest + produced, room - produced, RunBytes_ + produced, block))
        return false;
    if (block.Final) {
        produced += block.Produced;
        EndAt(block.EndBit + uint64_t(Dropped_) * 8);
        code = Z_STREAM_END;
        return true;
    }
    if (Output_ + uint64_t(produced + block.Produced) >= OutputLimit_) return false;
    produced += block.Produced;
    Checkpoint(block.EndBit, dest, produced);
    code = NextStep;
    return true;
}

// The block at the checkpoint is inflated by zlib from its start: the output
// handed out before this call is inflated into scratch and dropped, the rest
// written to dest from where the block starts in it. zlib then goes on as
// in the zlib state.
int TRawInflater::ReplayWithZlib(int32_t& produced) {
    StartZlibAtCheckpoint(true);
    Mode_ = TMode::Zlib;
    uint64_t skip = Output_ > CheckOutput_ ? Output_ - CheckOutput_ : 0;
    uint8_t scratch[4096];
    while (skip > 0) {
        int32_t done = 0;
        Starved_ = false;
        const int code = InflateZlib(scratch, int32_t(std::min<uint64_t>(skip, sizeof(scratch))), done, Z_NO_FLUSH);
        skip -= uint64_t(done);
        // zlib gives at least what ISA-L gave from the same input, and fails
        // no earlier; should it, its verdict still stands.
        if (code != Z_OK || (done == 0 && Starved_)) {
            produced = 0;
            return code == Z_OK ? Z_DATA_ERROR : code;
        }
    }
    Starved_ = false;
    produced = int32_t(CheckOutput_ > Output_ ? CheckOutput_ - Output_ : 0);
    return NextStep;
}

// ---------------------------------------------------------------- ISA-L
void TRawInflater::Checkpoint(uint64_t bit, const uint8_t* dest, int32_t produced) {
    CheckBit_ = bit;
    CheckOutput_ = Output_ + uint64_t(produced);
    CheckWindowBytes_ = 0;
    // dest continues the run; the window before the run only where the
    // run is shorter than a window.
    (void)dest;
    if (RunBytes_ + produced < WindowBytes) KeepTail(CheckWindow_, CheckWindowBytes_, Window_, WindowBytes_);
    KeepTail(CheckWindow_, CheckWindowBytes_, Run_, RunBytes_ + produced);
}

// A call writes where the run of output of the calls before it ended, or
// starts a new run (the old one folded into the window first).
void TRawInflater::JoinRun(const uint8_t* dest) {
    if (!Isal_ || dest == Run_ + RunBytes_) return;
    OutputTaken();
    Run_ = dest;
}

void TRawInflater::KeepWindow(const uint8_t* dest, int32_t produced) {
    (void)dest;
    RunBytes_ += produced;
    Output_ += uint64_t(produced);
}

void TRawInflater::OutputTaken() {
    if (Isal_ && RunBytes_ > 0) KeepTail(Window_, WindowBytes_, Run_, RunBytes_);
    Run_ = nullptr;
    RunBytes_ = 0;
}

#if ALPHAMASK_HAVE_ISAL

// ISA-L starts afresh at the checkpoint, with the window before it and the
// block's final-block bit set, so that it stops where the block ends.
void TRawInflater::StartIsal() {
    isal_inflate_reset(Isal_);
    Isal_->crc_flag = ISAL_DEFLATE;
    if (CheckWindowBytes_ > 0) isal_inflate_set_dict(Isal_, CheckWindow_, uint32_t(CheckWindowBytes_));
    const uint64_t byte = CheckBit_ / 8;
    const int bit = int(CheckBit_ % 8);
    FinalBlock_ = (Input_[byte] >> bit) & 1;
    Isal_->read_in = (uint64_t(Input_[byte]) >> bit) | 1;
    Isal_->read_in_length = 8 - bit;
    InputNext_ = int64_t(byte) + 1;
    Mode_ = TMode::Isal;
}

int TRawInflater::RunIsal(uint8_t* dest, int32_t room, int32_t& produced) {
    if (produced == room) return Z_OK;
    Isal_->next_in = Input_ + InputNext_;
    Isal_->avail_in = uint32_t(InputEnd_ - InputNext_);
    Isal_->next_out = dest + produced;
    Isal_->avail_out = uint32_t(room - produced);
    const uint32_t inBefore = Isal_->avail_in, outBefore = Isal_->avail_out;
    const int code = isal_inflate(Isal_);
    produced = int32_t(Isal_->next_out - dest);
    InputNext_ = Isal_->next_in - Input_;
    if (code < 0) return ReplayWithZlib(produced);
    if (Isal_->block_state == ISAL_BLOCK_FINISH) {
        if (FinalBlock_) {
            EndAt(BitsTaken());
            return Z_STREAM_END;
        }
        // The output is complete: the checkpoint stays where the block that
        // completed it started (a later call lets zlib take the block over).
        if (Output_ + uint64_t(produced) >= OutputLimit_) return Z_OK;
        Checkpoint(uint64_t(InputNext_) * 8 - uint64_t(Isal_->read_in_length), dest, produced);
        Mode_ = TMode::Header;
        return NextStep;
    }
    if (produced == room) return Z_OK;
    if (Isal_->avail_in == 0) {
        Starved_ = true;
        return Z_OK;
    }
    // No progress with input and room left: zlib takes the block over.
    if (Isal_->avail_in == inBefore && Isal_->avail_out == outBefore) return ReplayWithZlib(produced);
    return NextStep;
}

uint64_t TRawInflater::IsalBitsTaken() const {
    return uint64_t(InputNext_) * 8 - uint64_t(Isal_->read_in_length) - 8 * uint64_t(Isal_->tmp_in_size);
}

int32_t TRawInflater::HeldBackBound() const {
    if (Mode_ != TMode::Isal) return 0;
    // A symbol of one bit and a distance of one bit give 258 bytes.
    return 129 * (Isal_->read_in_length + 8 * Isal_->tmp_in_size) + 258;
}

#else

void TRawInflater::StartIsal() {}
uint64_t TRawInflater::IsalBitsTaken() const { return uint64_t(InputNext_) * 8; }
int TRawInflater::RunIsal(uint8_t*, int32_t, int32_t&) { return Z_STREAM_ERROR; }
int32_t TRawInflater::HeldBackBound() const { return 0; }

#endif

// ---------------------------------------------------------------- own loop
void TRawInflater::InflateOwnBlocks() {
    if (!Isal_) return;
    if (!Own_) Own_ = new (std::nothrow) TBlockInflater;
    if (!Stage_) Stage_ = static_cast<uint8_t*>(std::malloc(WindowBytes + StageBytes));
    if (!Own_ || !Stage_) OutOfMemory();
    OwnBlocks_ = true;
}

// The block at the checkpoint goes to the own loop where its header is all
// in hand and zlib accepts it: the staging area starts with the window
// before it.
bool TRawInflater::StartOwn() {
    if (ZlibInHeader_ || !Own_->Start(Input_, InputEnd_, CheckBit_, LongBlockRoot)) return false;
    std::memcpy(Stage_, CheckWindow_, size_t(CheckWindowBytes_));
    StageEnd_ = StageGiven_ = CheckWindowBytes_;
    OwnEnded_ = false;
    FinalBlock_ = Own_->Final();
    Mode_ = TMode::Own;
    return true;
}

// Hands out what the block has given, and inflates more of it where the
// room asks for it, until the room is full, the input is used up or the
// block ends (the next step then follows it, as after ISA-L's).
int TRawInflater::RunOwn(uint8_t* dest, int32_t room, int32_t& produced) {
    for (;;) {
        const int32_t count = std::min(room - produced, StageEnd_ - StageGiven_);
        std::memcpy(dest + produced, Stage_ + StageGiven_, size_t(count));
        produced += count;
        StageGiven_ += count;
        if (StageGiven_ == StageEnd_ && OwnEnded_) {
            if (FinalBlock_) {
                EndAt(BitsTaken());
                return Z_STREAM_END;
            }
            // The output is complete: the checkpoint stays where the block
            // that completed it started.
            if (Output_ + uint64_t(produced) >= OutputLimit_) return Z_OK;
            Checkpoint(Own_->Bit(), dest, produced);
            Mode_ = TMode::Header;
            return NextStep;
        }
        if (produced == room) return Z_OK;
        // All staged output is out: where the area is nearly full, its last
        // window's worth moves to its start (matches reach no further).
        if (StageEnd_ > StageBytes) {
            std::memmove(Stage_, Stage_ + StageEnd_ - WindowBytes, WindowBytes);
            StageEnd_ = StageGiven_ = WindowBytes;
        }
        int32_t made = 0;
        const TBlockInflater::TStop stop =
            Own_->Inflate(Input_, InputEnd_, Stage_ + StageEnd_, WindowBytes + StageBytes - StageEnd_, StageEnd_, made);
        StageEnd_ += made;
        InputNext_ = int64_t(Own_->Bit() / 8);
        if (stop == TBlockInflater::bsEnded) OwnEnded_ = true;
        if (stop == TBlockInflater::bsRefused) return ReplayWithZlib(produced);
        if (stop == TBlockInflater::bsNeedInput && made == 0) {
            Starved_ = true;
            return Z_OK;
        }
    }
}

// ---------------------------------------------------------------- reading ahead
void TRawInflater::EndAt(uint64_t bits) {
    EndBits_ = bits;
    Mode_ = TMode::Ended;
}

uint64_t TRawInflater::BitsTaken() const {
    uint64_t bits = 0;
    switch (Mode_) {
        case TMode::Header: bits = Started_ ? CheckBit_ : uint64_t(InputNext_) * 8; break;
        case TMode::Isal: bits = IsalBitsTaken(); break;
        case TMode::Own: bits = Own_->Bit(); break;
        // The bits zlib holds (data_type's low six bits) are not yet taken.
        case TMode::Zlib: bits = uint64_t(InputNext_) * 8 - uint64_t(Zlib_.data_type & 63); break;
        case TMode::Ended: return EndBits_;
    }
    return bits + uint64_t(Dropped_) * 8;
}

int64_t TRawInflater::ZlibBytesTaken() const { return Dropped_ + (Zlib_.next_in - Input_); }

int TRawInflater::FirstEndReaching(const int64_t* ends, int count, uint64_t outputEnd) {
    // An end at or before the checkpoint comes before a block that the
    // output needs.
    int first = 0;
    while (first < count && (!Started_ || (ends[first] - Dropped_) * 8 <= int64_t(CheckBit_))) ++first;
    if (first == count) return count;
    StartZlibAtCheckpoint(true);
    Mode_ = TMode::Ended;
    uint64_t left = outputEnd > CheckOutput_ ? outputEnd - CheckOutput_ : 0;
    Zlib_.next_in = Input_ + InputNext_;
    uint8_t scratch[4096];
    for (int i = first; i < count; ++i) {
        const int64_t end = std::min(ends[i] - Dropped_, InputEnd_);
        Zlib_.avail_in = uInt(std::max<int64_t>(end - (Zlib_.next_in - Input_), 0));
        int code = Z_OK;
        while (left > 0 && code == Z_OK) {
            Zlib_.next_out = scratch;
            Zlib_.avail_out = uInt(std::min<uint64_t>(left, sizeof(scratch)));
            const uInt room = Zlib_.avail_out;
            code = inflate(&Zlib_, Z_NO_FLUSH);
            left -= room - Zlib_.avail_out;
            if (Zlib_.avail_out == room) break;  // the input so far is used up
        }
        if (left == 0) return i;
        if (code != Z_OK && code != Z_BUF_ERROR) break;
    }
    return count;
}

// ---------------------------------------------------------------- steps
int TRawInflater::Inflate(uint8_t* dest, int32_t room, int32_t& produced) {
    produced = 0;
    Starved_ = false;
    JoinRun(dest);
    if (!Isal_) {
        // zlib alone: Z_FINISH keeps no sliding window when the stream ends
        // within this call; otherwise it goes on as with Z_NO_FLUSH.
        const int code = InflateZlib(dest, room, produced, Z_FINISH);
        KeepWindow(dest, produced);
        return code;
    }
    if (!Started_) {
        Started_ = true;
        Checkpoint(uint64_t(InputNext_) * 8, dest, 0);
    }
    int code = NextStep;
    while (code == NextStep) {
        switch (Mode_) {
            case TMode::Ended: code = Z_STREAM_END; break;
            case TMode::Header:
                if (WholeBlocks_ && InflateWhole(dest, room, produced, code)) break;
                if (OwnBlocks_ && StartOwn()) {
                    code = NextStep;
                    break;
                }
                code = ReadHeader();
                if (code == Z_OK) {
                    // A header zlib has read on as the input came.
                    if (!(OwnBlocks_ && StartOwn())) StartIsal();
                    code = NextStep;
                } else if (code == Z_BUF_ERROR) {
                    Starved_ = true;
                    code = Z_OK;
                }
                break;
            case TMode::Isal: code = RunIsal(dest, room, produced); break;
            case TMode::Own: code = RunOwn(dest, room, produced); break;
            case TMode::Zlib: code = InflateZlib(dest, room, produced, Z_BLOCK); break;
        }
    }
    KeepWindow(dest, produced);
    return code;
}

int TRawInflater::Settle(uint8_t* dest, int32_t room, int32_t& produced) {
    if (Mode_ != TMode::Isal) return Inflate(dest, room, produced);
    produced = 0;
    Starved_ = false;
    JoinRun(dest);
    int code = ReplayWithZlib(produced);
    // zlib goes on across block ends while the input lasts.
    if (code == NextStep) code = InflateZlib(dest, room, produced, Z_NO_FLUSH);
    KeepWindow(dest, produced);
    return code;
}

bool TRawInflater::InputUsedUp() const { return Starved_; }
