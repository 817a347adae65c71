// The window tool's own message texts.
#include "app/tooltexts.h"

// The header's extern declarations give these const pointers external linkage; without that
// include they would be private to this file.
const char* const SImageHasNoAlpha = "The image has no alpha channel, so no mask was made from it.";
const char* const SNoMaskToSave =
    "There is no mask to save yet. Load a PNG image with an alpha channel and choose \"Make Mask\" first.";
const char* const SNeedsDisplay =
    "alphamask needs a graphical display, and none could be opened.\n"
    "To make masks without one, use alphamask-batch FILE.png...";
const char* const SToolUsage =
    "Usage: alphamask [FILE.png]\n"
    "Opens the window that extracts the alpha channel of a PNG image as a grey BMP mask,\n"
    "with FILE.png loaded when it is given. alphamask-batch does the same without a window.\n";
// Goes through Format with one C string; its closing newline lets SToolUsage follow on a line of
// its own.
const char* const SUnexpectedArgument = "alphamask: unexpected argument '%s'\n";
