// Making a complete raw deflate stream go on (see stream_join.h).
#include "png/encode/stream_join.h"

bool ContinueDeflateStream(uint8_t* stream, size_t& bytes, z_stream& inflater, uint8_t* scratch, size_t scratchBytes) {
    if (inflateReset(&inflater) != Z_OK) return false;
    inflater.next_in = stream;
    inflater.avail_in = uInt(bytes);
    // The bit where the block being inflated starts: each time inflate stops
    // at the end of a block that is not the last, the next one starts there.
    // It stops at the end of the last block too (before it would report the
    // stream's end, and drop the bits left in the last byte).
    uint64_t blockStart = 0, end = 0;
    for (;;) {
        inflater.next_out = scratch;
        inflater.avail_out = uInt(scratchBytes);
        // Z_BUF_ERROR where no progress is possible: the stream ends early.
        if (inflate(&inflater, Z_BLOCK) != Z_OK) return false;
        const uint64_t bit = uint64_t(inflater.next_in - stream) * 8 - (inflater.data_type & 7);
        // 128: stopped at the end of a block; 64: that block is the last.
        if (inflater.data_type & 128) {
            if (inflater.data_type & 64) {
                end = bit;
                break;
            }
            blockStart = bit;
        }
    }
    if (inflater.avail_in != 0 || (end + 7) / 8 != bytes) return false;

    stream[blockStart / 8] &= uint8_t(~(1u << (blockStart % 8)));
    // The empty stored block: three zero bits (not final, type 0) from the
    // end on, zero bits to the byte boundary, then LEN 0 and NLEN 0xFFFF.
    size_t at = size_t(end / 8);
    const unsigned bit = unsigned(end % 8);
    if (bit == 0) {
        stream[at++] = 0;
    } else {
        stream[at] &= uint8_t((1u << bit) - 1);
        ++at;
        if (bit > 5) stream[at++] = 0;
    }
    const uint8_t stored[4] = {0x00, 0x00, 0xFF, 0xFF};
    for (uint8_t byte : stored) stream[at++] = byte;
    bytes = at;
    return true;
}
