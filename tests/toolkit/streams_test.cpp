// Memory streams and the stream base's helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/files.h"
#include "support/stream_text.h"
#include "support/temp_dir.h"
#include "toolkit/classes.h"

using testsupport::ReadAll;
using testsupport::WriteText;

namespace {

// Takes the whole buffer without touching the stream's position. The explicit length keeps zero
// bytes, which a plain C string would stop at.
std::string Content(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace

TEST(MemoryStream, ReadsDeliverWhatIsThereAndShortReadsAreNoError) {
    TMemoryStream s;
    WriteText(s, "abcdefgh");
    EXPECT_EQ(s.Size(), 8);
    EXPECT_EQ(s.Position(), 8);
    // Writing left the position at the end, 8, so reading needs a rewind first.
    s.SetPosition(0);
    EXPECT_EQ(ReadAll(s, 3), "abc");
    EXPECT_EQ(ReadAll(s, 100), "defgh");  // short read at the end
    EXPECT_EQ(s.Position(), 8);
    EXPECT_EQ(ReadAll(s, 4), "");         // nothing left
    // A position past the end is allowed. Reading there delivers nothing and moves nothing, so it
    // is still 20 afterwards.
    s.SetPosition(20);
    EXPECT_EQ(ReadAll(s, 4), "");         // beyond the end
    EXPECT_EQ(s.Position(), 20);
}

TEST(MemoryStream, SeekFromEveryOrigin) {
    TMemoryStream s;
    WriteText(s, "0123456789");
    // With 10 bytes: 3 from the start, 3 + 4 = 7, 7 - 2 = 5, and 10 - 1 = 9. Only an offset from
    // the current position depends on the call before.
    EXPECT_EQ(s.Seek(3, soBeginning), 3);
    EXPECT_EQ(s.Seek(4, soCurrent), 7);
    EXPECT_EQ(s.Seek(-2, soCurrent), 5);
    EXPECT_EQ(s.Seek(-1, soEnd), 9);
    EXPECT_EQ(ReadAll(s, 5), "9");
    EXPECT_EQ(s.Seek(0, soEnd), 10);
    // Seeking past the end, 10 + 5 = 15, is no error.
    EXPECT_EQ(s.Seek(5, soEnd), 15);
}

TEST(MemoryStream, SeekBeforeTheStartFailsAndKeepsThePosition) {
    TMemoryStream s;
    WriteText(s, "0123");
    s.SetPosition(2);
    // From position 2 and size 4 the three targets are 2 - 3, 4 - 5 and 0 - 1, all of them -1. A
    // failed seek must leave the position at 2.
    EXPECT_THROW(s.Seek(-3, soCurrent), EStreamError);
    EXPECT_THROW(s.Seek(-5, soEnd), EStreamError);
    EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
    // 4 + INT64_MAX does not fit in 64 bits and must be caught, not wrap round.
    EXPECT_THROW(s.Seek(INT64_MAX, soEnd), EStreamError);  // overflow
    EXPECT_EQ(s.Position(), 2);
}

TEST(MemoryStream, WritingBeyondTheEndFillsTheGapWithZeros) {
    TMemoryStream s;
    WriteText(s, "ab");
    // The position may pass the end without changing the size. Only the write extends the stream,
    // to 5 + 1 = 6 bytes, with bytes 2 to 4 set to zero.
    s.SetPosition(5);
    WriteText(s, "z");
    EXPECT_EQ(Content(s), std::string("ab\0\0\0z", 6));
    s.SetPosition(1);
    WriteText(s, "XY");  // overwrite in the middle leaves the size alone
    EXPECT_EQ(Content(s), std::string("aXY\0\0z", 6));
}

TEST(MemoryStream, ManySmallWritesKeepEveryByte) {
    TMemoryStream s;
    std::string expected;
    // The pieces add up to 108890 bytes in 20000 writes, so bytes lost or moved while the buffer
    // grows would show up in the comparison.
    for (int i = 0; i < 20000; ++i) {
        std::string piece = std::to_string(i) + ",";
        WriteText(s, piece);
        expected += piece;
    }
    EXPECT_EQ(Content(s), expected);
}

TEST(MemoryStream, SetSizeGrowsWithZerosAndShrinkingPullsThePositionBack) {
    TMemoryStream s;
    WriteText(s, "abcdef");
    // Growing leaves the position alone at 6; shrinking to 2 below has to pull it back, as it
    // would lie past the end.
    s.SetSize(9);
    EXPECT_EQ(Content(s), std::string("abcdef\0\0\0", 9));
    EXPECT_EQ(s.Position(), 6);
    s.SetSize(2);
    EXPECT_EQ(Content(s), "ab");
    EXPECT_EQ(s.Position(), 2);
    s.SetSize(4);  // the bytes cut off before do not come back
    EXPECT_EQ(Content(s), std::string("ab\0\0", 4));
    s.SetSize(0);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_THROW(s.SetSize(-1), EStreamError);
}

TEST(MemoryStream, ClearEmptiesIt) {
    TMemoryStream s;
    WriteText(s, "abc");
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(ReadAll(s, 3), "");
    // A cleared stream can be used again and starts at position 0.
    WriteText(s, "x");
    EXPECT_EQ(Content(s), "x");
}

TEST(MemoryStream, BufferOperationsRaiseOnShortTransfers) {
    TMemoryStream s;
    WriteText(s, "abc");
    // From position 1 only 2 bytes are left, so asking for 3 is a short read. Read would just
    // return fewer; ReadBuffer turns that into an error.
    s.SetPosition(1);
    char buffer[8];
    try {
        s.ReadBuffer(buffer, 3);
        FAIL() << "no error";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    s.SetPosition(0);
    s.ReadBuffer(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    s.ReadBuffer(buffer, 0);  // nothing asked, nothing wrong

    // This stream is a read-only view whose Write returns 0, which WriteBuffer must report as an
    // error.
    TCustomMemoryStream view("xyz", 3);
    try {
        view.WriteBuffer("a", 1);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST(MemoryStream, CopyFromCopiesACountFromThePositionOrTheWholeSource) {
    TMemoryStream source;
    WriteText(source, "0123456789");
    source.SetPosition(2);
    TMemoryStream dest;
    // Bytes 2 to 4 are copied and both streams move on by 3.
    EXPECT_EQ(dest.CopyFrom(&source, 3), 3);
    EXPECT_EQ(Content(dest), "234");
    EXPECT_EQ(source.Position(), 5);

    // The source stands at 5, yet a count of 0 rewinds it and copies all 10 bytes. They go to the
    // destination's position, 3, behind the "234".
    EXPECT_EQ(dest.CopyFrom(&source, 0), 10);  // 0: everything, from the start
    EXPECT_EQ(Content(dest), "2340123456789");

    source.SetPosition(8);
    // Only 2 bytes are left at position 8, and an explicit count must be met in full.
    EXPECT_THROW(dest.CopyFrom(&source, 5), EReadError);

    // Larger than the copy buffer.
    TMemoryStream big, copy;
    std::string text(200000, '\0');
    // Cut down to a char, i * 7 runs through all 256 byte values before it repeats, zeros
    // included.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
    WriteText(big, text);
    copy.CopyFrom(&big, 0);
    EXPECT_EQ(Content(copy), text);
}

TEST(MemoryStream, SaveAndLoadWholeContentWhateverThePosition) {
    testsupport::TempDir dir;
    TMemoryStream s;
    WriteText(s, "hello, file");
    s.SetPosition(3);
    s.SaveToFile(dir.File("m.bin"));
    EXPECT_EQ(testsupport::ReadFile(dir.File("m.bin")), "hello, file");

    TMemoryStream loaded;
    // The old content is longer than the file, so a load that merely overwrote the start would
    // leave a tail behind.
    WriteText(loaded, "old content that is longer");
    loaded.LoadFromFile(dir.File("m.bin"));
    EXPECT_EQ(Content(loaded), "hello, file");
    EXPECT_EQ(loaded.Position(), 0);

    TMemoryStream other;
    s.SaveToStream(&other);
    EXPECT_EQ(Content(other), "hello, file");
    // Loading starts at the source's beginning even though it stands at 5.
    other.SetPosition(5);
    loaded.LoadFromStream(&other);  // from the start of the source
    EXPECT_EQ(Content(loaded), "hello, file");
}

TEST(CustomMemoryStream, ReadsForeignMemoryInPlaceAndNeverWrites) {
    const char data[] = "view me";
    // The stream only points at the array, so the array has to outlive it. The length 7 leaves out
    // the terminating zero.
    TCustomMemoryStream s(data, 7);
    EXPECT_EQ(s.Memory(), reinterpret_cast<const uint8_t*>(data));
    EXPECT_EQ(s.Size(), 7);
    EXPECT_EQ(ReadAll(s, 4), "view");
    // The refused write returns 0 and leaves the position at 4, so the next read goes on with "
    // me".
    EXPECT_EQ(s.Write("XX", 2), 0);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(ReadAll(s, 10), " me");
    EXPECT_STREQ(data, "view me");

    s.SetPointer(data + 5, 2);  // a new view starts at its beginning
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(ReadAll(s, 5), "me");

    TCustomMemoryStream empty;
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(ReadAll(empty, 1), "");
}
