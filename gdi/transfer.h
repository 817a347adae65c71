// The pixel transfer behind BitBlt, StretchBlt, StretchDIBits, PatBlt,
// GetDIBits and SetDIBits: nearest-neighbour scaling, clipping to both
// surfaces, colour conversion and raster operations. Private to the gdi
// library.
#pragma once

#include "gdi/pixels.h"
#include "gdi/wingdi.h"

namespace gdi {

// The device-context colours that take part in monochrome conversions.
struct DcColours {
    Rgb sourceBackground = 0xFFFFFF;  // colour → monochrome: this colour becomes 1
    Rgb destBackground = 0xFFFFFF;    // monochrome → colour: 1 becomes this colour
    Rgb destText = 0x000000;          //                       0 becomes this one
};

// The raster operations that need no pattern (brush) are supported.
bool RopSupported(DWORD rop);
bool RopUsesSource(DWORD rop);

// Transfers the source rectangle (sx, sy, sw, sh) into the destination
// rectangle (x, y, w, h), scaling by nearest neighbour; a negative size
// mirrors. Pixels outside either surface are neither read nor written.
// src may be null when the operation does not use a source. Returns false
// for an unsupported operation.
bool Transfer(const PixelView& dst, int x, int y, int w, int h, const PixelView* src, int sx, int sy,
              int sw, int sh, DWORD rop, const DcColours& colours);

}  // namespace gdi
