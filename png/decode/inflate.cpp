// The reading half of the zlib binding: the streaming inflate that pulls the
// image data out of a run of IDAT chunks, and the whole-buffer inflate of
// compressed text.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "png/core/bytes.h"
#include "png/core/chunk_frame.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

namespace {

// Raises through the owner of the chunk being decoded.
template <class ErrorKind>
[[noreturn]] void FailFor(const TInflateContext& context, const std::string& message) {
    context.Chunk->OwnerImage->Fail<ErrorKind>(message);
}

[[noreturn]] void FailZlib(const TInflateContext& context, int code) {
    FailFor<EPNGZLIBError>(context, std::string(EPngDecompressText) + ZlibResultText(code));
}

// Reads count bytes of the source stream, fewer only where it ends, keeping
// track of its position.
int64_t ReadSource(TInflateContext& context, void* buffer, int64_t count) {
    const int64_t done = ReadFully(context.Source, buffer, count);
    context.Position += done;
    return done;
}

// Makes the input buffer hold a slice of the current chunk's data: as long
// as the rest of that data, up to InflateInputBytes. It grows only when a
// chunk needs it, so small images keep a small buffer.
void ReserveInput(TInflateContext& context) {
    const int64_t rest = context.Chunk->ChunkDataEnd - context.Position;
    const int32_t wanted = int32_t(std::min<int64_t>(InflateInputBytes, std::max<int64_t>(rest, 1)));
    if (wanted <= context.InputCapacity) return;
    // zlib has used up its input whenever a refill comes, so nothing is lost.
    void* grown = std::realloc(context.Input, size_t(wanted));
    if (!grown) throw EOutOfMemory(SOutOfMemory);
    context.Input = static_cast<uint8_t*>(grown);
    context.InputCapacity = wanted;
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

// Refills the input buffer with the next slice of image data, crossing into
// the following IDAT chunks (zero-length ones included) as needed. Returns
// the number of bytes read; 0 when the source stream has ended.
int64_t RefillInput(TInflateContext& context, uint32_t& crc) {
    while (context.Position >= context.Chunk->ChunkDataEnd) CrossIntoNextIdat(context, crc);
    ReserveInput(context);
    int64_t want = std::min<int64_t>(context.InputCapacity, context.Chunk->ChunkDataEnd - context.Position);
    int64_t got = ReadSource(context, context.Input, want);
    if (got > 0) {
        crc = UpdateCrc(crc, context.Input, int32_t(got));
        context.Zlib.next_in = context.Input;
        context.Zlib.avail_in = uInt(got);
    }
    return got;
}

// The two-byte header of the zlib stream, checked as zlib checks it; the
// deflate data after it is inflated raw, since the Adler-32 trailer is never
// examined (decoding stops at the last scanline). A preset dictionary, which
// PNG does not allow, fails once its identifier has been read, as in zlib.
// False when the source ends first.
bool ReadZlibHeader(TInflateContext& context, uint32_t& crc) {
    z_stream& zs = context.Zlib;
    int needed = 2;
    while (context.HeaderLength < needed) {
        if (zs.avail_in == 0 && RefillInput(context, crc) == 0) return false;
        context.Header[context.HeaderLength++] = *zs.next_in++;
        --zs.avail_in;
        if (context.HeaderLength >= 2) {
            const unsigned method = context.Header[0] & 15, window = context.Header[0] >> 4;
            if ((context.Header[0] * 256u + context.Header[1]) % 31 != 0 || method != Z_DEFLATED || window > 7)
                FailZlib(context, Z_DATA_ERROR);
            if (context.Header[1] & 0x20) needed = 6;
        }
    }
    if (needed == 6) FailZlib(context, Z_NEED_DICT);
    context.HeaderRead = true;
    return true;
}

}  // namespace

void StartInflate(TStream* source, TChunkIDAT* chunk, TInflateContext& context) {
    context = TInflateContext();
    std::memset(&context.Zlib, 0, sizeof(context.Zlib));
    context.Source = source;
    context.Chunk = chunk;
    context.Position = source->Position();
    // Raw deflate data: the zlib header is read by ReadZlibHeader. A failed
    // initialisation shows as a stream error at the first inflate.
    inflateInit2(&context.Zlib, -MAX_WBITS);
}

void EndInflate(TInflateContext& context) {
    inflateEnd(&context.Zlib);
    std::free(context.Input);
    context.Input = nullptr;
    context.InputCapacity = 0;
}

int32_t InflateFromIdat(TInflateContext& context, uint8_t* dest, int32_t count,
                        uint32_t& crc, int32_t room) {
    z_stream& zs = context.Zlib;
    room = std::max(room, count);
    // next_out tells how far the output got, also when an error is raised.
    zs.next_out = dest;
    zs.avail_out = uInt(room > 0 ? room : 0);
    if (count <= 0) return 0;
    // The zlib stream ended earlier, yet the image needs more data.
    if (context.StreamEnded) FailFor<EPNGMissingMultipleIDAT>(context, EPngMissingImagePartsText);
    if (context.DeferredCode < 0) FailZlib(context, context.DeferredCode);
    if (!context.HeaderRead && !ReadZlibHeader(context, crc)) return 0;

    auto delivered = [&] { return room - int32_t(zs.avail_out); };
    while (delivered() < count) {
        if (zs.avail_in == 0 && !context.OutputFull) {
            if (RefillInput(context, crc) == 0) break;  // the source has ended
        }
        // Z_FINISH: zlib keeps no sliding window when the stream ends within
        // this call; otherwise it goes on as with Z_NO_FLUSH, answering
        // Z_BUF_ERROR where it would answer Z_OK.
        int code = inflate(&zs, Z_FINISH);
        if (code == Z_BUF_ERROR) code = Z_OK;
        context.OutputFull = zs.avail_out == 0;
        if (code < 0) {
            if (delivered() < count) FailZlib(context, code);
            context.DeferredCode = code;
        } else if (code == Z_STREAM_END) {
            context.StreamEnded = true;
            context.OutputFull = false;
            if (delivered() < count) FailFor<EPNGMissingMultipleIDAT>(context, EPngMissingImagePartsText);
        }
        if (code != Z_OK) break;
    }
    return delivered();
}

bool FinishIdat(TInflateContext& context, uint32_t& crc) {
    while (context.Position < context.Chunk->ChunkDataEnd) {
        ReserveInput(context);
        int64_t want = std::min<int64_t>(context.InputCapacity, context.Chunk->ChunkDataEnd - context.Position);
        int64_t got = ReadSource(context, context.Input, want);
        if (got == 0) break;
        crc = UpdateCrc(crc, context.Input, int32_t(got));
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
