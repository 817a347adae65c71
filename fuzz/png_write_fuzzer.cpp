// libFuzzer harness for the write path: the input chooses an image and the
// writer's settings (WriteRoundTrip), the image is written and read back by
// the component and by libpng. A round trip that does not hold is a finding,
// reported and ended by abort(), as are crashes and sanitizer reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/write_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string finding = testsupport::WriteRoundTrip(data, size, false);
    if (!finding.empty()) {
        std::fprintf(stderr, "write round trip: %s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
