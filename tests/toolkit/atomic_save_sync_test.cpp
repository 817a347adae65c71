// A save that leaves the syncing to the system replaces all or nothing, as
// a durable one does.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/temp_dir.h"
#include "toolkit/classes.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The test replaces an existing file twice with ssAtomicOnly, first with a writer that finishes
// and then with one that throws partway. After both saves it reads the file and lists its
// directory.
void Put(TStream* stream, const std::string& text) { stream->WriteBuffer(text.data(), int64_t(text.size())); }

}  // namespace

TEST(AtomicSaveWithoutSync, ReplacesAllOrNothing) {
    TempDir dir;
    const std::string name = dir.File("out.bmp");
    WriteFile(name, "old");
    SaveFileAtomically(name, [](TStream* s) { Put(s, "new content"); }, ssAtomicOnly);
    EXPECT_EQ("new content", ReadFile(name));
    EXPECT_EQ(std::vector<std::string>{"out.bmp"}, dir.Entries());

    EXPECT_THROW(SaveFileAtomically(
                     name,
                     [](TStream* s) {
                         // These four bytes are written before the throw, so the earlier content
                         // survives only if the writer's stream does not write straight into
                         // out.bmp.
                         Put(s, "half");
                         throw EWriteError("disk full (simulated)");
                     },
                     ssAtomicOnly),
                 EWriteError);
    EXPECT_EQ("new content", ReadFile(name));
    // A single entry also shows that the failed save left no temporary file behind.
    EXPECT_EQ(std::vector<std::string>{"out.bmp"}, dir.Entries());
}
