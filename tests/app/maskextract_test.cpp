// The alpha mask of a PNG image, without any window.
#include <gtest/gtest.h>

#include <memory>

#include "app/maskextract.h"
#include "support/png_builder.h"
#include "support/small_pngs.h"

using testsupport::Rgba;
using testsupport::Bytes;

namespace {

// Runs ExtractAlphaMask on PNG files built in memory. The bytes go through LoadPng into a
// TPNGObject, the call fills a scratch bitmap and a mask bitmap, and ExpectMask compares the
// pixels with a table of alpha values. Where a refusal is expected, all tests but the last first
// paint a known picture into the mask with FillMarker, and ExpectMarker then shows that the call
// left it as it was. An image without an alpha channel is refused with false, one without a usable
// header with an exception.
void LoadPng(TPNGObject& png, const Bytes& bytes) {
    TMemoryStream stream;
    testsupport::FillStream(stream, bytes);
    png.LoadFromStream(&stream);
}

// The alpha values the mask must show, top row first.
struct MaskCase {
    const char* Name;
    Bytes File;
    std::vector<std::vector<uint8_t>> Alpha;
};

// Colour type 6 stores red, green, blue and alpha per pixel, so the alphas are samples 3 and 7 of
// the row. The values tell the high byte from other conversions: 0x12FF rounded to 8 bits would
// give 0x13, and the low byte of 0xFE01 would give 0x01.
Bytes Rgba16Png() {
    // Two pixels: alpha 0x12FF and 0xFE01; the mask takes the high bytes.
    std::vector<uint16_t> samples = {0xFFFF, 0, 0, 0x12FF, 0, 0xFFFF, 0, 0xFE01};
    return testsupport::PngBuilder()
        .Ihdr(2, 1, 16, 6)
        .ImageData(testsupport::FilterNoneRows({testsupport::PackRow(samples, 16)}))
        .Iend()
        .Build();
}

// Alpha is written as rows of pixels, so its outer size is the height and its inner size the
// width. ExpectMask takes the width from the first row, so a case needs at least one row, and its
// rows must be equally long.
std::vector<MaskCase> MaskCases() {
    return {
        {"rgba8",
         testsupport::RgbaPng({{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
                           {{10, 20, 30, 64}, {200, 100, 50, 1}, {1, 2, 3, 254}}}),
         {{255, 128, 0}, {64, 1, 254}}},
        // Grey values play no part, only the alpha samples.
        {"grey_alpha8", testsupport::GreyAlphaPng({{{0, 200}, {255, 7}}, {{128, 0}, {9, 255}}}), {{200, 7}, {0, 255}}},
        {"rgba16_high_byte", Rgba16Png(), {{0x12, 0xFE}}},
        {"one_pixel", testsupport::RgbaPng({{{1, 2, 3, 77}}}), {{77}}},
        // Row order: a tall image whose rows differ.
        {"row_order", testsupport::RgbaPng({{{0, 0, 0, 10}}, {{0, 0, 0, 20}}, {{0, 0, 0, 30}}, {{0, 0, 0, 40}}}),
         {{10}, {20}, {30}, {40}}},
    };
}

void ExpectMask(TBitmap& mask, const std::vector<std::vector<uint8_t>>& alpha, const char* name) {
    SCOPED_TRACE(name);
    // The loops below run over the bitmap's own size and index the table with it, so a bitmap
    // larger than the table has to stop here.
    ASSERT_EQ(int(alpha.size()), mask.Height());
    ASSERT_EQ(int(alpha[0].size()), mask.Width());
    EXPECT_EQ(pf24bit, mask.PixelFormat());
    for (int y = 0; y < mask.Height(); ++y) {
        const auto* row = static_cast<const uint8_t*>(mask.ScanLine(y));
        for (int x = 0; x < mask.Width(); ++x) {
            uint8_t a = alpha[y][x];
            // A pixel takes three bytes, so pixel 2 of a row is bytes 6, 7 and 8. The mask is
            // grey, which means each of the three must equal the alpha.
            EXPECT_EQ(a, row[3 * x]) << "blue at " << x << "," << y;
            EXPECT_EQ(a, row[3 * x + 1]) << "green at " << x << "," << y;
            EXPECT_EQ(a, row[3 * x + 2]) << "red at " << x << "," << y;
        }
    }
}

// A 2 x 2 picture that a mask must leave alone.
void FillMarker(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 2);
    for (int y = 0; y < 2; ++y) {
        auto* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
        // Row 0 gets the bytes 40 to 45 and row 1 gets 50 to 55. No value occurs twice, so a
        // swapped row or a shifted byte shows up in ExpectMarker, which repeats this formula and
        // must change with it.
        for (int i = 0; i < 6; ++i) row[i] = uint8_t(40 + 10 * y + i);
    }
}

void ExpectMarker(TBitmap& bitmap) {
    ASSERT_EQ(2, bitmap.Width());
    ASSERT_EQ(2, bitmap.Height());
    for (int y = 0; y < 2; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap.ScanLine(y));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(40 + 10 * y + i, row[i]) << "row " << y << " byte " << i;
    }
}

}  // namespace

TEST(ExtractAlphaMask, GreyMaskEqualsAlphaForEveryImageWithAlpha) {
    for (const MaskCase& c : MaskCases()) {
        TPNGObject png;
        LoadPng(png, c.File);
        TBitmap work, mask;
        // Without a mask there is nothing to compare, so a failure here ends the test and the
        // later cases do not run.
        ASSERT_TRUE(ExtractAlphaMask(&png, &work, &mask)) << c.Name;
        ExpectMask(mask, c.Alpha, c.Name);
        // The scratch bitmap ends up holding the same mask.
        ExpectMask(work, c.Alpha, c.Name);
    }
}

TEST(ExtractAlphaMask, RunningTwiceGivesTheSamePicture) {
    TPNGObject png;
    LoadPng(png, testsupport::RgbaPng({{{9, 9, 9, 33}, {9, 9, 9, 250}}}));
    TBitmap work, mask;
    ASSERT_TRUE(ExtractAlphaMask(&png, &work, &mask));
    // This run starts with bitmaps that already hold a finished mask; a result that depended on
    // their earlier content would no longer be 33 and 250.
    ASSERT_TRUE(ExtractAlphaMask(&png, &work, &mask));
    ExpectMask(mask, {{33, 250}}, "second run");
}

TEST(ExtractAlphaMask, BitmapsFollowTheSizeOfEachNewImage) {
    TBitmap work, mask;
    TPNGObject large;
    LoadPng(large, testsupport::RgbaPng({{{0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 3}},
                                     {{0, 0, 0, 4}, {0, 0, 0, 5}, {0, 0, 0, 6}}}));
    ASSERT_TRUE(ExtractAlphaMask(&large, &work, &mask));
    TPNGObject small;
    LoadPng(small, testsupport::RgbaPng({{{0, 0, 0, 99}}}));
    // Both bitmaps come in as 3 x 2 from the large image and must shrink to 1 x 1; ExpectMask
    // checks the size as well as the pixel.
    ASSERT_TRUE(ExtractAlphaMask(&small, &work, &mask));
    ExpectMask(mask, {{99}}, "smaller image");
}

TEST(ExtractAlphaMask, ImagesWithoutAlphaChannelLeaveTheMaskAlone) {
    // Transparency from a tRNS chunk does not count as an alpha channel, neither for RGB nor for
    // indexed images, so these files are refused just like plain RGB and grey.
    std::vector<std::pair<const char*, Bytes>> files = {
        {"rgb", testsupport::RgbPng(2, 2, 1, 2, 3)},
        {"rgb_trns", testsupport::PngBuilder()
                         .Ihdr(1, 1, 8, 2)
                         .Chunk("tRNS", {0, 1, 0, 2, 0, 3})
                         .ImageData(testsupport::FilterNoneRows({{1, 2, 3}}))
                         .Iend()
                         .Build()},
        {"indexed_trns", testsupport::PngBuilder()
                             .Ihdr(1, 1, 8, 3)
                             .Chunk("PLTE", {10, 20, 30, 40, 50, 60})
                             .Chunk("tRNS", {0, 128})
                             .ImageData(testsupport::FilterNoneRows({{1}}))
                             .Iend()
                             .Build()},
        {"grey",
         testsupport::PngBuilder().Ihdr(1, 1, 8, 0).ImageData(testsupport::FilterNoneRows({{5}})).Iend().Build()},
    };
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        TPNGObject png;
        LoadPng(png, file);
        TBitmap work, mask;
        FillMarker(mask);
        EXPECT_FALSE(ExtractAlphaMask(&png, &work, &mask));
        ExpectMarker(mask);
    }
}

TEST(ExtractAlphaMask, EmptyImageRaisesTheConversionError) {
    TPNGObject png;
    TBitmap work, mask;
    FillMarker(mask);
    try {
        ExtractAlphaMask(&png, &work, &mask);
        // Reached only when the call returns normally. The try block is used in place of
        // EXPECT_THROW because the message text is checked too.
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ("Cannot assign a TPNGObject to a TBitmap", error.message());
    }
    ExpectMarker(mask);
}

// A header chunk whose pixels were never allocated, as a failed header read
// leaves it: the extraction must refuse rather than read a missing plane.
TEST(ExtractAlphaMask, HeaderWithoutStorageIsAnError) {
    TPNGObject png;
    auto* header = new TChunkIHDR(&png);
    // The fields are set directly, with values that would be valid for an 8-bit RGBA image, so the
    // missing pixel storage is the only thing wrong.
    header->Width = 4;
    header->Height = 4;
    header->BitDepth = 8;
    header->ColorType = 6;
    png.ChunkList->Append(header);
    // These two checks pin down the state under test: the header is present and only its storage
    // is missing. Without them the exception below could have another cause.
    ASSERT_TRUE(png.HasHeader());
    ASSERT_FALSE(png.HeaderChunk()->HasStorage());
    TBitmap work, mask;
    FillMarker(mask);
    EXPECT_THROW(ExtractAlphaMask(&png, &work, &mask), EPNGHeaderNotPresent);
    ExpectMarker(mask);
}

TEST(ExtractAlphaMask, FailedHeaderReadIsAnError) {
    // Bit depth 3 is no valid depth: the header chunk stays without pixels.
    Bytes file = testsupport::PngBuilder()
                     .Chunk("IHDR", testsupport::IhdrBody(4, 4, 3, 6))
                     .ImageData(testsupport::FilterNoneRows({{0}}))
                     .Iend()
                     .Build();
    TPNGObject png;
    // The object is used again after its load has thrown, because the half-read header stays in it
    // and must lead to the same error as the hand-made one above.
    EXPECT_THROW(LoadPng(png, file), Exception);
    ASSERT_TRUE(png.HasHeader());
    ASSERT_FALSE(png.HeaderChunk()->HasStorage());
    TBitmap work, mask;
    EXPECT_THROW(ExtractAlphaMask(&png, &work, &mask), EPNGHeaderNotPresent);
}
