// Inflates deflate blocks with the component's own loop. Internal to the
// component.
//
// The image-data inflater (raw_inflater.h) hands blocks here in two cases:
// - the blocks of small images, whole (InflateWholeBlock): their streams
//   are short, and building ISA-L's large decoding tables for a block of a
//   few hundred symbols costs more than inflating it;
// - the blocks of images of 16-bit samples, in steps as the input comes
//   (TBlockInflater): their literals have long codes, on which this loop is
//   faster than ISA-L's.
//
// A block's header is read with zlib's rules (block_header.h) while its
// tables are built (block_tables.h), so the header is read once. The loop
// takes only what zlib accepts the same way: a symbol or distance zlib
// rejects, or a match reaching back before the output it is given, stops
// it (refused), and the caller has zlib inflate the block to have zlib's
// verdict. It decodes a symbol only once all of its bits are in the input,
// as zlib does, so at any end of the input its output is zlib's.
#pragma once

#include <cstdint>

#include "png/decode/block_tables.h"

class TBlockInflater {
public:
    enum TStop {
        bsEnded,      // the block has ended: Bit() is the bit after it
        bsNeedInput,  // the next symbol is not all in the input
        bsNeedRoom,   // the next symbol's output does not fit the room
        bsRefused     // something zlib would reject, or a match too far back
    };

    // Reads the header of the block at bit `bit` of input[0, bytes) and
    // builds its tables, with a literal/length root of literalRoot bits.
    // False where zlib rejects the header or the input does not hold all of
    // it.
    bool Start(const uint8_t* input, int64_t bytes, uint64_t bit, int literalRoot);
    // Inflates the block on from where it got to, into out[0, room), as far
    // as the whole symbols of input[0, bytes) go; matches may reach back
    // `behind` bytes before out (the output before it, contiguous).
    // produced counts the bytes written. Matches are copied in steps of 8
    // bytes, so up to 7 bytes of the room after the output may be written.
    TStop Inflate(const uint8_t* input, int64_t bytes, uint8_t* out, int32_t room, int32_t behind,
                  int32_t& produced);
    // The bit the block has got to (counted as Start's bit).
    uint64_t Bit() const { return Bit_; }
    // The block's final-block bit.
    bool Final() const { return Final_; }
    // The input's first bytes have been dropped: `bits` less before Bit().
    void DropInput(uint64_t bits) { Bit_ -= bits; }

private:
    TBlockTables Tables_;
    const TBlockTables* Codes_ = nullptr;  // Tables_, or the fixed codes'
    uint64_t Bit_ = 0;
    uint32_t StoredLeft_ = 0;  // a stored block's bytes still to come
    int Type_ = 0;             // 0 stored, 1 fixed codes, 2 dynamic codes
    bool Final_ = false;
};

struct TWholeBlock {
    int32_t Produced = 0;  // bytes written
    uint64_t EndBit = 0;   // the bit after the block's last
    bool Final = false;    // the block's final-block bit
};

// Inflates the block at bit `bit` of input[0, inputBytes) into out[0,
// room), all or nothing: true only where the block ends within the input,
// its output fits the room and nothing is refused (see TBlockInflater);
// matches may reach back `behind` bytes before out. Otherwise false, having
// perhaps written anywhere in the room.
bool InflateWholeBlock(const uint8_t* input, int64_t inputBytes, uint64_t bit, uint8_t* out, int32_t room,
                       int32_t behind, TWholeBlock& block);
