// BMP files written and read by TBitmap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bitmap_fixture.h"
#include "support/temp_dir.h"

namespace {

// Bitmaps are saved to memory or to a file, and the result is checked byte by byte, by loading it
// again, or by asking another program. The helpers turn a saved bitmap into a string, so that a
// test can change single header fields by their offset and load the changed bytes. Offsets below
// 14 lie in the file header, the next 40 bytes are the info header, and a colour table may stand
// between that and the pixels. The fixture's base class brings in the GDI balance check.
class BmpFiles : public GdiLeakCheck {};

// The bytes are copied into the string because the stream's memory goes away when the function
// returns.
std::string SaveToBytes(TBitmap& bitmap) {
    TMemoryStream stream;
    bitmap.SaveToStream(&stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void LoadFromBytes(TBitmap& bitmap, const std::string& bytes) {
    TCustomMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    bitmap.LoadFromStream(&stream);
}

// Reads little-endian as BMP stores it. The casts to uint8_t matter where char is signed: a byte
// of 0xF0 would otherwise widen to 0xFFFFFFF0 and overwrite the higher bytes in the OR.
uint32_t U32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
void SetU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}
void SetU16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// Seven colours fit the 4-bit table, and their channels also survive 5-5-5 pixels: 0x84 is
// 10000100 in binary, so the low three bits repeat the top three.
const std::vector<TColor> kColours = {clRed, clLime, clBlue, clWhite, clBlack, 0x840084, 0x421084};

TEST_F(BmpFiles, WriteThenReadGivesTheSameImage) {
    struct Case {
        TPixelFormat format, loadedAs;
    };
    // A device bitmap has no format of its own in a BMP file, so it comes back as pf24bit while
    // the others keep theirs.
    for (const Case c : {Case{pf1bit, pf1bit}, Case{pf4bit, pf4bit}, Case{pf8bit, pf8bit}, Case{pf15bit, pf15bit},
                         Case{pf24bit, pf24bit}, Case{pf32bit, pf32bit}, Case{pfDevice, pf24bit}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        TBitmap bitmap;
        // Width 5 forces row padding at every depth but 32 bits: 1 byte grows to 4, 3 to 4, 5 to
        // 8, 10 to 12 and 15 to 16. With x + y running from 0 to 6, all seven colours are used; a
        // 1-bit image gets just the two it can hold.
        Paint(bitmap, 5, 3, pfDevice, c.format == pf1bit ? std::vector<TColor>{clWhite, clBlack} : kColours);
        bitmap.SetPixelFormat(c.format);
        const std::string bytes = SaveToBytes(bitmap);
        TBitmap loaded;
        LoadFromBytes(loaded, bytes);
        EXPECT_EQ(loaded.PixelFormat(), c.loadedAs);
        EXPECT_EQ(loaded.Width(), 5);
        EXPECT_EQ(loaded.Height(), 3);
        EXPECT_EQ(PixelsOf(loaded), PixelsOf(bitmap));
        EXPECT_EQ(SaveToBytes(loaded), bytes) << "written again byte for byte";
    }
    // Without any pixels, the format must still travel through the header's bit count.
    TBitmap empty, loaded;
    empty.SetPixelFormat(pf4bit);
    LoadFromBytes(loaded, SaveToBytes(empty));
    EXPECT_TRUE(loaded.Empty());
    EXPECT_EQ(loaded.PixelFormat(), pf4bit);
}

TEST_F(BmpFiles, A24BitBitmapIsWrittenBottomUpWithPaddedRows) {
    TBitmap bitmap;
    Paint(bitmap, 3, 2, pf24bit, {clWhite});
    bitmap.Canvas()->SetPixel(0, 0, TColor(RGB(1, 2, 3)));    // top-left
    bitmap.Canvas()->SetPixel(0, 1, TColor(RGB(4, 5, 6)));    // bottom-left
    const std::string b = SaveToBytes(bitmap);
    // Three pixels take 9 bytes, padded to the next multiple of four, which is 12. Two such rows
    // after 54 header bytes give 78, with the bottom row at 54 and the top row at 66.
    ASSERT_EQ(b.size(), 14u + 40u + 2u * 12u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 3u);
    EXPECT_EQ(U32(b, 22), 2u) << "positive height: bottom-up";
    // The bit count is a 16-bit field, so the mask drops the two bytes that follow it, which
    // belong to the compression field at 30.
    EXPECT_EQ(U32(b, 28) & 0xFFFF, 24u);
    EXPECT_EQ(U32(b, 30), 0u) << "uncompressed";
    EXPECT_EQ(b.substr(54, 3), std::string("\x06\x05\x04", 3)) << "the bottom row first, blue green red";
    EXPECT_EQ(b.substr(54 + 9, 3), std::string(3, '\0')) << "padding to 12 bytes";
    EXPECT_EQ(b.substr(66, 3), std::string("\x03\x02\x01", 3));
}

TEST_F(BmpFiles, TopDownFilesAndTrailingDataAreRead) {
    TBitmap bitmap;
    Paint(bitmap, 2, 3, pf8bit, {clRed, clBlue, clLime});
    std::string b = SaveToBytes(bitmap);
    const size_t offBits = U32(b, 10), stride = 4;
    // Turn the file top-down: negative height, rows in the other order.
    std::string flipped = b.substr(0, offBits);
    // Row 2 of the file is the top of the picture because the file is bottom-up. Copying the rows
    // from last to first therefore puts the top row first, as a negative height requires.
    for (int row = 2; row >= 0; --row) flipped += b.substr(offBits + size_t(row) * stride, stride);
    SetU32(flipped, 22, uint32_t(-3));
    flipped += "trailing";
    TCustomMemoryStream stream(flipped.data(), int64_t(flipped.size()));
    TBitmap loaded;
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(PixelsOf(loaded), PixelsOf(bitmap));
    // The position must match the unflipped file's size, leaving the 8 bytes of "trailing" unread
    // for whatever follows the image in a stream.
    EXPECT_EQ(stream.Position(), int64_t(b.size())) << "reading stops at the end of the pixels";
}

TEST_F(BmpFiles, BrokenFilesAreRefusedAndLeaveTheBitmapAlone) {
    TBitmap source;
    Paint(source, 3, 2, pf24bit, {clRed, clBlue});
    source.SetPixelFormat(pf8bit);
    const std::string good = SaveToBytes(source);  // 2 colours: 14 + 40 + 8 + 2 × 4 bytes
    ASSERT_EQ(good.size(), 70u);
    std::map<std::string, std::string> broken;
    // The cuts fall at the edges of the parts: 13 and 14 around the end of the file header, 53 one
    // byte short of the info header's end, 61 inside the colour table, 62 with no pixels at all,
    // and 69 with the last pixel byte gone.
    for (size_t cut : {size_t(0), size_t(1), size_t(13), size_t(14), size_t(30), size_t(53), size_t(61),
                       size_t(62), good.size() - 1})
        broken["cut at " + std::to_string(cut)] = good.substr(0, cut);
    // Every change starts from a fresh copy of the good file, so that a refusal can be put down to
    // that one change.
    auto mutate = [&](const std::string& name, auto change) {
        std::string b = good;
        change(b);
        broken[name] = b;
    };
    mutate("signature", [](std::string& b) { b[1] = 'X'; });
    mutate("core header", [](std::string& b) { SetU32(b, 14, 12); });
    mutate("header size past the file", [](std::string& b) { SetU32(b, 14, 1000); });
    mutate("planes", [](std::string& b) { SetU16(b, 26, 2); });
    mutate("bit count", [](std::string& b) { SetU16(b, 28, 7); });
    mutate("compressed", [](std::string& b) { SetU32(b, 30, 1); });
    // An 8-bit index reaches 256 entries at most, so 257 is the first count that cannot be right.
    mutate("too many colours", [](std::string& b) { SetU32(b, 46, 257); });
    mutate("pixels inside the header", [](std::string& b) { SetU32(b, 10, 20); });
    mutate("pixels past the end", [](std::string& b) { SetU32(b, 10, 0x7FFFFFF0); });
    // The product of the two sizes needs far more than 32 bits, so a size computed in int would
    // overflow before it could be compared with the data.
    mutate("huge size", [](std::string& b) {
        SetU32(b, 18, 0x7FFFFFFF);
        SetU32(b, 22, 0x7FFFFFFF);
    });
    // Two rows of 100000 bytes are claimed where the file holds 8 bytes of pixels.
    mutate("wide", [](std::string& b) { SetU32(b, 18, 100000); });
    mutate("negative width", [](std::string& b) { SetU32(b, 18, uint32_t(-3)); });
    // This is INT_MIN, the one height whose sign cannot be turned in an int, so taking it for a
    // top-down image of -height rows would overflow.
    mutate("most negative height", [](std::string& b) { SetU32(b, 22, 0x80000000u); });

    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        TBitmap bitmap;
        // The target holds an image beforehand, so that a load which cleared or resized it before
        // finding the fault would show below.
        Paint(bitmap, 1, 1, pf24bit, {clAqua});
        EXPECT_THROW(LoadFromBytes(bitmap, bytes), EInvalidGraphic);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        EXPECT_EQ(PixelsOf(bitmap), std::vector<TColor>{clAqua});
    }
}

// The file as another program sees it: ImageMagick's "txt:" listing gives
// "x,y: (...)  #RRGGBB ..." per pixel.
TEST_F(BmpFiles, ImageMagickReadsOurFilesTheRightWayUp) {
    if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is missing";
    testsupport::TempDir dir;
    for (TPixelFormat format : {pf24bit, pf8bit, pf1bit}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        TBitmap bitmap;
        Paint(bitmap, 3, 2, pf24bit, {clBlack});
        // White is at the top left alone; in a file read upside down it would turn up at 0,1
        // instead.
        bitmap.Canvas()->SetPixel(0, 0, clWhite);
        if (format != pf1bit) bitmap.Canvas()->SetPixel(2, 1, TColor(RGB(0x12, 0x34, 0x56)));
        bitmap.SetPixelFormat(format);
        const std::string file = dir.File("x.bmp");
        bitmap.SaveToFile(file);

        // Error output is joined to the listing so that it goes through the pipe too. Lines that
        // do not look like a pixel are passed over by the test below.
        FILE* pipe = popen(("convert '" + file + "' txt:- 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::map<std::string, std::string> colourAt;
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            const std::string text(line);
            const size_t colon = text.find(':'), hash = text.find('#');
            // The listing's own header line starts with '#'. For a pixel line the key is the text
            // before the colon, such as "2,1", and the value is the 7 characters of "#123456".
            if (text[0] != '#' && colon != std::string::npos && hash != std::string::npos)
                colourAt[text.substr(0, colon)] = text.substr(hash, 7);
        }
        EXPECT_EQ(pclose(pipe), 0);
        ASSERT_EQ(colourAt.size(), 6u);
        EXPECT_EQ(colourAt["0,0"], "#FFFFFF");
        EXPECT_EQ(colourAt["1,0"], "#000000");
        EXPECT_EQ(colourAt["0,1"], "#000000");
        if (format != pf1bit) {
            EXPECT_EQ(colourAt["2,1"], "#123456");
        }
    }
}

}  // namespace
