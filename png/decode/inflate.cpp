// The reading half of the zlib binding: the streaming inflate that pulls the
// image data out of a run of IDAT chunks, and the whole-buffer inflate of
// compressed text.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "png/core/bytes.h"
#include "png/core/chunk_frame.h"
#include "png/decode/raw_inflater.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

namespace {

// Raises through the owner of the chunk being decoded.
template <class ErrorKind>
[[noreturn]] void FailFor(const TInflateContext& context, const std::string& message) {
    context.Chunk->OwnerImage->Fail<ErrorKind>(message);
}

// ---------------------------------------------------------------- reading ahead
// An inflate call that gets little input costs ISA-L more than one that
// gets much, and most files cut their image data into IDAT chunks of 8 KiB.
// So where ISA-L inflates a large image, a refill goes on reading the chunks
// after the one the inflater needs, up to ReadAheadBytes in all, while the
// inflater can keep their input for the block it is in and the image is far
// from complete. None of it shows:
// - an error met while reading ahead (a CRC, a chunk that is not IDAT, the
//   source's own) waits until the inflater has taken every byte before it,
//   where reading chunk by chunk meets it;
// - where decoding ends (the image complete, an error, the zlib stream's
//   end) before the inflater needed the chunks read ahead, the source goes
//   back to the end of the data of the last chunk it needed: that chunk's
//   CRC is read there, and the chunks after it are read again as chunks.
// A chunk was needed where the bits that zlib alone needs reach beyond its
// data: known exactly at an error and at the end of the stream. At the
// image's end the inflater may have taken more (ISA-L decodes ahead into a
// buffer of its own, the component's own loop into its staging area), so
// zlib inflates the block from its checkpoint again, chunk end by chunk
// end, until the image is complete.
constexpr int64_t ReadAheadBytes = int64_t(32) << 10;

// Whether the image is far from complete: it needs more output than twice
// what the input held could give at the rate so far (and what the inflater
// may decode ahead), with `more` bytes of input more.
bool FarFromTheEnd(const TInflateContext& context, int64_t more) {
    if (ReadAheadAlways) return true;
    const TRawInflater& inflater = *context.Inflater;
    const uint64_t output = inflater.OutputGiven(), taken = inflater.BitsTaken() / 8;
    if (output == 0 || taken == 0 || output >= uint64_t(context.ImageBytes)) return false;
    const uint64_t held = uint64_t(inflater.InputGiven() + more) - std::min<uint64_t>(taken, uint64_t(inflater.InputGiven()));
    return uint64_t(context.ImageBytes) - output > held * 2 * output / taken + TRawInflater::MaxDecodedAhead;
}

// Decoding has ended before the inflater needed what follows chunk end
// `index`: the source goes back to it.
void GiveBack(TInflateContext& context, uint32_t& crc, int index) {
    const TInflateContext::TChunkEnd end = context.ChunkEnds[index];
    context.Source->Seek(end.Position, soBeginning);
    context.Position = end.Position;
    context.Chunk->ChunkDataEnd = end.Position;
    crc = end.Crc;
    context.ChunkEndCount = 0;
    context.PendingError = nullptr;
}

// Decoding ends where zlib alone needed exactly the bits before `bits`.
void EndAtBits(TInflateContext& context, uint32_t& crc, uint64_t bits) {
    for (int i = 0; i < context.ChunkEndCount; ++i)
        if (uint64_t(context.ChunkEnds[i].Input) * 8 >= bits) return GiveBack(context, crc, i);
    context.ChunkEndCount = 0;
}

// Decoding ends with the image complete: the chunks whose data ends at or
// beyond the bits taken were not needed; of those before, zlib tells.
void EndAfterImage(TInflateContext& context, uint32_t& crc) {
    if (context.ChunkEndCount == 0) return;
    TRawInflater& inflater = *context.Inflater;
    const uint64_t taken = inflater.BitsTaken();
    int64_t ends[TInflateContext::MaxChunksAhead];
    int before = 0;
    while (before < context.ChunkEndCount && uint64_t(context.ChunkEnds[before].Input) * 8 < taken) {
        ends[before] = context.ChunkEnds[before].Input;
        ++before;
    }
    const int first = before > 0 ? inflater.FirstEndReaching(ends, before, uint64_t(context.ImageBytes)) : 0;
    if (first < context.ChunkEndCount)
        GiveBack(context, crc, first);
    else
        context.ChunkEndCount = 0;
}

// zlib's error, raised where reading chunk by chunk raises it: zlib had
// taken the bits before neededBits.
[[noreturn]] void FailZlib(TInflateContext& context, uint32_t& crc, int code, uint64_t neededBits) {
    EndAtBits(context, crc, neededBits);
    FailFor<EPNGZLIBError>(context, std::string(EPngDecompressText) + ZlibResultText(code));
}

[[noreturn]] void FailZlib(TInflateContext& context, uint32_t& crc, int code) {
    FailZlib(context, crc, code, uint64_t(context.Inflater->ZlibBytesTaken()) * 8);
}

// Reads count bytes of the source stream, fewer only where it ends, keeping
// track of its position.
int64_t ReadSource(TInflateContext& context, void* buffer, int64_t count) {
    const int64_t done = ReadFully(context.Source, buffer, count);
    context.Position += done;
    return done;
}

// The size of the next slice of the current chunk's data: as long as the
// rest of that data, up to InflateInputBytes.
int32_t SliceBytes(const TInflateContext& context) {
    const int64_t rest = context.Chunk->ChunkDataEnd - context.Position;
    return int32_t(std::min<int64_t>(InflateInputBytes, std::max<int64_t>(rest, 0)));
}

// The data of the current chunk is used up: tests its stored CRC and reads
// the frame of the next chunk, which must be an IDAT chunk.
void CrossIntoNextIdat(TInflateContext& context, uint32_t& crc) {
    uint8_t frame[8];
    if (ReadSource(context, frame, 4) != 4 || ReadBe32(frame) != (crc ^ 0xFFFFFFFFu))
        FailFor<EPngInvalidCRC>(context, EPngCrcErrorText);
    if (ReadSource(context, frame, 8) != 8 || !ChunkTypeIs(frame + 4, "IDAT"))
        FailFor<EPNGMissingMultipleIDAT>(context, EPngMissingImagePartsText);
    uint32_t length = ReadBe32(frame);
    if (length > MaxChunkLength) FailFor<EPngError>(context, EPngChunkTooLongText);
    crc = UpdateCrc(0xFFFFFFFFu, frame + 4, 4);
    context.Chunk->ChunkDataEnd = context.Position + length;
}

// Hands the inflater the next slice of the current chunk's data.
int64_t ReadSlice(TInflateContext& context, uint32_t& crc) {
    const int32_t want = SliceBytes(context);
    uint8_t* space = context.Inflater->InputSpace(want);
    const int64_t got = ReadSource(context, space, want);
    if (got > 0) {
        crc = UpdateCrc(crc, space, int32_t(got));
        context.Inflater->InputAdded(int32_t(got));
    }
    return got;
}

// After a slice of `got` bytes that ended its chunk: the chunks after it,
// read ahead (see above). Returns the bytes read in all.
int64_t ReadAheadAfter(TInflateContext& context, uint32_t& crc, int64_t got) {
    TRawInflater& inflater = *context.Inflater;
    int64_t total = got;
    while (got > 0 && total < ReadAheadBytes && context.ChunkEndCount < TInflateContext::MaxChunksAhead &&
           context.Position >= context.Chunk->ChunkDataEnd && inflater.CanKeep(InflateInputBytes) &&
           FarFromTheEnd(context, ReadAheadBytes)) {
        context.ChunkEnds[context.ChunkEndCount++] = {inflater.InputGiven(), context.Position, crc};
        try {
            do CrossIntoNextIdat(context, crc);
            while (context.Position >= context.Chunk->ChunkDataEnd);
            got = ReadSlice(context, crc);
        } catch (...) {
            context.PendingError = std::current_exception();
            break;
        }
        total += got;
    }
    return total;
}

// Hands the inflater the next slice of image data, crossing into the
// following IDAT chunks (zero-length ones included) as needed. Returns the
// number of bytes read; 0 when the source stream has ended.
int64_t RefillInput(TInflateContext& context, uint32_t& crc) {
    // The inflater has taken all it was given, and needs more: every chunk
    // read ahead was needed.
    context.ChunkEndCount = 0;
    if (context.PendingError) {
        std::exception_ptr error = context.PendingError;
        context.PendingError = nullptr;
        std::rethrow_exception(error);
    }
    while (context.Position >= context.Chunk->ChunkDataEnd) CrossIntoNextIdat(context, crc);
    const int64_t got = ReadSlice(context, crc);
    return context.ReadAhead ? ReadAheadAfter(context, crc, got) : got;
}

// The two-byte header of the zlib stream, checked as zlib checks it; the
// deflate data after it is inflated raw, since the Adler-32 trailer is never
// examined (decoding stops at the last scanline). A preset dictionary, which
// PNG does not allow, fails once its identifier has been read, as in zlib.
// False when the source ends first.
bool ReadZlibHeader(TInflateContext& context, uint32_t& crc) {
    int needed = 2;
    while (context.HeaderLength < needed) {
        int byte = context.Inflater->TakeByte();
        if (byte < 0) {
            if (RefillInput(context, crc) == 0) return false;
            byte = context.Inflater->TakeByte();
        }
        context.Header[context.HeaderLength++] = uint8_t(byte);
        if (context.HeaderLength >= 2) {
            const unsigned method = context.Header[0] & 15, window = context.Header[0] >> 4;
            if ((context.Header[0] * 256u + context.Header[1]) % 31 != 0 || method != Z_DEFLATED || window > 7)
                FailZlib(context, crc, Z_DATA_ERROR, context.Inflater->BitsTaken());
            if (context.Header[1] & 0x20) needed = 6;
        }
    }
    if (needed == 6) FailZlib(context, crc, Z_NEED_DICT, context.Inflater->BitsTaken());
    context.HeaderRead = true;
    return true;
}

// The zlib stream has ended while the image still needs data. As the
// reading goes on, the data of the current chunk is read to its end and its
// CRC tested first: a damaged chunk is reported as such; an intact one as
// image data that ends early.
[[noreturn]] void FailEndedEarly(TInflateContext& context, uint32_t& crc) {
    EndAtBits(context, crc, context.Inflater->EndBits());
    if (!FinishIdat(context, crc)) FailFor<EPngInvalidCRC>(context, EPngCrcErrorText);
    FailFor<EPNGMissingMultipleIDAT>(context, EPngMissingImagePartsText);
}

// One step of the inflater has delivered more of dest: a zlib error or the
// end of the zlib stream counts once dest holds fewer than count bytes;
// beyond count it waits for a later call. True when the loop must stop.
bool Delivered(TInflateContext& context, uint32_t& crc, int code, int32_t delivered, int32_t count, int32_t room) {
    context.OutputFull = delivered == room;
    if (code < 0) {
        if (delivered < count) FailZlib(context, crc, code);
        context.DeferredCode = code;
    } else if (code == Z_STREAM_END) {
        context.StreamEnded = true;
        context.OutputFull = false;
        if (delivered < count) FailEndedEarly(context, crc);
    }
    return code != Z_OK;
}

}  // namespace

// The inflaters of finished decoding runs, one of each kind (zlib alone,
// ISA-L) per thread, kept for the next run: setting one up (zlib's state,
// ISA-L's state and windows, the input buffer) costs about as much as
// decoding a small image.
thread_local std::unique_ptr<TRawInflater> SpareInflaters[2];

int64_t ReadAheadMinimumBytes = int64_t(256) << 10;
bool ReadAheadAlways = false;

void StartInflate(TStream* source, TChunkIDAT* chunk, TInflateContext& context, int64_t imageBytes) {
    context = TInflateContext();
    context.Source = source;
    context.Chunk = chunk;
    context.Position = source->Position();
    context.ImageBytes = imageBytes;
    const bool isal = UseIsalFor(imageBytes);
    std::unique_ptr<TRawInflater>& spare = SpareInflaters[isal];
    context.Inflater = spare ? spare.release() : new TRawInflater(isal);
    if (imageBytes <= WholeBlockMaximumBytes)
        context.Inflater->TryWholeBlocks();
    else if (chunk->ImageHeader && chunk->ImageHeader->BitDepth >= OwnBlocksLeastBitDepth)
        context.Inflater->InflateOwnBlocks();
    context.ReadAhead = context.Inflater->UsesIsal() && imageBytes > 0 &&
                        (ReadAheadAlways || imageBytes >= ReadAheadMinimumBytes);
    // The inflater then stops at the image's end (see EndAfterImage).
    if (context.ReadAhead) context.Inflater->LimitOutput(uint64_t(imageBytes));
}

void EndInflate(TInflateContext& context) {
    std::unique_ptr<TRawInflater> inflater(context.Inflater);
    context.Inflater = nullptr;
    std::unique_ptr<TRawInflater>& spare = SpareInflaters[inflater->UsesIsal()];
    if (!spare) {
        inflater->Reset();
        spare = std::move(inflater);
    }
}

// Where ISA-L inflates and may hold back a few bits that zlib would have
// decoded already, zlib settles the block (TRawInflater::Settle) before the
// decoder would stop or read on for want of input: where the rest of the
// image could come from those bits (so that no chunk is crossed that zlib
// would not cross), and where the source ends or the next chunk fails (so
// that the scanlines completed before the error are zlib's). Elsewhere a
// crossing a call or two earlier than zlib's is not seen: the same chunks
// are crossed, and the same scanlines come out before any error.
int32_t InflateFromIdat(TInflateContext& context, uint8_t* dest, int32_t count, uint32_t& crc, int32_t room) {
    TRawInflater& inflater = *context.Inflater;
    room = std::max(room, count);
    if (context.ReadAhead) room = int32_t(std::max<int64_t>(count, std::min<int64_t>(room, context.ImageBytes - context.Delivered)));
    int32_t delivered = 0;
    context.Filled = dest;
    if (count <= 0) return 0;
    // The zlib stream ended earlier, yet the image needs more data.
    if (context.StreamEnded) FailEndedEarly(context, crc);
    if (context.DeferredCode < 0) FailZlib(context, crc, context.DeferredCode);
    if (!context.HeaderRead && !ReadZlibHeader(context, crc)) return 0;

    auto step = [&](bool settle) {
        int32_t produced = 0;
        const int code = settle ? inflater.Settle(dest + delivered, room - delivered, produced)
                                : inflater.Inflate(dest + delivered, room - delivered, produced);
        delivered += produced;
        context.Filled = dest + delivered;
        return Delivered(context, crc, code, delivered, count, room);
    };
    while (delivered < count) {
        if (inflater.InputUsedUp() && !context.OutputFull) {
            if (context.ImageBytes - context.Delivered - delivered <= inflater.HeldBackBound()) {
                if (step(true)) break;
                if (delivered >= count || !inflater.InputUsedUp()) continue;
            }
            int64_t got;
            try {
                got = RefillInput(context, crc);
            } catch (...) {
                // What zlib would have delivered before the error, and
                // zlib's own error first where it meets one there.
                step(true);
                throw;
            }
            if (got == 0) {  // the source has ended
                step(true);
                break;
            }
        }
        if (step(false)) break;
    }
    // The caller unfilters the scanlines in place.
    inflater.OutputTaken();
    context.Delivered += delivered;
    return delivered;
}

bool FinishIdat(TInflateContext& context, uint32_t& crc) {
    EndAfterImage(context, crc);
    context.Inflater->Stop();
    while (context.Position < context.Chunk->ChunkDataEnd) {
        const int32_t want = SliceBytes(context);
        // The inflater's input space serves as scratch: decoding is done.
        uint8_t* space = context.Inflater->InputSpace(want);
        const int64_t got = ReadSource(context, space, want);
        if (got == 0) break;
        crc = UpdateCrc(crc, space, int32_t(got));
    }
    uint8_t stored[4];
    return ReadSource(context, stored, 4) == 4 && ReadBe32(stored) == (crc ^ 0xFFFFFFFFu);
}

std::string ZlibResultText(int code) {
    static const char* const texts[] = {
        "incompatible version (-6)", "buffer error (-5)", "insufficient memory (-4)",
        "data error (-3)",           "stream error (-2)", "file error (-1)",
        "(0)",                       "stream end (1)",    "need dictionary (2)"};
    if (code >= -6 && code <= 2) return texts[code + 6];
    return "(" + std::to_string(code) + ")";
}

bool InflateBuffer(const uint8_t* input, uint32_t inputLength, std::vector<uint8_t>& output,
                   std::string& errorText, size_t limit) {
    output.clear();
    errorText.clear();
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(input);
    zs.avail_in = inputLength;

    uint8_t window[4096];
    int code;
    do {
        zs.next_out = window;
        zs.avail_out = sizeof(window);
        code = inflate(&zs, Z_NO_FLUSH);
        const size_t got = sizeof(window) - zs.avail_out;
        if ((code == Z_OK || code == Z_STREAM_END) && got > limit - output.size()) {
            errorText = "output too long";
            inflateEnd(&zs);
            return false;
        }
        if (code == Z_OK || code == Z_STREAM_END) {
            output.insert(output.end(), window, window + got);
        } else {
            // A negative code, or a preset dictionary that PNG does not allow
            // (zlib would wait for it forever).
            if (zs.msg) errorText = zs.msg;
            inflateEnd(&zs);
            return false;
        }
    } while (code != Z_STREAM_END);
    inflateEnd(&zs);
    return true;
}
