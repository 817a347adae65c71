// The image data stream across a run of IDAT chunks: however the zlib
// stream is split, the storage is the same; every CRC of the run is tested
// where its chunk's data ends; input is read in bounded slices that never
// pass a chunk's data; broken, short or over-long image data ends with the
// right error, never a loop; the stream is left behind the CRC of the chunk
// in which the image was completed.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

#include "png/decode/raw_inflater.h"
#include "png/pngzlib.h"
#include "support/chunk_parser.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_texts.h"
#include "support/sample_image.h"
#include "support/storage_view.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

// A PNG whose image data is the given zlib stream cut into IDAT chunks of the
// given lengths (the rest in a last chunk); chunk number wrongCrc (from 0)
// gets a wrong CRC.
Bytes SplitPng(const SampleImage& image, const Bytes& zlib, const std::vector<size_t>& sizes, int wrongCrc = -1,
               bool adam7 = false) {
    PngBuilder builder;
    builder.Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType, adam7 ? 1 : 0);
    size_t at = 0;
    int index = 0;
    auto emit = [&](size_t length) {
        builder.Chunk("IDAT", Bytes(zlib.begin() + at, zlib.begin() + at + length),
                      index++ == wrongCrc ? Crc::Wrong : Crc::Correct);
        at += length;
    };
    for (size_t size : sizes) emit(std::min(size, zlib.size() - at));
    if (at < zlib.size()) emit(zlib.size() - at);
    return builder.Iend().Build();
}

TEST(ImageDataRun, EverySplitGivesTheSameStorage) {
    for (bool adam7 : {false, true}) {
        SCOPED_TRACE(adam7 ? "Adam7" : "sequential");
        const SampleImage image = RandomImage(40, 30, 6, 8, 4);
        const Bytes zlib = Compress(RawImageData(image, adam7), 6);
        TPNGObject whole;
        ASSERT_EQ(ReadError(whole, SplitPng(image, zlib, {}, -1, adam7)), "none");
        const Bytes expected = StorageBytes(whole.HeaderChunk());

        const std::vector<std::vector<size_t>> splits = {
            std::vector<size_t>(zlib.size(), 1),     // one byte per chunk
            {0, 7, 0, 0, 13, 0, 1, 50, 0},          // empty chunks between and first
            {zlib.size() - 4},                      // the trailer alone in the last chunk
            {zlib.size() / 2, zlib.size() - zlib.size() / 2, 0},  // an empty chunk after the image
        };
        for (const auto& split : splits) {
            TPNGObject png;
            ASSERT_EQ(ReadError(png, SplitPng(image, zlib, split, -1, adam7)), "none");
            EXPECT_EQ(StorageBytes(png.HeaderChunk()), expected);
            EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        }
    }
}

TEST(ImageDataRun, ChunksLargerThanTheInputBuffer) {
    // Stored (level 0) random pixels: about 360,000 bytes of image data.
    const SampleImage image = RandomImage(400, 300, 2, 8, 8);
    const Bytes zlib = Compress(RawImageData(image, false), 0);
    ASSERT_GT(zlib.size(), 300000u);
    TPNGObject whole;
    ASSERT_EQ(ReadError(whole, SplitPng(image, zlib, {})), "none");
    for (const auto& split : std::vector<std::vector<size_t>>{{65535, 65535}, {65536, 1, 100000}, {200000}}) {
        TPNGObject png;
        ASSERT_EQ(ReadError(png, SplitPng(image, zlib, split)), "none");
        EXPECT_EQ(StorageBytes(png.HeaderChunk()), StorageBytes(whole.HeaderChunk()));
    }
}

// Records every read the decoder makes.
class RecordingStream : public TCustomMemoryStream {
public:
    using TCustomMemoryStream::TCustomMemoryStream;
    int64_t Read(void* buffer, int64_t count) override {
        Reads.push_back({Position_, count});
        return TCustomMemoryStream::Read(buffer, count);
    }
    std::vector<std::pair<int64_t, int64_t>> Reads;  // position, count
};

TEST(ImageDataRun, ReadsAreBoundedSlicesThatStayInsideTheChunkData) {
    const SampleImage image = RandomImage(300, 300, 2, 8, 12);
    const Bytes zlib = Compress(RawImageData(image, false), 0);
    const Bytes file = SplitPng(image, zlib, {100000, 30000, 65535, 70000});
    // Where the data of each IDAT chunk ends.
    std::vector<int64_t> dataEnds;
    for (const ChunkRecord& chunk : ParseChunks(file))
        if (chunk.Type == "IDAT") dataEnds.push_back(int64_t(chunk.Offset + 8 + chunk.Data.size()));
    ASSERT_EQ(dataEnds.size(), 5u);

    RecordingStream stream(file.data(), int64_t(file.size()));
    TPNGObject png;
    png.ReadFromStream(&stream);
    int64_t largest = 0;
    for (const auto& read : stream.Reads) {
        largest = std::max(largest, read.second);
        EXPECT_LE(read.second, 65535);
        for (int64_t end : dataEnds)
            EXPECT_FALSE(read.first < end && read.first + read.second > end)
                << "read of " << read.second << " at " << read.first << " passes a chunk's end at " << end;
    }
    EXPECT_EQ(largest, 65535);
}

// Chunks read ahead of the inflater (where ISA-L inflates): whole chunks
// after the one it needs, until 32 KiB or 32 chunks have been read in one
// refill. Here the image is complete within the first chunk, and a run of
// IDAT chunks that it never needs follows: the reads of their data show
// how far reading ahead went, and they are then skipped as chunks.
TEST(ImageDataRun, ChunksReadAheadStopAt32KiBOr32Chunks) {
    if (!UseIsalFor(1)) GTEST_SKIP() << "no ISA-L in this build";
    const SampleImage image = RandomImage(8, 8, 0, 8, 4);
    const Bytes zlib = Compress(RawImageData(image, false));
    ASSERT_LT(zlib.size(), 500u);
    const bool saved = ReadAheadAlways;
    ReadAheadAlways = true;
    struct Case {
        size_t Size;
        int Read;
    };
    // 1-byte chunks: 32 of them; 1,100 bytes: 30, the last passing 32 KiB.
    for (const Case& c : {Case{1, 32}, Case{1100, 30}}) {
        SCOPED_TRACE(c.Size);
        PngBuilder builder;
        builder.Ihdr(8, 8, 8, 0).Chunk("IDAT", zlib);
        std::vector<int64_t> dataStarts;
        for (int i = 0; i < 40; ++i) {
            dataStarts.push_back(int64_t(builder.Build().size()) + 8);
            builder.Chunk("IDAT", Bytes(c.Size, 0x55));
        }
        const Bytes file = builder.Iend().Build();
        RecordingStream stream(file.data(), int64_t(file.size()));
        TPNGObject png;
        png.ReadFromStream(&stream);
        int read = 0;
        for (const auto& r : stream.Reads) read += std::count(dataStarts.begin(), dataStarts.end(), r.first) > 0;
        EXPECT_EQ(read, c.Read);
        EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    }
    ReadAheadAlways = saved;
}

// The image is complete long before the chunk's data ends: the rest is read
// through the CRC, and reading goes on behind it.
TEST(ImageDataRun, StreamIsLeftBehindTheCrcOfTheLastChunkUsed) {
    const SampleImage image = RandomImage(10, 10, 0, 8, 3);
    Bytes data = Compress(RawImageData(image, false));
    data.resize(data.size() + 150000, 0x5A);  // bytes after the zlib stream
    const Bytes extra = {1, 2, 3};
    for (Crc crc : {Crc::Correct, Crc::Wrong}) {
        const Bytes file =
            PngBuilder().Ihdr(10, 10, 8, 0).Chunk("IDAT", data, crc).Chunk("prVt", extra).Iend().Build();
        TPNGObject png;
        if (crc == Crc::Wrong) {
            EXPECT_EQ(ReadError(png, file), "EPngInvalidCRC");
            continue;
        }
        ASSERT_EQ(ReadError(png, file), "none");
        EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "prVt", "IEND"}));
        const TChunk* kept = png.ChunkList->ItemAt(2);
        EXPECT_EQ(Bytes(kept->Payload, kept->Payload + kept->PayloadSize), extra);
        EXPECT_EQ(StoredIndex(png.HeaderChunk(), 9, 9), image.At(9, 9, 0));
    }
}

// Chunks of the run left over once the image is complete are skipped
// unread, their CRC untested.
TEST(ImageDataRun, LeftoverChunksAreSkipped) {
    const SampleImage image = RandomImage(6, 4, 2, 16, 5);
    const Bytes file = PngBuilder()
                           .Ihdr(6, 4, 16, 2)
                           .ImageData(RawImageData(image, false))
                           .Chunk("IDAT", Bytes(100, 0xEE), Crc::Wrong)
                           .Chunk("IDAT", {})
                           .Chunk("tEXt", {'k', 0, 'v'})
                           .Iend()
                           .Build();
    TPNGObject png;
    ASSERT_EQ(ReadError(png, file), "none");
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
}

// 8-bit grey, 100 x 4, stored: zlib header (2) and block header (5), then
// the rows of 101 bytes; chunk 0 ends after row 1, chunk 1 holds row 2.
TEST(ImageDataRun, DamagedCrcInTheRunFailsWhereThatChunkEnds) {
    SampleImage image = RandomImage(100, 4, 0, 8, 6);
    const Bytes zlib = Compress(RawImageData(image, false, [](int) { return 0; }), 0);
    TPNGObject png;
    EXPECT_EQ(ReadError(png, SplitPng(image, zlib, {7 + 2 * 101, 101}, 1)), "EPngInvalidCRC");
    const TChunkIHDR* h = png.HeaderChunk();
    for (uint32_t x = 0; x < 100; ++x) {
        ASSERT_EQ(StoredIndex(h, x, 2), image.At(x, 2, 0)) << x;  // row 2 came before the chunk's end
        ASSERT_EQ(StoredIndex(h, x, 3), 0) << x;                  // row 3 never came
    }
    // The damaged chunk is the one in which decoding ends: tested after it.
    EXPECT_EQ(ReadError(png, SplitPng(image, zlib, {7 + 2 * 101}, 1)), "EPngInvalidCRC");
    EXPECT_EQ(StoredIndex(png.HeaderChunk(), 99, 3), image.At(99, 3, 0));
}

// 8-bit grey, 100 x 6: a stored block with rows 0 to 2 and half of row 3,
// then a block of the reserved type. The rows completed before the error
// are in the storage, the row it cut is not.
TEST(ImageDataRun, RowsCompletedBeforeAZlibErrorAreStored) {
    const SampleImage image = RandomImage(100, 6, 0, 8, 3);
    const Bytes raw = RawImageData(image, false, [](int) { return 0; });
    const uint16_t length = 3 * 101 + 50;
    Bytes zlib = {0x78, 0x01, 0x00, uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)};
    zlib.insert(zlib.end(), raw.begin(), raw.begin() + length);
    zlib.push_back(0x07);
    for (bool adam7 : {false, true}) {
        SCOPED_TRACE(adam7 ? "Adam7" : "sequential");
        TPNGObject png;
        if (!adam7) {
            EXPECT_EQ(ReadError(png, SplitPng(image, zlib, {})), "EPNGZLIBError");
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 100; ++x)
                    ASSERT_EQ(StoredIndex(png.HeaderChunk(), x, y), y < 3 ? image.At(x, y, 0) : 0) << x << "," << y;
            continue;
        }
        // Adam7: passes 1, 2 and 3 have one row each (14, 13 and 26 bytes);
        // the error cuts the first row of pass 4.
        const int bytes = 14 + 13 + 26 + 5;
        Bytes passes = {0x78, 0x01, 0x00, bytes, 0, uint8_t(~bytes), 0xFF};
        for (int i = 0; i < bytes; ++i) passes.push_back(uint8_t(40 + i));
        for (int filterByte : {0, 14, 27, 53}) passes[7 + filterByte] = 0;  // filter type None
        passes.push_back(0x07);
        EXPECT_EQ(ReadError(png, SplitPng(image, passes, {}, -1, true)), "EPNGZLIBError");
        const TChunkIHDR* h = png.HeaderChunk();
        EXPECT_EQ(StoredIndex(h, 0, 0), passes[7 + 1]);    // pass 1, pixel 0
        EXPECT_EQ(StoredIndex(h, 4, 0), passes[7 + 15]);   // pass 2, pixel 0
        EXPECT_EQ(StoredIndex(h, 0, 4), passes[7 + 28]);   // pass 3, row 0, pixel 0
        EXPECT_EQ(StoredIndex(h, 4, 4), passes[7 + 29]);   // pass 3, row 0, pixel 1
        EXPECT_EQ(StoredIndex(h, 2, 0), 0);                // pass 4 was cut
    }
}

// The run is cut into two chunks at every point, the second with a wrong
// CRC. Where the first chunk alone holds the whole image (zlib may still hold
// decoded bytes back when its input is used up), decoding ends in it and the
// second chunk is skipped; otherwise decoding ends in the second and fails
// its CRC.
TEST(ImageDataRun, DecodingEndsInTheFirstChunkThatCompletesTheImage) {
    // All zero: the last match of the zlib stream (258 bytes at most) starts
    // in row 1 of 3 for width 129 and runs to the end of the image.
    for (uint32_t width : {129u, 150u, 300u}) {
        SampleImage image{width, 3, 8, 0, std::vector<uint16_t>(width * 3, 0)};
        const Bytes raw = RawImageData(image, false, [](int) { return 0; });
        const Bytes zlib = Compress(raw, 9);
        TPNGObject whole;
        ReadPng(whole, SplitPng(image, zlib, {}));
        int completeInFirst = 0;
        for (size_t cut = 1; cut < zlib.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "width " << width << " cut " << cut);
            const bool firstHoldsAll = InflatedLength(Bytes(zlib.begin(), zlib.begin() + cut)) >= raw.size();
            completeInFirst += firstHoldsAll;
            TPNGObject png;
            ASSERT_EQ(ReadError(png, SplitPng(image, zlib, {cut}, 1)), firstHoldsAll ? "none" : "EPngInvalidCRC");
            if (firstHoldsAll) {
                EXPECT_EQ(StorageBytes(png.HeaderChunk()), StorageBytes(whole.HeaderChunk()));
            }
        }
        EXPECT_GT(completeInFirst, 0);
    }
}

TEST(ImageDataRun, DataThatEndsEarly) {
    const SampleImage image = RandomImage(20, 8, 2, 8, 7);
    const Bytes zlib = Compress(RawImageData(image, false));
    const Bytes half(zlib.begin(), zlib.begin() + zlib.size() / 2);
    const Bytes raw = RawImageData(image, false);
    const Bytes fewerRows = Compress(Bytes(raw.begin(), raw.begin() + 61 * 5));  // 5 rows of 8
    struct Case {
        const char* what;
        Bytes file;
        const char* kind;
    };
    auto header = [] { return PngBuilder().Ihdr(20, 8, 8, 2); };
    Bytes cut = header().CompressedImageData(half).Build();
    const Case cases[] = {
        {"IEND follows a cut zlib stream", header().CompressedImageData(half).Iend().Build(), "EPNGMissingMultipleIDAT"},
        {"the file ends after the chunk's CRC", cut, "EPNGMissingMultipleIDAT"},
        {"the file ends inside the chunk's data", Bytes(cut.begin(), cut.end() - 9), "EPngInvalidCRC"},
        {"the file ends inside the CRC", Bytes(cut.begin(), cut.end() - 2), "EPngInvalidCRC"},
        // zlib's stream ends (5 rows of 8), more IDAT data follows: no loop.
        {"the zlib stream ends early", header().CompressedImageData(fewerRows).CompressedImageData(zlib).Iend().Build(),
         "EPNGMissingMultipleIDAT"},
        {"the zlib stream ends early, bytes follow in its chunk",
         [&] {
             Bytes padded = fewerRows;
             padded.resize(padded.size() + 500, 0x11);
             return header().CompressedImageData(padded).Iend().Build();
         }(),
         "EPNGMissingMultipleIDAT"},
        // The chunk is read to its end and its CRC tested first.
        {"the zlib stream ends early, bytes follow in its chunk, whose CRC is damaged",
         [&] {
             Bytes padded = fewerRows;
             padded.resize(padded.size() + 500, 0x11);
             Bytes file = header().CompressedImageData(padded).Iend().Build();
             file[file.size() - 12 - 1] ^= 1;  // the IDAT chunk's CRC, before IEND's frame
             return file;
         }(),
         "EPngInvalidCRC"},
        {"the zlib stream ends early in a chunk whose CRC is damaged, more IDAT data follows",
         [&] {
             Bytes file = header().CompressedImageData(fewerRows).CompressedImageData(zlib).Iend().Build();
             const size_t firstCrc = 8 + 25 + 8 + fewerRows.size();
             file[firstCrc] ^= 0x80;
             return file;
         }(),
         "EPngInvalidCRC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGObject png;
        EXPECT_EQ(ReadError(png, c.file), c.kind);
    }
}

TEST(ImageDataRun, NextChunkWithAnImpossibleLength) {
    const SampleImage image = RandomImage(4, 4, 0, 8, 1);
    const Bytes zlib = Compress(RawImageData(image, false));
    Bytes file = PngBuilder().Ihdr(4, 4, 8, 0).CompressedImageData(Bytes(zlib.begin(), zlib.begin() + 5)).Build();
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xF0, 'I', 'D', 'A', 'T'});
    TPNGObject png;
    std::string message;
    EXPECT_EQ(ReadError(png, file, &message), "EPngError");
    EXPECT_EQ(message, pngtext::ChunkTooLong);
}

TEST(ImageDataRun, ZlibErrors) {
    struct Case {
        const char* what;
        Bytes zlib;
        const char* description;
    };
    const Case cases[] = {
        {"reserved block type", {0x78, 0x9C, 0x07, 0, 0, 0, 0, 0}, "data error (-3)"},
        {"damaged zlib header", {0x00, 0x00, 0x63, 0x60, 0, 0}, "data error (-3)"},
        {"compression method 9", {0x79, 0x18, 0x63, 0x60, 0, 0}, "data error (-3)"},
        {"window of 64 KiB", {0x88, 0x1C, 0x63, 0x60, 0, 0}, "data error (-3)"},
        // A preset dictionary, which PNG does not allow; zlib would wait for it.
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x63, 0x00, 0}, "need dictionary (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGObject png;
        std::string message;
        EXPECT_EQ(ReadError(png, PngBuilder().Ihdr(1, 1, 8, 0).CompressedImageData(c.zlib).Iend().Build(), &message),
                  "EPNGZLIBError");
        EXPECT_EQ(message, std::string(pngtext::Decompress) + c.description);
        EXPECT_NE(message.find(".\r\n Description: "), std::string::npos);
    }
}

// Decoding stops at the last scanline: the Adler-32 value after it is never
// examined, wherever it lies.
TEST(ImageDataRun, AdlerTrailerIsNotExamined) {
    const SampleImage image = RandomImage(30, 7, 2, 8, 5);
    Bytes zlib = Compress(RawImageData(image, false));
    TPNGObject good;
    ReadPng(good, SplitPng(image, zlib, {}));
    zlib[zlib.size() - 2] ^= 0x5A;
    for (const std::vector<size_t>& split : {std::vector<size_t>{}, std::vector<size_t>{zlib.size() - 3}}) {
        TPNGObject png;
        ASSERT_EQ(ReadError(png, SplitPng(image, zlib, split)), "none");
        EXPECT_EQ(StorageBytes(png.HeaderChunk()), StorageBytes(good.HeaderChunk()));
    }
}

// Decoding stops at the last scanline: what the zlib stream holds after it
// (here a block of the reserved type) is never examined, even where zlib
// has decoded ahead of the scanlines asked for.
TEST(ImageDataRun, DataAfterTheLastScanlineIsNeverExamined) {
    const SampleImage image = RandomImage(100, 6, 0, 8, 3);
    for (bool adam7 : {false, true}) {
        SCOPED_TRACE(adam7 ? "Adam7" : "sequential");
        const Bytes raw = RawImageData(image, adam7, [](int) { return 0; });
        const uint16_t length = uint16_t(raw.size());
        Bytes zlib = {0x78, 0x01, 0x00, uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)};
        zlib.insert(zlib.end(), raw.begin(), raw.end());
        zlib.insert(zlib.end(), {0x07, 0xFF, 0xFF});
        TPNGObject png, good;
        ASSERT_EQ(ReadError(png, SplitPng(image, zlib, {}, -1, adam7)), "none");
        ReadPng(good, SplitPng(image, Compress(raw), {}, -1, adam7));
        EXPECT_EQ(StorageBytes(png.HeaderChunk()), StorageBytes(good.HeaderChunk()));
    }
}

TEST(ImageDataRun, UnknownFilterTypesLeaveTheBytesAsTheyStand) {
    for (uint8_t filter : {5, 7, 255}) {
        TPNGObject png;
        const Bytes raw = {0, 1, 2, 3, filter, 9, 8, 7};  // two rows of 3 grey samples
        ASSERT_EQ(ReadError(png, PngBuilder().Ihdr(3, 2, 8, 0).ImageData(raw).Iend().Build()), "none");
        const uint8_t* row = png.HeaderChunk()->ImageRow(1);
        EXPECT_EQ(Bytes(row, row + 3), (Bytes{9, 8, 7}));
    }
    // Also among scanlines with Average and Paeth, which are undone several
    // at a time: eleven rows of 3 grey samples, the unknown type in row 2.
    Bytes raw;
    const uint8_t types[11] = {0, 4, 6, 3, 4, 3, 4, 3, 4, 3, 4};
    for (int y = 0; y < 11; ++y)
        raw.insert(raw.end(), {types[y], uint8_t(10 * y), uint8_t(10 * y + 1), uint8_t(10 * y + 2)});
    TPNGObject png;
    ASSERT_EQ(ReadError(png, PngBuilder().Ihdr(3, 11, 8, 0).ImageData(raw).Iend().Build()), "none");
    const uint8_t* row = png.HeaderChunk()->ImageRow(2);
    EXPECT_EQ(Bytes(row, row + 3), (Bytes{20, 21, 22}));
}

}  // namespace
