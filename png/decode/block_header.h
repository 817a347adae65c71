// A quick check of a deflate block header: whether zlib would accept it,
// without building zlib's decoding tables. Internal to the component.
//
// The image-data inflater (raw_inflater.h) lets ISA-L inflate a block only
// where zlib accepts the block's header. This check reads the header at a
// bit of the input and answers true only where zlib accepts it and the
// input holds all of it; in every other case (a header zlib rejects, one
// cut short by the end of the input) it answers false, and zlib itself
// reads the header, so that zlib's verdict stands. It gives no end of the
// header: ISA-L reads the header again itself.
//
// zlib's rules, as checked here:
// - block type 3 is rejected; a stored block's two lengths must agree;
// - a dynamic block has at most 286 literal/length and 30 distance codes;
// - the code-length code must be complete (every bit string a code);
// - a repeat of the previous length needs one, and no repeat may run past
//   the last code length;
// - the end-of-block code (literal/length symbol 256) must have a length;
// - the literal/length code and the distance code must not be
//   over-subscribed, and must be complete, except that a code of a single
//   symbol of one bit is allowed for either, and no distance code at all
//   (every distance length 0) is allowed.
#pragma once

#include <cstdint>

class TBitReader;

// A block header as read by ReadAcceptedHeader.
struct TBlockHeader {
    int Type = 0;             // 0 stored, 1 fixed codes, 2 dynamic codes
    uint32_t StoredBytes = 0; // a stored block's length
    // A dynamic block's codes: how many of each length (0 to 15) each set
    // has, and for each length 1 to 15 its symbols in ascending order (the
    // order of their codes).
    int LiteralsPerLength[16];
    int DistancesPerLength[16];
    uint16_t LiteralsByLength[16][286];
    uint16_t DistancesByLength[16][30];
};

// Reads the header of the block the reader is at (its final-block bit
// included) and answers true only where zlib accepts it and the input holds
// all of it; the reader is then at the block's first symbol (a stored
// block's first byte). Where header is given, a dynamic block's codes are
// kept in it.
bool ReadAcceptedHeader(TBitReader& in, TBlockHeader* header);

// True where zlib accepts the deflate block header that starts at bit `bit`
// (counted from the lowest bit of data[0]) of data[0, bytes) and the header
// ends within those bytes; false where zlib rejects it, or the input ends
// first.
bool BlockHeaderAccepted(const uint8_t* data, int64_t bytes, uint64_t bit);
