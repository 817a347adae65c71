// The compressed data output: IDAT framing, the split of one zlib stream
// over IDAT chunks of a fixed size, the refusal of a stream that does not
// start, and whole-buffer deflate.
#include <gtest/gtest.h>

#include <zlib.h>

#include "encode_support.h"
#include "png/encode/adler.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"

using namespace encodetest;

namespace {

Bytes StreamBytes(TMemoryStream& stream) { return Bytes(stream.Memory(), stream.Memory() + stream.Size()); }

// Parses a stream of bare IDAT frames (no signature) the way ParseChunks does.
std::vector<ChunkRecord> ParseFrames(const Bytes& frames, bool* complete) {
    return ParseChunks(WithSignature(frames.data(), frames.size()), complete);
}

// Feeds the bytes through one deflate stream in pieces of `piece` bytes and
// returns the IDAT frames written.
Bytes DeflateThroughIdat(const Bytes& input, uint32_t chunkBytes, uint8_t level, size_t piece) {
    TMemoryStream out;
    TDeflateContext context;
    EXPECT_EQ(StartDeflate(&out, level, chunkBytes, context), Z_OK);
    for (size_t at = 0; at < input.size(); at += piece)
        DeflateToIdat(context, input.data() + at, uint32_t(std::min(piece, input.size() - at)));
    FlushDeflate(context);
    EXPECT_EQ(context.Result, Z_OK);
    EndDeflate(context);
    return StreamBytes(out);
}

TEST(EmitIdat, WritesOneFramedChunk) {
    TMemoryStream out;
    const Bytes data = {1, 2, 3, 250};
    EmitIdat(&out, data.data(), uint32_t(data.size()));
    const Bytes frame = StreamBytes(out);
    ASSERT_EQ(frame.size(), 12u + data.size());
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0, 0, 0, 4, 'I', 'D', 'A', 'T'}));
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 12), data);
    Bytes crc;
    pngtest::AppendBe32(crc, pngtest::Crc32("IDAT", data));
    EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), crc);
}

// Whatever the compressed length, the run is k full chunks and one last
// chunk of 1 to chunkBytes bytes, and the chunks hold one zlib stream of
// exactly the input. The lengths tried include exact multiples.
TEST(DeflateToIdat, SplitsOneStreamIntoFullChunksAndOneLast) {
    constexpr uint32_t ChunkBytes = 64;
    bool metExactMultiple = false, metRemainder = false;
    for (size_t length = 0; length < 700; length += 7) {
        SCOPED_TRACE("input length " + std::to_string(length));
        const Bytes input = NoiseBytes(length, uint32_t(length));
        bool complete = false;
        const std::vector<ChunkRecord> chunks =
            ParseFrames(DeflateThroughIdat(input, ChunkBytes, 0, 13), &complete);
        ASSERT_TRUE(complete);
        ASSERT_FALSE(chunks.empty());
        size_t total = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].Type, "IDAT");
            EXPECT_TRUE(chunks[i].CrcOk);
            if (i + 1 < chunks.size()) {
                EXPECT_EQ(chunks[i].Data.size(), ChunkBytes);
            }
            total += chunks[i].Data.size();
        }
        EXPECT_GE(chunks.back().Data.size(), 1u);
        EXPECT_LE(chunks.back().Data.size(), ChunkBytes);
        (total % ChunkBytes == 0 ? metExactMultiple : metRemainder) = true;
        Bytes raw;
        ASSERT_TRUE(InflateImageData(chunks, raw));
        EXPECT_EQ(raw, input);
    }
    EXPECT_TRUE(metExactMultiple) << "no length gave an exact multiple of the chunk size";
    EXPECT_TRUE(metRemainder);
}

// Output that leaves zlib while input is still being fed (long input, many
// deflate blocks) is split the same way.
TEST(DeflateToIdat, SplitsOutputProducedWhileFeeding) {
    constexpr uint32_t ChunkBytes = 1000;
    for (uint8_t level : {1, 6, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Bytes input = NoiseBytes(150000, level);
        for (size_t i = 0; i < input.size(); i += 3) input[i] = 0;  // compressible, so blocks vary
        const std::vector<ChunkRecord> chunks = ParseFrames(DeflateThroughIdat(input, ChunkBytes, level, 777), nullptr);
        ASSERT_GT(chunks.size(), 10u);
        for (size_t i = 0; i + 1 < chunks.size(); ++i) ASSERT_EQ(chunks[i].Data.size(), ChunkBytes) << "chunk " << i;
        EXPECT_GE(chunks.back().Data.size(), 1u);
        Bytes raw;
        ASSERT_TRUE(InflateImageData(chunks, raw));
        EXPECT_EQ(raw, input);
    }
}

// The same data in one piece, many small ones and pieces that straddle the
// buffer give the same compressed stream.
TEST(DeflateToIdat, PieceSizesDoNotChangeTheStream) {
    const Bytes input = NoiseBytes(5000, 7);
    const Bytes whole = DeflateThroughIdat(input, 300, 7, input.size());
    EXPECT_EQ(DeflateThroughIdat(input, 300, 7, 1), whole);
    EXPECT_EQ(DeflateThroughIdat(input, 300, 7, 301), whole);
}

// The header and trailer written around zlib's raw output are the bytes
// zlib writes itself, at every level, also where they straddle chunks.
TEST(DeflateToIdat, TheStreamIsZlibsOwnByteForByte) {
    Bytes input = NoiseBytes(20000, 3);
    for (size_t i = 0; i < input.size(); i += 4) input[i] = 7;
    for (const Bytes& data : {Bytes{}, Bytes{42}, input})
        for (uint8_t level = 0; level <= 9; ++level)
            for (uint32_t chunkBytes : {1u, 3u, 65535u}) {
                if (chunkBytes == 1 && data.size() > 1) continue;  // one chunk per byte: slow, adds nothing
                SCOPED_TRACE(testing::Message() << data.size() << " bytes, level " << int(level) << ", chunks of "
                                                << chunkBytes);
                const std::vector<ChunkRecord> chunks =
                    ParseFrames(DeflateThroughIdat(data, chunkBytes, level, 1000), nullptr);
                Bytes joined;
                for (size_t i = 0; i < chunks.size(); ++i) {
                    if (i + 1 < chunks.size()) {
                        ASSERT_EQ(chunks[i].Data.size(), chunkBytes);
                    }
                    joined.insert(joined.end(), chunks[i].Data.begin(), chunks[i].Data.end());
                }
                EXPECT_EQ(joined, ZlibStream(data, level));
            }
}

TEST(Adler32, AgreesWithZlib) {
    const Bytes data = NoiseBytes(12000, 9);
    const Bytes ones(12000, 0xFF);  // the largest sums
    for (const Bytes* bytes : {&data, &ones})
        for (size_t length : {0, 1, 15, 16, 17, 100, 5551, 5552, 5553, 5568, 11104, 12000})
            for (uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u % 65521u}) {
                ASSERT_EQ(UpdateAdler32(start, bytes->data(), length),
                          uint32_t(adler32_z(start, bytes->data(), length)))
                    << length << " " << start;
            }
}

TEST(DeflateToIdat, EmptyInputGivesOneNonEmptyChunk) {
    bool complete = false;
    const std::vector<ChunkRecord> chunks = ParseFrames(DeflateThroughIdat({}, 65535, 7, 1), &complete);
    ASSERT_TRUE(complete);
    ASSERT_EQ(chunks.size(), 1u);
    Bytes raw;
    EXPECT_TRUE(InflateImageData(chunks, raw));
    EXPECT_TRUE(raw.empty());
}

// A stream that did not start (level 10) is refused by zlib on every call:
// the loops stop at once, write nothing and keep the result.
TEST(DeflateToIdat, StopsWhenTheStreamDidNotStart) {
    TMemoryStream out;
    TDeflateContext context;
    EXPECT_EQ(StartDeflate(&out, 10, 100, context), Z_STREAM_ERROR);
    const Bytes input = NoiseBytes(1000, 1);
    DeflateToIdat(context, input.data(), uint32_t(input.size()));
    EXPECT_EQ(context.Result, Z_STREAM_ERROR);
    FlushDeflate(context);
    EndDeflate(context);
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(context.Output, nullptr);
}

TEST(DeflateBuffer, EmptyInputGivesACompleteStream) {
    std::vector<uint8_t> output;
    std::string error;
    ASSERT_TRUE(DeflateBuffer(nullptr, 0, 7, output, error));
    ASSERT_FALSE(output.empty());
    Bytes raw;
    EXPECT_TRUE(InflateAll(output, raw));
    EXPECT_TRUE(raw.empty());
}

// Output longer than the 256-byte work buffer is gathered whole.
TEST(DeflateBuffer, GathersOutputOverManyRounds) {
    const Bytes input = NoiseBytes(3000, 3);
    std::vector<uint8_t> output = {9, 9, 9};  // replaced, not appended to
    std::string error;
    ASSERT_TRUE(DeflateBuffer(input.data(), uint32_t(input.size()), 9, output, error));
    EXPECT_GT(output.size(), 256u * 4);
    Bytes raw;
    ASSERT_TRUE(InflateAll(output, raw));
    EXPECT_EQ(raw, input);
}

TEST(DeflateBuffer, FailsWithAMessageForAnInvalidLevel) {
    const Bytes input = {1, 2, 3};
    std::vector<uint8_t> output;
    std::string error;
    EXPECT_FALSE(DeflateBuffer(input.data(), uint32_t(input.size()), 10, output, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
