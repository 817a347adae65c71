// The zlib binding of the PNG component: the streaming inflate that pulls
// image data out of a run of IDAT chunks, the streaming deflate that writes
// it as a run of IDAT chunks, and whole-buffer inflate and deflate for
// compressed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <zlib.h>

class TStream;
class TChunkIDAT;
class TBlockDeflate;

// ---------------------------------------------------------------- reading
constexpr int32_t InflateInputBytes = 65535;

class TRawInflater;

// One decoding run: the inflater (which holds the input read from the
// source stream), and the source stream.
struct TInflateContext {
    TRawInflater* Inflater = nullptr;
    TStream* Source = nullptr;
    // The IDAT chunk that decodes the image: its ChunkDataEnd tells where
    // the data of the chunk being read ends in the source stream, and its
    // owner raises the errors.
    TChunkIDAT* Chunk = nullptr;
    // Implementation state of the run.
    bool StreamEnded = false;
    // The source stream's position, kept here so that no seek is needed.
    int64_t Position = 0;
    // The last inflate call filled its output: the inflater may still hold
    // decoded bytes that need no further input.
    bool OutputFull = false;
    // The zlib header (two bytes, six with a dictionary identifier) as far
    // as it has been read; the raw deflate data after it is inflated.
    uint8_t Header[6] = {};
    int HeaderLength = 0;
    bool HeaderRead = false;
    // zlib failed (code < 0) in data inflated beyond what was asked for:
    // raised once the image needs those bytes.
    int DeferredCode = 0;
    // How far the destination of the last InflateFromIdat call was filled,
    // also when it raised an error.
    uint8_t* Filled = nullptr;
    // The image data the image needs, and what the calls so far delivered.
    int64_t ImageBytes = 0;
    int64_t Delivered = 0;

    // Reading ahead (inflate.cpp): where the inflater gets little input per
    // chunk, the chunks after the one it needs are read with it.
    bool ReadAhead = false;
    // The ends of the data of the chunks read ahead of need: the input
    // given before that end, the source position there, and the chunk's CRC
    // run over its type and data.
    struct TChunkEnd {
        int64_t Input;
        int64_t Position;
        uint32_t Crc;
    };
    static constexpr int MaxChunksAhead = 32;
    TChunkEnd ChunkEnds[MaxChunksAhead] = {};
    int ChunkEndCount = 0;
    // What reading ahead met (an error, or the end of the source): met by
    // the inflater only once it has taken every byte before.
    std::exception_ptr PendingError;
};

// The least image data for which the chunks after the one being inflated
// are read ahead with it (inflate.cpp); beyond any image, none is.
extern int64_t ReadAheadMinimumBytes;
// Tests: chunks read ahead for every image ISA-L inflates, from the first
// refill to the image's end.
extern bool ReadAheadAlways;

// imageBytes: the image data the image needs (scanlines and their
// filter-type bytes); the inflater is chosen by it.
void StartInflate(TStream* source, TChunkIDAT* chunk, TInflateContext& context, int64_t imageBytes = 0);
void EndInflate(TInflateContext& context);

// Fills dest with count decompressed bytes of image data, crossing into the
// IDAT chunks that follow as needed and testing the CRC of each chunk whose
// data is used up (crc runs over the current chunk's type and data). Returns
// the number of bytes delivered: count, or less when the source stream ends.
// When it raises an error, Filled shows how far dest was filled.
//
// With room > count, zlib may go on past count, up to room bytes, with the
// input it already holds (no more is read for them): then zlib's fast path
// runs to the end of what is asked for, and a stream that ends within room
// needs no sliding window. The return value then counts those bytes too. A
// zlib error met beyond count is not raised until a later call asks for
// bytes from there on, and the end of the zlib stream counts only then.
int32_t InflateFromIdat(TInflateContext& context, uint8_t* dest, int32_t count,
                        uint32_t& crc, int32_t room = 0);

// Decoding has ended in the current IDAT chunk: reads the rest of its data
// through crc (in bounded slices) and tests its stored CRC. Leaves the
// source stream behind that CRC. False when the CRC differs or is cut short.
bool FinishIdat(TInflateContext& context, uint32_t& crc);

// The description of a zlib return code appended to the decompress message,
// "data error (-3)" for -3.
std::string ZlibResultText(int code);

// Inflates a whole zlib stream, of at most `limit` bytes. On failure
// returns false with zlib's message in errorText; output keeps what was
// produced. A stream that would inflate to more than `limit` bytes fails as
// soon as the limit is passed, with the text "output too long".
bool InflateBuffer(const uint8_t* input, uint32_t inputLength, std::vector<uint8_t>& output,
                   std::string& errorText, size_t limit = SIZE_MAX);

// ---------------------------------------------------------------- writing
// One write of the image data: zlib's stream, the output buffer of one IDAT
// chunk's data, and the destination stream.
struct TDeflateContext {
    z_stream Zlib;
    uint8_t* Output = nullptr;  // BufferBytes bytes
    uint32_t BufferBytes = 0;
    TStream* Destination = nullptr;
    // The first negative zlib result met while feeding or finishing; the
    // loops stop at it instead of waiting for progress that never comes.
    int Result = Z_OK;
    // The Adler-32 value of the bytes fed so far (zlib deflates raw; the
    // wrapper is written around its output); with Blocks, that of the whole
    // input once FlushDeflate has combined the blocks'.
    uint32_t Adler = 1;
    // Set by StartBlockDeflate: the input is deflated in blocks on several
    // threads instead of by Zlib; owned, released by EndDeflate.
    TBlockDeflate* Blocks = nullptr;
};

// Returns the result of zlib's deflateInit2 (Z_OK when deflate started).
int StartDeflate(TStream* destination, uint8_t level, uint32_t bufferBytes,
                 TDeflateContext& context);
void EndDeflate(TDeflateContext& context);
// After StartDeflate, before the first byte is fed: the inputBytes bytes
// that follow are cut into blocks deflated side by side by the calling
// thread and a pool thread (by the calling thread alone where there is a
// single core), which join into one zlib stream; it differs from the single
// stream's bytes and is a little larger. estimatedOutput, the estimated deflated size of the input,
// sets how many blocks there are. The blocks, and so the output, depend on
// the input alone. Returns Z_OK, or zlib's error when the blocks' streams
// do not start.
int StartBlockDeflate(TDeflateContext& context, uint8_t level, uint64_t inputBytes, uint64_t estimatedOutput);
// Feeds bytes to the deflate stream, emitting a full IDAT chunk whenever the
// output buffer fills.
void DeflateToIdat(TDeflateContext& context, const uint8_t* data, uint32_t count);
// Finishes the stream and emits the rest as the last IDAT chunk.
void FlushDeflate(TDeflateContext& context);
// Writes one complete IDAT chunk: length, type, data, CRC.
void EmitIdat(TStream* destination, const uint8_t* data, uint32_t length);

// Deflates a whole buffer into one complete zlib stream. On failure returns
// false with zlib's message in errorText.
bool DeflateBuffer(const uint8_t* input, uint32_t inputLength, uint8_t level,
                   std::vector<uint8_t>& output, std::string& errorText);
