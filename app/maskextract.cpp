// The alpha mask of a PNG image, written row by row from its alpha plane.
#include "app/maskextract.h"

#include <cstdint>

const char* const SNoAlphaChannel =
    "The image has no alpha channel (PNG colour type %d); only grey with alpha (colour type 4) and "
    "RGB with alpha (colour type 6) images give a mask.";

void SpreadGreyRow(const uint8_t* grey, int width, uint8_t* bgr) {
    for (int x = 0; x < width; ++x, bgr += 3) {
        const uint8_t g = grey[x];
        bgr[0] = g;
        bgr[1] = g;
        bgr[2] = g;
    }
}

bool ExtractAlphaMask(TPNGObject* source, TBitmap* work, TBitmap* mask) {
    // A header whose read failed owns no pixels: there is no alpha plane to read.
    if (source->HasHeader() && !source->HeaderChunk()->HasStorage())
        throw EPNGHeaderNotPresent(EPngNoValidHeaderText);

    // Raises the conversion error for an empty image; the copy itself is
    // overwritten below.
    work->Assign(source);

    uint8_t colorType = source->HeaderChunk()->ColorType;
    if (!HasAlphaChannel(colorType)) return false;

    int width = source->PixelWidth();
    int height = source->PixelHeight();
    mask->SetWidth(width);
    mask->SetHeight(height);
    mask->SetPixelFormat(pf24bit);
    work->SetHeight(height);
    work->SetWidth(width);
    work->SetPixelFormat(pf24bit);

    for (int y = 0; y < height; ++y) {
        const uint8_t* alpha = source->AlphaRow(y);
        if (alpha == nullptr) throw EPNGHeaderNotPresent(EPngNoValidHeaderText);
        SpreadGreyRow(alpha, width, static_cast<uint8_t*>(work->ScanLine(y)));
    }

    TCanvas* target = mask->Canvas();
    target->CopyMode = SRCCOPY;
    target->CopyRect(target->ClipRect(), work->Canvas(), work->Canvas()->ClipRect());
    return true;
}
