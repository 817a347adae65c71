// The header chunk: what a header read accepts and refuses (and in which
// order it tests), the layout of the image storage it allocates, the size
// limit, writing and copying a header.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "support/color_formats.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_texts.h"
#include "support/storage_view.h"

using namespace testsupport;

namespace {

// Reads a stream holding only the signature and this IHDR chunk. A header
// that is accepted ends in EPngUnexpectedEnd (no chunk follows).
std::string ReadHeader(TPNGObject& png, const Bytes& body, std::string* message = nullptr,
                       Crc crc = Crc::Correct) {
    // The chunk is added by its raw body, so a test can pass any length or a wrong checksum. The
    // returned string names the error that ended the read; the header stays available in png
    // afterwards, which the storage tests rely on.
    return ReadError(png, PngBuilder().Chunk("IHDR", body, crc).Build(), message);
}

// The defaults are the values PNG defines for compression and filter, and no interlacing, so a
// test spells out only the fields it is about.
Bytes Body(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t compression = 0,
           uint8_t filter = 0, uint8_t interlace = 0) {
    return IhdrBody(width, height, depth, colorType, compression, filter, interlace);
}

// Rows with two faults pin the order. Width 70000 with compression 1 reports the size, compression
// 1 with interlace 2 reports the compression, and interlace 2 with an invalid colour format
// reports the interlace. Reordering the checks changes which error a caller sees.
TEST(HeaderRead, AcceptsAndRefusesInTheOrderOfItsTests) {
    struct Case {
        const char* what;
        Bytes body;
        const char* kind;
        const char* text;  // null: the header is accepted
    };
    // A body longer than 13 bytes is accepted, whereas one of 12 is refused: only the missing
    // bytes matter.
    Bytes fourteen = Body(3, 2, 8, 2);
    fourteen.push_back(0x77);
    const Case cases[] = {
        {"largest width", Body(65535, 1, 8, 0), "EPngUnexpectedEnd", nullptr},
        {"largest height", Body(1, 65535, 1, 0), "EPngUnexpectedEnd", nullptr},
        {"width 65536", Body(65536, 1, 8, 0), "EPNGSizeExceeds", pngtext::SizeExceeds},
        {"height 65536", Body(1, 65536, 8, 0), "EPNGSizeExceeds", pngtext::SizeExceeds},
        {"width with the top bit set", Body(0x80000001u, 1, 8, 0), "EPNGSizeExceeds", pngtext::SizeExceeds},
        {"12 bytes", Bytes(13 - 1, 0), "EPngInvalidIHDR", pngtext::CorruptIhdr},
        {"14 bytes", fourteen, "EPngUnexpectedEnd", nullptr},
        {"compression 1 before interlace 2", Body(1, 1, 8, 0, 1, 0, 2), "EPNGUnknownCompression",
         pngtext::CompressionScheme},
        {"size before compression", Body(70000, 1, 8, 0, 1), "EPNGSizeExceeds", pngtext::SizeExceeds},
        {"interlace 2", Body(1, 1, 8, 0, 0, 0, 2), "EPNGUnknownInterlace", pngtext::InterlaceScheme},
        {"interlace before colour format", Body(1, 1, 3, 1, 0, 0, 2), "EPNGUnknownInterlace",
         pngtext::InterlaceScheme},
        {"filter method 5", Body(1, 1, 8, 0, 0, 5), "EPngUnexpectedEnd", nullptr},
        {"width 0", Body(0, 5, 8, 6), "EPngUnexpectedEnd", nullptr},
        {"height 0", Body(5, 0, 16, 2), "EPngUnexpectedEnd", nullptr},
        {"colour type 1", Body(1, 1, 8, 1), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"colour type 5", Body(1, 1, 8, 5), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"RGB at 4 bits", Body(1, 1, 4, 2), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"palette at 16 bits", Body(1, 1, 16, 3), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"grey with alpha at 1 bit", Body(1, 1, 1, 4), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"grey at 3 bits", Body(1, 1, 3, 0), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
        {"RGBA at 0 bits", Body(1, 1, 0, 6), "EPngInvalidIHDR", pngtext::UnsupportedFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGObject png;
        std::string message;
        // An accepted header still ends in EPngUnexpectedEnd, so that kind means success here.
        EXPECT_EQ(ReadHeader(png, c.body, &message), c.kind);
        if (c.text) {
            EXPECT_EQ(message, c.text);
            // A refused header stays in the list, without storage.
            ASSERT_TRUE(png.HasHeader());
            EXPECT_FALSE(png.HeaderChunk()->HasStorage());
            EXPECT_EQ(png.HeaderChunk()->MemoryDC, nullptr);
        }
    }
}

TEST(HeaderRead, CrcIsTestedBeforeTheLength) {
    TPNGObject png;
    // The body is both too short and wrongly checksummed; the checksum error has to win.
    EXPECT_EQ(ReadHeader(png, Bytes(5, 0), nullptr, Crc::Wrong), "EPngInvalidCRC");
}

TEST(HeaderRead, FieldsAndInterlaceSetting) {
    TPNGObject png;
    // Starts from 0, so the 1 expected at the end can only come from the interlace method of the
    // header just read.
    png.SetInterlaceOnWrite(0);
    ReadHeader(png, Body(300, 200, 16, 6, 0, 0, 1));
    const TChunkIHDR* h = png.HeaderChunk();
    EXPECT_EQ(h->Width, 300u);
    EXPECT_EQ(h->Height, 200u);
    EXPECT_EQ(h->BitDepth, 16);
    EXPECT_EQ(h->ColorType, 6);
    EXPECT_EQ(h->InterlaceMethod, 1);
    EXPECT_EQ(png.InterlaceOnWrite, 1);
}

TEST(HeaderFormat, ExactlyTheCombinationsOfThePngStandard) {
    std::set<std::pair<int, int>> allowed;
    for (const ColorFormat& f : AllFormats) allowed.insert({f.ColorType, f.BitDepth});
    // 5 grey, 2 RGB, 4 palette, 2 grey-alpha and 2 RGBA formats make 15. The check keeps the
    // exhaustive comparison below from passing against an incomplete list.
    ASSERT_EQ(allowed.size(), 15u);
    for (int type = 0; type < 256; ++type)
        for (int depth = 0; depth < 256; ++depth)
            EXPECT_EQ(IsValidColorFormat(uint8_t(type), uint8_t(depth)), allowed.count({type, depth}) == 1)
                << "type " << type << " depth " << depth;
}

// ---------------------------------------------------------------- storage
TEST(HeaderStorage, LayoutForEachFormat) {
    struct Case {
        uint8_t colorType, depth;
        uint32_t width, height;
        int bitCount, rowStride;
        bool colorTable, alpha;
    };
    // A row takes width times bits per pixel, rounded up to whole 32-bit words: 9 cells of 4 bits
    // are 36 bits, hence 8 bytes. The bit count is that of the storage, not of the file: 16-bit
    // samples keep 8 bits, and alpha lives in a plane of its own, so RGBA is stored as 24 bits.
    const Case cases[] = {
        {2, 8, 5, 3, 24, 16, false, false},   // 15 bytes rounded up to 16
        {0, 1, 33, 2, 1, 8, true, false},     // 33 bits: two 32-bit words
        {0, 2, 9, 2, 4, 8, true, false},      // 2-bit pixels held as 4-bit cells
        {3, 4, 9, 1, 4, 8, true, false},
        {3, 8, 5, 2, 8, 8, true, false},
        {0, 16, 3, 2, 8, 4, true, false},     // the high byte of each sample
        {4, 8, 3, 4, 8, 4, true, true},
        {4, 16, 6, 1, 8, 8, true, true},
        {6, 16, 2, 2, 24, 8, false, true},
        {2, 16, 1, 1, 24, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.colorType) << " depth " << int(c.depth));
        TPNGObject png;
        ReadHeader(png, Body(c.width, c.height, c.depth, c.colorType));
        const TChunkIHDR* h = png.HeaderChunk();
        ASSERT_TRUE(h->HasStorage());
        // (The header is packed: its fields are compared as copies.)
        const BITMAPINFOHEADER& info = h->DibInfo.bmiHeader;
        EXPECT_EQ(DWORD(info.biSize), 40u);
        EXPECT_EQ(LONG(info.biWidth), LONG(c.width));
        EXPECT_EQ(LONG(info.biHeight), LONG(c.height));  // bottom-up
        EXPECT_EQ(WORD(info.biPlanes), 1);
        EXPECT_EQ(WORD(info.biBitCount), c.bitCount);
        EXPECT_EQ(DWORD(info.biCompression), BI_RGB);
        EXPECT_EQ(info.biSizeImage + info.biXPelsPerMeter + info.biYPelsPerMeter + info.biClrUsed + info.biClrImportant, 0u);
        EXPECT_EQ(h->RowStride, c.rowStride);
        EXPECT_EQ(h->UsesColorTable, c.colorTable);
        // Only the colour types with an alpha channel, 4 and 6, get the plane.
        ASSERT_EQ(h->AlphaPlane != nullptr, c.alpha);
        EXPECT_NE(h->MemoryDC, nullptr);
        EXPECT_NE(h->DibHandle, nullptr);
        // Covers the row padding too: the first case checks 16 * 3 = 48 bytes although its pixels
        // fill 45. The alpha plane has no padding, so its size is width times height.
        for (size_t i = 0; i < size_t(h->RowStride) * c.height; ++i) ASSERT_EQ(h->ImageBits[i], 0) << i;
        if (c.alpha) {
            for (size_t i = 0; i < size_t(c.width) * c.height; ++i) ASSERT_EQ(h->AlphaPlane[i], 0) << i;
        }
        for (const RGBQUAD& q : h->DibInfo.bmiColors) ASSERT_EQ(q.rgbRed | q.rgbGreen | q.rgbBlue | q.rgbReserved, 0);
    }
}

TEST(HeaderStorage, EmptyImageHasNoPixelMemory) {
    // Either dimension being zero is enough, with or without alpha. Such headers are accepted, so
    // code that touches pixels must ask HasStorage first.
    for (const Bytes& body : {Body(0, 4, 8, 6), Body(4, 0, 8, 2)}) {
        TPNGObject png;
        ReadHeader(png, body);
        const TChunkIHDR* h = png.HeaderChunk();
        EXPECT_FALSE(h->HasStorage());
        EXPECT_EQ(h->DibHandle, nullptr);
        EXPECT_EQ(h->AlphaPlane, nullptr);
    }
}

TEST(HeaderStorage, TooLargeIsRefusedBeforeAnythingIsAllocated) {
    struct Case {
        const char* what;
        Bytes body;
    };
    // The limit covers bitmap and alpha together. For the grey case a row of 65535 bytes is padded
    // to 65536, and 65536 * 16384 is exactly 1 GiB, so row 16385 exceeds it. The largest RGBA
    // needs about 12 GiB for its bitmap alone, more than 32 bits can count.
    const Case cases[] = {
        {"largest RGBA", Body(65535, 65535, 16, 6)},
        {"8-bit grey one row past 1 GiB", Body(65535, 16385, 8, 0)},
        // The bitmap alone (768 MiB) fits; with the alpha plane it does not.
        {"RGBA one row past 1 GiB", Body(16384, 16385, 8, 6)},
    };
    // Taken before any image exists. The counts are compared while png is still alive, so a handle
    // that only its destructor would release is noticed as well.
    const int objects = GdiLiveObjectCount(), dcs = GdiLiveDCCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPNGObject png;
        std::string message;
        EXPECT_EQ(ReadHeader(png, c.body, &message), "EPNGSizeExceeds");
        EXPECT_EQ(message, pngtext::StorageTooLarge);
        EXPECT_FALSE(png.HeaderChunk()->HasStorage());
        EXPECT_EQ(png.HeaderChunk()->AlphaPlane, nullptr);
        EXPECT_EQ(GdiLiveObjectCount(), objects);
        EXPECT_EQ(GdiLiveDCCount(), dcs);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Within the size limit but beyond the memory the process may have: the
// allocation fails, and the failure is reported rather than used.
TEST(HeaderStorageDeathTest, FailedAllocationIsAnOutOfMemoryError) {
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // fork of this process, so the child does not depend on threads or memory already in use here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The address space limit would hit every later test, so it is lowered in a child process
    // only. The child cannot report through EXPECT macros to the parent; its exit code carries the
    // verdict, 0 when the error kind, the message and the released storage are all as expected.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(512) << 20;  // 512 MiB of address space
            setrlimit(RLIMIT_AS, &limit);
            TPNGObject png;
            std::string message;
            // 576 MiB of bitmap and 192 MiB of alpha: within the size limit.
            const std::string kind = ReadHeader(png, Body(16384, 12288, 8, 6), &message);
            const bool released = !png.HeaderChunk()->HasStorage() && png.HeaderChunk()->AlphaPlane == nullptr &&
                                  png.HeaderChunk()->MemoryDC == nullptr;
            std::exit(kind == "EPNGOutMemory" && message == pngtext::OutOfResources && released ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

TEST(HeaderStorage, ReleasedWithTheImage) {
    // The baseline has to be read before the inner scope: leaving that scope destroys png, and
    // both counts must then return to these values.
    const int objects = GdiLiveObjectCount(), dcs = GdiLiveDCCount();
    {
        TPNGObject png;
        ReadHeader(png, Body(20, 10, 8, 6));
        ASSERT_TRUE(png.HeaderChunk()->HasStorage());
        EXPECT_GT(GdiLiveObjectCount(), objects);
        // Allocating again frees the old storage and the palette handle.
        LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
        // From here the image owns the handle: allocating storage deletes it, so the test must
        // not.
        png.PaletteHandle = CreatePalette(&palette);
        // Counts the bitmap and the palette. The second allocation swaps one bitmap for another
        // and drops the palette, so the total must fall by exactly one; an old bitmap left behind
        // would keep it level.
        const int withPalette = GdiLiveObjectCount();
        png.HeaderChunk()->AllocateImage();
        EXPECT_EQ(png.PaletteHandle, nullptr);
        EXPECT_EQ(GdiLiveObjectCount(), withPalette - 1);
        // One DC above the baseline: the first allocation's DC is gone and the new one has taken
        // its place.
        EXPECT_EQ(GdiLiveDCCount(), dcs + 1);
    }
    EXPECT_EQ(GdiLiveObjectCount(), objects);
    EXPECT_EQ(GdiLiveDCCount(), dcs);
}

// ---------------------------------------------------------------- writing and copying
Bytes WrittenHeader(TChunkIHDR* header) {
    // Returns the whole chunk as written: 4 bytes of length, 4 of type, the 13 byte body, then 4
    // of checksum. Field n of the body is therefore found at 8 + n.
    TMemoryStream out;
    EXPECT_TRUE(header->WriteBody(&out));
    return Bytes(out.Memory(), out.Memory() + out.Size());
}

TEST(HeaderWrite, FrameAndFields) {
    TPNGObject png;
    // Both dimensions have two different nonzero bytes, so a wrong byte order in the written
    // fields would show.
    ReadHeader(png, Body(0x1234, 0x0102, 8, 6, 0, 0, 0));
    const Bytes written = WrittenHeader(png.HeaderChunk());
    Bytes expected = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const Bytes body = Body(0x1234, 0x0102, 8, 6);
    expected.insert(expected.end(), body.begin(), body.end());
    // The checksum covers the type and the body but not the length in front of them.
    AppendBe32(expected, Crc32("IHDR", body));
    EXPECT_EQ(written, expected);
}

TEST(HeaderWrite, TwoBitDepthBecomesFour) {
    TPNGObject png;
    ReadHeader(png, Body(3, 3, 2, 0));
    const Bytes written = WrittenHeader(png.HeaderChunk());
    // Body byte 8 is the depth, after two 4-byte dimensions. Pixels of 2 bits are held in 4-bit
    // cells, so the written header has to announce 4 to match the rows. Writing also changes the
    // chunk's own field, as the next check shows.
    EXPECT_EQ(written[8 + 8], 4);
    EXPECT_EQ(png.HeaderChunk()->BitDepth, 4);
}

TEST(HeaderWrite, InterlaceComesFromTheWriterSetting) {
    TPNGObject png;
    ReadHeader(png, Body(3, 3, 8, 2));
    // Must come after the read, because reading a header overwrites this setting with the file's
    // interlace method.
    png.SetInterlaceOnWrite(1);
    const Bytes written = WrittenHeader(png.HeaderChunk());
    // Body byte 12, the last one, is the interlace method. It is taken from the setting, while the
    // chunk's own field keeps the 0 it was read with.
    EXPECT_EQ(written[8 + 12], 1);
    EXPECT_EQ(png.HeaderChunk()->InterlaceMethod, 0);
}

TEST(HeaderCopy, CopiesPixelsAlphaAndColorTableIntoIndependentStorage) {
    // A 3 x 2 grey-alpha image.
    const Bytes raw = FilterNoneRows({{10, 200, 20, 201, 30, 202}, {40, 203, 50, 204, 60, 205}});
    // Reading splits the pairs: the grey values 10 to 60 go to the bitmap and 200 to 205 to the
    // alpha plane.
    TPNGObject source;
    ReadPng(source, PngBuilder().Ihdr(3, 2, 8, 4).ImageData(raw).Iend().Build());
    TChunkIHDR* from = source.HeaderChunk();

    TPNGObject target;
    TChunkIHDR copy(&target);
    // The target has no storage yet, so copying must allocate it as well as fill it.
    copy.CopyFrom(from);
    EXPECT_EQ(copy.Width, 3u);
    EXPECT_EQ(copy.Height, 2u);
    EXPECT_EQ(copy.ColorType, 4);
    EXPECT_EQ(copy.BitDepth, 8);
    EXPECT_TRUE(copy.UsesColorTable);
    ASSERT_TRUE(copy.HasStorage());
    EXPECT_EQ(StorageBytes(&copy), StorageBytes(from));
    EXPECT_EQ(copy.PayloadSize, 0u);  // the payload is not copied

    // Changing the source after the copy shows that nothing is shared: pixels, alpha and colour
    // table of the copy must keep their former values.
    from->ImageBits[0] = 99;
    from->AlphaPlane[0] = 99;
    from->DibInfo.bmiColors[0].rgbRed = 99;
    EXPECT_NE(copy.ImageBits, from->ImageBits);
    // The bitmap is stored bottom-up, so the byte changed above is the first pixel of the lower
    // row, at (0, 1), which held 40.
    EXPECT_EQ(StoredIndex(&copy, 0, 1), 40);
    EXPECT_EQ(StoredAlpha(&copy, 0, 0), 200);
    EXPECT_EQ(copy.DibInfo.bmiColors[0].rgbRed, 0);
}

TEST(HeaderCopy, RefusesAnotherChunkClass) {
    TPNGObject png;
    TChunkIHDR header(&png);
    TChunkPLTE palette(&png);
    std::string message;
    // Both chunks belong to the same image, so the refusal depends on the class alone.
    EXPECT_EQ(ErrorKindOf([&] { header.CopyFrom(&palette); }, &message), "EPngError");
    EXPECT_EQ(message, pngtext::ChunksMustBeCompatible);
}

}  // namespace
