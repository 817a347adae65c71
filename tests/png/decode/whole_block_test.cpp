// The whole-block inflater against zlib: every block of streams zlib makes
// (each strategy and level), block by block with the block ends zlib
// reports, and the all-or-nothing answer where the input is cut, the room
// is short or a match reaches back too far; and images at the size limit of
// whole blocks, where the first batch no longer holds the whole image.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "png/decode/block_inflate.h"
#include "png/decode/raw_inflater.h"
#include "png/pngimage.h"
#include "support/bytes.h"
#include "support/png_builder.h"
#include "support/storage_view.h"
#include "support/zlib_stream.h"

using testsupport::Bytes;

namespace {

// zlib's blocks of a raw stream: where each ends (in bits) and the output
// before its end.
struct Block {
    uint64_t EndBit;
    size_t OutputEnd;
};
std::vector<Block> ZlibBlocks(const Bytes& stream, size_t outputBytes) {
    z_stream z{};
    inflateInit2(&z, -15);
    Bytes out(outputBytes + 1);
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    std::vector<Block> blocks;
    for (;;) {
        const int code = inflate(&z, Z_BLOCK);
        if (code != Z_OK) break;
        // 128: at a block's end (or at the stream's start); the low six
        // bits: those zlib holds and has not used.
        if ((z.data_type & 128) && z.total_in > 0)
            blocks.push_back({uint64_t(z.total_in) * 8 - uint64_t(z.data_type & 63), size_t(z.total_out)});
    }
    inflateEnd(&z);
    return blocks;
}

Bytes TestData(int kind, size_t size) {
    std::mt19937 random(uint32_t(kind) * 7919u + 1);
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
            case 0: data[i] = uint8_t(random()); break;                              // no matches
            case 1: data[i] = uint8_t(i % 3 == 0 ? random() % 4 : data[i - 1] + 1); break;  // short distances
            case 2: data[i] = uint8_t(i / 5000);  break;                             // long runs, length 258
            default:  // rows of a picture: matches one row (600 bytes) back and far back
                data[i] = i >= 600 && random() % 8 ? data[i - (random() % 2 ? 600 : std::min<size_t>(i, 32768))]
                                                    : uint8_t(random() % 16);
        }
    }
    return data;
}

// The type of the block whose header starts at `bit`.
int BlockType(const Bytes& stream, uint64_t bit) {
    const size_t at = size_t(bit / 8);
    const uint32_t two = stream[at] | (at + 1 < stream.size() ? uint32_t(stream[at + 1]) << 8 : 0);
    return int(two >> (bit % 8 + 1) & 3);
}

TEST(WholeBlock, EveryBlockOfZlibsStreamsAsZlibGivesIt) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE, Z_FILTERED};
    int blocksSeen[3] = {};
    for (int kind = 0; kind < 4; ++kind) {
        const Bytes data = TestData(kind, 70000);
        for (int strategy : strategies) {
            for (int level : {0, 1, 6, 9}) {
                for (size_t blockBytes : {size_t(0), size_t(9000)}) {
                    SCOPED_TRACE("data " + std::to_string(kind) + ", strategy " + std::to_string(strategy) +
                                 ", level " + std::to_string(level) + ", flushes every " + std::to_string(blockBytes));
                    const Bytes stream = testsupport::DeflateRaw(data, level, strategy, blockBytes);
                    const std::vector<Block> blocks = ZlibBlocks(stream, data.size());
                    ASSERT_FALSE(blocks.empty());
                    Bytes out(data.size() + 16);
                    uint64_t bit = 0;
                    size_t produced = 0;
                    for (size_t b = 0; b < blocks.size(); ++b) {
                        ++blocksSeen[BlockType(stream, bit)];
                        TWholeBlock block;
                        ASSERT_TRUE(InflateWholeBlock(stream.data(), int64_t(stream.size()), bit, out.data() + produced,
                                                      int32_t(out.size() - produced), int32_t(produced), block))
                            << "block " << b << " at bit " << bit;
                        produced += size_t(block.Produced);
                        EXPECT_EQ(block.EndBit, blocks[b].EndBit) << "block " << b;
                        EXPECT_EQ(produced, blocks[b].OutputEnd) << "block " << b;
                        EXPECT_EQ(block.Final, b + 1 == blocks.size()) << "block " << b;
                        bit = block.EndBit;
                    }
                    out.resize(produced);
                    EXPECT_TRUE(out == data);
                }
            }
        }
    }
    // Stored, fixed and dynamic blocks have all been met.
    EXPECT_GT(blocksSeen[0], 0);
    EXPECT_GT(blocksSeen[1], 0);
    EXPECT_GT(blocksSeen[2], 0);
}

// Cut anywhere, the input gives the block only where it holds all of it;
// the bits beyond the input must not be taken as zeros (a fixed-code block
// ends with seven zero bits).
TEST(WholeBlock, ACutInputGivesTheBlockOnlyWhereItHoldsItAll) {
    for (int strategy : {Z_FIXED, Z_DEFAULT_STRATEGY}) {
        for (size_t size : {size_t(40), size_t(3000)}) {
            const Bytes data = TestData(1, size);
            const Bytes stream = testsupport::DeflateRaw(data, 6, strategy);
            const std::vector<Block> blocks = ZlibBlocks(stream, data.size());
            ASSERT_EQ(blocks.size(), 1u);
            for (size_t cut = 1; cut <= stream.size(); ++cut) {
                Bytes input(stream.begin(), stream.begin() + long(cut));
                Bytes out(data.size() + 16);
                TWholeBlock block;
                const bool whole = InflateWholeBlock(input.data(), int64_t(cut), 0, out.data(), int32_t(out.size()), 0, block);
                EXPECT_EQ(whole, cut * 8 >= blocks[0].EndBit) << "strategy " << strategy << ", cut at " << cut;
                if (whole) {
                    out.resize(size_t(block.Produced));
                    EXPECT_TRUE(out == data) << "cut at " << cut;
                }
            }
        }
    }
}

TEST(WholeBlock, TheRoomAndTheOutputBehindAreLimits) {
    const Bytes data = TestData(3, 20000);
    const Bytes stream = testsupport::DeflateRaw(data, 9, Z_DEFAULT_STRATEGY);
    Bytes out(data.size() + 64);
    TWholeBlock block;
    // Exactly the room needed, at the end of a larger buffer (the room
    // ends where the buffer does).
    Bytes tight(data.size());
    ASSERT_TRUE(InflateWholeBlock(stream.data(), int64_t(stream.size()), 0, tight.data(), int32_t(tight.size()), 0, block));
    EXPECT_TRUE(tight == data);
    EXPECT_FALSE(InflateWholeBlock(stream.data(), int64_t(stream.size()), 0, out.data(), int32_t(data.size() - 1), 0, block));

    // A block whose matches reach back into the block before it: with
    // less output behind it than they need, no answer.
    Bytes runs(100, 'p');
    runs.insert(runs.end(), 300, 'p');
    runs.insert(runs.end(), data.begin(), data.end());
    const Bytes both = testsupport::DeflateRaw(runs, 9, Z_DEFAULT_STRATEGY, 100);
    const std::vector<Block> blocks = ZlibBlocks(both, runs.size());
    ASSERT_GE(blocks.size(), 3u);
    ASSERT_EQ(blocks[0].OutputEnd, 100u);
    Bytes outBoth(runs.size() + 64);
    ASSERT_TRUE(InflateWholeBlock(both.data(), int64_t(both.size()), 0, outBoth.data(), int32_t(outBoth.size()), 0, block));
    ASSERT_EQ(block.EndBit, blocks[0].EndBit);
    // After the empty block of the flush, the next block starts with a match
    // of the 'p's.
    const uint64_t third = blocks[1].EndBit;
    EXPECT_TRUE(InflateWholeBlock(both.data(), int64_t(both.size()), third, outBoth.data() + 100,
                                  int32_t(outBoth.size() - 100), 100, block));
    EXPECT_FALSE(InflateWholeBlock(both.data(), int64_t(both.size()), third, outBoth.data() + 100,
                                   int32_t(outBoth.size() - 100), 0, block));
}

// Grey images of 999 pixels by 65 rows (65,000 bytes of image data, within
// the limit, where the first batch of 32 rows and the 32 that may run ahead
// hold all but one: the block that reaches the last row does not fit the
// room) and by 66 rows (beyond the limit), compressed into one block or
// many, in one IDAT chunk or in 8 KiB chunks: each pixel is its sample.
TEST(WholeBlock, ImagesAtTheLimitDecodeToTheirSamples) {
    // The limit as the README states it (the forced passes turn whole
    // blocks off).
    if (!std::getenv("PNG_TESTS_FORCE_ISAL") && !std::getenv("PNG_TESTS_FORCE_OWN")) {
        ASSERT_EQ(WholeBlockMaximumBytes, 65536);
    }
    const uint32_t width = 999;
    for (uint32_t rows : {65u, 66u}) {
        std::mt19937 random(rows);
        std::vector<Bytes> lines;
        for (uint32_t y = 0; y < rows; ++y) {
            Bytes line(width);
            for (uint32_t x = 0; x < width; ++x) line[x] = uint8_t(random() % 8 ? (x * y) >> 6 : random());
            lines.push_back(line);
        }
        const Bytes raw = testsupport::FilterNoneRows(lines);
        for (int level : {0, 1, 9}) {
            for (bool chunked : {false, true}) {
                SCOPED_TRACE(std::to_string(rows) + " rows, level " + std::to_string(level) +
                             (chunked ? ", 8 KiB chunks" : ", one chunk"));
                const std::vector<size_t> pieces = chunked ? std::vector<size_t>(20, 8192) : std::vector<size_t>();
                const auto stream =
                    testsupport::PngBuilder().Ihdr(width, rows, 8, 0).ImageData(raw, pieces, level).Iend().Stream();
                TPNGObject png;
                png.ReadFromStream(stream.get());
                size_t wrong = 0;
                for (uint32_t y = 0; y < rows; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                        wrong += testsupport::StoredIndex(png.HeaderChunk(), x, y) != lines[y][x];
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

}  // namespace
