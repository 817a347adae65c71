// The Adler-32 checksum of the zlib format, computed several bytes at a
// time where the processor allows. Internal to the PNG component.
#pragma once

#include <cstddef>
#include <cstdint>

// Adds count bytes to an Adler-32 value (1 for an empty stream).
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count);
