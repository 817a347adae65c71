// The toolkit's JPEG graphic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/rgb.h"
#include "support/small_pngs.h"
#include "support/temp_dir.h"
#include "toolkit/jpeg.h"

namespace {

// Four 8 x 8 blocks of plain colour: JPEG keeps them close.
void Blocks(TBitmap& bitmap) {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(16, 16);
    const TColor colors[4] = {clRed, clLime, clBlue, TColor(RGB(200, 150, 50))};
    for (int i = 0; i < 4; ++i) {
        bitmap.Canvas()->BrushColor = colors[i];
        // Columns come from i % 2 and rows from i / 2: red and lime on top, blue and the mixed
        // colour below. For i = 2 the block starts at (0, 8).
        bitmap.Canvas()->FillRect(Bounds((i % 2) * 8, (i / 2) * 8, 8, 8));
    }
}

void ExpectNear(TBitmap* bitmap, int x, int y, TColor color, int tolerance) {
    // Pixels are read as three bytes in the order blue, green, red, so the bitmap must be 24-bit.
    // Pixel x = 12 starts at byte 36. The tolerance applies to each channel, and 0 demands an
    // exact match.
    const auto* row = static_cast<const uint8_t*>(bitmap->ScanLine(y));
    EXPECT_NEAR(testsupport::BlueOf(color), row[3 * x], tolerance) << x << "," << y;
    EXPECT_NEAR(testsupport::GreenOf(color), row[3 * x + 1], tolerance) << x << "," << y;
    EXPECT_NEAR(testsupport::RedOf(color), row[3 * x + 2], tolerance) << x << "," << y;
}

// The shell's exit status gives the answer; the command's output is thrown away to keep the test
// log clear.
bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

}  // namespace

TEST(JpegImage, BitmapSurvivesCompressionAndReload) {
    TBitmap source;
    Blocks(source);
    TJPEGImage jpeg;
    jpeg.Assign(&source);
    EXPECT_EQ(16, jpeg.Width());
    EXPECT_EQ(16, jpeg.Height());
    // The four points lie inside their blocks, away from the edges where lossy compression would
    // blur neighbouring colours.
    ExpectNear(jpeg.Bitmap(), 3, 3, clRed, 8);
    ExpectNear(jpeg.Bitmap(), 12, 3, clLime, 8);
    ExpectNear(jpeg.Bitmap(), 3, 12, clBlue, 8);
    ExpectNear(jpeg.Bitmap(), 12, 12, TColor(RGB(200, 150, 50)), 8);

    // Saved and loaded again: the same data and the same decoded pixels.
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    // The stream holds the compressed data alone, with no length or header in front of it.
    ASSERT_EQ(int64_t(jpeg.Data().size()), stream.Size());
    // Saving leaves the position at the end, so without this the load would find nothing to read.
    stream.SetPosition(0);
    TJPEGImage again;
    again.LoadFromStream(&stream);
    EXPECT_EQ(jpeg.Data(), again.Data());
    // 48 bytes are the 16 pixels of a row at 3 bytes each. Both images decode the same data, so an
    // exact match can be asked for here.
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(0, std::memcmp(jpeg.Bitmap()->ScanLine(y), again.Bitmap()->ScanLine(y), 48)) << "row " << y;

    // Drawn onto a bitmap at its own size.
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(20, 20);
    target.Canvas()->Draw(2, 2, &jpeg);
    // Drawing at (2, 2) moves the picture's pixel (12, 12) to (14, 14).
    ExpectNear(&target, 2 + 12, 2 + 12, TColor(RGB(200, 150, 50)), 8);
}

TEST(JpegImage, BrokenDataRaisesInvalidGraphicAndKeepsThePicture) {
    TBitmap source;
    Blocks(source);
    TJPEGImage good;
    good.Assign(&source);
    const std::vector<uint8_t>& data = good.Data();
    const std::vector<std::vector<uint8_t>> broken = {
        {},                                                    // nothing
        testsupport::RgbaPng({{{1, 2, 3, 4}}}),                    // another format
        std::vector<uint8_t>(data.begin(), data.begin() + 20), // cut inside the headers
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02},                 // a frame header without body
    };
    for (const auto& bytes : broken) {
        TJPEGImage jpeg;
        // Each case starts from a good picture of its own, so one failed load cannot affect the
        // next. The load has to reject the new bytes before it gives up the old data and size.
        jpeg.Assign(&good);
        TCustomMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        EXPECT_THROW(jpeg.LoadFromStream(&stream), EInvalidGraphic) << bytes.size() << " bytes";
        EXPECT_EQ(data, jpeg.Data()) << "the old picture stays";
        EXPECT_EQ(16, jpeg.Width());
    }
}

TEST(JpegImage, TruncatedImageDataStillGivesTheWholeSize) {
    TBitmap source;
    Blocks(source);
    TJPEGImage good;
    good.Assign(&source);
    // Unlike the 20-byte cut in the test above, this one takes the end off and leaves the headers,
    // from which the size is known. Only the size is checked, as the pixels of the lost part are
    // not defined by the file.
    std::vector<uint8_t> cut(good.Data().begin(), good.Data().end() - 40);
    TCustomMemoryStream stream(cut.data(), int64_t(cut.size()));
    TJPEGImage jpeg;
    jpeg.LoadFromStream(&stream);
    EXPECT_EQ(16, jpeg.Width());
    EXPECT_EQ(16, jpeg.Height());
}

TEST(JpegImage, SizeCannotBeSetAndEmptyImageDrawsNothing) {
    TJPEGImage jpeg;
    EXPECT_TRUE(jpeg.Empty());
    EXPECT_EQ(0, jpeg.Width());
    // The setters refuse even on an empty image instead of scaling or making room.
    EXPECT_THROW(jpeg.SetWidth(5), EInvalidGraphic);
    EXPECT_THROW(jpeg.SetHeight(5), EInvalidGraphic);
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(4, 4);
    target.Canvas()->BrushColor = clWhite;
    // White goes in first so that anything the empty image drew would show; the check below allows
    // no difference at all.
    target.Canvas()->FillRect(TRect{0, 0, 4, 4});
    target.Canvas()->Draw(0, 0, &jpeg);
    ExpectNear(&target, 1, 1, clWhite, 0);
}

TEST(JpegImage, IsAPictureFormat) {
    EXPECT_EQ(&TJPEGImage::ClassInfo, TPicture::FindGraphicClass("jpg"));
    // The lookup must ignore case and know both spellings of the extension.
    EXPECT_EQ(&TJPEGImage::ClassInfo, TPicture::FindGraphicClass("JPEG"));
    // Searched for rather than compared whole, so other text may stand around the entry.
    EXPECT_NE(std::string::npos, TPicture::GraphicFilter(&TJPEGImage::ClassInfo).find("JPEG Image File (*.jpg)|*.jpg"));
    testsupport::TempDir dir;
    TBitmap source;
    Blocks(source);
    TJPEGImage jpeg;
    jpeg.Assign(&source);
    // The upper-case extension checks that a file name leads to the JPEG class in the same way
    // when the picture is loaded.
    jpeg.SaveToFile(dir.File("blocks.JPG"));
    TPicture picture;
    picture.LoadFromFile(dir.File("blocks.JPG"));
    // Stops the test if another class was chosen, since the steps below use this graphic.
    ASSERT_NE(nullptr, dynamic_cast<TJPEGImage*>(picture.Graphic()));
    EXPECT_EQ(16, picture.Width());
    // Into a bitmap: the decoded pixels.
    TBitmap bitmap;
    bitmap.Assign(picture.Graphic());
    ExpectNear(&bitmap, 3, 3, clRed, 8);
}

// Grey and CMYK files, as other programs write them.
TEST(JpegImage, GreyAndCmykFilesDecodeToTheirColours) {
    // Without the outside tool the test is skipped, not failed.
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    testsupport::TempDir dir;
    // Each entry holds a file name, the command that makes the file and the RGB colour expected
    // after decoding. The CMYK file must therefore come back as the orange it was made from.
    const std::tuple<const char*, const char*, TColor> files[] = {
        {"grey.jpg", "convert -size 16x16 xc:'rgb(100,100,100)' -colorspace Gray -type Grayscale",
         TColor(RGB(100, 100, 100))},
        {"cmyk.jpg", "convert -size 16x16 xc:'rgb(255,128,0)' -colorspace CMYK", TColor(RGB(255, 128, 0))},
    };
    for (const auto& [name, command, color] : files) {
        SCOPED_TRACE(name);
        std::string path = dir.File(name);
        // The output path is added in single quotes so the shell takes it as one word. A failed
        // command stops the test before it tries to load a file that may not exist.
        ASSERT_EQ(0, std::system((std::string(command) + " '" + path + "'").c_str()));
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path);
        // Checked first because reading pixel (8, 8) relies on the size.
        ASSERT_EQ(16, jpeg.Width());
        ExpectNear(jpeg.Bitmap(), 8, 8, color, 6);
    }
}
