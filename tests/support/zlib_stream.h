// zlib streams made and read by zlib itself, independently of the component.
#pragma once

#include "support/bytes.h"

namespace testsupport {

// The zlib stream of the bytes (level as for deflateInit: window 32 KiB,
// memory level 8, the default strategy).
Bytes Compress(const Bytes& raw, int level = 6);

// A raw deflate stream (no zlib header) of the bytes, with the given level
// and strategy (0: zlib's default; window 32 KiB, memory level 8).
// flushEvery > 0 ends a block every so many bytes of input with
// Z_PARTIAL_FLUSH, which adds an empty fixed-code block and keeps the
// history, so matches reach back across blocks.
Bytes DeflateRaw(const Bytes& raw, int level, int strategy = 0, size_t flushEvery = 0);

// Inflates one complete zlib stream; false when the bytes are not exactly
// one (cut short, damaged, or followed by more bytes).
bool InflateAll(const Bytes& zlibStream, Bytes& raw);

// One inflate call with `flush` on a raw deflate stream (no zlib header),
// with room for `room` bytes of output: zlib's code, the output up to where
// it stopped, and whether it took every byte of the stream.
int InflateRaw(const Bytes& stream, size_t room, int flush, Bytes& out, bool* usedUp = nullptr);

// How many bytes zlib gives from the start of a stream (cut short or not),
// with all the output room it wants.
size_t InflatedLength(const Bytes& zlibStart);

}  // namespace testsupport
