// Inflates one deflate block whole, where it is all in hand. Internal to the
// component.
//
// The image-data inflater (raw_inflater.h) hands the blocks of small images
// here: their streams are short, and building ISA-L's large decoding tables
// for a block of a few hundred symbols costs more than inflating it. The
// block's header is read with zlib's rules (block_header.h) while its
// tables are built, so the header is read once.
//
// It answers all or nothing: true only where zlib accepts the header, the
// block ends within the input, its output fits the room, every symbol and
// distance is valid and no match reaches back before the output. In every
// other case it answers false, having perhaps written anywhere in the room,
// and the caller inflates the block another way (zlib's verdict stands for
// any error).
#pragma once

#include <cstdint>

struct TWholeBlock {
    int32_t Produced = 0;  // bytes written
    uint64_t EndBit = 0;   // the bit after the block's last
    bool Final = false;    // the block's final-block bit
};

// Inflates the block at bit `bit` of input[0, inputBytes) into out[0,
// room); matches may reach back `behind` bytes before out (the output
// before it, contiguous). Matches are copied in steps of 8 bytes, so even
// on success up to 7 bytes of the room after the output may be written.
bool InflateWholeBlock(const uint8_t* input, int64_t inputBytes, uint64_t bit, uint8_t* out, int32_t room,
                       int32_t behind, TWholeBlock& block);
