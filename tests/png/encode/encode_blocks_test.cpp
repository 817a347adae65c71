// Large images deflated in blocks on several threads: the blocks join into
// one valid zlib stream that reads back as the image, the IDAT run keeps its
// shape, the output does not depend on the number of threads, is close in
// size to zlib's single stream; the threads are the process's own pool,
// which a failed write does not grow and a forked child makes again. Images
// below the threshold keep zlib's own single stream.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "png/encode/block_deflate.h"
#include "png/encode/deflate_slot.h"
#include "png/encode/encode.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"
#include "support/chunk_parser.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

// Sets the thread count of the block deflate for one test.
class ThreadCount {
public:
    explicit ThreadCount(int threads) { SetDeflateThreadCount(threads); }
    ~ThreadCount() { SetDeflateThreadCount(-1); }
};

// Bytes that compress about as well as a photo: a gradient with a little
// noise, so that Sub leaves small, varied differences.
Bytes PhotoLikeBytes(size_t count, uint32_t seed) {
    Bytes bytes = NoiseBytes(count, seed);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i / 7 + (i >> 12) + (bytes[i] & 15));
    return bytes;
}

// A PNG file of photo-like samples (16-bit ones with a low byte of 0, as
// the component writes them back), filter None, compressed at level 1.
Bytes PhotoLikePng(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth, bool adam7 = false) {
    SampleImage image{width, height, bitDepth, colorType, {}};
    const Bytes values = PhotoLikeBytes(size_t(width) * height * size_t(image.Channels()), width + height);
    for (uint8_t value : values) image.Samples.push_back(bitDepth == 16 ? uint16_t(value << 8) : value);
    PngBuilder builder;
    builder.Ihdr(width, height, bitDepth, colorType, adam7 ? 1 : 0);
    if (colorType == 3) {
        Bytes palette;
        for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        builder.Chunk("PLTE", palette);
    }
    const Bytes data = RawImageData(image, adam7, [](int) { return uint8_t(0); });
    return builder.ImageData(data, {}, 1).Iend().Build();
}

// A PNG file of the image, filter None, level 1; a palette image gets a
// palette of 256 entries.
Bytes PngOf(const SampleImage& image) {
    PngBuilder builder;
    builder.Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType);
    if (image.ColorType == 3) {
        Bytes palette;
        for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i * 3), uint8_t(i * 5), uint8_t(255 - i)});
        builder.Chunk("PLTE", palette);
    }
    return builder.ImageData(RawImageData(image, false, [](int) { return uint8_t(0); }), {}, 1).Iend().Build();
}

// Images whose data deflates to a few KiB: a palette checkerboard of
// 8-pixel squares, an 8-bit grey ramp from black at the top to white at the
// bottom; and pixel art scaled up six times: cells of 6 x 6 pixels in 12
// palette colours (about 35 KiB).
Bytes CheckerPng(uint32_t width, uint32_t height) {
    SampleImage image{width, height, 8, 3, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.Samples.push_back(uint16_t((x / 8 + y / 8) % 2));
    return PngOf(image);
}
Bytes RampPng(uint32_t width, uint32_t height) {
    SampleImage image{width, height, 8, 0, {}};
    for (uint32_t y = 0; y < height; ++y) image.Samples.insert(image.Samples.end(), width, uint16_t(y * 255 / (height - 1)));
    return PngOf(image);
}
Bytes PixelArtPng(uint32_t width, uint32_t height) {
    const Bytes cells = NoiseBytes(size_t(width / 6 + 1) * (height / 6 + 1), 31);
    SampleImage image{width, height, 8, 3, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.Samples.push_back(uint16_t(cells[(y / 6) * (width / 6 + 1) + x / 6] % 12));
    return PngOf(image);
}

// A palette PNG of a chart: a grid, bars and specks of text on a flat
// ground, compressing to about a thirtieth (filter None, level 1).
Bytes ChartLikePng(uint32_t width, uint32_t height) {
    SampleImage image{width, height, 8, 3, std::vector<uint16_t>(size_t(width) * height, 0)};
    const Bytes noise = NoiseBytes(40000, 21);
    size_t n = 0;
    auto next = [&] {
        const uint32_t high = noise[n++ % noise.size()];
        return high * 256 + noise[n++ % noise.size()];
    };
    auto at = [&](uint32_t x, uint32_t y) -> uint16_t& { return image.Samples[size_t(y) * width + x]; };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (x % 40 == 0 || y % 40 == 0) at(x, y) = 1;
    for (int bar = 0; bar < 60; ++bar) {
        const uint32_t x0 = next() % width, w = 10 + next() % 30, y0 = next() % height, h = next() % 400;
        const uint16_t color = uint16_t(2 + next() % 20);
        for (uint32_t y = y0; y < std::min(height, y0 + h); ++y)
            for (uint32_t x = x0; x < std::min(width, x0 + w); ++x) at(x, y) = color;
    }
    for (int speck = 0; speck < 3000; ++speck) {
        const uint32_t x = next() % (width - 8), y = next() % (height - 8);
        for (int k = 0; k < 6; ++k) at(x + next() % 8, y + next() % 8) = 30;
    }
    return PngOf(image);
}

Bytes JoinedImageData(const Bytes& file) { return testsupport::JoinedImageData(ParseChunks(file)); }

// The estimate of the input's deflated size, from 8 strips of 16 KiB
// spread over it, as the writer makes it from the image's rows.
uint64_t EstimateOf(const Bytes& input, uint8_t level) {
    Bytes sample;
    for (size_t strip = 0; strip < 8; ++strip) {
        const size_t from = (2 * strip + 1) * input.size() / 16;
        sample.insert(sample.end(), input.begin() + from, input.begin() + std::min(input.size(), from + 16384));
    }
    return EstimateDeflatedBytes(sample.data(), sample.size(), input.size(), level);
}

// Feeds the input through StartBlockDeflate in pieces of `piece` bytes,
// announcing `announced` bytes and their estimated deflated size (as the
// writer estimates it, where not given), and returns the IDAT frames
// (signature in front).
Bytes DeflateInBlocks(const Bytes& input, uint64_t announced, uint8_t level, uint32_t chunkBytes, size_t piece,
                      uint64_t estimate = 0) {
    TMemoryStream out;
    TDeflateContext context;
    EXPECT_EQ(StartDeflate(&out, level, chunkBytes, context), Z_OK);
    EXPECT_EQ(StartBlockDeflate(context, level, announced, estimate ? estimate : EstimateOf(input, level)), Z_OK);
    for (size_t at = 0; at < input.size(); at += piece)
        DeflateToIdat(context, input.data() + at, uint32_t(std::min(piece, input.size() - at)));
    FlushDeflate(context);
    EXPECT_EQ(context.Result, Z_OK);
    EndDeflate(context);
    return WithSignature(out.Memory(), size_t(out.Size()));
}

// The threads of this process, as the kernel lists them.
size_t ProcessThreads() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// Waits (at most a second) for the thread count to come back to `expected`:
// a joined thread may stay listed for a moment.
size_t ThreadsSettledAt(size_t expected) {
    size_t now = ProcessThreads();
    for (int i = 0; i < 100 && now != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = ProcessThreads();
    }
    return now;
}

// A stream whose writes fail once enough bytes went in.
class FailingStream : public TMemoryStream {
public:
    explicit FailingStream(int64_t limit) : Limit(limit) {}
    int64_t Write(const void* buffer, int64_t count) override {
        if (Size() + count > Limit) throw EWriteError("disk full");
        return TMemoryStream::Write(buffer, count);
    }

private:
    int64_t Limit;
};

// The blocks planned: one per 12 KiB of estimated output and one more;
// fewer than eight are equal, their number rounded up to an even one, of
// 256 KiB at least. More are sized as they come: an eighth of the input
// within 256 KiB and 1 MiB at first; later enough for about 12 KiB of
// output, within that base and 8 MiB; the rest of the input in blocks of
// equal size nearest that, as many as make an even number in all where the
// base allows.
TEST(BlockDeflate, BlockSizes) {
    EXPECT_EQ(CutBudgetBytes, 12288u);
    struct {
        uint64_t Estimate;
        unsigned Blocks;
    } planned[] = {{0, 1}, {12287, 1}, {12288, 2}, {7 * 12288 - 1, 7}, {7 * 12288, 8}, {uint64_t(1) << 40, (1u << 20) + 1}};
    for (const auto& c : planned) EXPECT_EQ(PlannedBlocks(c.Estimate), c.Blocks) << c.Estimate;
    EXPECT_EQ(FixedPlanBlocks, 8u);
    const unsigned equal[][2] = {{2, 2}, {3, 4}, {4, 4}, {5, 6}, {7, 8}};
    for (const auto& c : equal) EXPECT_EQ(EqualPlanBlocks(c[0]), c[1]) << c[0];
    EXPECT_EQ(EqualBlockBytes(4000000, 4), 1000000u);
    EXPECT_EQ(EqualBlockBytes(4000001, 4), 1000001u);  // the last takes 999,998
    EXPECT_EQ(EqualBlockBytes(1u << 20, 6), 256u << 10);

    EXPECT_EQ(BaseBlockBytes(1u << 20), 256u << 10);
    EXPECT_EQ(BaseBlockBytes(4u << 20), 512u << 10);
    EXPECT_EQ(BaseBlockBytes(3000000), 375000u);
    EXPECT_EQ(BaseBlockBytes(100u << 20), 1u << 20);
    struct {
        uint64_t In, Out;
        size_t Base, Expected;
    } wanted[] = {
        {1000000, 600000, 1 << 20, 1 << 20},       // photo-like: the base
        {2000000, 20000, 256 << 10, 1228800},       // 100 : 1 gives 1,200 KiB
        {3u << 20, 1u << 10, 256 << 10, 8u << 20},  // 3072 : 1 is capped at 8 MiB
        {1u << 20, 0, 256 << 10, 8u << 20},         // no output counted yet
    };
    for (const auto& c : wanted) EXPECT_EQ(WantedBlockBytes(c.In, c.Out, c.Base), c.Expected) << c.In << " / " << c.Out;
    struct {
        uint64_t Wanted, Left;
        size_t Base;
        uint64_t Before;
        size_t Expected;
    } split[] = {
        {1000, 10000, 500, 0, 1000},  // ten blocks of the wanted size
        {1000, 10400, 500, 2, 1040},  // ten blocks, a little larger
        {1000, 10600, 500, 1, 964},   // eleven blocks, a little smaller
        {1000, 10600, 500, 0, 884},   // twelve, for an even number in all
        {1000, 1400, 500, 1, 1400},   // less than one and a half: all of it
        {1000, 1400, 500, 0, 700},    // two halves, for an even number
        {1000, 1400, 900, 0, 1400},   // but not below the base: odd
        {1000, 1600, 500, 0, 800},    // two halves
        {1000, 1600, 900, 1, 1600},   // three would be below the base: one
        {1000, 1600, 900, 0, 900},    // never below the base
        {1000, 0, 500, 0, 500},       // more input than announced: the base
    };
    for (const auto& c : split)
        EXPECT_EQ(SplitBlockBytes(c.Wanted, c.Left, c.Base, c.Before), c.Expected)
            << c.Wanted << " of " << c.Left << " after " << c.Before;
}

// Whatever the input, the piece sizes, the level, the announced length and
// the thread count, the blocks form one zlib stream (zlib checks the
// Adler-32 trailer) of exactly the input, in IDAT chunks all full but the
// last; the bytes do not depend on the thread count or the pieces.
TEST(BlockDeflate, JoinsIntoOneZlibStream) {
    Bytes zeros(3u << 20, 0);
    const Bytes photo = PhotoLikeBytes(2500000, 5);
    const Bytes noise = NoiseBytes(1u << 20, 6);
    const Bytes noisePlusOne = NoiseBytes((1u << 20) + 1, 6);
    struct Case {
        const char* Name;
        const Bytes* Input;
        uint64_t Announced;
        uint8_t Level;
    };
    const Case cases[] = {
        {"photo-like, level 7", &photo, photo.size(), 7},
        {"photo-like, level 1", &photo, photo.size(), 1},
        {"photo-like, level 9", &photo, photo.size(), 9},
        {"noise, stored (level 0)", &noisePlusOne, noisePlusOne.size(), 0},
        {"noise, four full base blocks", &noise, noise.size(), 6},
        {"zeros: blocks grow", &zeros, zeros.size(), 7},
        {"fewer bytes than announced", &photo, photo.size() * 2, 7},
        {"more bytes than announced", &photo, 1u << 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes reference = DeflateInBlocks(*c.Input, c.Announced, c.Level, 65535, 100000);
        {
            ThreadCount none(0);
            EXPECT_EQ(DeflateInBlocks(*c.Input, c.Announced, c.Level, 65535, 4099), reference);
        }
        bool complete = false;
        const std::vector<ChunkRecord> chunks = ParseChunks(reference, &complete);
        ASSERT_TRUE(complete);
        ASSERT_FALSE(chunks.empty());
        for (size_t i = 0; i + 1 < chunks.size(); ++i) ASSERT_EQ(chunks[i].Data.size(), 65535u) << "chunk " << i;
        Bytes raw;
        ASSERT_TRUE(InflateImageData(chunks, raw));
        EXPECT_TRUE(raw == *c.Input);
        EXPECT_NE(JoinedImageData(reference), Compress(*c.Input, c.Level)) << "not deflated in blocks";
    }
}

// Each block is primed with the 32 KiB before it: data that repeats every
// 4099 bytes costs about as much as in zlib's single stream, where blocks
// that start without the bytes before them would each repeat the pattern
// as literals.
TEST(BlockDeflate, BlocksSeeTheInputBeforeThem) {
    const Bytes pattern = NoiseBytes(4099, 8);
    Bytes input;
    while (input.size() < (3u << 20)) input.insert(input.end(), pattern.begin(), pattern.end());
    const size_t single = Compress(input, 7).size();
    const Bytes blocks = JoinedImageData(DeflateInBlocks(input, input.size(), 7, 65535, 65536));
    EXPECT_LE(blocks.size(), single + single / 50) << "single stream " << single;
}

// The slots an image leaves behind serve the next one: after other data, a
// level change and a write abandoned half-way, the same input gives the
// same bytes as with slots made for it.
TEST(BlockDeflate, KeptSlotsGiveTheSameBytes) {
    const Bytes photo = PhotoLikeBytes(2500000, 9);
    const Bytes zeros(3u << 20, 0);
    auto fresh = [](const Bytes& input, uint8_t level) {
        FreeKeptDeflateSlots();
        EXPECT_EQ(KeptDeflateBufferBytes(), 0u);
        const Bytes file = DeflateInBlocks(input, input.size(), level, 65535, 100000);
        EXPECT_GT(KeptDeflateBufferBytes(), 0u);
        return file;
    };
    const Bytes level3 = fresh(photo, 3), zeros7 = fresh(zeros, 7), reference = fresh(photo, 7);
    EXPECT_EQ(DeflateInBlocks(zeros, zeros.size(), 7, 65535, 100000), zeros7) << "after other data";
    EXPECT_EQ(DeflateInBlocks(photo, photo.size(), 7, 65535, 100000), reference) << "after other data";
    EXPECT_EQ(DeflateInBlocks(photo, photo.size(), 3, 65535, 100000), level3) << "after another level";
    EXPECT_EQ(DeflateInBlocks(photo, photo.size(), 7, 65535, 100000), reference) << "after another level";
    auto png = LoadPng(PhotoLikePng(1000, 600, 6, 8));
    FailingStream out(200000);
    EXPECT_THROW(png->WriteToStream(&out), EWriteError);
    EXPECT_EQ(DeflateInBlocks(photo, photo.size(), 7, 65535, 100000), reference) << "after a failed write";
    FreeKeptDeflateSlots();
    EXPECT_EQ(KeptDeflateBufferBytes(), 0u);
}

// A block's buffers are kept up to 2 MiB. Zeros of n bytes (2 to 8 MiB)
// make three blocks of n / 8 rounded up and a last one of the rest, since
// zeros want blocks far larger. For n = 3,303,015 and n + 1 the first three
// take 412,877 bytes each, the last 2,064,384 or 2,064,385, and its input
// buffer, with the 32 KiB before the block, 2 MiB exactly or one byte more.
TEST(BlockDeflate, KeptBuffersUpTo2MiB) {
    ASSERT_EQ(KeptSlotBufferBytes, 2097152u);
    size_t kept[2];
    for (int over = 0; over < 2; ++over) {
        const Bytes zeros(3303015 + over, 0);
        FreeKeptDeflateSlots();
        // Estimated not to compress: the blocks are sized by the blocks
        // before them.
        DeflateInBlocks(zeros, zeros.size(), 7, 65535, 100000, zeros.size());
        kept[over] = KeptDeflateBufferBytes();
    }
    FreeKeptDeflateSlots();
    EXPECT_GE(kept[0], kept[1] + 2097152 - 64) << "the 2 MiB input buffer is kept, the larger one freed";
    // Besides: the output buffer of the last block (under 2 MiB) and, for each
    // of the first three, an input buffer of at most 32 KiB + 412,877 bytes
    // and an output buffer of at most 412,877 + 4 KiB.
    EXPECT_LE(kept[0], 2 * 2097152 + 3 * (2 * 412877 + 32768 + 4096)) << "nothing kept beyond the four slots";
}

TEST(BlockDeflate, RefusesALevelZlibRefuses) {
    TMemoryStream out;
    TDeflateContext context;
    ASSERT_EQ(StartDeflate(&out, 7, 1000, context), Z_OK);
    EXPECT_EQ(StartBlockDeflate(context, 10, 2u << 20, 2u << 20), Z_STREAM_ERROR);
    EndDeflate(context);
    EXPECT_EQ(context.Blocks, nullptr);
}

// The images written: each reads back through libpng as the file it was
// loaded from, and its IDAT run is full chunks and a last one. From 1 MiB
// of image data on, where its deflated size is estimated at 12 KiB or more,
// the stream is not zlib's single stream, and at most 0.5 % larger for
// photo-like data, for a chart (which compresses so well that libdeflate's
// output, where the build has it, would be some 3 % larger) and pixel art
// (where a cut for every 4 KiB of output had cost 0.56 %); below 1 MiB, and
// for data that deflates to less (a checkerboard, a ramp: there cuts for
// two threads cost up to 1.5 %), it is zlib's own.
TEST(BlockDeflate, LargeImagesReadBackThroughLibpng) {
    struct Case {
        const char* Name;
        Bytes File;
        bool Blocks;  // deflated in blocks (else zlib's own stream)
    };
    const Case cases[] = {
        {"RGBA 8", PhotoLikePng(640, 420, 6, 8), true},
        {"RGB 16", PhotoLikePng(500, 400, 2, 16), true},
        {"grey 8, 1 MiB of image data exactly", PhotoLikePng(1023, 1024, 0, 8), true},
        {"grey 8, one row less", PhotoLikePng(1023, 1023, 0, 8), false},
        {"palette 8", PhotoLikePng(1200, 1000, 3, 8), true},
        {"RGB 8 Adam7", PhotoLikePng(700, 520, 2, 8, true), true},
        {"palette 8, a chart", ChartLikePng(1600, 1200), true},
        {"palette 8, pixel art", PixelArtPng(1920, 1080), true},
        {"palette 8, a checkerboard", CheckerPng(1100, 1024), false},
        {"grey 8, a ramp", RampPng(1920, 1080), false},
    };
    const std::string oneRowLess = "grey 8, one row less";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto png = LoadPng(c.File);
        const Bytes written = WritePng(*png);
        const LibpngImage decoded = ReadWithLibpng(written);
        ASSERT_TRUE(decoded.Ok) << decoded.Error;
        EXPECT_TRUE(decoded.Warnings.empty());
        EXPECT_TRUE(decoded.Pixels == ReadWithLibpng(c.File).Pixels);

        const std::vector<ChunkRecord> chunks = ParseChunks(written);
        const std::vector<uint32_t> lengths = IdatLengths(chunks);
        for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 65535u) << "chunk " << i;
        Bytes filtered;
        ASSERT_TRUE(InflateImageData(chunks, filtered));
        const TChunkIHDR* header = png->HeaderChunk();
        ASSERT_EQ(filtered.size(), FilteredImageBytes(int32_t(header->Width), int32_t(header->Height),
                                                      header->ColorType, header->BitDepth, png->InterlaceOnWrite));
        const Bytes single = Compress(filtered, 7);
        const Bytes joined = JoinedImageData(written);
        EXPECT_EQ(filtered.size() < 1u << 20, c.Name == oneRowLess);
        if (c.Blocks) {
            EXPECT_NE(joined, single);
            EXPECT_LE(double(joined.size()), double(single.size()) * 1.005) << "single stream " << single.size();
        } else {
            EXPECT_EQ(joined, single);
        }
    }
}

// No thread, one, or the automatic count: the same file.
TEST(BlockDeflate, TheFileDoesNotDependOnTheThreads) {
    auto png = LoadPng(PhotoLikePng(800, 500, 6, 8));
    const Bytes automatic = WritePng(*png);
    for (int threads : {0, 1, 2}) {
        ThreadCount count(threads);
        EXPECT_EQ(WritePng(*png), automatic) << threads << " threads";
    }
}

// Separate images written at the same time on separate threads, sharing
// the process's pool, give the files written one after the other.
TEST(BlockDeflate, SeparateImagesOnSeparateThreads) {
    const Bytes files[] = {PhotoLikePng(600, 450, 6, 8), PhotoLikePng(900, 400, 2, 8),
                           PhotoLikePng(700, 520, 2, 8, true)};
    std::vector<Bytes> expected;
    std::vector<std::unique_ptr<TPNGObject>> images;  // two objects of each file
    for (const Bytes& file : files) {
        images.push_back(LoadPng(file));
        expected.push_back(WritePng(*images.back()));
        images.push_back(LoadPng(file));
    }
    std::vector<Bytes> results(images.size());
    std::vector<std::thread> writers;
    for (size_t i = 0; i < images.size(); ++i)
        writers.emplace_back([&, i] {
            TMemoryStream out;
            images[i]->WriteToStream(&out);
            results[i].assign(out.Memory(), out.Memory() + out.Size());
        });
    for (std::thread& writer : writers) writer.join();
    for (size_t i = 0; i < results.size(); ++i) EXPECT_TRUE(results[i] == expected[i / 2]) << i;
}

// A write that fails while blocks are being deflated raises the stream's
// error; the blocks handed to the pool end before the image goes (ASan
// sees any that would not), and the pool stays as it was.
TEST(BlockDeflate, AFailedWriteAddsNoThread) {
    auto png = LoadPng(PhotoLikePng(1000, 600, 6, 8));
    WritePng(*png);  // the pool is made
    const size_t before = ProcessThreads();
    for (int64_t limit : {100, 200000, 1000000}) {
        FailingStream out(limit);
        EXPECT_THROW(png->WriteToStream(&out), EWriteError) << limit;
    }
    WritePng(*png);
    EXPECT_EQ(ThreadsSettledAt(before), before);
}

// A child made by fork after the pool's threads started (they stay in the
// parent) writes the same file with a pool of its own, rather than waiting
// for threads it does not have. Its pool is the limit: the first large
// write starts exactly one thread (the writing thread deflates too), the
// next one none.
TEST(BlockDeflate, AForkedChildMakesItsOwnPool) {
    ThreadCount count(2);
    auto png = LoadPng(PhotoLikePng(800, 500, 6, 8));
    const Bytes expected = WritePng(*png);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);  // a child waiting for the parent's threads ends here
        const size_t alone = ProcessThreads();
        if (WritePng(*png) != expected) _exit(1);
        if (ThreadsSettledAt(alone + 1) != alone + 1) _exit(2);
        if (WritePng(*png) != expected) _exit(1);
        _exit(ThreadsSettledAt(alone + 1) == alone + 1 ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // 1: a different file; 2: not exactly one more thread.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
