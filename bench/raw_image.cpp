/*
 * Works in place; images of any other depth stay untouched.
 */
#include "bench/raw_image.h"

void KeepHighBytesOnly(RawImage& image) {
    if (image.BitDepth != 16) return;
    for (size_t i = 1; i < image.Pixels.size(); i += 2) image.Pixels[i] = 0;
}
