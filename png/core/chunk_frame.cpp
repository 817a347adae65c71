// Reading and writing chunk frames.
#include "png/core/chunk_frame.h"

#include <cstring>

#include "png/core/bytes.h"
#include "png/pngimage.h"

// Emits the frame in up to three writes and computes the CRC from memory afterwards, so an empty
// chunk still gets one, taken over its type alone.
void WriteChunkFrame(TStream* stream, const uint8_t type[4], const uint8_t* data, uint32_t length) {
    uint8_t frame[8];
    WriteBe32(frame, length);
    std::memcpy(frame + 4, type, 4);
    stream->Write(frame, 8);
    if (length > 0) stream->Write(data, length);
    uint32_t crc = UpdateCrc(0xFFFFFFFFu, type, 4);
    crc = UpdateCrc(crc, data, int32_t(length)) ^ 0xFFFFFFFFu;
    uint8_t trailer[4];
    WriteBe32(trailer, crc);
    stream->Write(trailer, 4);
}
