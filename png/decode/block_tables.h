// The decoding tables of a deflate block's Huffman codes, built as zlib
// builds its own: a root table indexed by the next bits of the input, and a
// subtable for the codes longer than the root under each prefix. Internal
// to the component; the block inflater (block_inflate.h) decodes with them.
#pragma once

#include <cstdint>

struct TBlockHeader;

// An entry of a decoding table: bits 0-7 the bits its code takes, 8-11 its
// extra bits (a subtable's index bits), 12-15 its kind, 16-31 its value (a
// literal, a length or distance base, a subtable's offset in the table).
// A literal's kind is 0, so `entry & 0xF000` tells a literal at once.
enum TEntryKind : uint32_t { ekLiteral, ekLength, ekEndOfBlock, ekDistance, ekSubtable, ekInvalid };

constexpr uint32_t TableEntry(TEntryKind kind, uint32_t value = 0, uint32_t extra = 0) {
    return value << 16 | uint32_t(kind) << 12 | extra << 8;
}
inline uint32_t BitsOf(uint32_t entry) { return entry & 0xFF; }
inline uint32_t ExtraOf(uint32_t entry) { return entry >> 8 & 15; }
inline uint32_t KindOf(uint32_t entry) { return entry >> 12 & 15; }
inline uint32_t ValueOf(uint32_t entry) { return entry >> 16; }
inline bool IsLiteral(uint32_t entry) { return (entry & 0xF000) == 0; }

// The root tables' index bits: the literal/length root is 9 bits for the
// short blocks of small images (less to fill per block) and 10 where long
// blocks of long codes are streamed (fewer codes go through a subtable);
// distances always 6.
constexpr int ShortBlockRoot = 9, LongBlockRoot = 10, DistanceRoot = 6;

struct TBlockTables {
    int LiteralRoot = ShortBlockRoot;
    // Room for the longest tables a code set can need with these roots
    // (zlib's bounds: 1,334 literal/length entries for a 10-bit root, 592
    // distance entries for a 6-bit root).
    uint32_t LiteralLength[1334];
    uint32_t Distance[592];
};

// Builds the tables of a dynamic block's codes (header as read by
// ReadAcceptedHeader, so zlib accepts them) with a literal/length root of
// literalRoot bits. False where they would outgrow the tables.
bool BuildBlockTables(const TBlockHeader& header, int literalRoot, TBlockTables& tables);

// The tables of the fixed codes, built once for each root.
const TBlockTables& FixedBlockTables(int literalRoot);
