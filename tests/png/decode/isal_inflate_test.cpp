// The image-data inflater against zlib alone: the fuzzer's findings as a
// table, and streams made to hit each way the inflater hands a block to
// zlib (a header zlib rejects, a block body the two judge apart, a block too
// long to keep) with the verdict and the bytes of zlib alone.
#include <gtest/gtest.h>

#include <zlib.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "png/decode/block_header.h"
#include "png/decode/raw_inflater.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"
#include "support/inflate_diff.h"
#include "support/png_builder.h"
#include "support/png_texts.h"
#include "support/zlib_stream.h"

#if ALPHAMASK_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

using testsupport::Bytes;

namespace {

// With PNG_TESTS_FORCE_ISAL set, every image of the test program is
// inflated with ISA-L, however small (no block inflated whole), with the
// chunks after the one being inflated read ahead; with PNG_TESTS_FORCE_OWN
// set, the same, but by the component's own loop instead of ISA-L
// (scripts/test runs the program once with each).
const bool IsalForced = [] {
    const bool own = std::getenv("PNG_TESTS_FORCE_OWN") != nullptr;
    if (own || std::getenv("PNG_TESTS_FORCE_ISAL")) {
        IsalMinimumBytes = 0;
        WholeBlockMaximumBytes = -1;
        ReadAheadAlways = true;
        if (own) OwnBlocksLeastBitDepth = 1;
    }
    return true;
}();

std::vector<std::string> RegressionFiles() {
    const std::string folder = INFLATE_REGRESSIONS_DIR;
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(InflateRegressions, EveryFindingAgreesWithZlib) {
    const std::vector<std::string> files = RegressionFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(testsupport::InflateDifference(data.data(), data.size()), "") << file;
    }
}

// ---------------------------------------------------------------- streams
// Writes deflate data bit by bit: fields from the lowest bit up, Huffman
// codes from their highest bit.
class BitWriter {
public:
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    void Align() {
        while (Used_ != 0) Bit(0);
    }
    void Byte(uint8_t b) { Bits(b, 8); }
    Bytes Done() {
        Align();
        return Out_;
    }

private:
    void Bit(uint32_t b) {
        if (Used_ == 0) Out_.push_back(0);
        Out_.back() |= uint8_t(b << Used_);
        Used_ = (Used_ + 1) % 8;
    }
    Bytes Out_;
    int Used_ = 0;
};

// The canonical codes of the PNG standard's deflate for a set of code
// lengths (over-subscribed sets give the codes the counting gives).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths) {
    int count[16] = {};
    for (int l : lengths) ++count[l];
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (int bits = 1; bits < 16; ++bits) next[bits] = code = (code + count[bits - 1]) << 1;
    std::vector<uint32_t> codes(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

void StoredBlock(BitWriter& w, bool final, const Bytes& data) {
    w.Bits(final, 1);
    w.Bits(0, 2);
    w.Align();
    w.Bits(uint32_t(data.size()), 16);
    w.Bits(uint32_t(~data.size()) & 0xFFFF, 16);
    for (uint8_t b : data) w.Byte(b);
}

// A symbol of a block body: a literal or the end of the block (0 to 256),
// or a match of 3 to 10 bytes (length symbols 257 to 264, no extra bits) at
// a distance symbol of 0 to 3 (distances 1 to 4, no extra bits).
struct Symbol {
    int LitLen;
    int Dist = -1;
};

// A dynamic block's header from its parts: the numbers of literal/length
// and distance code lengths, the code-length code's lengths (by symbol, 0
// to 18; sent up to the last non-zero one in the header's order, at least
// four), then the code-length symbols with their extra bits.
struct ClSymbol {
    int Symbol;
    uint32_t Extra = 0;
};
void DynamicHeader(BitWriter& w, bool final, int literals, int distances, std::vector<int> clLengths,
                   const std::vector<ClSymbol>& symbols) {
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    clLengths.resize(19, 0);
    int sent = 19;
    while (sent > 4 && clLengths[size_t(order[sent - 1])] == 0) --sent;
    w.Bits(final, 1);
    w.Bits(2, 2);
    w.Bits(uint32_t(literals - 257), 5);
    w.Bits(uint32_t(distances - 1), 5);
    w.Bits(uint32_t(sent - 4), 4);
    for (int i = 0; i < sent; ++i) w.Bits(uint32_t(clLengths[size_t(order[i])]), 3);
    const std::vector<uint32_t> codes = CanonicalCodes(clLengths);
    for (const ClSymbol& s : symbols) {
        w.Code(codes[size_t(s.Symbol)], clLengths[size_t(s.Symbol)]);
        if (s.Symbol >= 16) w.Bits(s.Extra, s.Symbol == 16 ? 2 : s.Symbol == 17 ? 3 : 7);
    }
}

// The code-length symbols that give these lengths one by one (no repeats).
std::vector<ClSymbol> Plain(const std::vector<int>& lengths) {
    std::vector<ClSymbol> symbols;
    for (int l : lengths) symbols.push_back({l});
    return symbols;
}

// A dynamic block with the given code lengths (a code-length code of all
// sixteen lengths 0 to 15 at 4 bits, complete unless clLengths says
// otherwise) and body.
void DynamicBlock(BitWriter& w, bool final, const std::vector<int>& lit, const std::vector<int>& dist,
                  const std::vector<Symbol>& body, std::vector<int> clLengths = std::vector<int>(16, 4)) {
    std::vector<int> all = lit;
    all.insert(all.end(), dist.begin(), dist.end());
    DynamicHeader(w, final, int(lit.size()), int(dist.size()), clLengths, Plain(all));
    const std::vector<uint32_t> litCodes = CanonicalCodes(lit), distCodes = CanonicalCodes(dist);
    for (const Symbol& s : body) {
        w.Code(litCodes[size_t(s.LitLen)], lit[size_t(s.LitLen)]);
        if (s.Dist >= 0) w.Code(distCodes[size_t(s.Dist)], dist[size_t(s.Dist)]);
    }
}

// A fixed-code block of literals, then a match (length symbol, distance
// symbol; none where lengthSymbol is 0), then the end of the block.
void FixedBlock(BitWriter& w, bool final, const Bytes& literals, int lengthSymbol = 0, int distSymbol = 0) {
    w.Bits(final, 1);
    w.Bits(1, 2);
    auto litLen = [&](int s) {
        if (s < 144) w.Code(uint32_t(0x30 + s), 8);
        else if (s < 256) w.Code(uint32_t(0x190 + s - 144), 9);
        else if (s < 280) w.Code(uint32_t(s - 256), 7);
        else w.Code(uint32_t(0xC0 + s - 280), 8);
    };
    for (uint8_t b : literals) litLen(b);
    if (lengthSymbol) {
        litLen(lengthSymbol);
        w.Code(uint32_t(distSymbol), 5);
    }
    litLen(256);
}

std::vector<int> Lengths(size_t count, std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> lengths(count, 0);
    for (const auto& entry : set) lengths[size_t(entry.first)] = entry.second;
    return lengths;
}

const Bytes Hundred = [] {
    Bytes b(100);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
    return b;
}();

struct Stream {
    const char* What;
    Bytes Data;
    bool IsalAloneAccepts;  // where the two disagree: ISA-L alone finds no error
};

std::vector<Stream> MadeStreams() {
    std::vector<Stream> streams;
    auto make = [&](const char* what, bool isalAccepts, const std::function<void(BitWriter&)>& body) {
        BitWriter w;
        body(w);
        streams.push_back({what, w.Done(), isalAccepts});
    };
    const std::vector<Symbol> fiftyA = [] {
        std::vector<Symbol> s(50, Symbol{'A'});
        s.push_back({256});
        return s;
    }();
    make("incomplete literal/length code", true, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        DynamicBlock(w, true, Lengths(257, {{'A', 2}, {256, 2}}), Lengths(1, {{0, 1}}), fiftyA);
    });
    // (ISA-L 2.30 rejects this one too.)
    make("over-subscribed literal/length code", false, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        // Three codes of one bit: the third (length symbol 257) unused.
        DynamicBlock(w, true, Lengths(258, {{'A', 1}, {256, 1}, {257, 1}}), Lengths(1, {{0, 1}}), fiftyA);
    });
    make("incomplete distance code", true, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        DynamicBlock(w, true, Lengths(258, {{'A', 1}, {256, 2}, {257, 2}}), Lengths(3, {{0, 2}, {1, 2}}), fiftyA);
    });
    make("incomplete code-length code", true, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        std::vector<int> cl(16, 4);
        cl[15] = 0;
        DynamicBlock(w, true, Lengths(257, {{'A', 1}, {256, 1}}), Lengths(1, {{0, 1}}), fiftyA, cl);
    });
    // zlib allows a single code of one bit, for literals/lengths as for
    // distances; using the missing code of such a set is an error.
    make("a block of the end code alone, then data", false, [&](BitWriter& w) {
        DynamicBlock(w, false, Lengths(257, {{256, 1}}), Lengths(1, {{0, 1}}), {{256}});
        StoredBlock(w, true, Hundred);
    });
    make("the missing code of a single distance code", false, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        DynamicBlock(w, true, Lengths(258, {{'A', 1}, {256, 2}, {257, 2}}), Lengths(2, {{1, 1}}),
                     {{'A'}, {'A'}, {257, 1}, {'A'}, {257, 0}, {256}});
    });
    make("literal/length symbol 286", false, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        FixedBlock(w, true, Bytes(30, 'z'), 286, 0);
    });
    make("distance symbol 30", false, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        FixedBlock(w, true, Bytes(30, 'z'), 257, 30);
    });
    make("a distance beyond the output", false, [&](BitWriter& w) { FixedBlock(w, true, Bytes(2, 'q'), 257, 3); });
    make("reserved block type after data", false, [&](BitWriter& w) {
        StoredBlock(w, false, Hundred);
        w.Bits(1, 1);
        w.Bits(3, 2);
    });
    make("stored lengths that disagree", false, [&](BitWriter& w) {
        FixedBlock(w, false, Hundred);
        w.Bits(1, 3);
        w.Align();
        w.Bits(5, 16);
        w.Bits(5, 16);
    });
    return streams;
}

// What ISA-L alone makes of a stream: true when it finds no error.
bool IsalAloneAccepts(const Bytes& stream) {
#if ALPHAMASK_HAVE_ISAL
    inflate_state state;
    isal_inflate_init(&state);
    Bytes out(1 << 20);
    state.next_in = const_cast<uint8_t*>(stream.data());
    state.avail_in = uint32_t(stream.size());
    state.next_out = out.data();
    state.avail_out = uint32_t(out.size());
    return isal_inflate(&state) >= 0;
#else
    (void)stream;
    return false;
#endif
}

// zlib alone on the whole stream: its code and output.
int ZlibAlone(const Bytes& stream, Bytes& out) { return testsupport::InflateRaw(stream, 1 << 20, Z_NO_FLUSH, out); }

TEST(IsalInflate, MadeStreamsGiveZlibsVerdictAndBytes) {
    for (const Stream& stream : MadeStreams()) {
        SCOPED_TRACE(stream.What);
        if (ALPHAMASK_HAVE_ISAL && stream.IsalAloneAccepts) {
            // The case this stream is made for: ISA-L alone takes it.
            EXPECT_TRUE(IsalAloneAccepts(stream.Data));
        }
        // In one piece, through the component's inflater, with its blocks
        // tried whole and not.
        for (bool whole : {false, true}) {
            TRawInflater inflater(true);
            if (whole) inflater.TryWholeBlocks();
            std::memcpy(inflater.InputSpace(int32_t(stream.Data.size())), stream.Data.data(), stream.Data.size());
            inflater.InputAdded(int32_t(stream.Data.size()));
            Bytes out(1 << 20);
            int32_t produced = 0;
            const int code = inflater.Inflate(out.data(), int32_t(out.size()), produced);
            out.resize(size_t(produced));
            Bytes expected;
            EXPECT_EQ(code, ZlibAlone(stream.Data, expected)) << "whole blocks " << whole;
            EXPECT_EQ(out, expected) << "whole blocks " << whole;
        }
        // And in slices of every kind.
        for (uint32_t seed : {1u, 2u, 77u, 1234567u, 0xDEADBEEFu}) {
            Bytes data(4);
            std::memcpy(data.data(), &seed, 4);
            data.insert(data.end(), stream.Data.begin(), stream.Data.end());
            EXPECT_EQ(testsupport::InflateDifference(data.data(), data.size()), "") << "seed " << seed;
        }
    }
}

// A fixed-code block longer than the input kept for a block: zlib takes it
// over part-way, and the output is still zlib's.
TEST(IsalInflate, BlockLongerThanTheInputKept) {
    std::mt19937 random(5);
    Bytes literals(TRawInflater::MaxKeptInput + 100000);
    for (uint8_t& b : literals) b = uint8_t(random());
    BitWriter w;
    StoredBlock(w, false, Hundred);
    FixedBlock(w, true, literals);
    const Bytes stream = w.Done();
    ASSERT_GT(stream.size(), size_t(TRawInflater::MaxKeptInput));

    TRawInflater inflater(true);
    Bytes out;
    Bytes room(40000);
    size_t at = 0;
    int code = Z_OK;
    while (code == Z_OK) {
        if (inflater.InputUsedUp()) {
            const size_t slice = std::min<size_t>(65535, stream.size() - at);
            if (slice == 0) break;
            std::memcpy(inflater.InputSpace(int32_t(slice)), stream.data() + at, slice);
            inflater.InputAdded(int32_t(slice));
            at += slice;
        }
        int32_t produced = 0;
        code = inflater.Inflate(room.data(), int32_t(room.size()), produced);
        out.insert(out.end(), room.begin(), room.begin() + produced);
        inflater.OutputTaken();
    }
    Bytes expected;
    EXPECT_EQ(code, ZlibAlone(stream, expected));
    EXPECT_EQ(code, Z_STREAM_END);
    EXPECT_TRUE(out == expected);
}

// Real compressed data cut into slices: wherever the inflater settles, its
// output is zlib's after the same input (ISA-L alone often holds back the
// last byte or two of what the input gives).
TEST(IsalInflate, SettlingMatchesZlibInEverySlicing) {
    std::mt19937 random(11);
    Bytes raw(200000);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i % 251 < 120 ? random() % 16 : i / 97);
    const Bytes zlib = testsupport::Compress(raw, 6);
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        Bytes data(4);
        std::memcpy(data.data(), &seed, 4);
        data.insert(data.end(), zlib.begin() + 2, zlib.end());
        EXPECT_EQ(testsupport::InflateDifference(data.data(), data.size()), "") << "seed " << seed;
    }
}

// ---------------------------------------------------------------- headers
// zlib on a block header that starts at bit `bit` of data: whether it reads
// the whole header and accepts it, and its message where it rejects it.
bool ZlibAcceptsHeader(const Bytes& data, size_t bytes, uint64_t bit, std::string& message) {
    message.clear();
    if (bit / 8 >= bytes) return false;
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    size_t at = bit / 8;
    if (bit % 8) {
        inflatePrime(&zs, int(8 - bit % 8), data[at] >> (bit % 8));
        ++at;
    }
    uint8_t none = 0;
    zs.next_in = const_cast<uint8_t*>(data.data() + at);
    zs.avail_in = uInt(bytes - at);
    zs.next_out = &none;
    zs.avail_out = 0;
    const int code = inflate(&zs, Z_TREES);
    if (zs.msg) message = zs.msg;
    const bool accepted = (code == Z_OK || code == Z_BUF_ERROR) && (zs.data_type & 256);
    inflateEnd(&zs);
    return accepted;
}

// The quick header check against zlib on a block header that starts at bit
// `bit`: the same verdict on the whole input and on every part of it cut
// short (a header cut short is never accepted).
void ExpectHeaderVerdictsOfZlib(const Bytes& data, uint64_t bit) {
    std::string message;
    for (size_t bytes = bit / 8; bytes <= data.size(); ++bytes)
        ASSERT_EQ(BlockHeaderAccepted(data.data(), int64_t(bytes), bit), ZlibAcceptsHeader(data, bytes, bit, message))
            << "bit " << bit << ", " << bytes << " of " << data.size() << " bytes";
}

// A complete code-length code with the repeats (0 to 7 at five bits, 8 to
// 17 at four, 18 at three).
const std::vector<int> WithRepeats = {5, 5, 5, 5, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3};

struct HeaderCase {
    const char* What;
    const char* ZlibMessage;  // "" where zlib accepts the header
    std::function<void(BitWriter&)> Write;
};

std::vector<HeaderCase> HeaderCases() {
    // 257 literal/length lengths: 'A' and the end code at one bit each.
    const std::vector<int> twoLiterals = Lengths(257, {{'A', 1}, {256, 1}});
    auto dynamic = [](int literals, int distances, const std::vector<int>& cl, const std::vector<ClSymbol>& symbols) {
        return [=](BitWriter& w) { DynamicHeader(w, true, literals, distances, cl, symbols); };
    };
    auto plain = [](const std::vector<int>& lit, const std::vector<int>& dist) {
        return [=](BitWriter& w) { DynamicBlock(w, true, lit, dist, {}); };
    };
    // 'A' and the end code at one bit through repeats of zeros.
    const std::vector<ClSymbol> twoLiteralsRepeated = {{18, 54}, {1}, {18, 127}, {18, 34}, {17, 4}, {1}};
    std::vector<ClSymbol> withDistance = twoLiteralsRepeated, withZeroRepeat = twoLiteralsRepeated,
                          withRepeat = twoLiteralsRepeated;
    withDistance.push_back({1});
    withZeroRepeat.push_back({17, 0});
    withRepeat.push_back({16, 0});
    return {
        {"reserved block type", "invalid block type", [](BitWriter& w) { w.Bits(1, 1), w.Bits(3, 2), w.Bits(0, 16); }},
        {"stored lengths that disagree", "invalid stored block lengths",
         [](BitWriter& w) { w.Bits(0, 3), w.Align(), w.Bits(5, 16), w.Bits(5, 16); }},
        {"stored lengths that agree (empty)", "", [](BitWriter& w) { w.Bits(1, 3), w.Align(), w.Bits(0, 16), w.Bits(0xFFFF, 16); }},
        {"fixed codes", "", [](BitWriter& w) { w.Bits(1, 1), w.Bits(1, 2); }},
        {"287 literal/length codes", "too many length or distance symbols",
         plain(Lengths(287, {{'A', 1}, {256, 1}}), Lengths(1, {{0, 1}}))},
        {"31 distance codes", "too many length or distance symbols", plain(twoLiterals, Lengths(31, {{0, 1}}))},
        {"286 literal/length codes and 30 distance codes", "",
         plain(Lengths(286, {{256, 1}, {285, 1}}), Lengths(30, {{0, 1}, {29, 1}}))},
        {"over-subscribed code-length code", "invalid code lengths set", dynamic(257, 1, {1, 1, 1}, Plain({1}))},
        // Repeats of zeros at one bit, length 1 at two: the header that
        // follows would be valid otherwise.
        {"incomplete code-length code", "invalid code lengths set",
         dynamic(257, 1, Lengths(19, {{1, 2}, {18, 1}}), {{18, 54}, {1}, {18, 127}, {18, 41}, {1}, {1}})},
        {"code-length code of one code of one bit", "invalid code lengths set", dynamic(257, 1, {0, 1}, Plain({1}))},
        // zlib builds no table for it: every length reads as 0, from one bit.
        {"code-length code of no code", "invalid code -- missing end-of-block",
         [](BitWriter& w) {
             DynamicHeader(w, true, 257, 1, {}, {});
             for (int i = 0; i < 258; ++i) w.Bits(0, 1);
         }},
        // The streams go on to a header that would be valid otherwise.
        {"repeat with nothing before it", "invalid bit length repeat",
         dynamic(257, 1, WithRepeats, {{16, 0}, {18, 51}, {1}, {18, 127}, {18, 34}, {17, 4}, {1}, {1}})},
        {"repeat of zeros past the last length", "invalid bit length repeat",
         dynamic(257, 1, WithRepeats, withZeroRepeat)},
        {"repeat of the last length past the last length", "invalid bit length repeat",
         dynamic(257, 1, WithRepeats, withRepeat)},
        {"repeats up to the last length, across into the distances", "",
         dynamic(257, 2, WithRepeats, {{18, 127}, {18, 106}, {1}, {16, 0}})},
        {"no end-of-block code", "invalid code -- missing end-of-block",
         plain(Lengths(257, {{'A', 1}, {'B', 1}}), Lengths(1, {{0, 1}}))},
        {"over-subscribed literal/length code", "invalid literal/lengths set",
         plain(Lengths(258, {{'A', 1}, {256, 1}, {257, 1}}), Lengths(1, {{0, 1}}))},
        {"incomplete literal/length code", "invalid literal/lengths set",
         plain(Lengths(257, {{'A', 2}, {256, 2}}), Lengths(1, {{0, 1}}))},
        {"literal/length code of the end code alone at two bits", "invalid literal/lengths set",
         plain(Lengths(257, {{256, 2}}), Lengths(1, {{0, 1}}))},
        {"literal/length code of the end code alone at one bit", "",
         plain(Lengths(257, {{256, 1}}), Lengths(1, {{0, 1}}))},
        {"over-subscribed distance code", "invalid distances set",
         plain(twoLiterals, Lengths(3, {{0, 1}, {1, 1}, {2, 1}}))},
        {"incomplete distance code", "invalid distances set", plain(twoLiterals, Lengths(3, {{0, 2}, {1, 2}}))},
        {"distance code of one code of two bits", "invalid distances set", plain(twoLiterals, Lengths(2, {{1, 2}}))},
        {"distance code of one code of one bit", "", plain(twoLiterals, Lengths(30, {{29, 1}}))},
        {"no distance code", "", plain(twoLiterals, Lengths(30, {}))},
        {"lengths up to 15 bits", "",
         plain(Lengths(257, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11},
                             {11, 12}, {12, 13}, {13, 14}, {14, 15}, {256, 15}}),
               Lengths(1, {{0, 1}}))},
        {"repeats of zeros", "", dynamic(257, 1, WithRepeats, withDistance)},
    };
}

TEST(BlockHeader, EachCaseAsZlibJudgesIt) {
    for (const HeaderCase& c : HeaderCases()) {
        SCOPED_TRACE(c.What);
        // At each bit of a byte: a fixed-code block of 0 to 7 literals of
        // nine bits first.
        for (int shift = 0; shift < 8; ++shift) {
            BitWriter w;
            FixedBlock(w, false, Bytes(size_t(shift), 200));
            const uint64_t bit = 3 + 9 * uint64_t(shift) + 7;
            c.Write(w);
            const Bytes data = w.Done();
            std::string message;
            const bool accepted = ZlibAcceptsHeader(data, data.size(), bit, message);
            // The case is what it says (zlib is the oracle).
            ASSERT_EQ(message, c.ZlibMessage);
            ASSERT_EQ(accepted, *c.ZlibMessage == '\0');
            EXPECT_EQ(BlockHeaderAccepted(data.data(), int64_t(data.size()), bit), accepted);
            ExpectHeaderVerdictsOfZlib(data, bit);
            // Through the inflater: zlib's verdict and bytes, whole and in
            // slices.
            for (uint32_t seed : {1u, 77u, 0xDEADBEEFu}) {
                Bytes control(4);
                std::memcpy(control.data(), &seed, 4);
                control.insert(control.end(), data.begin(), data.end());
                EXPECT_EQ(testsupport::InflateDifference(control.data(), control.size()), "") << "seed " << seed;
            }
        }
    }
}

// The headers zlib's own deflate writes (every kind of code-length run),
// and the same with a bit or two flipped: the check's verdict is zlib's.
TEST(BlockHeader, ZlibsHeadersAndFlippedBitsAsZlibJudgesThem) {
    std::mt19937 random(7);
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 300; ++round) {
        Bytes raw(size_t(200 + random() % 3000));
        const int alphabet = 2 + int(random() % 255);
        for (uint8_t& b : raw) b = uint8_t(random() % uint32_t(alphabet) * (random() % 4 ? 1 : 3));
        const Bytes zlib = testsupport::Compress(raw, 1 + int(round % 9));
        Bytes data(zlib.begin() + 2, zlib.end() - 4);
        if (round % 3) {
            const size_t span = std::min<size_t>(data.size(), 80) * 8;
            for (int flips = 1 + int(random() % 2); flips > 0; --flips) {
                const size_t bit = random() % span;
                data[bit / 8] ^= uint8_t(1u << (bit % 8));
            }
        }
        std::string message;
        (ZlibAcceptsHeader(data, data.size(), 0, message) ? accepted : rejected)++;
        ExpectHeaderVerdictsOfZlib(data, 0);
    }
    // Both verdicts are well exercised.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(rejected, 50);
}

// ---------------------------------------------------------------- images
// An 8-bit grey image of 10 x 20 whose image data is a stored block of nine
// whole scanlines, then a block whose literal/length code zlib rejects
// (ISA-L alone would inflate it into more rows).
TEST(IsalInflate, ImageWithACodeSetZlibRejects) {
    Bytes rows;
    for (int y = 0; y < 9; ++y) {
        rows.push_back(0);
        for (int x = 0; x < 10; ++x) rows.push_back(uint8_t(10 * y + x));
    }
    BitWriter w;
    StoredBlock(w, false, rows);
    std::vector<Symbol> body(11 * 11, Symbol{'A'});
    body.push_back({256});
    DynamicBlock(w, true, Lengths(257, {{'A', 2}, {256, 2}}), Lengths(1, {{0, 1}}), body);
    Bytes zlib = {0x78, 0x01};
    const Bytes deflate = w.Done();
    zlib.insert(zlib.end(), deflate.begin(), deflate.end());
    const Bytes file = testsupport::PngBuilder().Ihdr(10, 20, 8, 0).CompressedImageData(zlib).Iend().Build();

    const int64_t saved = IsalMinimumBytes;
    for (int64_t minimum : {int64_t(0), int64_t(1) << 40}) {
        SCOPED_TRACE(minimum == 0 ? "ISA-L" : "zlib alone");
        IsalMinimumBytes = minimum;
        TPNGObject png;
        TMemoryStream stream;
        testsupport::FillStream(stream, file);
        try {
            png.ReadFromStream(&stream);
            ADD_FAILURE() << "no error";
        } catch (const EPNGZLIBError& e) {
            EXPECT_EQ(e.message(), std::string(testsupport::pngtext::Decompress) + "data error (-3)");
        }
        const TChunkIHDR* header = png.HeaderChunk();
        for (uint32_t y = 0; y < 20; ++y)
            for (uint32_t x = 0; x < 10; ++x)
                ASSERT_EQ(header->ImageRow(y)[x], y < 9 ? 10 * y + x : 0) << x << "," << y;
    }
    IsalMinimumBytes = saved;
}

// A noisy image whose zlib stream is cut into two chunks at each point near
// its end, the second chunk with a wrong CRC: where the first chunk holds
// enough for zlib to complete the image, decoding ends in it (the second is
// skipped); elsewhere the CRC fails. ISA-L must not make the decoder cross
// where zlib would not.
// Rows of `width` random samples below `values` (256: any byte), each
// behind the filter-type byte `filter`.
Bytes RandomRows(uint32_t seed, uint32_t width, uint32_t height, uint8_t filter, unsigned values) {
    std::mt19937 random(seed);
    Bytes raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(filter);
        for (uint32_t x = 0; x < width; ++x) raw.push_back(uint8_t(random() % values));
    }
    return raw;
}

// Whether zlib alone, given the first `cut` bytes of a zlib stream, gives
// at least `needed` bytes.
bool ZlibGives(const Bytes& zlib, size_t cut, size_t needed) {
    z_stream zs{};
    inflateInit(&zs);
    Bytes out(needed);
    zs.next_in = const_cast<uint8_t*>(zlib.data());
    zs.avail_in = uInt(cut);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    inflate(&zs, Z_NO_FLUSH);
    const bool gives = zs.total_out == needed;
    inflateEnd(&zs);
    return gives;
}

// For its lifetime: ISA-L inflates every image, and, where readAhead, the
// chunks after the one being inflated are read ahead wherever they can be.
class IsalEverywhere {
public:
    explicit IsalEverywhere(bool readAhead) {
        IsalMinimumBytes = 0;
        ReadAheadAlways = readAhead;
    }
    ~IsalEverywhere() {
        IsalMinimumBytes = SavedIsal_;
        ReadAheadAlways = SavedAhead_;
    }

private:
    const int64_t SavedIsal_ = IsalMinimumBytes;
    const bool SavedAhead_ = ReadAheadAlways;
};

// Reads the file; the error kind ("none", "zlib", "missing", "crc") and
// where the source was left.
std::string ReadKind(const Bytes& file, int64_t* position = nullptr, TPNGObject* into = nullptr) {
    TPNGObject own;
    TPNGObject& png = into ? *into : own;
    TMemoryStream stream;
    testsupport::FillStream(stream, file);
    std::string error = "none";
    try {
        png.ReadFromStream(&stream);
    } catch (const EPNGZLIBError&) {
        error = "zlib";
    } catch (const EPNGMissingMultipleIDAT&) {
        error = "missing";
    } catch (const EPngInvalidCRC&) {
        error = "crc";
    }
    if (position) *position = stream.Position();
    return error;
}

// An 8-bit grey PNG whose image data is the zlib stream in IDAT chunks of
// `piece` bytes up to `cut`, one chunk with the rest, with a wrong CRC
// where wrongLast, and then the chunks `after` adds; the source position
// where the data of each IDAT chunk ends.
struct ChunkedPng {
    Bytes File;
    std::vector<int64_t> DataEnds;
};
ChunkedPng ChunkedGreyPng(uint32_t width, uint32_t height, const Bytes& zlib, size_t piece, size_t cut,
                          bool wrongLast, const std::function<void(testsupport::PngBuilder&)>& after = {}) {
    testsupport::PngBuilder builder;
    builder.Ihdr(width, height, 8, 0);
    ChunkedPng png;
    auto chunk = [&](size_t from, size_t to, testsupport::Crc crc) {
        builder.Chunk("IDAT", Bytes(zlib.begin() + from, zlib.begin() + to), crc);
        png.DataEnds.push_back(int64_t(builder.Build().size()) - 4);
    };
    size_t at = 0;
    for (; at + piece < cut; at += piece) chunk(at, at + piece, testsupport::Crc::Correct);
    chunk(at, cut, testsupport::Crc::Correct);
    if (cut < zlib.size()) chunk(cut, zlib.size(), wrongLast ? testsupport::Crc::Wrong : testsupport::Crc::Correct);
    if (after) after(builder);
    png.File = builder.Iend().Build();
    return png;
}

// Reading ahead leaves errors as reading chunk by chunk raises them: a zlib
// error with the source behind the data of the chunk in which zlib alone
// meets it; a zlib stream that ends before the image does, with that
// chunk's CRC tested and the chunks after it untouched (here the next one
// has a wrong CRC, and it would be raised instead).
TEST(IsalInflate, ChunksReadAheadLeaveErrorsWhereTheyWere) {
    const uint32_t width = 200, height = 100;
    const Bytes raw = RandomRows(5, width, height, 0, 16);
    const Bytes zlib = testsupport::Compress(raw, 9);
    IsalEverywhere everywhere(true);
    std::mt19937 random(5);
    // Damaged bytes: where zlib alone fails, from every input given at once.
    int errors = 0;
    for (size_t damaged = 2100; damaged < zlib.size() - 100; damaged += 611) {
        SCOPED_TRACE(testing::Message() << "damaged at " << damaged);
        Bytes bad = zlib;
        for (size_t i = damaged; i < damaged + 8; ++i) bad[i] = uint8_t(random());
        // Raw, as the image data is inflated: the Adler-32 trailer is never
        // examined.
        z_stream zs{};
        inflateInit2(&zs, -15);
        Bytes out(raw.size());
        zs.next_in = bad.data() + 2;
        zs.avail_in = uInt(bad.size() - 2);
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        // (An error in the bits after the image's last byte is never met.)
        if (inflate(&zs, Z_NO_FLUSH) != Z_DATA_ERROR || zs.total_out == raw.size()) {
            inflateEnd(&zs);
            continue;
        }
        const size_t pulled = size_t(zs.next_in - bad.data());
        inflateEnd(&zs);
        ++errors;
        const ChunkedPng png = ChunkedGreyPng(width, height, bad, 1000, bad.size(), false);
        int64_t position = 0;
        ASSERT_EQ(ReadKind(png.File, &position), "zlib");
        EXPECT_EQ(position, png.DataEnds[(pulled - 1) / 1000]);
    }
    EXPECT_GT(errors, 3);
    // The stream of the first half of the rows, in an image of all of them.
    const Bytes half = testsupport::Compress(Bytes(raw.begin(), raw.begin() + raw.size() / 2), 9);
    const ChunkedPng png = ChunkedGreyPng(width, height, half, 1000, half.size(), false, [](testsupport::PngBuilder& b) {
        b.Chunk("IDAT", Bytes(500, 7), testsupport::Crc::Wrong);
    });
    int64_t position = 0;
    EXPECT_EQ(ReadKind(png.File, &position), "missing");
    EXPECT_EQ(position, png.DataEnds.back() + 4);  // behind its CRC
}

// The chunks after the one being inflated are read ahead, and given back
// where the image is complete without them. Here the image data goes on in
// the zlib stream after the image's last byte with a match of the longest
// codes (length 258 from 30,000 bytes back), which the inflater may take
// beyond the image's end: a chunk ending within those bits was not needed.
// The stream is cut into chunks of 1,000 bytes, then at `cut`; the chunk
// after the cut has a wrong CRC, raised where zlib alone needs that chunk.
TEST(IsalInflate, ChunksReadAheadAreGivenBackWhereTheImageEnds) {
    const uint32_t width = 200, height = 200;
    const Bytes raw = RandomRows(11, width, height, 0, 256);
    Bytes data = raw;
    data.insert(data.end(), raw.end() - 30000, raw.end() - 30000 + 258);
    const Bytes zlib = testsupport::Compress(data, 9);
    IsalEverywhere everywhere(true);
    int completeInFirst = 0;
    for (size_t cut = zlib.size() - 60; cut < zlib.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut " << cut << " of " << zlib.size());
        const bool firstHoldsAll = ZlibGives(zlib, cut, raw.size());
        completeInFirst += firstHoldsAll;
        const ChunkedPng png = ChunkedGreyPng(width, height, zlib, 1000, cut, true, [](testsupport::PngBuilder& b) {
            b.Chunk("tEXt", {'k', 0, 'v'});
        });
        TPNGObject image;
        ASSERT_EQ(ReadKind(png.File, nullptr, &image), firstHoldsAll ? "none" : "crc");
        if (firstHoldsAll) {
            EXPECT_EQ(image.ChunkList->ItemCount(), 4u);  // IHDR, IDAT, tEXt, IEND
        }
    }
    EXPECT_GT(completeInFirst, 0);
    EXPECT_LT(completeInFirst, 60);
}

TEST(IsalInflate, DecodingEndsWhereZlibCompletesTheImage) {
    const uint32_t width = 64, height = 64;
    const Bytes raw = RandomRows(3, width, height, 1, 5);
    const Bytes zlib = testsupport::Compress(raw, 9);
    IsalEverywhere everywhere(ReadAheadAlways);  // as the test program runs
    int completeInFirst = 0;
    for (size_t cut = zlib.size() - 40; cut < zlib.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut " << cut);
        const bool firstHoldsAll = ZlibGives(zlib, cut, raw.size());
        completeInFirst += firstHoldsAll;
        const ChunkedPng png = ChunkedGreyPng(width, height, zlib, cut, cut, true);
        EXPECT_EQ(ReadKind(png.File), firstHoldsAll ? "none" : "crc");
    }
    EXPECT_GT(completeInFirst, 0);
    EXPECT_LT(completeInFirst, 40);
}

}  // namespace
