// The text and time chunks: parsing their payloads into fields, rebuilding
// the payloads from the fields, and copying them with a whole image.
#include <gtest/gtest.h>

#include "png/pngimage.h"
#include "support/chunk_parser.h"
#include "support/png_builder.h"
#include "support/png_io.h"
#include "support/sample_image.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

// Copies by iterator, so NUL bytes inside the string are kept. A literal with a NUL in it must
// come with its length, as std::string("Key\0", 4), or the string ends before the NUL.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads the data (and a correct CRC) into the chunk.
void ReadInto(TChunk& chunk, const std::string& type, const Bytes& data) {
    // The CRC covers the type and the data and follows the data as four big-endian bytes. The size
    // given to ReadBody leaves those four out: a tIME body of 11 bytes is announced as 7.
    Bytes body = data;
    AppendBe32(body, Crc32(type, data));
    TMemoryStream stream;
    FillStream(stream, body);
    const uint8_t typeBytes[4] = {uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3])};
    // Success is expected for every payload passed here, so the tests with a wrong length or a
    // damaged stream also show that the chunk tolerates such data instead of failing the read.
    EXPECT_TRUE(chunk.ReadBody(&stream, typeBytes, int32_t(data.size())));
}

// Reads one chunk of the class from its data.
template <class Chunk>
std::unique_ptr<Chunk> ReadChunk(TPNGObject& owner, const std::string& type, const Bytes& data) {
    // The chunk is given a pointer to the owner. Callers declare the owner before the returned
    // chunk, so the chunk is destroyed first.
    auto chunk = std::make_unique<Chunk>(&owner);
    ReadInto(*chunk, type, data);
    return chunk;
}

// A text chunk whose fields already hold something, so that a read that
// leaves them shows apart from one that clears them.
template <class Chunk>
std::unique_ptr<Chunk> FilledTextChunk(TPNGObject& owner) {
    auto chunk = std::make_unique<Chunk>(&owner);
    chunk->Keyword = "Old";
    chunk->TextString = "stale text";
    return chunk;
}

// Lays out keyword, NUL, method byte and stream without checking any of them, which lets the tests
// build payloads with an unknown method or a broken stream.
Bytes ZtxtData(const std::string& keyword, uint8_t method, const Bytes& stream) {
    Bytes data = Text(keyword);
    data.push_back(0);
    data.push_back(method);
    data.insert(data.end(), stream.begin(), stream.end());
    return data;
}

// ---------------------------------------------------------------- tIME
TEST(TimeChunk, ReadsAndWritesTheSevenBytes) {
    TPNGObject owner;
    // The year is big-endian: 0x07D5 is 7 * 256 + 213 = 2005. Second 60, a leap second, has to
    // come through unchanged.
    const Bytes data = {0x07, 0xD5, 12, 31, 23, 59, 60};
    auto time = ReadChunk<TChunktIME>(owner, "tIME", data);
    EXPECT_EQ(time->Year, 2005);
    EXPECT_EQ(time->Month, 12);
    EXPECT_EQ(time->Day, 31);
    EXPECT_EQ(time->Hour, 23);
    EXPECT_EQ(time->Minute, 59);
    EXPECT_EQ(time->Second, 60);
    EXPECT_EQ(WrittenChunkData(*time, "tIME"), data);

    // Two different year bytes show a swapped byte order, and the changed fields show that the
    // payload is rebuilt from them rather than repeated from the read.
    time->Year = 0x1234;
    time->Second = 7;
    EXPECT_EQ(WrittenChunkData(*time, "tIME"), (Bytes{0x12, 0x34, 12, 31, 23, 59, 7}));
}

// A first read fills the fields (0x07CF is 1999), then a payload of 6, 8 or 0 bytes is read into
// the same chunk. That second read succeeds but changes nothing, and writing still gives the seven
// bytes of the first.
TEST(TimeChunk, PayloadOfAnotherLengthLeavesTheFields) {
    for (const Bytes& data : {Bytes{0x07, 0xD5, 12, 31, 23, 59}, Bytes{0x07, 0xD5, 12, 31, 23, 59, 60, 1}, Bytes{}}) {
        SCOPED_TRACE(data.size());
        TPNGObject owner;
        TChunktIME time(&owner);
        ReadInto(time, "tIME", {0x07, 0xCF, 6, 15, 8, 30, 45});
        ReadInto(time, "tIME", data);
        EXPECT_EQ(time.Year, 1999);
        EXPECT_EQ(time.Month, 6);
        EXPECT_EQ(time.Day, 15);
        EXPECT_EQ(time.Hour, 8);
        EXPECT_EQ(time.Minute, 30);
        EXPECT_EQ(time.Second, 45);
        EXPECT_EQ(WrittenChunkData(time, "tIME"), (Bytes{0x07, 0xCF, 6, 15, 8, 30, 45}));
    }
}

TEST(TimeChunk, CopyCarriesTheTimeStamp) {
    TPNGObject owner;
    auto source = ReadChunk<TChunktIME>(owner, "tIME", {0x07, 0xE8, 2, 29, 1, 2, 3});
    TChunktIME copy(&owner);
    copy.CopyFrom(source.get());
    EXPECT_EQ(WrittenChunkData(copy, "tIME"), (Bytes{0x07, 0xE8, 2, 29, 1, 2, 3}));

    // CopyFrom refuses a chunk of an unrelated class by throwing.
    TChunktEXt other(&owner);
    EXPECT_THROW(copy.CopyFrom(&other), EPngError);
}

// A copied image writes the same text and time chunks as the original.
TEST(TimeChunk, CopiedImageKeepsItsTextAndTime) {
    Bytes ztxt = ZtxtData("Comment", 0, Compress(Text("packed words")));
    const Bytes file = PngBuilder()
                           .Ihdr(2, 1, 8, 0)
                           .Chunk("tIME", {0x07, 0xD0, 1, 2, 3, 4, 5})
                           .Chunk("tEXt", Text(std::string("Title\0A title", 13)))
                           .Chunk("zTXt", ztxt)
                           .ImageData(FilterNoneRows({{7, 8}}))
                           .Iend()
                           .Build();
    auto original = LoadPng(file);
    TPNGObject copy;
    copy.Assign(original.get());
    const std::vector<ChunkRecord> written = ParseChunks(WritePng(copy));
    // The chunks keep their order in the copy. A mismatch must end the test here, because the next
    // checks index into the list.
    ASSERT_EQ(ChunkSequence(written), (std::vector<std::string>{"IHDR", "tIME", "tEXt", "zTXt", "IDAT", "IEND"}));
    EXPECT_EQ(written[1].Data, (Bytes{0x07, 0xD0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(written[2].Data, Text(std::string("Title\0A title", 13)));
    // The zTXt chunk is compared by its text after a reread, not by its bytes: the same text can
    // have different valid zlib streams, depending on the compression settings.
    auto reread = LoadPng(WritePng(copy));
    auto* text = FindChunk<TChunkzTXt>(*reread);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Keyword, "Comment");
    EXPECT_EQ(text->TextString, "packed words");
}

// ---------------------------------------------------------------- tEXt
TEST(TextChunk, ParsesKeywordAndText) {
    struct Case {
        const char* Name;
        std::string Payload;
        std::string Keyword, TextString;
    };
    // The payload splits at the first NUL, and later NULs belong to the text: K 0 a 0 b 0 gives
    // "K" and the four bytes a 0 b 0. Without a NUL the whole payload is the keyword and the old
    // text is cleared. Below three bytes nothing is parsed, even when a NUL is there.
    const Case cases[] = {
        {"keyword and text", std::string("Author\0Someone", 14), "Author", "Someone"},
        {"text holding NUL bytes", std::string("K\0a\0b\0", 6), "K", std::string("a\0b\0", 4)},
        {"no NUL at all", "JustAKeyword", "JustAKeyword", ""},
        {"empty keyword", std::string("\0text", 5), "", "text"},
        {"empty text", std::string("Key\0", 4), "Key", ""},
        {"2 bytes leave the fields", std::string("A\0", 2), "Old", "stale text"},
        {"1 byte leaves the fields", "A", "Old", "stale text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPNGObject owner;
        auto text = FilledTextChunk<TChunktEXt>(owner);
        ReadInto(*text, "tEXt", Text(c.Payload));
        EXPECT_EQ(text->Keyword, c.Keyword);
        EXPECT_EQ(text->TextString, c.TextString);
    }
}

TEST(TextChunk, WritesKeywordSeparatorAndText) {
    TPNGObject owner;
    TChunktEXt text(&owner);
    text.Keyword = "Software";
    text.TextString = std::string("x\0y", 3);
    EXPECT_EQ(WrittenChunkData(text, "tEXt"), Text(std::string("Software\0x\0y", 12)));
    // The separator is written even for an empty keyword, so the payload starts with the NUL and a
    // reader still finds where the text begins.
    text.Keyword.clear();
    EXPECT_EQ(WrittenChunkData(text, "tEXt"), Text(std::string("\0x\0y", 4)));
}

TEST(TextChunk, CopyTakesTheFields) {
    TPNGObject owner;
    auto source = ReadChunk<TChunkzTXt>(owner, "zTXt", ZtxtData("Key", 0, Compress(Text("words"))));
    TChunktEXt copy(&owner);
    copy.CopyFrom(source.get());  // a zTXt chunk is a kind of tEXt chunk
    EXPECT_EQ(copy.Keyword, "Key");
    EXPECT_EQ(copy.TextString, "words");
    // The time chunk is no kind of tEXt chunk, so the copy throws.
    TChunktIME other(&owner);
    EXPECT_THROW(copy.CopyFrom(&other), EPngError);
}

// ---------------------------------------------------------------- zTXt
TEST(CompressedTextChunk, ReadsTheInflatedText) {
    const Bytes zlib = Compress(Text("hello"));
    Bytes damaged = zlib;
    // The low four bits of the first zlib byte name the method, which is 8 for deflate. With zero
    // there, inflating fails at the header, before any text comes out.
    damaged[0] = 0x00;
    struct Case {
        const char* Name;
        Bytes Payload;
        std::string Keyword, TextString;
    };
    // The keyword survives when the text cannot be had: an unknown method or a bad stream empties
    // the text only. In the three-byte case b stands where the method byte would be, yet it is
    // taken as text, as in a tEXt chunk.
    const Case cases[] = {
        {"method 0", ZtxtData("Comment", 0, zlib), "Comment", "hello"},
        {"method 1 reads as empty text", ZtxtData("Comment", 1, zlib), "Comment", ""},
        {"damaged stream reads as empty text", ZtxtData("Comment", 0, damaged), "Comment", ""},
        {"no room for the method byte", Text("LongKeyword"), "LongKeyword", ""},
        {"3 bytes read as plain text", Text(std::string("a\0b", 3)), "a", "b"},
        {"2 bytes leave the fields", Text(std::string("A\0", 2)), "Old", "stale text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPNGObject owner;
        auto text = FilledTextChunk<TChunkzTXt>(owner);
        ReadInto(*text, "zTXt", c.Payload);
        EXPECT_EQ(text->Keyword, c.Keyword);
        EXPECT_EQ(text->TextString, c.TextString);
    }
}

TEST(CompressedTextChunk, WritesAndReadsBackTheText) {
    const std::string longText = [] {
        const Bytes noise = NoiseBytes(2000, 11);
        return std::string(noise.begin(), noise.end());
    }();
    for (const std::string& original : {std::string("short"), longText, std::string()}) {
        SCOPED_TRACE("text of " + std::to_string(original.size()) + " bytes");
        TPNGObject owner;
        TChunkzTXt text(&owner);
        text.Keyword = "Key";
        text.TextString = original;
        const Bytes data = WrittenChunkData(text, "zTXt");
        // Guards the iterator arithmetic below, which would run past the end of a shorter payload.
        // The five bytes are the three letters of the keyword, the NUL and method 0; the zlib
        // stream starts at offset 5.
        ASSERT_GE(data.size(), 5u);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 5), (Bytes{'K', 'e', 'y', 0, 0}));
        Bytes inflated;
        ASSERT_TRUE(InflateAll(Bytes(data.begin() + 5, data.end()), inflated));
        // An empty text is written as one space, and the chunk keeps it.
        const std::string expected = original.empty() ? " " : original;
        EXPECT_EQ(std::string(inflated.begin(), inflated.end()), expected);
        // Writing changes the chunk itself here: an empty TextString holds one space afterwards,
        // so the field agrees with what a reread gives.
        EXPECT_EQ(text.TextString, expected);
        auto reread = ReadChunk<TChunkzTXt>(owner, "zTXt", data);
        EXPECT_EQ(reread->TextString, expected);
    }
}

// Text that cannot be compressed is left out of the written image.
TEST(CompressedTextChunk, IsLeftOutWhenItCannotBeCompressed) {
    const Bytes file = PngBuilder()
                           .Ihdr(1, 1, 8, 0)
                           .Chunk("zTXt", ZtxtData("Key", 0, Compress(Text("words"))))
                           .ImageData(FilterNoneRows({{7}}))
                           .Iend()
                           .Build();
    auto png = LoadPng(file);
    auto* text = FindChunk<TChunkzTXt>(*png);
    ASSERT_NE(text, nullptr);
    // zlib takes levels up to 9 and refuses 10, so compression fails. The level is set after
    // loading, when the text has already been inflated.
    png->DeflateLevel = 10;
    TMemoryStream out;
    // The failure is reported by the result, not by an exception, and the stream stays empty. Not
    // even a length or type is left behind, which would spoil the chunks written after it.
    EXPECT_FALSE(text->WriteBody(&out));
    EXPECT_EQ(out.Size(), 0);
}

}  // namespace
