// The whole-buffer inflate of compressed text and the descriptions of
// zlib's return codes.
#include <gtest/gtest.h>

#include "png/pngzlib.h"
#include "support/zlib_stream.h"

using namespace testsupport;

namespace {

TEST(ZlibResultText, EveryCode) {
    const std::pair<int, const char*> table[] = {
        {-6, "incompatible version (-6)"}, {-5, "buffer error (-5)"}, {-4, "insufficient memory (-4)"},
        {-3, "data error (-3)"},           {-2, "stream error (-2)"}, {-1, "file error (-1)"},
        {0, "(0)"},                        {1, "stream end (1)"},     {2, "need dictionary (2)"},
    };
    for (const auto& entry : table) EXPECT_EQ(ZlibResultText(entry.first), entry.second);
}

TEST(InflateBuffer, WholeStream) {
    Bytes text(1000);
    // 7 and 251 share no factor, so the bytes take each value from 0 to 250 once (0, 7, ... 245,
    // then 252 % 251 = 1) before the pattern repeats.
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t(i * 7 % 251);
    const Bytes zlib = Compress(text, 9);
    std::vector<uint8_t> output;
    // Not empty at the start, so that the check below fails if a successful call leaves the old
    // text in place.
    std::string error = "stale";
    ASSERT_TRUE(InflateBuffer(zlib.data(), uint32_t(zlib.size()), output, error));
    EXPECT_EQ(output, text);
    EXPECT_EQ(error, "");
}

TEST(InflateBuffer, LargeOutputAndTrailingBytes) {
    // Equal bytes shrink to a tiny fraction of their size, so the input's size says little about
    // the room the output needs.
    const Bytes text(300000, 'a');
    Bytes zlib = Compress(text);
    zlib.insert(zlib.end(), {1, 2, 3});  // after the end of the stream: not read
    std::vector<uint8_t> output;
    std::string error;
    ASSERT_TRUE(InflateBuffer(zlib.data(), uint32_t(zlib.size()), output, error));
    EXPECT_EQ(output, text);
}

TEST(InflateBuffer, Failures) {
    const Bytes good = Compress(Bytes(500, 'x'));
    struct Case {
        const char* what;
        Bytes input;
        bool hasMessage;
    };
    // The six bytes cut off are the four of the Adler-32 trailer and the last two of the deflate
    // data, so the data itself is incomplete.
    const Case cases[] = {
        {"damaged zlib header", {0x00, 0x00, 0x4B, 0x04, 0x00}, true},
        {"cut short", Bytes(good.begin(), good.end() - 6), false},
        {"empty", {}, false},
        // zlib would wait forever for a dictionary.
        {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x04, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> output;
        std::string error;
        // For the empty case data() may be null, with a size of 0.
        EXPECT_FALSE(InflateBuffer(c.input.data(), uint32_t(c.input.size()), output, error));
        // Where hasMessage is false the error text is left unchecked, not expected to be empty.
        if (c.hasMessage) {
            EXPECT_NE(error, "");
        }
        // std::string makes this compare the text, not the pointers.
        if (std::string(c.what) == "damaged zlib header") {
            EXPECT_TRUE(output.empty());
        }
    }
}

}  // namespace
