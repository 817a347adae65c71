// What an image should show, worked out from libpng's reading of the file
// and the PNG standard alone, never from the component: the colour of every
// pixel as displayed, its alpha, how the image is drawn, and which pixels a
// transparency (tRNS) chunk makes transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "png/pngimage.h"
#include "support/bytes.h"
#include "support/rgb.h"

namespace testsupport {

struct ShownImage {
    bool Ok = false;
    std::string Error;  // libpng's, when it refused the file
    uint32_t Width = 0, Height = 0;

    // How the image is drawn: alpha channels and palettes whose tRNS
    // entries are not a single fully transparent one are blended; grey and
    // RGB images with a tRNS chunk, and palettes with one fully transparent
    // entry, are drawn with a key colour; all others are opaque.
    TTransparencyKind Kind = tkOpaque;

    // Per pixel, top row first: the colour as displayed (libpng's 8-bit
    // colour, 16-bit samples cut to their high byte, through the gamma table
    // of the file's gAMA chunk) and the alpha of libpng's expansion of the
    // alpha channel or the tRNS chunk (0 for the key's pixels).
    std::vector<Rgb> Colors;
    std::vector<uint8_t> Alpha;

    // Key-colour images: the key as displayed; drawing leaves the
    // background wherever a pixel's displayed colour is the key's.
    Rgb Key;

    // The pixels the image holds as fully transparent: those of the key
    // (the image storage keeps the high byte of 16-bit samples, so pixels
    // that differ from the key only in the low byte are the key; colour
    // samples of RGB images go through the gamma table, so samples the
    // table maps to one value are alike), those of fully transparent
    // palette entries, and those whose alpha sample has a high byte of 0.
    std::vector<bool> FullyTransparent;

    Rgb ColorAt(uint32_t x, uint32_t y) const { return Colors[size_t(y) * Width + x]; }
    uint8_t AlphaAt(uint32_t x, uint32_t y) const { return Alpha[size_t(y) * Width + x]; }
    // Drawing with the key shows the background here.
    bool ShowsKey(uint32_t x, uint32_t y) const { return Kind == tkColorKey && ColorAt(x, y) == Key; }
};

ShownImage ShowImage(const Bytes& file);

// Where the file (another writing of the image) makes other pixels fully
// transparent, by libpng's expansion of its tRNS chunk or alpha channel,
// than those the image holds as such: the first few, "" when none.
std::string TransparencyDifference(const ShownImage& image, const Bytes& file);

}  // namespace testsupport
