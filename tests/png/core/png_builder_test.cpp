// The test-stream builder checked against zlib's CRC and libpng's decoder,
// so that tests built on it stand on something independent of the component.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "support/chunk_parser.h"
#include "support/png_builder.h"

using namespace testsupport;

TEST(PngBuilder, IendChunkHasTheStandardBytes) {
    // The argument false leaves out the file signature, so the result is the bare chunk: length 0,
    // type and CRC, 12 bytes.
    EXPECT_EQ(PngBuilder(false).Iend().Build(),
              (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
    // A chunk's CRC covers its type as well as its data, so even an empty chunk has a CRC other
    // than zero.
    EXPECT_EQ(Crc32("IEND", {}), 0xAE426082u);
}

TEST(PngBuilder, FramesChunksWithLengthTypeDataAndCrc) {
    const Bytes data = {1, 2, 3};
    Bytes good = PngBuilder(false).Chunk("tEXt", data).Build();
    Bytes bad = PngBuilder(false).Chunk("tEXt", data, Crc::Wrong).Build();
    // Fatal, because the slices below would run past the end of a shorter vector.
    ASSERT_EQ(good.size(), 4u + 4 + 3 + 4);
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 11), (Bytes{0, 0, 0, 3, 't', 'E', 'X', 't', 1, 2, 3}));
    // Skips the 4 length bytes, which the CRC leaves out, and takes 4 type bytes plus 3 data
    // bytes.
    uLong crc = crc32(0, good.data() + 4, 7);  // over type and data
    EXPECT_EQ(Bytes(good.end() - 4, good.end()),
              (Bytes{uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)}));
    // A wrong CRC must be the only difference, so that a reader's refusal of such a chunk can have
    // no other cause.
    EXPECT_EQ(Bytes(bad.begin(), bad.end() - 4), Bytes(good.begin(), good.end() - 4));
    EXPECT_NE(Bytes(bad.end() - 4, bad.end()), Bytes(good.end() - 4, good.end()));

    Bytes signature = PngBuilder().Build();
    EXPECT_EQ(signature, (Bytes{137, 80, 78, 71, 13, 10, 26, 10}));
}

TEST(PngBuilder, SplitsImageDataOverIdatChunksOfTheGivenSizes) {
    const Bytes raw = FilterNoneRows({Bytes(40, 7), Bytes(40, 9)});
    const Bytes z = Compress(raw);
    // The sizes below take 2 + 0 + 1 = 3 bytes, so this leaves a remainder for the fourth chunk.
    ASSERT_GT(z.size(), 5u);
    Bytes built = PngBuilder(false).CompressedImageData(z, {2, 0, 1}).Build();
    // The frames: 2, 0, 1, and the rest.
    bool complete = false;
    // Kept beside the joined data, which could not show that the empty chunk was written.
    std::vector<size_t> sizes;
    Bytes joined;
    for (const ChunkRecord& chunk : ParseChunks(WithSignature(built.data(), built.size()), &complete)) {
        EXPECT_EQ(chunk.Type, "IDAT");
        joined.insert(joined.end(), chunk.Data.begin(), chunk.Data.end());
        sizes.push_back(chunk.Data.size());
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 0, 1, z.size() - 3}));
    EXPECT_EQ(joined, z);

    // Sizes past the end take only what is left; no sizes: one chunk.
    EXPECT_EQ(PngBuilder(false).CompressedImageData(z, {1000}).Build().size(), z.size() + 12);
    // A chunk's frame takes 12 bytes, so a second chunk would show as 12 more.
    EXPECT_EQ(PngBuilder(false).CompressedImageData(z).Build().size(), z.size() + 12);
}

TEST(PngBuilder, PacksSamplesAsThePngStandardLaysThemOut) {
    // The first sample goes into the highest bit: 10110001 is 0xB1, and the ninth sample opens a
    // new byte, filled up with zeros to 0x80.
    EXPECT_EQ(PackRow({1, 0, 1, 1, 0, 0, 0, 1, 1}, 1), (Bytes{0xB1, 0x80}));
    EXPECT_EQ(PackRow({3, 0, 2}, 2), (Bytes{0xC8}));
    EXPECT_EQ(PackRow({0xA, 0x5, 0xF}, 4), (Bytes{0xA5, 0xF0}));
    EXPECT_EQ(PackRow({0x1234, 0xFF00}, 16), (Bytes{0x12, 0x34, 0xFF, 0x00}));
    // Width and height are stored high byte first; the final 1 is the interlace method.
    EXPECT_EQ(IhdrBody(0x01020304, 5, 8, 6, 0, 0, 1),
              (Bytes{1, 2, 3, 4, 0, 0, 0, 5, 8, 6, 0, 0, 1}));
}

TEST(PngBuilder, ABuiltImageDecodesInLibpng) {
    // 2x2 RGB: red, green / blue, white; the data split with an empty IDAT.
    const Bytes png = PngBuilder()
                          .Ihdr(2, 2, 8, 2)
                          .ImageData(FilterNoneRows({{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}}),
                                     {3, 0})
                          .Iend()
                          .Build();
    // libpng's simplified API expects a zeroed structure with its version set before reading
    // begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    // Must be set before PNG_IMAGE_SIZE, which works from it: 2 x 2 pixels of 3 bytes give 12.
    image.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(pixels, (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));

    auto stream = PngBuilder().Iend().Stream();
    // 8 signature bytes and the 12 of IEND, with the position at the start, ready for reading.
    EXPECT_EQ(stream->Size(), 20);
    EXPECT_EQ(stream->Position(), 0);
}
