// The writing half of the zlib binding: one deflate stream whose output
// leaves as a run of IDAT chunks of a fixed size, and whole-buffer deflate
// for compressed text.
#include <algorithm>
#include <cstring>

#include "png/core/bytes.h"
#include "png/core/chunk_frame.h"
#include "png/encode/adler.h"
#include "png/encode/block_deflate.h"
#include "png/encode/encode.h"
#include "png/pngzlib.h"

namespace {
// zlib parameters of every deflate stream written: a 32 KiB window with the
// zlib header and Adler-32 trailer, memory level 8, the default strategy.
constexpr int DeflateWindowBits = 15;
constexpr int DeflateMemoryLevel = 8;

int InitDeflate(z_stream& zlib, uint8_t level, int windowBits = DeflateWindowBits) {
    return deflateInit2(&zlib, level, Z_DEFLATED, windowBits, DeflateMemoryLevel, Z_DEFAULT_STRATEGY);
}

// The two header bytes zlib writes for a 32 KiB window at that level (no
// preset dictionary): the level class as zlib reports it, and the check
// bits that make the pair a multiple of 31.
void ZlibHeader(uint8_t level, uint8_t header[2]) {
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned value = (Z_DEFLATED + ((DeflateWindowBits - 8) << 4)) << 8 | levelClass << 6;
    value += 31 - value % 31;
    header[0] = uint8_t(value >> 8);
    header[1] = uint8_t(value);
}

// Emits the filled part of the output buffer as one IDAT chunk and makes
// the whole buffer free again.
void EmitBuffer(TDeflateContext& context) {
    const uint32_t filled = context.BufferBytes - context.Zlib.avail_out;
    if (filled > 0) EmitIdat(context.Destination, context.Output, filled);
    context.Zlib.next_out = context.Output;
    context.Zlib.avail_out = context.BufferBytes;
}

// Puts bytes of the zlib wrapper or of deflated blocks into the output
// buffer, emitting it as a chunk whenever it fills (as after every deflate
// call), so that zlib always finds room.
void PutBytes(TDeflateContext& context, const uint8_t* bytes, size_t count) {
    z_stream& zlib = context.Zlib;
    while (count > 0) {
        const size_t n = std::min<size_t>(count, zlib.avail_out);
        std::memcpy(zlib.next_out, bytes, n);
        zlib.next_out += n;
        zlib.avail_out -= uInt(n);
        bytes += n;
        count -= n;
        if (zlib.avail_out == 0) EmitBuffer(context);
    }
}

// Ends the single stream: only a full buffer leaves as a chunk, so that
// every chunk but the last is full. False, with the result kept, when zlib
// fails.
bool FinishStream(TDeflateContext& context) {
    z_stream& zlib = context.Zlib;
    zlib.next_in = nullptr;
    zlib.avail_in = 0;
    for (;;) {
        const int result = deflate(&zlib, Z_FINISH);
        if (result == Z_STREAM_END) return true;
        if (result < 0) {
            context.Result = result;
            return false;
        }
        // Z_OK under Z_FINISH: more output is waiting.
        if (zlib.avail_out == 0) EmitBuffer(context);
    }
}
}  // namespace

int StartDeflate(TStream* destination, uint8_t level, uint32_t bufferBytes, TDeflateContext& context) {
    context = TDeflateContext{};
    context.Output = AllocateEncodeBuffer(bufferBytes, false);
    context.BufferBytes = bufferBytes;
    context.Destination = destination;
    context.Zlib.next_out = context.Output;
    context.Zlib.avail_out = bufferBytes;
    // zlib deflates raw; the header and the Adler-32 trailer, the same bytes
    // zlib would write, come from here (the checksum is computed faster).
    const int result = InitDeflate(context.Zlib, level, -DeflateWindowBits);
    if (result == Z_OK) {
        uint8_t header[2];
        ZlibHeader(level, header);
        PutBytes(context, header, 2);
    }
    return result;
}

void EndDeflate(TDeflateContext& context) {
    delete context.Blocks;
    context.Blocks = nullptr;
    deflateEnd(&context.Zlib);
    FreeEncodeBuffer(context.Output);
}

int StartBlockDeflate(TDeflateContext& context, uint8_t level, uint64_t inputBytes, uint64_t estimatedOutput) {
    auto sink = [&context](const uint8_t* bytes, size_t count) { PutBytes(context, bytes, count); };
    context.Blocks = new TBlockDeflate(level, inputBytes, estimatedOutput, DeflateThreadCount(), sink);
    const int result = context.Blocks->Start();
    // The blocks have streams of their own: the single stream's memory goes.
    if (result == Z_OK) deflateEnd(&context.Zlib);
    return result;
}

void DeflateToIdat(TDeflateContext& context, const uint8_t* data, uint32_t count) {
    if (context.Result < 0) return;
    if (context.Blocks) {
        context.Blocks->Feed(data, count);
        context.Result = context.Blocks->Result();
        return;
    }
    context.Adler = UpdateAdler32(context.Adler, data, count);
    z_stream& zlib = context.Zlib;
    zlib.next_in = const_cast<Bytef*>(data);
    zlib.avail_in = count;
    while (zlib.avail_in > 0) {
        const int result = deflate(&zlib, Z_NO_FLUSH);
        if (result < 0) {
            // With input and output room left, zlib only fails when its
            // state is broken; it would never take the input.
            context.Result = result;
            zlib.avail_in = 0;
            break;
        }
        if (zlib.avail_out == 0) EmitBuffer(context);
    }
    zlib.next_in = nullptr;
}

void FlushDeflate(TDeflateContext& context) {
    if (context.Result < 0) return;
    if (context.Blocks) {
        context.Blocks->Finish();
        context.Result = context.Blocks->Result();
        if (context.Result < 0) return;
        context.Adler = context.Blocks->Adler();
    } else if (!FinishStream(context)) {
        return;
    }
    uint8_t trailer[4];
    WriteBe32(trailer, context.Adler);
    PutBytes(context, trailer, 4);
    EmitBuffer(context);  // the rest as the last chunk
}

void EmitIdat(TStream* destination, const uint8_t* data, uint32_t length) {
    static const uint8_t Type[4] = {'I', 'D', 'A', 'T'};
    WriteChunkFrame(destination, Type, data, length);
}

bool DeflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t level, std::vector<uint8_t>& output,
                   std::string& errorText) {
    output.clear();
    z_stream zlib = {};
    // A failed initialisation shows as a negative result of the first call.
    InitDeflate(zlib, level);
    zlib.next_in = const_cast<Bytef*>(input);
    zlib.avail_in = inputLength;
    uint8_t window[256];
    for (;;) {
        zlib.next_out = window;
        zlib.avail_out = sizeof window;
        const int result = deflate(&zlib, Z_FINISH);
        if (result < 0) {
            errorText = zlib.msg ? zlib.msg : zError(result);
            deflateEnd(&zlib);
            return false;
        }
        output.insert(output.end(), window, window + (sizeof window - zlib.avail_out));
        if (result == Z_STREAM_END) break;
    }
    deflateEnd(&zlib);
    return true;
}
