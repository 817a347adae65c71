// An image in the PNG standard's own row layout (samples big-endian, in
// file order, sub-byte values packed), as libpng reads it without any
// transformation and as an encoder takes it. libpng reads it here as it
// does for the tests (testsupport::ReadWithLibpng): an oracle, not one of
// the decoders being timed.
#pragma once

#include "support/libpng_reader.h"

using RawImage = testsupport::LibpngImage;

// What the component writes for an image it read: its storage keeps the
// high byte of each 16-bit sample, and it writes that byte followed by 0.
// Zeroes the low byte of every 16-bit sample.
void KeepHighBytesOnly(RawImage& image);
