// Building the decoding tables of deflate blocks (see block_tables.h).
#include "png/decode/block_tables.h"

#include <cstddef>
#include <cstring>

#include "png/decode/block_header.h"

namespace {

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
        for (uint32_t s = 0; s < 256; ++s) LiteralLength[s] = TableEntry(ekLiteral, s);
        LiteralLength[256] = TableEntry(ekEndOfBlock);
        for (int s = 257; s < 286; ++s) LiteralLength[s] = TableEntry(ekLength, LengthBase[s - 257], LengthExtra[s - 257]);
        LiteralLength[286] = LiteralLength[287] = TableEntry(ekInvalid);
        for (int s = 0; s < 30; ++s) Distance[s] = TableEntry(ekDistance, DistanceBase[s], s < 4 ? 0 : uint32_t(s / 2 - 1));
        Distance[30] = Distance[31] = TableEntry(ekInvalid);
    }
};
constexpr TSymbols Symbols;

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
        for (int i = 0; i < (1 << root); ++i) table[i] = TableEntry(ekInvalid) | 1;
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
            table[low] = TableEntry(ekSubtable, uint32_t(current - table), uint32_t(bits)) | uint32_t(root);
        }
    }
}

constexpr int LiteralTableSize = sizeof(TBlockTables::LiteralLength) / sizeof(uint32_t);
constexpr int DistanceTableSize = sizeof(TBlockTables::Distance) / sizeof(uint32_t);

TBlockTables MakeFixedTables(int literalRoot) {
    TBlockTables tables;
    tables.LiteralRoot = literalRoot;
    // Literals/lengths 0-143 of 8 bits, 144-255 of 9, 256-279 of 7, 280-287
    // of 8; distances all of 5 bits.
    uint16_t literals[16][288], distances[16][32];
    int literalsPerLength[16] = {}, distancesPerLength[16] = {};
    for (int s = 0; s < 288; ++s) {
        const int length = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals[length][literalsPerLength[length]++] = uint16_t(s);
    }
    for (int s = 0; s < 32; ++s) distances[5][distancesPerLength[5]++] = uint16_t(s);
    BuildTable(tables.LiteralLength, LiteralTableSize, &literals[0][0], 288, literalsPerLength, literalRoot,
               Symbols.LiteralLength);
    BuildTable(tables.Distance, DistanceTableSize, &distances[0][0], 32, distancesPerLength, DistanceRoot,
               Symbols.Distance);
    return tables;
}

}  // namespace

bool BuildBlockTables(const TBlockHeader& header, int literalRoot, TBlockTables& tables) {
    tables.LiteralRoot = literalRoot;
    return BuildTable(tables.LiteralLength, LiteralTableSize, &header.LiteralsByLength[0][0], 286,
                      header.LiteralsPerLength, literalRoot, Symbols.LiteralLength) &&
           BuildTable(tables.Distance, DistanceTableSize, &header.DistancesByLength[0][0], 30,
                      header.DistancesPerLength, DistanceRoot, Symbols.Distance);
}

const TBlockTables& FixedBlockTables(int literalRoot) {
    static const TBlockTables shortRoot = MakeFixedTables(ShortBlockRoot);
    static const TBlockTables longRoot = MakeFixedTables(LongBlockRoot);
    return literalRoot == LongBlockRoot ? longRoot : shortRoot;
}
