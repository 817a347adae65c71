// What a file may make the object hold, and what the reading loop makes of
// files that try for more: one header, a bounded number of chunks, bounded
// chunk data and text, running out of memory, frames cut short, sizes that
// were refused.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/bytes.h"
#include "support/memory_stream.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/zlib_stream.h"

using testsupport::Bytes;
using testsupport::ChunkTypes;
using testsupport::PngBuilder;
using testsupport::ReadError;

namespace {

// A 1 x 1 grey image: its image data, ready for PngBuilder::ImageData.
Bytes OnePixel() { return testsupport::FilterNoneRows({{0x80}}); }

// The frame of a chunk that declares `length` data bytes, cut after the type.
Bytes FrameHead(uint32_t length, const std::string& type) {
    Bytes frame;
    testsupport::AppendBe32(frame, length);
    frame.insert(frame.end(), type.begin(), type.end());
    return frame;
}

// A zTXt body: keyword, separator, method 0, the zlib stream of the text.
Bytes CompressedText(const std::string& keyword, size_t textBytes) {
    Bytes body(keyword.begin(), keyword.end());
    body.push_back(0);
    body.push_back(0);
    const Bytes text = testsupport::Compress(Bytes(textBytes, 'a'), 9);
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

}  // namespace

TEST(Limits, TheLimitsAreTheDocumentedNumbers) {
    // The README's Limits section gives these numbers.
    EXPECT_EQ(MaxStoredChunks, 4096u);
    EXPECT_EQ(MaxStoredChunkBytes, 64u * 1024 * 1024);
    EXPECT_EQ(MaxTextBytes, 16u * 1024 * 1024);
    EXPECT_EQ(MaxImageStorageBytes, 1024u * 1024 * 1024);
    EXPECT_EQ(MaxChunkLength, 2147483647u);
}

TEST(Limits, ASecondHeaderIsRefusedBeforeAnythingIsMade) {
    // 143 bytes: a 1 x 1 image, then three headers of 16384 x 16384 RGBA
    // (1 GiB of storage each) before its image data.
    PngBuilder builder;
    builder.Ihdr(1, 1, 8, 0);
    for (int i = 0; i < 3; ++i) builder.Ihdr(16384, 16384, 8, 6);
    const Bytes file = builder.ImageData(OnePixel()).Iend().Build();
    EXPECT_LT(file.size(), 150u);
    TPNGObject png;
    EXPECT_EQ(ReadError(png, file), "EPngInvalidIHDR");
    EXPECT_EQ(ChunkTypes(png), std::vector<std::string>{"IHDR"}) << "the second header is not kept";
    EXPECT_EQ(png.PixelWidth(), 1);
    // A copy has nothing large to copy.
    TPNGObject copy;
    copy.Assign(&png);
    EXPECT_EQ(ChunkTypes(copy), std::vector<std::string>{"IHDR"});
}

TEST(Limits, ChunksUpToTheLimitAreKeptOneMoreIsRefused) {
    // IHDR, IDAT, IEND and the ancillary chunks between them.
    for (uint32_t total : {MaxStoredChunks, MaxStoredChunks + 1}) {
        SCOPED_TRACE(total);
        PngBuilder builder;
        builder.Ihdr(1, 1, 8, 0).ImageData(OnePixel());
        for (uint32_t i = 3; i < total; ++i) builder.Chunk("prIv", {});
        const Bytes file = builder.Iend().Build();
        TPNGObject png;
        if (total == MaxStoredChunks) {
            EXPECT_EQ(ReadError(png, file), "none");
            EXPECT_EQ(png.ChunkList->ItemCount(), total);
        } else {
            EXPECT_EQ(ReadError(png, file), "EPngError");
            EXPECT_EQ(png.ChunkList->ItemCount(), MaxStoredChunks) << "the chunks before the refused one stay";
        }
    }
}

TEST(Limits, SkippedChunksDoNotCount) {
    // Image data after the first run, and cHRM chunks, are skipped unread.
    PngBuilder builder;
    builder.Ihdr(1, 1, 8, 0).ImageData(OnePixel());
    for (uint32_t i = 0; i < MaxStoredChunks; ++i) builder.Chunk(i % 2 ? "IDAT" : "cHRM", {1, 2, 3});
    TPNGObject png;
    EXPECT_EQ(ReadError(png, builder.Iend().Build()), "none");
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(Limits, ChunkDataUpToTheBudgetIsKeptMoreIsRefusedBeforeItIsRead) {
    // The header's 13 bytes count too.
    const uint32_t room = uint32_t(MaxStoredChunkBytes) - 13;
    {
        TPNGObject png;
        const Bytes file = PngBuilder().Ihdr(1, 1, 8, 0).Chunk("prIv", Bytes(room, 7)).ImageData(OnePixel()).Iend().Build();
        EXPECT_EQ(ReadError(png, file), "none");
        EXPECT_EQ(png.ChunkList->ItemAt(1)->PayloadSize, room);
    }
    {
        // One byte more: refused from the declared length alone, before any
        // data is read (the stream holds none).
        TPNGObject png;
        Bytes file = PngBuilder().Ihdr(1, 1, 8, 0).Build();
        const Bytes head = FrameHead(room + 1, "prIv");
        file.insert(file.end(), head.begin(), head.end());
        EXPECT_EQ(ReadError(png, file), "EPngError");
        EXPECT_EQ(ChunkTypes(png), std::vector<std::string>{"IHDR"});
    }
}

TEST(Limits, CompressedTextUpToItsLimitInflatesLongerTextReadsAsNotInflating) {
    for (size_t length : {size_t(MaxTextBytes), size_t(MaxTextBytes) + 1}) {
        SCOPED_TRACE(length);
        TPNGObject png;
        const Bytes file =
            PngBuilder().Ihdr(1, 1, 8, 0).Chunk("zTXt", CompressedText("Comment", length)).ImageData(OnePixel()).Iend().Build();
        ASSERT_EQ(ReadError(png, file), "none");
        const auto* text = testsupport::FindChunk<TChunkzTXt>(png);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Keyword, "Comment");
        EXPECT_EQ(text->TextString.size(), length <= MaxTextBytes ? length : 0u);
    }
}

TEST(Limits, InflatedTextCountsAgainstTheBudget) {
    // 60 MiB of other chunk data leave less than 4 MiB for text: room for
    // the first 3 MiB of text, not for the second.
    const Bytes large(60u << 20, 1);
    TPNGObject png;
    const Bytes file = PngBuilder()
                           .Ihdr(1, 1, 8, 0)
                           .Chunk("prIv", large)
                           .Chunk("zTXt", CompressedText("First", 3u << 20))
                           .Chunk("zTXt", CompressedText("Second", 3u << 20))
                           .ImageData(OnePixel())
                           .Iend()
                           .Build();
    ASSERT_EQ(ReadError(png, file), "none");
    std::vector<size_t> lengths;
    for (uint32_t i = 0; i < png.ChunkList->ItemCount(); ++i)
        if (auto* text = dynamic_cast<TChunkzTXt*>(png.ChunkList->ItemAt(int32_t(i))))
            lengths.push_back(text->TextString.size());
    EXPECT_EQ(lengths, (std::vector<size_t>{3u << 20, 0}));
}

namespace {

// A stream that runs out of memory on its n-th read, as a failing allocation
// inside the read would.
class TStarvingStream : public TCustomMemoryStream {
public:
    TStarvingStream(const Bytes& bytes, int failingRead, bool toolkitError)
        : TCustomMemoryStream(bytes.data(), int64_t(bytes.size())), FailingRead_(failingRead), Toolkit_(toolkitError) {}
    int64_t Read(void* buffer, int64_t count) override {
        if (++Reads_ == FailingRead_) {
            if (Toolkit_) throw EOutOfMemory(SOutOfMemory);
            throw std::bad_alloc();
        }
        return TCustomMemoryStream::Read(buffer, count);
    }

private:
    int Reads_ = 0;
    int FailingRead_;
    bool Toolkit_;
};

}  // namespace

TEST(Limits, RunningOutOfMemoryWhileReadingIsTheComponentsOwnKind) {
    const Bytes file = PngBuilder().Ihdr(1, 1, 8, 0).Chunk("tEXt", {'a', 0, 'b'}).ImageData(OnePixel()).Iend().Build();
    for (bool toolkit : {false, true})
        for (int failing : {2, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "read " << failing << (toolkit ? " EOutOfMemory" : " bad_alloc"));
            TPNGObject png;
            TStarvingStream stream(file, failing, toolkit);
            EXPECT_EQ(testsupport::ErrorKindOf([&] { png.ReadFromStream(&stream); }), "EPNGOutMemory");
            for (uint32_t i = 0; i < png.ChunkList->ItemCount(); ++i)
                EXPECT_NE(png.ChunkList->ItemAt(int32_t(i)), nullptr) << "no empty entry is left";
        }
}

TEST(Limits, ALengthCutShortOnTheFirstChunkIsNotAnEndOfTheImage) {
    // One to three bytes where the first chunk's length should be: the
    // length reads as far as it goes, the type as nothing, and a first chunk
    // that is not a header is refused as such.
    for (size_t cut = 1; cut <= 3; ++cut) {
        SCOPED_TRACE(cut);
        Bytes file = testsupport::PngSignature();
        file.insert(file.end(), cut, 0);
        TPNGObject png;
        EXPECT_EQ(ReadError(png, file), "EPNGIHDRNotFirst");
        EXPECT_TRUE(png.IsEmpty());
    }
    // No byte at all: the stream ended where a chunk should start.
    TPNGObject png;
    EXPECT_EQ(ReadError(png, testsupport::PngSignature()), "EPngUnexpectedEnd");
}

TEST(Limits, ARefusedSizeReadsAsZeroAndDrawsNothing) {
    // Height 0x80000000: refused by the header read, which keeps the field.
    TPNGObject png;
    const Bytes file = PngBuilder().Chunk("IHDR", testsupport::IhdrBody(5, 0x80000000u, 8, 2)).Build();
    EXPECT_EQ(ReadError(png, file), "EPNGSizeExceeds");
    ASSERT_TRUE(png.HasHeader());
    EXPECT_EQ(png.HeaderChunk()->Height, 0x80000000u);
    EXPECT_EQ(png.PixelWidth(), 5);
    EXPECT_EQ(png.PixelHeight(), 0) << "never INT_MIN";
    // Drawing it at a negative position leaves the canvas as it was (and
    // does no signed overflow, which the sanitizer build would report).
    TBitmap canvas;
    canvas.SetWidth(4);
    canvas.SetHeight(4);
    canvas.SetPixelFormat(pf24bit);
    canvas.Canvas()->Draw(-3, -7, &png);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(canvas.Canvas()->Handle(), x, y), RGB(255, 255, 255));
}
