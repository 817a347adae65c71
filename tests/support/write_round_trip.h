// The write path's round trip driven by arbitrary bytes (the write fuzzer's
// input). The bytes choose the writer's settings (filter types, compression
// level, Adam7, MaxIdatBytes) and an image: colour type and bit depth, a
// size up to 64 × 64 (256 × 256 now and then, and with largeImages one
// of 1 to 2.3 MiB of data about once in 256, deflated in blocks on the
// worker threads), plain or Adam7, the filter of each scanline, a
// palette, a tRNS chunk, a gAMA chunk, tEXt, zTXt and tIME chunks, and its
// samples (the input's bytes, then pseudo-random ones). The image is made
// into a PNG file here, read by the component, written with the settings,
// and the written file read back by libpng and by the component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// What went wrong, "" when the round trip holds: the component reads the
// file made here as libpng does; the written file is one libpng reads
// without a warning, with the header, colour type and interlacing expected;
// its chunks are whole with correct CRCs and the ancillary ones come back
// in place and unchanged; libpng decodes it as the component stored the
// image; it makes fully transparent exactly the pixels the image held as
// such; and the component reads it back as the same stored image.
// The write fuzzer leaves the large images out: under the sanitizers each
// takes seconds, and its mutations hit the byte that chooses them far more
// often than once in 256.
std::string WriteRoundTrip(const uint8_t* data, size_t size, bool largeImages = true);

}  // namespace testsupport
