// The PNG object core: CRC and byte order, chunk framing, the lists, the
// registry, and the reading and writing loops with every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include <zlib.h>

#include "png/core/crc_fold.h"
#include "png/pngimage.h"
#include "support/png_builder.h"
#include "support/png_errors.h"
#include "support/png_io.h"
#include "support/png_texts.h"

using namespace testsupport;

namespace {

// A 2×1 RGB image, 8 bits: red, green.
Bytes SmallImageData() { return FilterNoneRows({{255, 0, 0, 0, 255, 0}}); }

// ---------------------------------------------------------------- CRC and byte order
TEST(Crc, TableAndKnownValues) {
    uint8_t none = 0;
    UpdateCrc(0, &none, 1);  // builds the table
    EXPECT_TRUE(CrcTableReady);
    EXPECT_EQ(CrcTable[1], 0x77073096u);
    EXPECT_EQ(CrcTable[255], 0x2D02EF8Du);
    const uint8_t iend[4] = {'I', 'E', 'N', 'D'};
    // The caller starts the register at all ones and inverts it at the end; UpdateCrc does neither
    // itself. An IEND chunk has no payload, so the CRC of its four type bytes is the CRC of the
    // whole chunk.
    EXPECT_EQ(UpdateCrc(0xFFFFFFFFu, iend, 4) ^ 0xFFFFFFFFu, 0xAE426082u);
    // The length is signed, and a count of zero or below leaves the register as it was, so the
    // bytes are not touched.
    EXPECT_EQ(UpdateCrc(0x12345678u, iend, 0), 0x12345678u);
    EXPECT_EQ(UpdateCrc(0x12345678u, iend, -1), 0x12345678u);
}

TEST(Crc, LongRunsAgreeWithTheTable) {
    // Longer runs take faster paths; all must give one CRC, whatever the
    // length, the register it starts from and the alignment of the bytes.
    Bytes data(3000);
    // A fixed seed gives the same bytes in each run, so a failing offset and length can be
    // repeated. The shift takes bits 16 to 23, since the low bits of such a generator repeat after
    // short periods.
    uint32_t state = 12345;
    for (uint8_t& b : data) b = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    for (size_t offset : {0, 1, 7}) {
        // Every length from 0 to 600 is tried, then steps of 97 (697, 794 and so on), which reach
        // the long runs without making the byte-by-byte reference too slow.
        for (size_t length = 0; length + offset <= data.size(); length += length < 600 ? 1 : 97) {
            const uint8_t* bytes = data.data() + offset;
            for (uint32_t start : {0xFFFFFFFFu, 0u, 0x12345678u}) {
                uint32_t slow = start;
                // The reference feeds one byte per call and hands the register on uninverted. This
                // also shows that a run may be split over several calls at any point.
                for (size_t i = 0; i < length; ++i) slow = UpdateCrc(slow, bytes + i, 1);
                ASSERT_EQ(UpdateCrc(start, bytes, int32_t(length)), slow) << offset << " " << length << " " << start;
            }
            // The crc32 of zlib inverts the register at both ends itself, so it can only be
            // compared with a run that starts at all ones and is inverted afterwards.
            const uint32_t expected = uint32_t(crc32(0, bytes, uInt(length)));
            ASSERT_EQ(UpdateCrc(0xFFFFFFFFu, bytes, int32_t(length)) ^ 0xFFFFFFFFu, expected);
            // Each fast path on its own, where this machine and build have it.
            uint32_t folded = 0xFFFFFFFFu, isal = 0xFFFFFFFFu;
            // The result goes back into the register passed in, and false means that this path did
            // not do the work. Nothing is compared then, so the test also passes where the path is
            // absent.
            if (FoldCrc(folded, bytes, length)) {
                ASSERT_EQ(folded ^ 0xFFFFFFFFu, expected) << offset << " " << length;
            }
            if (IsalCrc(isal, bytes, length)) {
                ASSERT_EQ(isal ^ 0xFFFFFFFFu, expected) << offset << " " << length;
            }
        }
    }
}

TEST(ByteOrder, Swaps) {
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapBytes16(0x1234u), 0x3412u);
    // Only the low 16 bits count: 0xABCD1234 gives 0x3412, just as 0x1234 does.
    EXPECT_EQ(SwapBytes16(0xABCD1234u), 0x3412u);
}

// ---------------------------------------------------------------- lists
TEST(PointerList, Semantics) {
    TPNGPointerList list(nullptr);
    int a = 0, b = 0, c = 0;
    list.SetItemCount(0);
    list.Append(&a);
    list.Append(&b);
    list.Append(&a);
    EXPECT_EQ(list.ItemCount(), 3u);
    // An index outside the list reads as null instead of failing, so a null result alone does not
    // tell a bad index from an empty entry.
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_EQ(list.ItemAt(3), nullptr);
    list.PutItemAt(3, &c);  // outside: nothing changes
    list.PutItemAt(-1, &c);
    EXPECT_EQ(list.ItemCount(), 3u);

    EXPECT_EQ(list.RemoveItem(&c), nullptr);
    EXPECT_EQ(list.RemoveItem(&a), &a);  // the later entry goes
    ASSERT_EQ(list.ItemCount(), 2u);
    // The list was a, b, a. Taking out the last match leaves a, b; a search from the front would
    // have left b, a.
    EXPECT_EQ(list.ItemAt(0), &a);
    EXPECT_EQ(list.ItemAt(1), &b);

    list.SetItemCount(4);  // new entries are null
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_EQ(list.ItemAt(1), &b);
}

TEST(ChunkList, FindByClassMatchesDerivedClasses) {
    TPNGObject png;
    TPNGList list(&png);
    // The chunks live on the stack and are destroyed before the list, so this list must neither
    // free its entries nor touch them when it goes.
    TChunkzTXt ztxt(&png);
    TChunktEXt text(&png);
    list.Append(&ztxt);
    list.Append(&text);
    // The search returns the first entry whose class is the one asked for or derives from it. The
    // zTXt chunk was appended first, so it answers for tEXt too; code that needs a plain tEXt must
    // check the exact class.
    EXPECT_EQ(list.FindByClass(&TChunktEXt::ClassInfo), &ztxt);
    EXPECT_EQ(list.FindByClass(&TChunkzTXt::ClassInfo), &ztxt);
    EXPECT_EQ(list.FindByClass(&TChunkIHDR::ClassInfo), nullptr);
}

// ---------------------------------------------------------------- chunks and registry
TEST(Chunk, ClassNamesAndTypes) {
    TPNGObject png;
    TChunk plain(&png);
    EXPECT_EQ(plain.TypeName(), "");
    // The type is four raw bytes without a terminator, so it is compared by count; a string
    // comparison would stop at the first zero.
    EXPECT_EQ(std::memcmp(plain.ChunkType, "\0\0\0\0", 4), 0);
    TChunkIHDR header(&png);
    EXPECT_EQ(header.TypeName(), "IHDR");
    EXPECT_EQ(std::memcmp(header.ChunkType, "IHDR", 4), 0);
    TChunkzTXt ztxt(&png);
    EXPECT_EQ(std::memcmp(ztxt.ChunkType, "zTXt", 4), 0);
}

TEST(Registry, CreatesTheRegisteredClassForEachType) {
    TPNGObject png;
    const struct {
        const char* type;
        TChunkClass expected;
    } cases[] = {
        {"IEND", &TChunkIEND::ClassInfo}, {"IHDR", &TChunkIHDR::ClassInfo},
        {"IDAT", &TChunkIDAT::ClassInfo}, {"PLTE", &TChunkPLTE::ClassInfo},
        {"gAMA", &TChunkgAMA::ClassInfo}, {"tRNS", &TChunktRNS::ClassInfo},
        {"tIME", &TChunktIME::ClassInfo}, {"tEXt", &TChunktEXt::ClassInfo},
        {"zTXt", &TChunkzTXt::ClassInfo}, {"pHYs", &TChunk::ClassInfo},
        {"iend", &TChunk::ClassInfo},  // case matters
    };
    for (const auto& c : cases) {
        // The function hands back a chunk that the caller owns, hence the unique_ptr.
        std::unique_ptr<TChunk> chunk(CreateChunkForType(&png, reinterpret_cast<const uint8_t*>(c.type)));
        EXPECT_EQ(chunk->ClassType(), c.expected) << c.type;
        // The type bytes are kept even when the plain TChunk stands in for an unregistered type
        // such as pHYs. Without them such a chunk could not be written back under its own name.
        EXPECT_EQ(std::memcmp(chunk->ChunkType, c.type, 4), 0) << c.type;
        EXPECT_EQ(chunk->OwnerImage, &png);
    }
    const uint8_t ien0[4] = {'I', 'E', 'N', 0};
    std::unique_ptr<TChunk> chunk(CreateChunkForType(&png, ien0));
    EXPECT_EQ(chunk->ClassType(), &TChunk::ClassInfo);
    EXPECT_FALSE(ChunkTypeIs(ien0, "IEND"));
    // The literal "IEN" ends in a zero byte, which matches the fourth byte of the type. A type
    // with a zero in it can therefore equal a shorter literal.
    EXPECT_TRUE(ChunkTypeIs(ien0, "IEN"));
}

TEST(Chunk, FramedWriteOfIend) {
    TPNGObject png;
    TChunkIEND iend(&png);
    TMemoryStream out;
    // WriteBody writes the whole frame, not just the payload: four bytes of length, the type, the
    // payload and the CRC. With no payload that makes 12 bytes, and the CRC covers the type but
    // not the length.
    EXPECT_TRUE(iend.WriteBody(&out));
    const Bytes expected = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(Bytes(out.Memory(), out.Memory() + out.Size()), expected);
}

TEST(Chunk, CopyFromCopiesTypeAndPayload) {
    TPNGObject png;
    TChunk source(&png), copy(&png);
    std::memcpy(source.ChunkType, "abCd", 4);
    // The payload must have its size before bytes are copied in, and Payload is read only after
    // the resize.
    source.ResizePayload(3);
    std::memcpy(source.Payload, "xyz", 3);
    copy.CopyFrom(&source);
    EXPECT_EQ(std::memcmp(copy.ChunkType, "abCd", 4), 0);
    // This stops the test when the size is wrong, since the comparison below would otherwise read
    // past the copied payload.
    ASSERT_EQ(copy.PayloadSize, 3u);
    EXPECT_EQ(std::memcmp(copy.Payload, "xyz", 3), 0);
}

// ---------------------------------------------------------------- the object
TEST(PngObject, NewObject) {
    TPNGObject png;
    EXPECT_TRUE(png.IsEmpty());
    EXPECT_FALSE(png.HasHeader());
    EXPECT_EQ(png.PixelWidth(), 0);
    EXPECT_EQ(png.PixelHeight(), 0);
    EXPECT_EQ(png.EncodeFilters, 2);
    EXPECT_EQ(png.DeflateLevel, 7);
    EXPECT_EQ(png.MaxIdatBytes, 65535u);
    EXPECT_EQ(png.InterlaceOnWrite, 0);
    EXPECT_THROW(png.HeaderChunk(), EPNGHeaderNotPresent);
    // Writing an object with no chunks is not an error and gives the bare signature. Reading that
    // back fails with EPngUnexpectedEnd, as a later test shows.
    EXPECT_EQ(WritePng(png), PngSignature());
}

TEST(PngObject, SizeCannotBeSet) {
    TPNGObject png;
    EXPECT_THROW(png.SetWidth(10), EPngError);
    EXPECT_THROW(png.SetHeight(10), EPngError);
    EXPECT_TRUE(png.IsEmpty());
}

TEST(PngObject, ErrorKindsAreUnrelated) {
    static_assert(std::is_base_of<Exception, EPngInvalidCRC>::value, "derives from the base error");
    static_assert(!std::is_base_of<EPngError, EPngInvalidCRC>::value, "not an EPngError");
    bool caughtAsPngError = false;
    try {
        try {
            // The inner handler must let this pass to the outer one. Code that means to catch
            // every failure of a read has to catch Exception, because EPngError misses the CRC
            // error.
            throw EPngInvalidCRC(EPngCrcErrorText);
        } catch (const EPngError&) {
            caughtAsPngError = true;
        }
    } catch (const EPngInvalidCRC&) {
    }
    EXPECT_FALSE(caughtAsPngError);
}

TEST(PngObject, MaxIdatBytesHasAFloor) {
    TPNGObject png;
    // One object takes all the values in turn, so the final 0, coming after 100000, shows that the
    // floor is the constant 65535 and not the value stored before.
    const std::pair<uint32_t, uint32_t> cases[] = {{1000, 65535}, {65535, 65535}, {100000, 100000}, {0, 65535}};
    for (auto [given, stored] : cases) {
        png.SetMaxIdatBytes(given);
        EXPECT_EQ(png.MaxIdatBytes, stored) << given;
    }
}

TEST(PngObject, RegisteredAsPictureFormat) {
    EXPECT_EQ(TPicture::FindGraphicClass("png"), &TPNGObject::ClassInfo);
    EXPECT_EQ(TPicture::FindGraphicClass("PNG"), &TPNGObject::ClassInfo);
}

// ---------------------------------------------------------------- reading loop failures
TEST(ReadLoop, BadSignatures) {
    // These are no bytes at all, a signature one byte short of its eight, and text longer than a
    // signature.
    const Bytes cases[] = {{}, {137, 80, 78, 71, 13, 10, 26}, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}};
    for (const Bytes& bytes : cases) {
        TPNGObject png;
        EXPECT_EQ(ReadError(png, bytes), "EPNGInvalidFileHeader");
        EXPECT_TRUE(png.IsEmpty());
    }
}

TEST(ReadLoop, FirstChunkMustBeTheHeader) {
    TPNGObject png;
    EXPECT_EQ(ReadError(png, PngBuilder().Iend().Build()), "EPNGIHDRNotFirst");
    EXPECT_TRUE(png.IsEmpty());
}

TEST(ReadLoop, SignatureAloneIsAnUnexpectedEnd) {
    TPNGObject png;
    EXPECT_EQ(ReadError(png, PngSignature()), "EPngUnexpectedEnd");
    EXPECT_TRUE(png.IsEmpty());
}

TEST(ReadLoop, UnknownCriticalChunkIsKeptUnread) {
    TPNGObject png;
    // The capital first letter marks the type as critical in PNG, so a reader that does not know
    // it may not skip it.
    Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).Chunk("ABCD", {1, 2, 3}).Build();
    EXPECT_EQ(ReadError(png, bytes), "EPNGUnknownCriticalChunk");
    ASSERT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "ABCD"}));
    // The chunk enters the list before it is refused, and its three bytes are never stored.
    EXPECT_EQ(png.ChunkList->ItemAt(1)->PayloadSize, 0u);
}

TEST(ReadLoop, BadCrcKeepsTheFailingChunk) {
    TPNGObject png;
    Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).Chunk("pHYs", Bytes(9, 1), Crc::Wrong).Build();
    EXPECT_EQ(ReadError(png, bytes), "EPngInvalidCRC");
    // The chunk joins the list before its CRC is judged, so whoever catches this error holds an
    // object with partial content.
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "pHYs"}));
}

TEST(ReadLoop, TruncatedChunkFailsItsCrc) {
    TPNGObject png;
    Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).Build();
    // The chunk declares 100 bytes, but three bytes of data and no CRC follow. The shortage shows
    // up as a CRC error, not as an unexpected end.
    AppendBe32(bytes, 100);
    bytes.insert(bytes.end(), {'t', 'E', 'X', 't', 'a', 0, 'b'});
    EXPECT_EQ(ReadError(png, bytes), "EPngInvalidCRC");
}

TEST(ReadLoop, HugeDeclaredLengthIsRefusedBeforeAnyAllocation) {
    // A few bytes that declare chunks of 2 GiB − 1 and of 4 GiB − 1.
    for (uint32_t length : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        TPNGObject png;
        Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).Build();
        AppendBe32(bytes, length);
        // The small first letter makes the type ancillary, so the unknown type itself is no reason
        // to refuse the chunk and the length alone decides.
        bytes.insert(bytes.end(), {'z', 'z', 'Z', 'z', 1, 2, 3, 4});
        if (length > MaxChunkLength) {
            std::string message;
            EXPECT_EQ(ReadError(png, bytes, &message), "EPngError");
            EXPECT_EQ(message, pngtext::ChunkTooLong);
        } else {
            // Within the standard's range, but beyond what an image may keep
            // of chunk data: refused before the chunk is made.
            std::string message;
            EXPECT_EQ(ReadError(png, bytes, &message), "EPngError");
            EXPECT_EQ(message, pngtext::TooMuchChunkData);
        }
        EXPECT_EQ(ChunkTypes(png).front(), "IHDR");
    }
}

TEST(ReadLoop, NoImageData) {
    TPNGObject png;
    EXPECT_EQ(ReadError(png, PngBuilder().Ihdr(2, 1, 8, 2).Iend().Build()), "EPNGNoImageData");
    // The lack of image data is reported only once IEND has been read, so IEND is in the list as
    // well.
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IEND"}));
}

TEST(ReadLoop, MissingIendKeepsTheDecodedImage) {
    TPNGObject png;
    Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).ImageData(SmallImageData()).Build();
    EXPECT_EQ(ReadError(png, bytes), "EPngUnexpectedEnd");
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT"}));
    EXPECT_EQ(png.PixelWidth(), 2);
    EXPECT_EQ(png.PixelHeight(), 1);
    // The file's bytes 255, 0, 0, 0, 255, 0 are stored with red and blue exchanged, as 0, 0, 255,
    // 0, 255, 0.
    const uint8_t* row = png.HeaderChunk()->ImageRow(0);
    EXPECT_EQ(row[2], 255);  // red of pixel 0 (blue, green, red)
    EXPECT_EQ(row[4], 255);  // green of pixel 1
}

// ---------------------------------------------------------------- reading and writing back
TEST(ReadLoop, ChromaticitiesAreDroppedAndUnknownAncillaryChunksKept) {
    const Bytes phys = {0, 0, 11, 19, 0, 0, 11, 19, 1};
    Bytes bytes = PngBuilder()
                      .Ihdr(2, 1, 8, 2)
                      .Chunk("cHRM", Bytes(32, 7), Crc::Wrong)  // its CRC is not tested
                      .Chunk("pHYs", phys)
                      .ImageData(SmallImageData())
                      .Chunk("vpAg", {9, 8, 7})
                      .Iend()
                      .Build();
    TPNGObject png;
    ReadPng(png, bytes);
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "vpAg", "IEND"}));

    // Written back in place, with their data; no cHRM.
    Bytes written = WritePng(png);
    TPNGObject again;
    ReadPng(again, written);
    EXPECT_EQ(ChunkTypes(again), ChunkTypes(png));
    // The dropped cHRM takes no entry, so pHYs follows IHDR directly at index 1.
    TChunk* copy = again.ChunkList->ItemAt(1);
    EXPECT_EQ(Bytes(copy->Payload, copy->Payload + copy->PayloadSize), phys);
    // The string is built with an explicit size because the file holds zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written.data()), written.size()).find("cHRM"),
              std::string::npos);
}

TEST(ReadLoop, BytesAfterIendAreNotConsumed) {
    Bytes bytes = PngBuilder().Ihdr(2, 1, 8, 2).ImageData(SmallImageData()).Iend().Build();
    size_t end = bytes.size();
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});
    TPNGObject png;
    TMemoryStream stream;
    FillStream(stream, bytes);
    png.ReadFromStream(&stream);
    // Reading stops right behind the CRC of IEND, so a caller can go on with whatever follows the
    // image in the same stream.
    EXPECT_EQ(stream.Position(), int64_t(end));
}

TEST(ReadLoop, SecondImageDataRunIsIgnored) {
    Bytes other = FilterNoneRows({{1, 2, 3, 4, 5, 6}});
    Bytes bytes = PngBuilder()
                      .Ihdr(2, 1, 8, 2)
                      .ImageData(SmallImageData())
                      .Chunk("tEXt", {'k', 0, 'v'})
                      .ImageData(other)
                      .Iend()
                      .Build();
    TPNGObject png;
    ReadPng(png, bytes);
    EXPECT_EQ(ChunkTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
    // Had the second run been decoded over the first, the red of pixel 0 would be 1 here.
    EXPECT_EQ(png.HeaderChunk()->ImageRow(0)[2], 255);
}

TEST(ReadLoop, ReadingReplacesTheWholeContent) {
    TPNGObject png;
    ReadPng(png, PngBuilder().Ihdr(2, 1, 8, 2).ImageData(SmallImageData()).Iend().Build());
    ASSERT_FALSE(png.IsEmpty());
    // The old image is given up even though the new bytes are refused; a failed read does not
    // restore what was there.
    EXPECT_EQ(ReadError(png, {1, 2, 3}), "EPNGInvalidFileHeader");
    EXPECT_TRUE(png.IsEmpty());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(png.GammaLut[i], i);
}

}  // namespace
