// The differential check of the component's image-data inflater against
// zlib alone, shared by the fuzzer (fuzz/inflate_diff_fuzzer.cpp) and the
// regression table (tests/png/decode/isal_inflate_test.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// Input: four control bytes (they seed the input slices, the output room of
// each call and where the decoder settles), then a raw deflate stream.
// Runs the stream through the component's inflater, with ISA-L (where the
// build has it; with blocks inflated whole where they can be, and not),
// with the component's own loop in place of ISA-L, and with zlib alone,
// and through zlib's inflate directly,
// in the same input slices. Returns "" when they agree: the same bytes out,
// the same verdict (end of stream, zlib's error code, or input used up) at
// the same point, and wherever the decoder settles before reading on, the
// same output as zlib's after the same input; and every block the
// whole-block inflater gives, inflating the whole stream block by block, is
// zlib's to the bit and the byte. Otherwise says what differs.
std::string InflateDifference(const uint8_t* data, size_t size);

}  // namespace testsupport
