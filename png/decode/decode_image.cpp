// The decoding drivers: the whole image in one run of scanlines, or Adam7's
// seven passes, each a reduced image whose scanlines are inflated and
// unfiltered like full ones and scattered to the pass's columns.
#include "png/decode/decode.h"
#include "png/decode/scanline_batches.h"

namespace {

// The alpha row of image row y; null for images without alpha.
uint8_t* AlphaRowOf(const TChunkIHDR* header, int32_t y) {
    return header->AlphaPlane ? header->AlphaPlane + size_t(y) * header->Width : nullptr;
}

}  // namespace

void TChunkIDAT::DecodeSequential(TScanlineBatches& scanlines) {
    TChunkIHDR* header = ImageHeader;
    const TRowCopier copier =
        SelectRowCopier(header->ColorType, header->BitDepth, IsIdentityTable(OwnerImage->GammaLut));
    if (!copier) OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);

    scanlines.BeginRows(Height);
    for (int32_t y = 0; const uint8_t* row = scanlines.Next(); ++y) {
        // An image without pixels has no storage to write to.
        if (header->ImageBits) copier(this, row + 1, header->ImageRow(uint32_t(y)), AlphaRowOf(header, y));
    }
}

void TChunkIDAT::DecodeProgressive(TScanlineBatches& scanlines) {
    TChunkIHDR* header = ImageHeader;
    const bool identityGamma = IsIdentityTable(OwnerImage->GammaLut);
    const TPassCopier copier = SelectPassCopier(header->ColorType, header->BitDepth, identityGamma);
    if (!copier) OwnerImage->Fail<EPngInvalidIHDR>(EPngUnsupportedFormatText);
    // The last pass covers every column of its rows: with whole bytes per
    // pixel, its scanlines store like those of a non-interlaced image.
    const TRowCopier fullRowCopier =
        header->BitDepth >= 8 ? SelectRowCopier(header->ColorType, header->BitDepth, identityGamma) : nullptr;

    for (int pass = 0; pass < Adam7PassCount && !scanlines.SourceEnded(); ++pass) {
        // An empty pass has no scanlines, not even filter-type bytes; every
        // pass starts against a zero row.
        ScanlineBytes = ScanlineLength(PassWidth(pass, Width), header->ColorType, header->BitDepth);
        if (ScanlineBytes == 0) continue;
        scanlines.BeginRows(PassHeight(pass, Height));
        const TRowCopier rowCopier = PassColumnStep[pass] == 1 ? fullRowCopier : nullptr;
        for (int32_t y = PassRowStart[pass]; const uint8_t* row = scanlines.Next(); y += PassRowStep[pass]) {
            if (!header->ImageBits) continue;
            uint8_t* dest = header->ImageRow(uint32_t(y));
            if (rowCopier)
                rowCopier(this, row + 1, dest, AlphaRowOf(header, y));
            else
                copier(this, pass, row + 1, dest, AlphaRowOf(header, y));
        }
    }
}
