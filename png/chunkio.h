// Reading and writing chunk frames: shared by the chunk base, the reading
// loop and the IDAT writer.
#pragma once

#include <cstdint>

class TStream;

// Reads up to count bytes, going on after short reads; returns the count read.
int64_t ReadUpTo(TStream* stream, void* buffer, int64_t count);

// Writes one chunk frame: length, type, data, CRC over type and data.
void WriteChunkFrame(TStream* stream, const uint8_t type[4], const uint8_t* data, uint32_t length);
