// libFuzzer harness: the image decoder's inflater (ISA-L where built in, and
// zlib alone) against zlib's inflate on the same raw deflate stream, cut
// into the same input slices: any difference in the bytes out, the verdict
// or the point of failure is a finding (reported as a crash). The first four
// bytes of an input choose the slices; see tests/support/inflate_diff.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/inflate_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string difference = testsupport::InflateDifference(data, size);
    if (!difference.empty()) {
        std::fprintf(stderr, "inflate difference: %s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
