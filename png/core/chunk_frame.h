// Reading and writing chunk frames: shared by the chunk base, the reading
// loop, the image data reader and the IDAT writer.
#pragma once

#include <cstdint>

#include "toolkit/classes.h"

// Reads count bytes, going on after short reads; fewer only where the
// stream ends. Returns the count read.
inline int64_t ReadFully(TStream* stream, void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        const int64_t got = stream->Read(static_cast<uint8_t*>(buffer) + done, count - done);
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// Writes one chunk frame: length, type, data, CRC over type and data.
void WriteChunkFrame(TStream* stream, const uint8_t type[4], const uint8_t* data, uint32_t length);
