// Joining raw deflate streams made apart: a complete stream, whose last
// block is marked final, is made to go on, so that the blocks of another
// stream can follow it in one stream. Internal to the PNG component.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

// stream holds `bytes` bytes of exactly one complete raw deflate stream and
// has room for 5 bytes more. Clears the final-block bit of its last block
// and ends it byte-aligned with an empty stored block (as zlib's full flush
// ends a block), growing `bytes` by 1 to 5. zlib finds where the last block
// starts and where the stream ends (inflater: a raw zlib inflater, reset
// here; scratch: room for its output, any size). False, with the stream
// unchanged, when the bytes are not one complete stream.
bool ContinueDeflateStream(uint8_t* stream, size_t& bytes, z_stream& inflater, uint8_t* scratch, size_t scratchBytes);
