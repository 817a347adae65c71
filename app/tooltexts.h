// The window tool's own message texts.
#pragma once

// "Make Mask" on an image whose colour type has no alpha channel.
extern const char* const SImageHasNoAlpha;
// "Save Mask" before any mask was made.
extern const char* const SNoMaskToSave;
// On standard error when the window system cannot start.
extern const char* const SNeedsDisplay;
// The command line's help ("alphamask --help").
extern const char* const SToolUsage;
// On standard error, before the help, for an argument the tool does not take
// ("%s": the argument).
extern const char* const SUnexpectedArgument;
