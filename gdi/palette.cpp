// Logical palettes.
#include <algorithm>
#include <vector>

#include "gdi/objects.h"

using namespace gdi;

// Builds palette objects from caller data and answers queries on them. CreatePalette copies the
// entries and registers the object; the lookups first resolve their handle through AsPalette and
// give up when that yields null.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
    auto* object = new GdiPalette;
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    Register(object);
    return object;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    GdiPalette* object = AsPalette(palette);
    if (!object) return CLR_INVALID;
    std::vector<Rgb> table;
    table.reserve(object->entries.size());
    // Entries become 0x00RRGGBB, the order RgbFromColorref gives the COLORREF; peFlags plays no
    // part.
    for (const PALETTEENTRY& e : object->entries)
        table.push_back((Rgb(e.peRed) << 16) | (Rgb(e.peGreen) << 8) | e.peBlue);
    return UINT(NearestIndex(table.data(), int(table.size()), RgbFromColorref(color)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    GdiPalette* object = AsPalette(palette);
    if (!object) return 0;
    const UINT size = UINT(object->entries.size());
    if (!entries) return size;
    if (start >= size) return 0;
    // start is below size here, so the subtraction cannot wrap: size 16, start 10, count 20 copies
    // 6.
    count = std::min(count, size - start);
    std::copy_n(object->entries.begin() + start, count, entries);
    return count;
}
