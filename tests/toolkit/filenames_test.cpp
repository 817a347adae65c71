// File names taken apart and made absolute.
#include <gtest/gtest.h>

#include <unistd.h>

#include "toolkit/sysutils.h"

// A name is split at its last slash, which belongs to neither part. The exception is a file
// directly under the root, whose folder stays "/" instead of becoming empty.
TEST(FileNames, FolderAndNameParts) {
    struct Case {
        const char* Name;
        const char* Dir;
        const char* File;
    };
    const Case cases[] = {
        {"/home/u/pic.png", "/home/u", "pic.png"},
        {"/pic.png", "/", "pic.png"},
        {"pic.png", "", "pic.png"},
        {"sub/pic.png", "sub", "pic.png"},
        {"/home/u/", "/home/u", ""},
        {"", "", ""},
        {"/a.b/c", "/a.b", "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Dir, ExtractFileDir(c.Name)) << c.Name;
        EXPECT_EQ(c.File, ExtractFileName(c.Name)) << c.Name;
    }
}

TEST(FileNames, RelativeNamesAreMadeAbsoluteAgainstTheCurrentFolder) {
    char cwd[4096];
    // If getcwd fails, the buffer holds no usable string, so the test has to stop here.
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    std::string here = cwd;
    EXPECT_EQ(here + "/pic.png", ExpandFileName("pic.png"));
    EXPECT_EQ(here + "/sub/pic.png", ExpandFileName("sub/pic.png"));
    EXPECT_EQ("/abs/pic.png", ExpandFileName("/abs/pic.png"));
    // An empty name stays empty and does not turn into the current folder.
    EXPECT_EQ("", ExpandFileName(""));
}
