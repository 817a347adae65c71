// The PNG standard's CRC-32 and the byte-order helpers.
#include <zlib.h>

#include "png/core/crc_fold.h"
#include "png/pngimage.h"

uint32_t CrcTable[256];
bool CrcTableReady = false;

namespace {

void FillCrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        CrcTable[i] = c;
    }
    CrcTableReady = true;
}

}  // namespace

// The table is filled once in the process, by whichever thread comes first
// (the others wait for it, as for any static initialiser); afterwards it is
// only read.
void BuildCrcTable() {
    static const bool built = (FillCrcTable(), true);
    (void)built;
}

uint32_t UpdateCrc(uint32_t crc, const uint8_t* bytes, int32_t count) {
    if (count <= 0) return crc;
    // Long runs fold 64 bytes at a time where the processor can; others go
    // through zlib's crc32, which computes the same CRC several bytes at a
    // time on the inverted register.
    if (count >= 256 && FoldCrc(crc, bytes, size_t(count))) return crc;
    if (count >= 16) return ~uint32_t(crc32(~crc & 0xFFFFFFFFu, bytes, uInt(count)));
    BuildCrcTable();  // CrcTableReady is not read here: another thread may be setting it
    for (int32_t i = 0; i < count; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t SwapBytes32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint32_t SwapBytes16(uint32_t value) { return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF); }
