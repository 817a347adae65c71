// zlib streams made and read by zlib itself, independently of the component.
#pragma once

#include "support/bytes.h"

namespace testsupport {

// The zlib stream of the bytes (level as for deflateInit: window 32 KiB,
// memory level 8, the default strategy).
Bytes Compress(const Bytes& raw, int level = 6);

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
