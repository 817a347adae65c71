// The component's own loop inflating the deflate blocks of 16-bit images in
// place of ISA-L (png/decode/raw_inflater.h), on blocks whose output
// outgrows its staging area many times over and on blocks of literals, in
// IDAT chunks of every size: the pixels libpng decodes, and where the data
// is damaged, the error, the stored rows and the stream position of zlib
// alone.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <random>

#include "png/decode/raw_inflater.h"
#include "png/pngimage.h"
#include "support/libpng_compare.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/sample_image.h"
#include "support/storage_view.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

// A 16-bit RGB image of 1024 x 300 whose rows mostly repeat the row four
// before with a sample changed (matches of whole rows: deflate blocks
// of a megabyte of output), every sixty-fourth row noise (literals).
SampleImage RepeatingImage() {
    SampleImage image = RandomImage(1024, 300, 2, 16, 21);
    std::mt19937 random(22);
    const size_t row = size_t(image.Width) * 3;
    for (uint32_t y = 4; y < image.Height; ++y) {
        if (y % 64 == 0) continue;
        std::copy_n(image.Samples.begin() + (y - 4) * row, row, image.Samples.begin() + y * row);
        image.Samples[y * row + random() % row] = uint16_t(random());
    }
    return image;
}

// The largest output of a block of the raw deflate stream inside zlib.
size_t LargestBlockOutput(const Bytes& zlib) {
    z_stream zs{};
    inflateInit(&zs);
    Bytes out(size_t(8) << 20);
    zs.next_in = const_cast<uint8_t*>(zlib.data());
    zs.avail_in = uInt(zlib.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    size_t largest = 0, blockStart = 0;
    int code = Z_OK;
    while (code == Z_OK) {
        code = inflate(&zs, Z_BLOCK);
        if (zs.data_type & 128) {
            largest = std::max<size_t>(largest, zs.total_out - blockStart);
            blockStart = zs.total_out;
        }
    }
    inflateEnd(&zs);
    return largest;
}

struct Reading {
    std::string Error, Message;
    int64_t Position = 0;
    Bytes Storage;
};

// Reads the file with the inflater the image gets by default, or with zlib
// alone.
Reading Read(const Bytes& file, bool zlibAlone) {
    const int64_t saved = IsalMinimumBytes;
    if (zlibAlone) IsalMinimumBytes = int64_t(1) << 40;
    TPNGObject png;
    TMemoryStream stream;
    FillStream(stream, file);
    Reading reading;
    reading.Error = ErrorKindOf([&] { png.ReadFromStream(&stream); }, &reading.Message);
    IsalMinimumBytes = saved;
    reading.Position = stream.Position();
    if (png.HeaderChunk()) reading.Storage = StorageBytes(png.HeaderChunk());
    return reading;
}

// IDAT chunks of one size (0: one chunk).
std::vector<size_t> Pieces(size_t bytes, size_t piece) {
    return piece ? std::vector<size_t>(bytes / piece, piece) : std::vector<size_t>();
}

}  // namespace

TEST(OwnBlocks, LongBlocksDecodeAsLibpngInChunksOfAnySize) {
    const SampleImage image = RepeatingImage();
    const Bytes raw = RawImageData(image, false, [](int) { return uint8_t(0); });
    if (!UseIsalFor(int64_t(raw.size()))) GTEST_SKIP() << "zlib alone inflates here";
    const Bytes zlib = Compress(raw, 9);
    // The premise: blocks many times the staging area and its window.
    ASSERT_GT(LargestBlockOutput(zlib), size_t(4) * (TRawInflater::StageBytes + 32768));
    for (size_t piece : {size_t(0), size_t(8192), size_t(97)}) {
        SCOPED_TRACE(testing::Message() << "IDAT chunks of " << piece);
        ExpectDecodesLikeLibpng(PngBuilder().Ihdr(image.Width, image.Height, 16, 2).CompressedImageData(zlib, Pieces(zlib.size(), piece)).Iend().Build());
    }
}

TEST(OwnBlocks, DamagedDataGivesZlibsErrorRowsAndPosition) {
    const SampleImage image = RepeatingImage();
    const Bytes raw = RawImageData(image, false, [](int) { return uint8_t(0); });
    if (!UseIsalFor(int64_t(raw.size()))) GTEST_SKIP() << "zlib alone inflates here";
    const Bytes zlib = Compress(raw, 9);
    std::mt19937 random(23);
    int zlibErrors = 0;
    for (size_t damaged = 100; damaged + 16 < zlib.size(); damaged += zlib.size() / 40) {
        Bytes bad = zlib;
        for (size_t i = damaged; i < damaged + 16; ++i) bad[i] = uint8_t(random());
        for (size_t piece : {size_t(0), size_t(8192), size_t(97)}) {
            SCOPED_TRACE(testing::Message() << "damaged at " << damaged << ", IDAT chunks of " << piece);
            const Bytes file =
                PngBuilder().Ihdr(image.Width, image.Height, 16, 2).CompressedImageData(bad, Pieces(bad.size(), piece)).Iend().Build();
            const Reading own = Read(file, false), alone = Read(file, true);
            EXPECT_EQ(own.Error, alone.Error);
            EXPECT_EQ(own.Message, alone.Message);
            EXPECT_EQ(own.Position, alone.Position);
            EXPECT_TRUE(own.Storage == alone.Storage);
            zlibErrors += alone.Error == "EPNGZLIBError";
        }
    }
    EXPECT_GE(zlibErrors, 9);
}
