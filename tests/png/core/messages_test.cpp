// The message texts: every text of pnglang.h against the text written out
// in support/png_texts.h, and each refusal that a small situation can bring
// about raising its kind with exactly its text. Other tests check the kind
// an error has, and compare its message with the written-out text only
// where the text is what they are about.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "png/pngimage.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_texts.h"

using namespace testsupport;

namespace {

// A text is checked only through its own row, so a text added to pnglang.h needs a row here as
// well. Each row pairs the component's text with the copy written out by hand, so a changed
// wording fails until both sides agree.
TEST(MessageTexts, EveryTextAsWrittenOut) {
    const struct {
        const char* Name;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"critical part", EPngCriticalPartText, pngtext::CriticalPart},
        {"compression scheme", EPngCompressionSchemeText, pngtext::CompressionScheme},
        {"interlace scheme", EPngInterlaceSchemeText, pngtext::InterlaceScheme},
        {"chunks must be compatible", EPngChunksMustBeCompatibleText, pngtext::ChunksMustBeCompatible},
        {"unexpected end", EPngUnexpectedEndText, pngtext::UnexpectedEnd},
        {"no data", EPngNoDataText, pngtext::NoData},
        {"cannot resize", EPngCannotResizeText, pngtext::CannotResize},
        {"out of resources", EPngOutOfResourcesText, pngtext::OutOfResources},
        {"no valid header", EPngNoValidHeaderText, pngtext::NoValidHeader},
        {"crc error", EPngCrcErrorText, pngtext::CrcError},
        {"corrupt ihdr", EPngCorruptIhdrText, pngtext::CorruptIhdr},
        {"missing image parts", EPngMissingImagePartsText, pngtext::MissingImageParts},
        {"decompress", EPngDecompressText, pngtext::Decompress},
        {"invalid palette", EPngInvalidPaletteText, pngtext::InvalidPalette},
        {"invalid file header", EPngInvalidFileHeaderText, pngtext::InvalidFileHeader},
        {"ihdr not first", EPngIhdrNotFirstText, pngtext::IhdrNotFirst},
        {"size exceeds", EPngSizeExceedsText, pngtext::SizeExceeds},
        {"missing palette entry", EPngMissingPaletteEntryText, pngtext::MissingPaletteEntry},
        {"chunk too long", EPngChunkTooLongText, pngtext::ChunkTooLong},
        {"storage too large", EPngStorageTooLargeText, pngtext::StorageTooLarge},
        {"unsupported format", EPngUnsupportedFormatText, pngtext::UnsupportedFormat},
        {"invalid deflate level", EPngInvalidDeflateLevelText, pngtext::InvalidDeflateLevel},
        {"deflate init", EPngDeflateInitText, pngtext::DeflateInit},
        {"compress", EPngCompressText, pngtext::Compress},
        {"second header", EPngSecondHeaderText, pngtext::SecondHeader},
        {"too many chunks", EPngTooManyChunksText, pngtext::TooManyChunks},
        {"too much chunk data", EPngTooMuchChunkDataText, pngtext::TooMuchChunkData},
        {"no palette", EPngNoPaletteText, pngtext::NoPalette},
    };
    // Compares the characters, since two equal literals need not share an address. A mismatch does
    // not stop the loop, so one run shows each text that differs, labelled by its row's name.
    for (const auto& c : cases) EXPECT_STREQ(c.Text, c.Expected) << c.Name;
}

// A 1×1 8-bit grey image with the chunks between header and image data.
Bytes GreyWith(const std::function<void(PngBuilder&)>& middle) {
    // The chunks from middle land after the header and before the image data, the place where a
    // palette or a text chunk belongs. The builder is passed by reference, so what the callback
    // appends stays in the file.
    PngBuilder builder;
    builder.Ihdr(1, 1, 8, 0);
    middle(builder);
    // One row of one sample fits the 1×1 header exactly, so the frame around the added chunks
    // gives the reader nothing to refuse.
    return builder.ImageData(FilterNoneRows({{7}})).Iend().Build();
}

// Both kind and text are compared because a kind alone does not tell the refusals apart:
// EPngInvalidIHDR comes with three texts here, EPNGSizeExceeds with two, and EPngError covers
// cases as different as a set width and a chunk that is too long.
TEST(MessageTexts, EachRefusalRaisesItsKindWithItsText) {
    // An image with nothing added, which the write case loads so that the deflate level is the
    // only thing left to refuse.
    const Bytes grey = GreyWith([](PngBuilder&) {});
    PngBuilder many;  // the header and 4096 empty ancillary chunks
    many.Ihdr(1, 1, 8, 0);
    // With the header this makes 1 + 4096 = 4097 chunks against a limit of 4096, so the last one
    // is refused. The file needs no image data or end chunk, as reading does not get past that
    // point.
    for (int i = 0; i < 4096; ++i) many.Chunk("vpAg", {});
    const Bytes manyChunks = many.Build();
    // The lambdas that use grey and manyChunks capture them by reference, so both must be declared
    // before this table and outlive the loop that runs it.
    const struct {
        const char* Situation;
        // Filling the table runs none of these. Each action is called later through ErrorKindOf,
        // so its error is raised where it can be turned into a kind and a message.
        std::function<void()> Action;
        const char* Kind;
        // A string rather than a pointer, because the decompression case joins the fixed text with
        // zlib's own detail, "data error (-3)".
        std::string Text;
    } cases[] = {
        {"a signature of text", [] { LoadPng({'h', 'e', 'l', 'l', 'o', 0, 0, 0}); },
         "EPNGInvalidFileHeader", pngtext::InvalidFileHeader},
        {"the end of the file first", [] { LoadPng(PngBuilder().Iend().Build()); }, "EPNGIHDRNotFirst",
         pngtext::IhdrNotFirst},
        {"the signature alone", [] { LoadPng(PngSignature()); }, "EPngUnexpectedEnd", pngtext::UnexpectedEnd},
        {"a critical chunk of unknown type",
         [] { LoadPng(PngBuilder().Ihdr(1, 1, 8, 0).Chunk("ABCD", {}).Build()); }, "EPNGUnknownCriticalChunk",
         pngtext::CriticalPart},
        {"a wrong CRC", [] { LoadPng(GreyWith([](PngBuilder& b) { b.Chunk("tEXt", {'a', 0, 'b'}, Crc::Wrong); })); },
         "EPngInvalidCRC", pngtext::CrcError},
        {"no image data", [] { LoadPng(PngBuilder().Ihdr(1, 1, 8, 0).Iend().Build()); }, "EPNGNoImageData",
         pngtext::NoData},
        {"a header of 12 bytes", [] { LoadPng(PngBuilder().Chunk("IHDR", Bytes(12, 0)).Build()); },
         "EPngInvalidIHDR", pngtext::CorruptIhdr},
        {"compression method 1", [] { LoadPng(PngBuilder().Chunk("IHDR", IhdrBody(1, 1, 8, 0, 1)).Build()); },
         "EPNGUnknownCompression", pngtext::CompressionScheme},
        {"interlace method 2", [] { LoadPng(PngBuilder().Chunk("IHDR", IhdrBody(1, 1, 8, 0, 0, 0, 2)).Build()); },
         "EPNGUnknownInterlace", pngtext::InterlaceScheme},
        {"width 65536", [] { LoadPng(PngBuilder().Ihdr(65536, 1, 8, 0).Build()); }, "EPNGSizeExceeds",
         pngtext::SizeExceeds},
        {"storage above 1 GiB", [] { LoadPng(PngBuilder().Ihdr(65535, 65535, 16, 6).Build()); }, "EPNGSizeExceeds",
         pngtext::StorageTooLarge},
        {"RGB of 4 bits", [] { LoadPng(PngBuilder().Ihdr(1, 1, 4, 2).Build()); }, "EPngInvalidIHDR",
         pngtext::UnsupportedFormat},
        {"a second header", [] { LoadPng(GreyWith([](PngBuilder& b) { b.Ihdr(1, 1, 8, 0); })); }, "EPngInvalidIHDR",
         pngtext::SecondHeader},
        {"a palette of 4 bytes", [] { LoadPng(GreyWith([](PngBuilder& b) { b.Chunk("PLTE", Bytes(4, 1)); })); },
         "EPNGInvalidPalette", pngtext::InvalidPalette},
        {"image data cut short",
         [] { LoadPng(PngBuilder().Ihdr(1, 9, 8, 0).ImageData(FilterNoneRows({{7}})).Iend().Build()); },
         "EPNGMissingMultipleIDAT", pngtext::MissingImageParts},
        {"a reserved deflate block type",
         [] {
             // 0x78 0x9C is a valid zlib header, so inflating gets as far as the first block. The
             // low bits of 0x07 are 111: the final-block flag is 1 and the two type bits are 11,
             // the value deflate reserves. zlib answers with Z_DATA_ERROR, which is -3.
             const Bytes reservedBlock = {0x78, 0x9C, 0x07, 0, 0, 0, 0, 0};
             // The bytes have to go in as they are. ImageData would compress them into a valid
             // stream and the reserved block type would never reach inflate.
             LoadPng(PngBuilder().Ihdr(1, 1, 8, 0).CompressedImageData(reservedBlock).Iend().Build());
         },
         "EPNGZLIBError", std::string(pngtext::Decompress) + "data error (-3)"},
        {"a chunk length of 2^31",
         [] { LoadPng(PngBuilder().Ihdr(1, 1, 8, 0).Raw({0x80, 0, 0, 0, 'v', 'p', 'A', 'g'}).Build()); }, "EPngError",
         pngtext::ChunkTooLong},
        {"a chunk of 2^31 - 1 bytes",
         [] { LoadPng(PngBuilder().Ihdr(1, 1, 8, 0).Raw({0x7F, 0xFF, 0xFF, 0xFF, 'v', 'p', 'A', 'g'}).Build()); },
         "EPngError", pngtext::TooMuchChunkData},
        {"one chunk more than may be kept", [&] { LoadPng(manyChunks); }, "EPngError", pngtext::TooManyChunks},
        {"the width set", [] { TPNGObject().SetWidth(3); }, "EPngError", pngtext::CannotResize},
        {"a header copied from a palette",
         [] {
             // Declared before the two chunks, so it is destroyed after them; both are constructed
             // with its address.
             TPNGObject png;
             TChunkIHDR header(&png);
             TChunkPLTE palette(&png);
             header.CopyFrom(&palette);
         },
         "EPngError", pngtext::ChunksMustBeCompatible},
        {"a palette index past the palette",
         [] {
             // Three palette bytes make one entry, index 0. The row holds the indices 0 and 1, so
             // the pixel at column 1 refers to an entry the palette lacks, and asking for its
             // colour is what needs that entry.
             LoadPng(PngBuilder()
                         .Ihdr(2, 1, 8, 3)
                         .Chunk("PLTE", {1, 2, 3})
                         .ImageData(FilterNoneRows({{0, 1}}))
                         .Iend()
                         .Build())
                 ->PixelColor(1, 0);
         },
         "EPngError", pngtext::MissingPaletteEntry},
        {"the header of an empty image", [] { TPNGObject().HeaderChunk(); }, "EPNGHeaderNotPresent",
         pngtext::NoValidHeader},
        {"a write at level 10",
         [&] {
             auto png = LoadPng(grey);
             // zlib's compression levels end at 9, so 10 is the first value above the range.
             png->DeflateLevel = 10;
             WritePng(*png);
         },
         "EPngError", pngtext::InvalidDeflateLevel},
    };
    for (const auto& c : cases) {
        // Names the situation in a failure message; several rows share a kind, which alone would
        // not show the row that failed.
        SCOPED_TRACE(c.Situation);
        // Declared inside the loop so that each case starts with an empty message. A case that
        // raised nothing would otherwise be compared with the text left by the one before.
        std::string message;
        // This call runs the action and fills message, so it has to come before the text is
        // compared. A wrong kind does not end the case: the text is still checked, and the
        // remaining rows still run.
        EXPECT_EQ(ErrorKindOf(c.Action, &message), c.Kind);
        EXPECT_EQ(message, c.Text);
    }
}

}  // namespace
