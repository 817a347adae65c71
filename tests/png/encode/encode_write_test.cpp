// Writing the image data as a whole: the compression level and window of
// the zlib stream, the IDAT run for a given MaxIdatBytes, the refusals that
// come before any image data is written, and saving to a file.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/chunk_parser.h"
#include "support/files.h"
#include "support/libpng_reader.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/png_texts.h"
#include "support/pngcheck.h"
#include "support/sample_image.h"
#include "support/storage_view.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

Bytes RgbaNoiseImage(uint32_t width, uint32_t height) {
    std::vector<Bytes> rows;
    for (uint32_t y = 0; y < height; ++y) rows.push_back(NoiseBytes(size_t(width) * 4, y + 1));
    return PngBuilder().Ihdr(width, height, 8, 6).ImageData(FilterNoneRows(rows)).Iend().Build();
}

Bytes SmallGreyImage() {
    return PngBuilder().Ihdr(3, 2, 8, 0).ImageData(FilterNoneRows({{1, 2, 3}, {4, 5, 6}})).Iend().Build();
}

// The zlib header names the window (32 KiB) and the level class: 0xDA for
// levels 7 to 9, 0x01 for levels 0 and 1.
TEST(ImageDataWrite, ZlibStreamUsesTheLevelAndA32KiBWindow) {
    auto png = LoadPng(SmallGreyImage());
    struct {
        uint8_t Level;
        uint8_t Flags;
    } cases[] = {{7, 0xDA}, {9, 0xDA}, {1, 0x01}, {0, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level));
        png->DeflateLevel = c.Level;
        const std::vector<ChunkRecord> chunks = ParseChunks(WritePng(*png));
        ASSERT_EQ(ChunkSequence(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        const Bytes& data = chunks[1].Data;
        ASSERT_GE(data.size(), 2u);
        EXPECT_EQ(data[0], 0x78);
        EXPECT_EQ(data[1], c.Flags);
        EXPECT_TRUE(SameStoredImage(*png, *LoadPng(WritePng(*png))));
    }
}

// With the default settings a small image is one IDAT chunk; a large one
// with MaxIdatBytes 65536 is a run of full 65536-byte chunks and a last,
// shorter one, which libpng and pngcheck accept and which reads back as
// the same image.
TEST(ImageDataWrite, IdatRunForMaxIdatBytes) {
    auto small = LoadPng(SmallGreyImage());
    EXPECT_EQ(IdatLengths(ParseChunks(WritePng(*small))).size(), 1u);

    const Bytes file = RgbaNoiseImage(256, 256);  // about 256 KiB that do not compress
    auto png = LoadPng(file);
    png->SetMaxIdatBytes(65536);
    ASSERT_EQ(png->MaxIdatBytes, 65536u);
    const Bytes written = WritePng(*png);
    const std::vector<ChunkRecord> chunks = ParseChunks(written);
    EXPECT_EQ(ChunkSequence(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    const std::vector<uint32_t> lengths = IdatLengths(chunks);
    ASSERT_GE(lengths.size(), 4u);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], 65536u) << "chunk " << i;
    EXPECT_GT(lengths.back(), 0u);
    EXPECT_LE(lengths.back(), 65536u);

    const LibpngImage decoded = ReadWithLibpng(written);
    ASSERT_TRUE(decoded.Ok) << decoded.Error;
    EXPECT_TRUE(decoded.Warnings.empty());
    const LibpngImage original = ReadWithLibpng(file);
    EXPECT_EQ(decoded.Pixels, original.Pixels);
    EXPECT_TRUE(SameStoredImage(*png, *LoadPng(written)));

    if (!PngcheckPath().empty()) {
        TempDir dir;
        WriteBytes(dir.File("large.png"), written);
        EXPECT_TRUE(PngcheckFailures({dir.File("large.png")}).empty());
    }
}

// Every refusal comes before the first byte of image data: the IDAT chunk's
// write raises and leaves the stream empty.
enum class Kind { None, Error, InvalidIHDR, HeaderNotPresent };

TEST(ImageDataWrite, RefusesBeforeWritingAnything) {
    struct Case {
        const char* Name;
        void (*Spoil)(TPNGObject&);
        Kind ExpectedKind;
        const char* Text;
    };
    const Case cases[] = {
        {"level above 9", [](TPNGObject& png) { png.DeflateLevel = 10; }, Kind::Error,
         pngtext::InvalidDeflateLevel},
        {"colour type 2 with bit depth 4", [](TPNGObject& png) { png.HeaderChunk()->BitDepth = 4; },
         Kind::InvalidIHDR, pngtext::UnsupportedFormat},
        {"colour type 5", [](TPNGObject& png) { png.HeaderChunk()->ColorType = 5; }, Kind::InvalidIHDR,
         pngtext::UnsupportedFormat},
        {"header without storage", [](TPNGObject& png) { png.HeaderChunk()->ReleaseImage(); },
         Kind::HeaderNotPresent, pngtext::NoValidHeader},
    };
    const Bytes file =
        PngBuilder().Ihdr(2, 2, 8, 2).ImageData(FilterNoneRows({Bytes(6, 1), Bytes(6, 2)})).Iend().Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto png = LoadPng(file);
        c.Spoil(*png);
        TMemoryStream out;
        Kind kind = Kind::None;
        std::string message;
        try {
            FindChunk<TChunkIDAT>(*png)->WriteBody(&out);
        } catch (const EPngError& e) {
            kind = Kind::Error;
            message = e.what();
        } catch (const EPngInvalidIHDR& e) {
            kind = Kind::InvalidIHDR;
            message = e.what();
        } catch (const EPNGHeaderNotPresent& e) {
            kind = Kind::HeaderNotPresent;
            message = e.what();
        }
        EXPECT_EQ(kind, c.ExpectedKind);
        EXPECT_EQ(message, c.Text);
        EXPECT_EQ(out.Size(), 0);
    }
}

// A whole write that is refused stops before the image data: the output
// holds the chunks before the IDAT chunk and no IDAT frame.
TEST(ImageDataWrite, RefusedWriteStopsAtTheImageData) {
    auto png = LoadPng(SmallGreyImage());
    png->DeflateLevel = 12;
    TMemoryStream out;
    EXPECT_THROW(png->WriteToStream(&out), EPngError);
    bool complete = false;
    const std::vector<ChunkRecord> chunks =
        ParseChunks(Bytes(out.Memory(), out.Memory() + out.Size()), &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(ChunkSequence(chunks), std::vector<std::string>{"IHDR"});
}

TEST(ImageDataWrite, InterlaceMethodOtherThanZeroOrOneWritesNoImageData) {
    auto png = LoadPng(SmallGreyImage());
    png->InterlaceOnWrite = 2;
    EXPECT_EQ(ChunkSequence(ParseChunks(WritePng(*png))), (std::vector<std::string>{"IHDR", "IEND"}));
}

// Saving goes through a temporary file: a write that fails leaves the
// earlier file as it was and no stray file beside it.
TEST(ImageDataWrite, FailedSaveLeavesTheEarlierFileIntact) {
    TempDir dir;
    const std::string path = dir.File("image.png");
    auto good = LoadPng(SmallGreyImage());
    good->SaveToFile(path);
    const Bytes before = ReadBytes(path);
    ASSERT_EQ(before, WritePng(*good));

    auto failing = LoadPng(RgbaNoiseImage(4, 4));
    failing->DeflateLevel = 10;
    EXPECT_THROW(failing->SaveToFile(path), EPngError);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"image.png"});
}

}  // namespace
