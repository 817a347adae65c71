// The graphic's palette: a GDI palette of the colour table of grey and
// palette images, made once and kept until the storage is made anew.
#include "png/pngimage.h"

HPALETTE TPNGObject::MakeGdiPalette() {
    TChunkIHDR* header = HeaderChunk();
    if (!header->HasStorage()) return nullptr;
    if ((header->ColorType == ctGray || header->ColorType == ctPalette) && PaletteHandle == nullptr) {
        // A LOGPALETTE of 256 entries, laid out as the variable-length record.
        struct {
            WORD Version;
            WORD EntryCount;
            PALETTEENTRY Entries[256];
        } logical = {0x300, 256, {}};
        // All 256 colour-table entries, whatever the palette's length.
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& entry = header->DibInfo.bmiColors[i];
            logical.Entries[i] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0};
        }
        PaletteHandle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
    }
    return PaletteHandle;
}
