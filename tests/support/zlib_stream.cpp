/*
 * Wraps zlib for tests: Compress and InflateAll handle zlib streams, DeflateRaw and InflateRaw
 * bare deflate data without header or checksum. The compressing functions throw on failure, while
 * the inflating ones report it in their result and leave in the output what was decoded until
 * then.
 */
#include "support/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

Bytes Compress(const Bytes& raw, int level) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), level) != Z_OK)
        throw std::runtime_error("zlib compress2 failed");
    out.resize(size);
    return out;
}

Bytes DeflateRaw(const Bytes& raw, int level, int strategy, size_t flushEvery) {
    // Negative window bits select raw deflate.
    z_stream zs = {};
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK)
        throw std::runtime_error("zlib deflateInit2 failed");
    // Each flush adds at most a few bytes, and an empty block of 10 bits.
    const size_t flushes = flushEvery ? raw.size() / flushEvery + 1 : 1;
    Bytes out(deflateBound(&zs, uLong(raw.size())) + 16 * flushes);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    size_t at = 0;
    int code;
    do {
        // Ten bytes flushed every 4 go in as 4, 4 and 2. The last piece is sent with Z_FINISH;
        // empty input gets there at once with a piece of 0 bytes.
        const size_t piece = flushEvery ? std::min(flushEvery, raw.size() - at) : raw.size() - at;
        zs.next_in = const_cast<Bytef*>(raw.data() + at);
        zs.avail_in = uInt(piece);
        at += piece;
        code = deflate(&zs, at == raw.size() ? Z_FINISH : Z_PARTIAL_FLUSH);
    } while (at < raw.size() && code == Z_OK);
    const bool ended = code == Z_STREAM_END;
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (!ended) throw std::runtime_error("zlib deflate did not end the stream");
    return out;
}

size_t InflatedLength(const Bytes& zlibStart) {
    Bytes raw;
    // The result is ignored on purpose of the count: a stream cut short still gives the length
    // decoded so far.
    InflateAll(zlibStart, raw);
    return raw.size();
}

int InflateRaw(const Bytes& stream, size_t room, int flush, Bytes& out, bool* usedUp) {
    z_stream zs = {};
    inflateInit2(&zs, -MAX_WBITS);
    out.assign(room, 0);
    zs.next_in = const_cast<Bytef*>(stream.data());
    zs.avail_in = uInt(stream.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // A single call, so the caller sees zlib's own code for this room and flush mode.
    const int code = inflate(&zs, flush);
    out.resize(zs.total_out);
    if (usedUp) *usedUp = zs.avail_in == 0;
    inflateEnd(&zs);
    return code;
}

bool InflateAll(const Bytes& zlibStream, Bytes& raw) {
    raw.clear();
    z_stream zs = {};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(zlibStream.data());
    zs.avail_in = uInt(zlibStream.size());
    uint8_t window[16384];
    int result;
    do {
        zs.next_out = window;
        zs.avail_out = sizeof window;
        result = inflate(&zs, Z_NO_FLUSH);
        raw.insert(raw.end(), window, window + (sizeof window - zs.avail_out));
    } while (result == Z_OK);
    // Input that stops early ends the loop with Z_BUF_ERROR, and bytes left after the stream's end
    // also count as failure.
    const bool ok = result == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return ok;
}

}  // namespace testsupport
