// libFuzzer harness: reads arbitrary bytes as a PNG and, whatever the read
// left in the object, does what a user's actions reach (ExerciseImage: the
// three drawing paths, conversion to a bitmap, every pixel and row, writing
// and reading back, copying) and extracts the mask. Errors of the component
// and the toolkit are expected answers; anything else (a crash, a sanitizer
// report, a leak, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "app/maskextract.h"
#include "png/decode/inflate_ahead.h"
#include "png/pngimage.h"
#include "png/pngzlib.h"
#include "support/exercise_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs of odd length have their image data inflated ahead on a worker
    // thread however small it is, those of even length as a user's would be;
    // independently, half of them have their IDAT chunks read ahead wherever
    // ISA-L inflates.
    InflateAheadAlways = size % 2 != 0;
    ReadAheadAlways = size % 4 >= 2;
    TCustomMemoryStream stream(data, int64_t(size));
    TPNGObject png;
    try {
        png.ReadFromStream(&stream);
    } catch (const Exception&) {
    }
    testsupport::ExerciseImage(png);
    try {
        TBitmap work, mask;
        ExtractAlphaMask(&png, &work, &mask);
    } catch (const Exception&) {
    }
    return 0;
}
