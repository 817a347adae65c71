// Joining deflate streams made apart: a complete raw stream made to go on
// (its final-block bit cleared, an empty stored block after it) is followed
// by another stream, and zlib inflates the two as one to both inputs; bytes
// that are not one complete stream are refused and left as they are.
#include <gtest/gtest.h>

#include <zlib.h>

#if ALPHAMASK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "png/encode/stream_join.h"
#include "support/bytes.h"
#include "support/sample_image.h"
#include "support/zlib_stream.h"

using testsupport::Bytes;

namespace {

// Inflates a raw deflate stream whole; false when zlib refuses it or it does
// not end exactly at its last byte.
bool InflateRaw(const Bytes& stream, Bytes& out) {
    bool usedUp = false;
    return testsupport::InflateRaw(stream, 64u << 20, Z_FINISH, out, &usedUp) == Z_STREAM_END && usedUp;
}

// Runs the join on a copy of the stream (5 bytes of room beyond it).
bool Continue(Bytes& stream) {
    z_stream inflater{};
    inflateInit2(&inflater, -15);
    Bytes scratch(4096);
    size_t bytes = stream.size();
    stream.resize(bytes + 5, 0xA5);
    const bool joined = ContinueDeflateStream(stream.data(), bytes, inflater, scratch.data(), scratch.size());
    stream.resize(joined ? bytes : stream.size() - 5);
    inflateEnd(&inflater);
    return joined;
}

struct Maker {
    const char* name;
    std::function<Bytes(const Bytes&)> make;
};

std::vector<Maker> Makers() {
    std::vector<Maker> makers = {
        {"zlib stored", [](const Bytes& in) { return testsupport::DeflateRaw(in, 0); }},
        {"zlib fixed Huffman", [](const Bytes& in) { return testsupport::DeflateRaw(in, 6, Z_FIXED); }},
        {"zlib level 1", [](const Bytes& in) { return testsupport::DeflateRaw(in, 1); }},
        {"zlib level 9", [](const Bytes& in) { return testsupport::DeflateRaw(in, 9); }},
    };
#if ALPHAMASK_HAVE_LIBDEFLATE
    for (int level : {0, 1, 7, 12})
        makers.push_back({"libdeflate", [level](const Bytes& in) {
                              libdeflate_compressor* c = libdeflate_alloc_compressor(level);
                              Bytes out(libdeflate_deflate_compress_bound(c, in.size()));
                              out.resize(libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size()));
                              libdeflate_free_compressor(c);
                              return out;
                          }});
#endif
    return makers;
}

// Photo-like bytes: runs of slowly changing values with noise.
Bytes Input(size_t count, uint32_t seed) {
    Bytes bytes = testsupport::NoiseBytes(count, seed);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i / 300 + (bytes[i] & 7));
    return bytes;
}

// Noise with copies of every match length (3 to 258) from distances all
// over the window, so that every length and distance code is used.
Bytes EveryMatchInput() {
    const Bytes noise = testsupport::NoiseBytes(1 << 20, 77);
    Bytes bytes(noise.begin(), noise.begin() + 40000);
    size_t n = bytes.size();
    for (int round = 0; round < 2; ++round)
        for (size_t length = 3; length <= 258; ++length) {
            const size_t distance = 1 + (length * 7919 + size_t(round) * 104729) % 32768;
            const size_t from = bytes.size() - std::min(distance, bytes.size());
            for (size_t i = 0; i < length; ++i) bytes.push_back(bytes[from + i]);
            for (int i = 0; i < 8; ++i) bytes.push_back(noise[n++]);
        }
    return bytes;
}

}  // namespace

TEST(StreamJoin, JoinedStreamsInflateAsOne) {
    const Bytes tail = Input(3000, 99);
    const Bytes tailStream = testsupport::DeflateRaw(tail, 6);
    std::vector<std::pair<std::string, Bytes>> inputs;
    for (size_t length : {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 1000, 70000, 300000})
        inputs.push_back({std::to_string(length) + " photo-like bytes", Input(length, uint32_t(length))});
    inputs.push_back({"every match length and distance", EveryMatchInput()});
    for (const Maker& maker : Makers()) {
        for (const auto& [name, input] : inputs) {
            SCOPED_TRACE(testing::Message() << maker.name << ", " << name);
            Bytes stream = maker.make(input);
            const size_t before = stream.size();
            ASSERT_TRUE(Continue(stream));
            ASSERT_GE(stream.size(), before + 1);
            ASSERT_LE(stream.size(), before + 5);
            // Ends byte-aligned with an empty stored block.
            EXPECT_EQ(Bytes(stream.end() - 4, stream.end()), Bytes({0x00, 0x00, 0xFF, 0xFF}));
            // Joined twice over: the stream, itself again, the tail.
            Bytes joined = stream;
            joined.insert(joined.end(), stream.begin(), stream.end());
            joined.insert(joined.end(), tailStream.begin(), tailStream.end());
            Bytes inflated;
            ASSERT_TRUE(InflateRaw(joined, inflated));
            Bytes expected = input;
            expected.insert(expected.end(), input.begin(), input.end());
            expected.insert(expected.end(), tail.begin(), tail.end());
            ASSERT_EQ(inflated, expected);
        }
    }
}

// The bit where a stream ends falls at every place in its last byte.
TEST(StreamJoin, EveryEndingBitWithinTheLastByte) {
    std::set<uint64_t> offsets;
    for (size_t length = 1; length < 200 && offsets.size() < 8; ++length) {
        const Bytes input = Input(length, uint32_t(length) * 7);
        Bytes stream = testsupport::DeflateRaw(input, 6, Z_FIXED);
        // zlib tells where its own stream ends: the bits left unused.
        z_stream zs{};
        inflateInit2(&zs, -15);
        Bytes out(length + 16);
        zs.next_in = stream.data();
        zs.avail_in = uInt(stream.size());
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        int result;
        do result = inflate(&zs, Z_BLOCK);
        while (result == Z_OK && !((zs.data_type & 128) && (zs.data_type & 64)));
        offsets.insert(unsigned(zs.data_type & 7));
        inflateEnd(&zs);
        ASSERT_TRUE(Continue(stream));
        Bytes joined = stream, inflated;
        joined.push_back(0x03);  // an empty final block of fixed codes
        joined.push_back(0x00);
        ASSERT_TRUE(InflateRaw(joined, inflated)) << length;
        ASSERT_EQ(inflated, input) << length;
    }
    EXPECT_EQ(offsets.size(), 8u);
}

TEST(StreamJoin, BytesThatAreNotOneCompleteStreamAreRefused) {
    const Bytes stream = testsupport::DeflateRaw(Input(5000, 3), 6);
    Bytes trailing = stream;
    trailing.push_back(0);
    Bytes goesOn = stream;
    ASSERT_TRUE(Continue(goesOn));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"cut short", Bytes(stream.begin(), stream.end() - 1)},
        {"a byte after it", trailing},
        {"no final block (already made to go on)", goesOn},
        {"empty", {}},
        {"a block of the reserved type", {0x07}},
        {"noise", testsupport::NoiseBytes(100, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes copy = c.bytes;
        EXPECT_FALSE(Continue(copy));
        EXPECT_EQ(copy, c.bytes);
    }
}
