// The PNG standard's CRC-32 and the byte-order helpers.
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

// Eight bytes at a time: SliceTable[k][b] is the register after byte b
// followed by k + 1 zero bytes, starting from a zero register, so that the
// eight bytes' contributions are looked up side by side instead of one
// after another.
uint32_t SliceTable[7][256];

const uint32_t (&SliceTables())[7][256] {
    static const bool built = [] {
        BuildCrcTable();
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = CrcTable[b];
            for (int k = 0; k < 7; ++k) {
                c = CrcTable[c & 0xFF] ^ (c >> 8);
                SliceTable[k][b] = c;
            }
        }
        return true;
    }();
    (void)built;
    return SliceTable;
}

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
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
    // Runs of 256 bytes or more go through ISA-L, runs of 64 or more fold 64
    // bytes at a time, where the processor can (ISA-L's path for shorter
    // runs is slower than the folding: 45 against 27 ns for 200 bytes, the
    // eight-byte steps below 86 ns); others go eight bytes at a time, and
    // the rest byte by byte.
    if (count >= 256 && IsalCrc(crc, bytes, size_t(count))) return crc;
    if (count >= 64 && FoldCrc(crc, bytes, size_t(count))) return crc;
    // The tables are read only once built (CrcTableReady is not read here:
    // another thread may be setting it).
    const uint32_t(&slice)[7][256] = SliceTables();
    for (; count >= 8; count -= 8, bytes += 8) {
        const uint32_t low = crc ^ ReadLe32(bytes), high = ReadLe32(bytes + 4);
        crc = slice[6][low & 0xFF] ^ slice[5][(low >> 8) & 0xFF] ^ slice[4][(low >> 16) & 0xFF] ^
              slice[3][low >> 24] ^ slice[2][high & 0xFF] ^ slice[1][(high >> 8) & 0xFF] ^
              slice[0][(high >> 16) & 0xFF] ^ CrcTable[high >> 24];
    }
    for (int32_t i = 0; i < count; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t SwapBytes32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint32_t SwapBytes16(uint32_t value) { return ((value & 0xFF) << 8) | ((value >> 8) & 0xFF); }
