// The CRC-32 of long runs by carry-less multiplication. Internal to the PNG
// component.
#pragma once

#include <cstddef>
#include <cstdint>

// Runs the PNG standard's CRC register over count bytes (at least 64) and
// returns true; false, with crc untouched, where the processor lacks the
// instructions or the run is shorter.
bool FoldCrc(uint32_t& crc, const uint8_t* bytes, size_t count);

// The same with ISA-L's CRC-32 (the one gzip uses, the PNG standard's), which
// folds several times as many bytes at once: where the build has ISA-L and
// the SIMD switch is on; false, with crc untouched, elsewhere.
bool IsalCrc(uint32_t& crc, const uint8_t* bytes, size_t count);
