// The tool's and the batch command's own message texts, each against the
// text written out here character for character. The tests of the
// situations that show them compare with the constants.
#include <gtest/gtest.h>

#include "app/apply_mask.h"
#include "app/batch.h"
#include "app/image_mask.h"
#include "app/maskextract.h"
#include "app/tooltexts.h"

namespace {

// Holds each message constant against a literal of its own, so that a change of wording has to be
// made in two places to pass. The table pairs a name for the failure output with the constant and
// the expected text, and one loop compares them.
TEST(ToolTexts, EveryTextAsWrittenOut) {
    // The constants are compared unformatted, so %s and %d stand in the expected texts as they
    // are, and so do the line ends. The multiplication sign is spelled as its two UTF-8 bytes, C3
    // 97.
    const struct {
        const char* Name;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"SImageHasNoAlpha", SImageHasNoAlpha, "The image has no alpha channel, so no mask was made from it."},
        {"SNoMaskToSave", SNoMaskToSave,
         "There is no mask to save yet. Load a PNG image with an alpha channel and choose \"Make Mask\" first."},
        {"SNeedsDisplay", SNeedsDisplay,
         "alphamask needs a graphical display, and none could be opened.\nTo make masks without one, use "
         "alphamask-batch FILE.png..."},
        {"SToolUsage", SToolUsage,
         "Usage: alphamask [FILE.png]\nOpens the window that extracts the alpha channel of a PNG image as a grey "
         "BMP mask,\nwith FILE.png loaded when it is given. alphamask-batch does the same without a window.\n"},
        {"SUnexpectedArgument", SUnexpectedArgument, "alphamask: unexpected argument '%s'\n"},
        {"SMaskNameTaken", SMaskNameTaken,
         "Its mask would replace the mask of \"%s\" made in this run; give the files different names or write "
         "them to different folders."},
        {"SFolderNeedsRecursive", SFolderNeedsRecursive,
         "It is a folder; give -r to make the masks of the PNG files below it."},
        {"SOpaqueImage", SOpaqueImage,
         "The image is opaque: it has neither an alpha channel nor a transparency (tRNS) chunk (PNG colour type "
         "%d)."},
        {"SNoAlphaChannel", SNoAlphaChannel,
         "The image has no alpha channel (PNG colour type %d); only grey with alpha (colour type 4) and RGB with "
         "alpha (colour type 6) images give a mask."},
        {"SMaskSizeDiffers", SMaskSizeDiffers,
         "The mask is %d \xC3\x97 %d pixels and the image %d \xC3\x97 %d; they must be of the same size."},
        {"SMaskNotAPicture", SMaskNotAPicture, "The mask is neither a BMP nor a PNG file."},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses. A mismatch does not end the loop, so one run reports each text that differs.
    for (const auto& c : cases) EXPECT_STREQ(c.Text, c.Expected) << c.Name;
}

}  // namespace
