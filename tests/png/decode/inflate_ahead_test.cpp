// Large images, whose scanlines are inflated ahead on a worker thread while
// the decoding thread unfilters and stores (from the start where a test
// says so, else after the decoding thread's first batches): the pixels
// libpng decodes, and on broken image data the rows zlib completed before
// the error and the error's kind.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

#include "png/decode/inflate_ahead.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/libpng_compare.h"
#include "support/sample_image.h"
#include "support/storage_view.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

// With PNG_TESTS_FORCE_AHEAD set, every non-interlaced image of the test
// program is inflated ahead from its first batch on, however small
// (scripts/test runs the program once so).
const bool AheadForced = [] {
    if (std::getenv("PNG_TESTS_FORCE_AHEAD")) InflateAheadAlways = true;
    return true;
}();

// Every non-interlaced image inflated ahead from its first batch on, for
// the length of a test.
class AlwaysAhead {
public:
    AlwaysAhead() : Saved_(InflateAheadAlways) { InflateAheadAlways = true; }
    ~AlwaysAhead() { InflateAheadAlways = Saved_; }

private:
    bool Saved_;
};

// IDAT chunks of 8 KiB, as libpng writes them, and the rest in one.
std::vector<size_t> EightKiBPieces(size_t bytes) { return std::vector<size_t>(bytes / 8192, 8192); }

// 8-bit grey, 1400 x 800: 1.1 MB of image data, inflated ahead at the
// default threshold.
SampleImage LargeGrey() { return RandomImage(1400, 800, 0, 8, 11); }

}  // namespace

TEST(InflateAhead, LargeImagesDecodeAsLibpngDecodesThem) {
    const SampleImage images[] = {LargeGrey(), RandomImage(700, 520, 2, 8, 12), RandomImage(520, 520, 6, 8, 13),
                                  RandomImage(440, 440, 2, 16, 14), RandomImage(3000, 420, 3, 8, 15)};
    for (const SampleImage& image : images) {
        SCOPED_TRACE(testing::Message() << image.Width << " x " << image.Height << ", colour type "
                                        << int(image.ColorType) << ", " << int(image.BitDepth) << " bits");
        ASSERT_GE(RawImageData(image, false).size(), size_t(1) << 20);
        const Bytes zlib = Compress(RawImageData(image, false));
        for (bool eightKiB : {false, true}) {
            PngBuilder builder;
            builder.Ihdr(image.Width, image.Height, image.BitDepth, image.ColorType);
            if (image.ColorType == 3) builder.Chunk("PLTE", NoiseBytes(768, 16));
            const Bytes file =
                builder.CompressedImageData(zlib, eightKiB ? EightKiBPieces(zlib.size()) : std::vector<size_t>{})
                    .Iend()
                    .Build();
            ExpectDecodesLikeLibpng(file);
        }
    }
}

// Grey images of 1 MiB of image data exactly (1,024 scanlines of 1,023
// bytes and their filter-type bytes) and of one row less: the reading
// thread inflates them (less than 1 MiB is left after its first batches),
// and so does the worker when told to.
TEST(InflateAhead, AtTheThresholdAndOneRowBelow) {
    for (uint32_t height : {1024u, 1023u}) {
        SCOPED_TRACE(height);
        const SampleImage image = RandomImage(1023, height, 0, 8, 18);
        const Bytes raw = RawImageData(image, false);
        EXPECT_EQ(raw.size(), height * 1024u);
        const Bytes file =
            PngBuilder().Ihdr(image.Width, image.Height, 8, 0).ImageData(raw, EightKiBPieces(raw.size() / 2)).Iend().Build();
        ExpectDecodesLikeLibpng(file);
        AlwaysAhead ahead;
        ExpectDecodesLikeLibpng(file);
    }
}

// Rows that repeat every seven rows, all filtered with Paeth: the data
// inflates many times faster than it unfilters, so the worker runs ahead
// as far as it may, and writes its next batches while earlier ones are
// still being unfiltered.
TEST(InflateAhead, DataThatInflatesFasterThanItUnfilters) {
    AlwaysAhead ahead;
    const SampleImage tile = RandomImage(520, 7, 6, 8, 17);
    SampleImage image = tile;
    image.Height = 700;
    image.Samples.clear();
    for (uint32_t y = 0; y < image.Height; ++y)
        image.Samples.insert(image.Samples.end(), tile.Samples.begin() + (y % 7) * 520 * 4,
                             tile.Samples.begin() + (y % 7 + 1) * 520 * 4);
    const Bytes zlib = Compress(RawImageData(image, false, [](int) { return uint8_t(4); }));
    ASSERT_LT(zlib.size(), 100000u);
    ExpectDecodesLikeLibpng(PngBuilder().Ihdr(image.Width, image.Height, 8, 6).CompressedImageData(zlib).Iend().Build());
}

// Rows 0 to n - 1 deflated and flushed, then a block of the reserved type:
// zlib gives exactly those rows and then fails. They are stored, the rest
// of the image is not, wherever in the image the error falls.
TEST(InflateAhead, RowsCompletedBeforeAZlibErrorAreStored) {
    AlwaysAhead ahead;
    const SampleImage image = LargeGrey();
    const Bytes raw = RawImageData(image, false);
    const size_t rowBytes = image.Width + 1;
    for (uint32_t rows : {1u, 23u, 24u, 400u, 799u}) {
        SCOPED_TRACE(testing::Message() << rows << " rows before the error");
        z_stream zs{};
        ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
        Bytes zlib(deflateBound(&zs, uLong(rows * rowBytes)) + 16);
        zs.next_in = const_cast<Bytef*>(raw.data());
        zs.avail_in = uInt(rows * rowBytes);
        zs.next_out = zlib.data();
        zs.avail_out = uInt(zlib.size());
        ASSERT_EQ(deflate(&zs, Z_FULL_FLUSH), Z_OK);
        zlib.resize(zs.total_out);
        deflateEnd(&zs);
        zlib.push_back(0x07);  // final block of the reserved type 3
        const Bytes file = PngBuilder()
                               .Ihdr(image.Width, image.Height, 8, 0)
                               .CompressedImageData(zlib, EightKiBPieces(zlib.size()))
                               .Iend()
                               .Build();
        TPNGObject png;
        std::string message;
        EXPECT_EQ(ReadError(png, file, &message), "EPNGZLIBError");
        EXPECT_NE(message.find("data error (-3)"), std::string::npos) << message;
        const TChunkIHDR* header = png.HeaderChunk();
        for (uint32_t y : {0u, rows / 2, rows - 1, rows, image.Height - 1}) {
            if (y >= image.Height) continue;
            for (uint32_t x = 0; x < image.Width; ++x)
                ASSERT_EQ(StoredIndex(header, x, y), y < rows ? image.At(x, y, 0) : 0) << x << "," << y;
        }
    }
}

// A damaged CRC in the middle of a run of 8 KiB chunks: the image fails
// there, with the rows inflated from the chunks before it stored and none
// from beyond the chunk after it.
TEST(InflateAhead, DamagedCrcInTheMiddleOfTheRun) {
    const SampleImage image = LargeGrey();
    const Bytes raw = RawImageData(image, false);
    const Bytes zlib = Compress(raw);
    const std::vector<size_t> pieces = EightKiBPieces(zlib.size());
    ASSERT_GT(pieces.size(), 20u);
    const size_t damaged = pieces.size() / 2;
    PngBuilder builder;
    builder.Ihdr(image.Width, image.Height, 8, 0);
    for (size_t i = 0, at = 0; at < zlib.size(); ++i) {
        const size_t length = i < pieces.size() ? pieces[i] : zlib.size() - at;
        builder.Chunk("IDAT", Bytes(zlib.begin() + at, zlib.begin() + at + length), i == damaged ? Crc::Wrong : Crc::Correct);
        at += length;
    }
    TPNGObject png;
    EXPECT_EQ(ReadError(png, builder.Iend().Build()), "EPngInvalidCRC");
    // What zlib inflates from the chunks before the damaged one, and from
    // those up to the one after it.
    const size_t before = InflatedLength(Bytes(zlib.begin(), zlib.begin() + damaged * 8192)) / (image.Width + 1);
    const size_t beyond = InflatedLength(Bytes(zlib.begin(), zlib.begin() + (damaged + 2) * 8192)) / (image.Width + 1);
    ASSERT_GT(before, 2u);
    ASSERT_LT(beyond + 1, image.Height);
    const TChunkIHDR* header = png.HeaderChunk();
    for (uint32_t x = 0; x < image.Width; ++x) {
        ASSERT_EQ(StoredIndex(header, x, uint32_t(before - 1)), image.At(x, uint32_t(before - 1), 0)) << x;
        ASSERT_EQ(StoredIndex(header, x, uint32_t(beyond + 1)), 0) << x;
    }
}
