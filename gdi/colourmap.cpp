// Colour conversion between surfaces.
#include "gdi/colourmap.h"

#include <algorithm>

namespace gdi {

// dst is kept by reference and must outlive the mapper. For an indexed source each possible value
// is converted here, once.
ColourMapper::ColourMapper(const PixelView& src, const PixelView& dst, const DcColours& colours)
    : dst_(dst), colours_(colours) {
    if (src.Indexed()) {
        // Keeping indices matters when a table repeats a colour: a nearest-entry search would
        // merge the equal entries into one index.
        const bool sameTables = !src.monochrome && !dst.monochrome && dst.Indexed() &&
                                src.tableSize <= dst.tableSize &&
                                std::equal(src.table, src.table + src.tableSize, dst.table);
        mode_ = Mode::Lookup;
        // Sized by bit depth, not table length, so a 4-bit source has 16 slots even if its table
        // is shorter.
        lookup_.resize(size_t(1) << src.bitCount);
        for (uint32_t i = 0; i < lookup_.size(); ++i) {
            if (src.monochrome && dst.monochrome)
                lookup_[i] = i;
            else if (sameTables && int(i) < src.tableSize)
                lookup_[i] = i;
            else if (src.monochrome)
                lookup_[i] = ToDest(i ? colours.destBackground : colours.destText);
            else
                lookup_[i] = ToDest(src.ColourOfIndex(i));
        }
    } else {
        mode_ = (dst.Indexed() || dst.monochrome) ? Mode::ToDestination : Mode::Copy;
    }
}

uint32_t ColourMapper::ToDest(Rgb colour) {
    // Dropping the unused top byte also ensures that no colour equals the empty-slot key below.
    colour &= 0xFFFFFF;
    if (dst_.monochrome) return colour == (colours_.sourceBackground & 0xFFFFFF) ? 1 : 0;
    if (!dst_.Indexed()) return colour;
    if (cacheKey_.empty()) {
        cacheKey_.assign(CacheSize, 0xFFFFFFFFu);  // no colour has this key
        cacheValue_.assign(CacheSize, 0);
    }
    // The top 12 bits of the 32-bit product give a slot from 0 to 4095; colour 1 lands in 2531.
    // Colours sharing a slot simply replace each other.
    const uint32_t slot = ((colour * 2654435761u) >> 20) & (CacheSize - 1);
    if (cacheKey_[slot] != colour) {
        cacheKey_[slot] = colour;
        cacheValue_[slot] = uint32_t(NearestIndex(dst_.table, dst_.tableSize, colour));
    }
    return cacheValue_[slot];
}

void ColourMapper::Map(uint32_t* values, int n) {
    switch (mode_) {
    case Mode::Lookup:
        // Values index the table unchecked, so they must lie below 2^bitCount of the source.
        for (int i = 0; i < n; ++i) values[i] = lookup_[values[i]];
        break;
    case Mode::ToDestination:
        for (int i = 0; i < n; ++i) values[i] = ToDest(values[i]);
        break;
    case Mode::Copy:
        break;
    }
}

}  // namespace gdi
