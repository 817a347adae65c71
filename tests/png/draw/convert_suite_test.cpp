// PngSuite files through bitmaps: copied into a bitmap and written as BMP,
// they read back with ImageMagick as the stored colours, top row first; the
// bitmap copied back gives an equal image; through the clipboard an image
// comes back as drawn on a white bitmap, never transparent.
#include <gtest/gtest.h>

#include <sstream>

#include "png/pngimage.h"
#include "support/bitmaps.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/png_suite.h"
#include "support/programs.h"
#include "support/temp_dir.h"
#include "toolkit/clipbrd.h"

using namespace testsupport;

namespace {

// The RGB bytes of a picture file as ImageMagick reads it, rows top-down.
bool ReadWithImageMagick(const std::string& convert, const std::string& file, Bytes& rgb) {
    // The rgb:- output is headerless, three bytes per pixel. Error text is discarded, so a failed
    // conversion shows only through the exit status.
    return RunCommand(convert + " '" + file + "' -depth 8 rgb:- 2>/dev/null", rgb) == 0;
}

// Runs each test once per suite file, with the parameter as the file name. A failed load in SetUp
// is fatal, so googletest skips the test body and no test works on an empty image.
class SuiteConversion : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_NO_THROW(Png.LoadFromFile(SuitePath(GetParam()))); }

    // Counts the pixels where read(x, y) differs from the stored colour.
    template <class Reader>
    void ExpectStoredColours(Reader read, const char* what) {
        int misses = 0;
        std::ostringstream first;
        for (int y = 0; y < Png.PixelHeight(); ++y)
            for (int x = 0; x < Png.PixelWidth(); ++x) {
                const Rgb want = RgbOf(Png.PixelColor(x, y)), got = read(x, y);
                // The counter moves only on a mismatch, because && stops at equal colours. Seven
                // misses give a count of 7 with the first five listed.
                if (want != got && misses++ < 5)
                    first << " (" << x << "," << y << "): want " << want << " got " << got;
            }
        EXPECT_EQ(misses, 0) << what << ":" << first.str();
    }

    TPNGObject Png;
};

TEST_P(SuiteConversion, BitmapWrittenAsBmpReadsBackWithImageMagick) {
    const std::string convert = FindProgram("convert");
    if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    const std::string file = dir.File("copy.bmp");
    {
        // The inner block destroys the bitmap before ImageMagick runs, so the comparison rests on
        // the written file alone.
        TBitmap bitmap;
        bitmap.Assign(&Png);
        bitmap.SaveToFile(file);
    }
    Bytes rgb;
    ASSERT_TRUE(ReadWithImageMagick(convert, file, rgb));
    // Must hold before the reader below indexes into the buffer, since it does no bounds check of
    // its own.
    ASSERT_EQ(rgb.size(), size_t(Png.PixelWidth()) * Png.PixelHeight() * 3);
    ExpectStoredColours(
        [&](int x, int y) {
            // Rows follow each other without padding: in a picture 32 wide, pixel (1, 2) starts at
            // byte (2 * 32 + 1) * 3 = 195.
            const uint8_t* p = &rgb[(size_t(y) * Png.PixelWidth() + x) * 3];
            return Rgb{p[0], p[1], p[2]};
        },
        "ImageMagick");
}

TEST_P(SuiteConversion, BitmapCopiedBackGivesAnEqualImage) {
    TBitmap bitmap;
    bitmap.Assign(&Png);
    TPNGObject back;
    back.Assign(&bitmap);
    ASSERT_EQ(back.PixelWidth(), Png.PixelWidth());
    ASSERT_EQ(back.PixelHeight(), Png.PixelHeight());
    // Of the transparency kinds only a colour key survives the trip through a bitmap; an image
    // with partial transparency comes back as not transparent.
    EXPECT_EQ(back.IsTransparent(), Png.TransparencyKind() == tkColorKey);
    ExpectStoredColours([&](int x, int y) { return RgbOf(back.PixelColor(x, y)); }, "copied back");
}

TEST_P(SuiteConversion, ClipboardRoundTripGivesTheImageAsDrawnOnWhite) {
    // This bitmap is the expected result: the image drawn on white directly, without the
    // clipboard.
    auto white = SolidBitmap(Png.PixelWidth(), Png.PixelHeight(), {255, 255, 255});
    Png.RenderTo(white->Canvas(), Bounds(0, 0, Png.PixelWidth(), Png.PixelHeight()));

    Clipboard()->Assign(&Png);
    TPNGObject back;
    back.Assign(Clipboard());
    // Cleared only after the copy has been read, so that no image is left for later tests to find.
    Clipboard()->Clear();

    ASSERT_EQ(back.PixelWidth(), Png.PixelWidth());
    ASSERT_EQ(back.PixelHeight(), Png.PixelHeight());
    EXPECT_FALSE(back.IsTransparent());
    // The copied pixels are compared as already drawn, so the copy must not bring a gAMA chunk
    // along.
    EXPECT_EQ(back.ChunkList->FindByClass(&TChunkgAMA::ClassInfo), nullptr);
    int misses = 0;
    for (int y = 0; y < Png.PixelHeight(); ++y)
        for (int x = 0; x < Png.PixelWidth(); ++x)
            misses += RgbOf(back.PixelColor(x, y)) != BitmapPixel(*white, x, y);
    EXPECT_EQ(misses, 0);
    // Only an opaque image shows nothing of the white behind it, so only then must the copy match
    // the stored colours as well.
    if (Png.TransparencyKind() == tkOpaque)
        ExpectStoredColours([&](int x, int y) { return RgbOf(back.PixelColor(x, y)); }, "clipboard");
}

INSTANTIATE_TEST_SUITE_P(PngSuite, SuiteConversion, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Cuts the four characters of the file extension, because googletest
                             // allows only letters, digits and underscores in parameter names.
                             return info.param.substr(0, info.param.size() - 4);
                         });

// Exporting an image without pixels raises the conversion error.
TEST(ClipboardExport, NeedsPixels) {
    // The three variables receive the export's results. After both failed calls the data handle
    // must still be null.
    uint16_t format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    TPNGObject empty;
    EXPECT_THROW(empty.SaveClipboardData(format, data, palette), EConvertError);
    TPNGObject failed;
    EXPECT_THROW(ReadPng(failed, PngBuilder().Chunk("IHDR", IhdrBody(2, 2, 8, 2, 1)).Iend().Build()),
                 EPNGUnknownCompression);
    EXPECT_THROW(failed.SaveClipboardData(format, data, palette), EConvertError);
    EXPECT_EQ(data, nullptr);
}

}  // namespace
