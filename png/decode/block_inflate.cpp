// The whole-block inflater of small images' data (see block_inflate.h).
#include "png/decode/block_inflate.h"

#include <cstring>

#include "png/decode/bit_reader.h"
#include "png/decode/block_header.h"

namespace {

// An entry of a decoding table: bits 0-7 the bits its code takes, 8-11 its
// extra bits (a subtable's index bits), 12-15 its kind, 16-31 its value (a
// literal, a length or distance base, a subtable's offset in the table).
enum TKind : uint32_t { Literal, Length, EndOfBlock, Distance, Subtable, Invalid };

constexpr uint32_t Entry(TKind kind, uint32_t value = 0, uint32_t extra = 0) {
    return value << 16 | uint32_t(kind) << 12 | extra << 8;
}
inline uint32_t BitsOf(uint32_t entry) { return entry & 0xFF; }
inline uint32_t ExtraOf(uint32_t entry) { return entry >> 8 & 15; }
inline uint32_t KindOf(uint32_t entry) { return entry >> 12 & 15; }
inline uint32_t ValueOf(uint32_t entry) { return entry >> 16; }

// The lengths and distances of the deflate format's length symbols (257 to
// 285) and distance symbols (0 to 29): the least of each, and the extra
// bits that follow the symbol.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// The literal/length and distance symbols as table entries (their bits not
// yet set). Symbols 286 and 287, and distances 30 and 31, have fixed codes
// but no meaning. Built by the compiler, so ready before any static
// initialisation.
struct TSymbols {
    uint32_t LiteralLength[288] = {};
    uint32_t Distance[32] = {};
    constexpr TSymbols() {
        for (uint32_t s = 0; s < 256; ++s) LiteralLength[s] = Entry(Literal, s);
        LiteralLength[256] = Entry(EndOfBlock);
        for (int s = 257; s < 286; ++s) LiteralLength[s] = Entry(Length, LengthBase[s - 257], LengthExtra[s - 257]);
        LiteralLength[286] = LiteralLength[287] = Entry(Invalid);
        for (int s = 0; s < 30; ++s) Distance[s] = Entry(TKind::Distance, DistanceBase[s], s < 4 ? 0 : uint32_t(s / 2 - 1));
        Distance[30] = Distance[31] = Entry(Invalid);
    }
};
constexpr TSymbols Symbols;

// Index bits of the root tables, and room for the longest tables their
// code sets can need (zlib's bounds for these roots: 852 and 592 entries).
constexpr int LiteralRoot = 9, DistanceRoot = 6;
constexpr int LiteralTableSize = 852, DistanceTableSize = 592;

// Builds the table of a code set zlib accepts (complete, or a single code
// of one bit, or no code at all), given perLength[l] codes of each length l
// and, from byLength + l * stride on, the symbols of length l in ascending
// order, as zlib builds its own: a root table of `root` index bits, and a
// subtable for the codes longer than that under each prefix. False where
// the table would outgrow `size` entries.
bool BuildTable(uint32_t* table, int size, const uint16_t* byLength, int stride, const int* perLength, int root,
                const uint32_t* symbols) {
    int remaining[16];
    std::memcpy(remaining, perLength, sizeof(remaining));
    int longest = 15;
    while (longest > 0 && remaining[longest] == 0) --longest;
    int32_t left = 1;
    for (int l = 1; l < 16; ++l) left = 2 * left - remaining[l];
    // The bit strings of an incomplete code decode as invalid.
    if (left > 0)
        for (int i = 0; i < (1 << root); ++i) table[i] = Entry(Invalid) | 1;
    if (longest == 0) return true;

    const uint32_t mask = (1u << root) - 1;
    uint32_t* current = table;  // the table being filled
    int bits = root;            // its index bits
    int dropped = 0;            // the bits of the root table, once in subtables
    int used = 1 << root;
    uint32_t low = ~0u;  // the prefix of the current subtable
    uint32_t code = 0;   // the current code, its bits reversed
    int length = 1;
    while (remaining[length] == 0) ++length;
    const uint16_t* symbol = byLength + length * stride;
    for (;;) {
        const uint32_t entry = symbols[*symbol++] | uint32_t(length - dropped);
        // Every index whose low bits are the code.
        const uint32_t step = 1u << (length - dropped);
        uint32_t fill = 1u << bits;
        do {
            fill -= step;
            current[(code >> dropped) + fill] = entry;
        } while (fill != 0);
        // The next code, counted backwards in its reversed bits.
        uint32_t increment = 1u << (length - 1);
        while (code & increment) increment >>= 1;
        code = increment ? (code & (increment - 1)) + increment : 0;
        if (--remaining[length] == 0) {
            if (length == longest) return true;
            while (remaining[++length] == 0) {}
            symbol = byLength + length * stride;
        }
        if (length > root && (code & mask) != low) {
            // A subtable after the last one, just large enough for the
            // codes left under this prefix.
            dropped = root;
            current += size_t(1) << bits;
            bits = length - root;
            int32_t free = 1 << bits;
            while (bits + root < longest) {
                free -= remaining[bits + root];
                if (free <= 0) break;
                ++bits;
                free <<= 1;
            }
            used += 1 << bits;
            if (used > size) return false;
            low = code & mask;
            table[low] = Entry(Subtable, uint32_t(current - table), uint32_t(bits)) | uint32_t(root);
        }
    }
}

struct TTables {
    uint32_t LiteralLength[LiteralTableSize];
    uint32_t Distance[DistanceTableSize];
};

// The tables of the fixed codes, built once.
const TTables& FixedTables() {
    static const TTables fixed = [] {
        TTables tables;
        // Literals/lengths 0-143 of 8 bits, 144-255 of 9, 256-279 of 7,
        // 280-287 of 8; distances all of 5 bits.
        uint16_t literals[16][288], distances[16][32];
        int literalsPerLength[16] = {}, distancesPerLength[16] = {};
        for (int s = 0; s < 288; ++s) {
            const int length = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
            literals[length][literalsPerLength[length]++] = uint16_t(s);
        }
        for (int s = 0; s < 32; ++s) distances[5][distancesPerLength[5]++] = uint16_t(s);
        BuildTable(tables.LiteralLength, LiteralTableSize, &literals[0][0], 288, literalsPerLength, LiteralRoot,
                   Symbols.LiteralLength);
        BuildTable(tables.Distance, DistanceTableSize, &distances[0][0], 32, distancesPerLength, DistanceRoot,
                   Symbols.Distance);
        return tables;
    }();
    return fixed;
}

// The entry of the next code in the table with `root` index bits.
inline uint32_t NextEntry(TBitReader& in, const uint32_t* table, int root) {
    uint32_t entry = table[in.Peek(root)];
    if (KindOf(entry) == Subtable) {
        in.Drop(root);
        entry = table[ValueOf(entry) + in.Peek(int(ExtraOf(entry)))];
    }
    in.Drop(int(BitsOf(entry)));
    return entry;
}

// Copies a match of `length` bytes from `distance` bytes back; end is the
// end of the room. Where the room goes on 8 bytes past the match, the
// copy goes in steps of 8 bytes and may write up to 7 bytes beyond it
// (written again by what follows).
inline uint8_t* CopyMatch(uint8_t* out, const uint8_t* end, uint32_t distance, uint32_t length) {
    const uint8_t* from = out - distance;
    uint8_t* const stop = out + length;
    if (end - stop >= 8) {
        if (distance >= 8) {
            do {
                std::memcpy(out, from, 8);
                out += 8;
                from += 8;
            } while (out < stop);
            return stop;
        }
        if (distance == 1) {
            const uint64_t run = 0x0101010101010101u * *from;
            do {
                std::memcpy(out, &run, 8);
                out += 8;
            } while (out < stop);
            return stop;
        }
    }
    while (out < stop) *out++ = *from++;
    return stop;
}

// The symbols of a block up to its end-of-block code.
bool InflateCodes(TBitReader& reader, const TTables& tables, uint8_t*& next, uint8_t* end, const uint8_t* floor) {
    // A copy of the reader, which the compiler keeps in registers.
    TBitReader in = reader;
    uint8_t* o = next;
    for (;;) {
        // Three codes take at most 45 bits of the 56 held; a length, its
        // extra bits, a distance and its extra bits at most 48. Bits beyond
        // the input read as 0 and fail the block once taken.
        if (in.Held() < 0) return false;
        in.Fill();
        uint32_t entry = NextEntry(in, tables.LiteralLength, LiteralRoot);
        if (KindOf(entry) == Literal) {
            // Up to three literals before the next refill; one at a time
            // where the room ends sooner.
            if (end - o < 3) {
                if (o == end) return false;
                *o++ = uint8_t(ValueOf(entry));
                continue;
            }
            *o++ = uint8_t(ValueOf(entry));
            entry = NextEntry(in, tables.LiteralLength, LiteralRoot);
            if (KindOf(entry) == Literal) {
                *o++ = uint8_t(ValueOf(entry));
                entry = NextEntry(in, tables.LiteralLength, LiteralRoot);
                if (KindOf(entry) == Literal) {
                    *o++ = uint8_t(ValueOf(entry));
                    continue;
                }
            }
            if (in.Held() < 33) {
                if (in.Held() < 0) return false;
                in.Fill();
            }
        }
        if (KindOf(entry) != Length) {
            if (KindOf(entry) != EndOfBlock) return false;
            next = o;
            reader = in;
            return in.Held() >= 0;
        }
        const uint32_t length = ValueOf(entry) + in.Take(int(ExtraOf(entry)));
        const uint32_t code = NextEntry(in, tables.Distance, DistanceRoot);
        if (KindOf(code) != Distance) return false;
        const uint32_t distance = ValueOf(code) + in.Take(int(ExtraOf(code)));
        if (distance > uint32_t(o - floor) || length > uint32_t(end - o)) return false;
        o = CopyMatch(o, end, distance, length);
    }
}

}  // namespace

bool InflateWholeBlock(const uint8_t* input, int64_t inputBytes, uint64_t bit, uint8_t* out, int32_t room,
                       int32_t behind, TWholeBlock& block) {
    if (int64_t(bit / 8) >= inputBytes) return false;
    TBitReader in(input, inputBytes, bit);
    TBlockHeader header;
    if (!ReadAcceptedHeader(in, &header)) return false;
    block.Final = (input[bit / 8] >> (bit % 8)) & 1;
    uint8_t* next = out;
    if (header.Type == 0) {
        if (in.BytesLeft() < int64_t(header.StoredBytes) || int64_t(room) < int64_t(header.StoredBytes)) return false;
        const uint8_t* from = in.BytePosition();
        std::memcpy(out, from, header.StoredBytes);
        block.Produced = int32_t(header.StoredBytes);
        block.EndBit = uint64_t(from + header.StoredBytes - input) * 8;
        return true;
    }
    TTables dynamic;
    const TTables* tables = &FixedTables();
    if (header.Type == 2) {
        if (!BuildTable(dynamic.LiteralLength, LiteralTableSize, &header.LiteralsByLength[0][0], 286,
                        header.LiteralsPerLength, LiteralRoot, Symbols.LiteralLength) ||
            !BuildTable(dynamic.Distance, DistanceTableSize, &header.DistancesByLength[0][0], 30,
                        header.DistancesPerLength, DistanceRoot, Symbols.Distance))
            return false;
        tables = &dynamic;
    }
    if (!InflateCodes(in, *tables, next, out + room, out - behind)) return false;
    block.Produced = int32_t(next - out);
    block.EndBit = in.Position();
    return true;
}
