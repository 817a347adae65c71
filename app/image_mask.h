// The mask of any transparent PNG image, row by row: 0 where a pixel is
// fully transparent, 255 where it is opaque.
//
// Images with an alpha channel (colour types 4 and 6) give their alpha
// values. Images with a tRNS chunk give what the PNG standard's expansion of
// that chunk to an alpha channel gives: indexed images the alpha of each
// palette entry (255 for entries the chunk does not list); grey and RGB
// images 0 for the pixels that equal the key colour and 255 for the others.
// 16-bit images are compared by the most significant byte of each sample,
// the only byte the image storage keeps.
#pragma once

#include <cstdint>
#include <vector>

#include "app/mask_levels.h"
#include "png/pngimage.h"

// The message for an image that has neither an alpha channel nor a tRNS
// chunk, with the colour type ("%d") filled in.
extern const char* const SOpaqueImage;

class TImageMask {
public:
    // The mask of the image, written with the levels. With alphaOnly only an
    // alpha channel counts, as in the window. Raises EInvalidGraphic (with
    // SNoAlphaChannel or SOpaqueImage) when the image gives no mask. The
    // image must outlive the mask and must have been read with its own
    // samples, no gamma applied (LoadPngSamples).
    TImageMask(const TPNGObject& image, bool alphaOnly, const TMaskLevels& levels);

    int Width() const { return Width_; }
    int Height() const { return Height_; }
    // Mask row y (0 = top): Width() bytes, valid until the next call.
    const uint8_t* Row(int y);

private:
    enum TKind { mkAlphaPlane, mkCells, mkColorKey };
    void UseTransparencyChunk(const TChunktRNS& chunk);

    const TPNGObject& Image_;
    TKind Kind_ = mkAlphaPlane;
    int Width_ = 0;
    int Height_ = 0;
    int CellBits_ = 8;        // bits per pixel of indexed storage: 1, 4 or 8
    uint8_t CellLevel_[256];  // mkCells: the level of each stored cell value
    uint8_t Key_[3] = {};     // mkColorKey: blue, green, red as stored
    uint8_t Clear_ = 0, Opaque_ = 255;  // mkColorKey: levels of key and other pixels
    TMaskLevels Levels_;
    std::vector<uint8_t> Row_;
};
