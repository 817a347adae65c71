// Pixel blocks are recycled after they are freed (large ones by the process,
// small ones by the thread that frees them): whatever reuses one must see
// zeroed memory, however the block was used before, and under
// AddressSanitizer touching a block past the size asked for or after it is
// freed must be reported as with malloc's blocks.
#include <algorithm>
#include <cstring>
#include <thread>

#include "gdi/sanitizer.h"
#include "gdi_fixture.h"

namespace {

class LargeBlocks : public GdiTest {};

bool AllZero(const void* memory, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(memory);
    return std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
}

BITMAPINFO Info24(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

TEST_F(LargeBlocks, DibSectionsAfterAFreedOneComeZeroed) {
    // 1024 x 1024 x 3 bytes, then smaller and equal sizes that may reuse it.
    const int sizes[][2] = {{1024, 1024}, {1024, 1024}, {1000, 700}, {1024, 1024}, {900, 1024}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        const BITMAPINFO info = Info24(size[0], size[1]);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        const size_t bytes = size_t((size[0] * 3 + 3) / 4 * 4) * size_t(size[1]);
        EXPECT_TRUE(AllZero(bits, bytes));
        std::memset(bits, 0xA5, bytes);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST_F(LargeBlocks, PlanesAndBitmapsShareTheRecycledBlocksAndComeZeroed) {
    const size_t sizes[] = {size_t(3) << 20, size_t(2) << 20, (size_t(3) << 20) - 1, 5000, size_t(2) << 20,
                            size_t(4) << 20, size_t(3) << 20};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        void* plane = GdiAllocateZeroed(bytes);
        ASSERT_NE(plane, nullptr);
        EXPECT_TRUE(AllZero(plane, bytes));
        std::memset(plane, 0xFF, bytes);
        // A bitmap made while the plane lives must not get its memory.
        const BITMAPINFO info = Info24(1024, 1024);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_TRUE(AllZero(bits, size_t(1024) * 3 * 1024));
        std::memset(bits, 0x5A, size_t(1024) * 3 * 1024);
        const auto* p = static_cast<const uint8_t*>(plane);
        EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t b) { return b == 0xFF; })) << "plane and bitmap overlap";
        GdiFreeBlock(plane);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    GdiFreeBlock(nullptr);  // as free(nullptr): nothing happens
}

TEST_F(LargeBlocks, TouchingBeyondTheSizeAskedForOrAfterTheFreeIsReportedUnderAddressSanitizer) {
    if (!gdi::UnderAddressSanitizer) GTEST_SKIP() << "only an AddressSanitizer build can report it";
    // A large block, and a small one (malloc's own size of it is at least
    // the size asked for first).
    const size_t cases[][2] = {{size_t(4) << 20, (size_t(3) << 20) + 5}, {3000, 2001}};
    for (const auto& sizes : cases) {
        const size_t kCached = sizes[0], kAsked = sizes[1];
        SCOPED_TRACE(kCached);
        void* first = GdiAllocateZeroed(kCached);
        ASSERT_NE(first, nullptr);
        GdiFreeBlock(first);
        auto* bytes = static_cast<volatile uint8_t*>(GdiAllocateZeroed(kAsked));
        ASSERT_EQ(static_cast<void*>(const_cast<uint8_t*>(bytes)), first) << "the freed block is not reused";
        bytes[0] = 1;
        bytes[kAsked - 1] = 1;  // the last byte asked for is the caller's
        EXPECT_DEATH(bytes[kAsked] = 1, "AddressSanitizer: use-after-poison");
        EXPECT_DEATH(bytes[kCached - 1] = 1, "AddressSanitizer: use-after-poison");
        GdiFreeBlock(const_cast<uint8_t*>(bytes));
        EXPECT_DEATH(bytes[0] = 1, "AddressSanitizer: use-after-poison");
    }
}

// Small blocks freed on a thread serve that thread's next requests that fit
// them, zeroed: the bitmap of one small image is made from the block of the
// one before. The last two freed are kept; a block serves a request of half
// its size or more, or with at most 64 KiB to spare. Each sequence runs on
// a new thread, whose cache starts empty.
TEST_F(LargeBlocks, SmallBlocksAreReusedZeroedByTheThreadThatFreedThem) {
    struct Step {
        size_t bytes;
        bool reused;  // gets the block the step before freed (else another)
    };
    const Step steps[] = {{3000, false},  {3000, true},  {1600, true},  {40, true},  {70000, false},
                          {140000, false}, {60000, false}, {2600, false}, {2600, true}};
    std::thread([&] {
        void* previous = nullptr;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.bytes);
            void* block = GdiAllocateZeroed(step.bytes);
            ASSERT_NE(block, nullptr);
            if (previous) {
                EXPECT_EQ(block == previous, step.reused);
            }
            EXPECT_TRUE(AllZero(block, step.bytes));
            std::memset(block, 0xC3, step.bytes);
            GdiFreeBlock(block);
            previous = block;
        }
    }).join();

    // A block made on one thread and freed on another is kept by the latter.
    void* made = nullptr;
    std::thread([&] { made = GdiAllocateZeroed(4000); }).join();
    std::thread([&] {
        std::memset(made, 0x3C, 4000);
        GdiFreeBlock(made);
        void* again = GdiAllocateZeroed(4000);
        EXPECT_EQ(again, made);
        EXPECT_TRUE(AllZero(again, 4000));
        GdiFreeBlock(again);
    }).join();
}

}  // namespace

// Blocks of the two sizes at the ends of the range kept for reuse (1 and
// 256 MiB) come back for the next allocation of that size, zeroed.
TEST_F(LargeBlocks, BlocksAtBothEndsOfTheRecycledRangeAreReused) {
    for (size_t bytes : {size_t(1) << 20, size_t(256) << 20}) {
        SCOPED_TRACE(bytes);
        void* first = GdiAllocateZeroed(bytes);
        ASSERT_NE(first, nullptr);
        static_cast<uint8_t*>(first)[bytes - 1] = 0xFF;
        GdiFreeBlock(first);
        void* again = GdiAllocateZeroed(bytes);
        EXPECT_EQ(again, first) << "the freed block is reused";
        EXPECT_EQ(static_cast<uint8_t*>(again)[bytes - 1], 0);
        GdiFreeBlock(again);
    }
}

// The blocks kept take at most 256 MiB together, the older leaving first;
// a block one byte larger is not kept at all.
TEST_F(LargeBlocks, TheBlocksKeptTakeAtMostTheirBound) {
    const size_t MiB = size_t(1) << 20;
    const struct {
        size_t First, Second, Kept;
    } cases[] = {{100 * MiB, 156 * MiB, 256 * MiB}, {200 * MiB, 100 * MiB, 100 * MiB}, {2 * MiB, 256 * MiB + 1, 2 * MiB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " then " << c.Second);
        // Whatever was kept leaves for a block of 256 MiB, which fills the
        // bound alone, and is then taken out again: none is kept.
        GdiFreeBlock(GdiAllocateZeroed(256 * MiB));
        ASSERT_EQ(GdiKeptBlockBytes(), 256 * MiB);
        void* held = GdiAllocateZeroed(256 * MiB);
        ASSERT_EQ(GdiKeptBlockBytes(), 0u);
        void* first = GdiAllocateZeroed(c.First);
        void* second = GdiAllocateZeroed(c.Second);
        ASSERT_TRUE(held && first && second);
        GdiFreeBlock(first);
        GdiFreeBlock(second);
        EXPECT_EQ(GdiKeptBlockBytes(), c.Kept);
        GdiFreeBlock(held);
    }
}

// Device bitmaps take 32 bits per pixel and at most 1 GiB: one pixel row
// more than 16384 x 16384 is refused, while a monochrome bitmap of that
// size (32 MiB) is made.
TEST_F(LargeBlocks, DeviceBitmapsBeyondOneGibibyteAreRefused) {
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(screen, 16384, 16385), nullptr);
    ReleaseDC(nullptr, screen);
    HBITMAP mono = CreateBitmap(16384, 16385, 1, 1, nullptr);
    EXPECT_NE(mono, nullptr);
    EXPECT_TRUE(DeleteObject(mono));
}
