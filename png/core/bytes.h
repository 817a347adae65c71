// Big-endian numbers: every multi-byte number of a PNG stream (lengths,
// CRCs, header fields, 16-bit samples) and of the zlib wrapper is stored
// most significant byte first.
#pragma once

#include <cstdint>

inline uint16_t ReadBe16(const uint8_t* bytes) { return uint16_t(bytes[0] << 8 | bytes[1]); }

inline uint32_t ReadBe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

inline void WriteBe16(uint8_t* bytes, uint16_t value) {
    bytes[0] = uint8_t(value >> 8);
    bytes[1] = uint8_t(value);
}

inline void WriteBe32(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}
