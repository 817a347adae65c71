// The fuzzers' findings and a few hand-made hostile files, kept as small
// files in fuzz/regressions and each used again as its harness uses it:
//   NAME.OUTCOME.png  read; the read ends in OUTCOME, "load" (no error) or
//                     the error kind's name, and the image it leaves is
//                     then drawn, converted, read, written and copied (a
//                     crash or a sanitizer report there is the finding);
//   NAME.write        the write harness's input, whose round trip holds.
#include <gtest/gtest.h>

#include <string>

#include "png/pngimage.h"
#include "support/exercise_image.h"
#include "support/files.h"
#include "support/png_errors.h"
#include "support/temp_dir.h"
#include "support/write_round_trip.h"

using namespace testsupport;

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FuzzRegressions, EveryFileEndsAsItsNameSays) {
    const std::vector<std::string> names = EntriesOf(FUZZ_REGRESSIONS_DIR);
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes bytes = ReadBytes(std::string(FUZZ_REGRESSIONS_DIR) + "/" + name);
        if (EndsWith(name, ".write")) {
            EXPECT_EQ(WriteRoundTrip(bytes.data(), bytes.size(), false), "");  // as the fuzzer ran it
        } else if (EndsWith(name, ".png")) {
            const std::string stem = name.substr(0, name.size() - 4);
            const size_t dot = stem.rfind('.');
            ASSERT_NE(dot, std::string::npos) << "no outcome in the name";
            const std::string outcome = stem.substr(dot + 1);
            TPNGObject png;
            EXPECT_EQ(ReadError(png, bytes), outcome == "load" ? "none" : outcome);
            ExerciseImage(png);
        } else {
            ADD_FAILURE() << "neither .png nor .write";
        }
    }
}

}  // namespace
