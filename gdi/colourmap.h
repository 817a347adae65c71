// Turning raw pixel values of one surface into raw values of another.
// Private to the gdi library.
#pragma once

#include <vector>

#include "gdi/pixels.h"
#include "gdi/transfer.h"

namespace gdi {

// Colour-table pixels are read through their table; a monochrome source
// drawn onto colour gives the destination's background colour for 1 and its
// text colour for 0; colour drawn onto a monochrome destination gives 1 for
// the source background colour and 0 for any other; a destination with a
// colour table gets the nearest entry. Identical tables keep indices as they
// are.
class ColourMapper {
public:
    ColourMapper(const PixelView& src, const PixelView& dst, const DcColours& colours);
    // Replaces n raw source values by raw destination values.
    void Map(uint32_t* values, int n);

private:
    enum class Mode { Lookup, Copy, ToDestination };
    uint32_t ToDest(Rgb colour);

    const PixelView& dst_;
    DcColours colours_;
    Mode mode_ = Mode::Copy;
    std::vector<uint32_t> lookup_;  // per source index
    // A direct-mapped cache of nearest-entry searches.
    static constexpr int CacheSize = 4096;
    std::vector<uint32_t> cacheKey_;
    std::vector<uint32_t> cacheValue_;
};

}  // namespace gdi
