/*
 * Works out with libpng what a PNG should look like when shown: its colours, its alpha and which
 * pixels are fully transparent. ShowImage decodes the file twice, once with the samples as stored
 * for the transparency rules and once as RGBA for the colours, which then go through a gamma
 * table. TransparencyDifference holds such a result against another file.
 */
#include "support/shown_image.h"

#include <algorithm>
#include <sstream>

#include "support/libpng_compare.h"
#include "support/libpng_reader.h"

namespace testsupport {

namespace {

// A sample of the bit depth as an 8-bit level: the high byte of 16-bit
// samples, sub-byte samples spread over 0 to 255 as the standard scales them.
uint8_t Level(uint16_t sample, int depth) {
    if (depth == 16) return uint8_t(sample >> 8);
    if (depth == 8) return uint8_t(sample);
    const unsigned top = (1u << depth) - 1;
    // For depth 2, top is 3 and sample 2 becomes 2 * 255 / 3 = 170.
    return uint8_t((sample & top) * 255 / top);
}

TTransparencyKind KindOf(const LibpngImage& image) {
    switch (image.ColorType) {
        case 4:
        case 6: return tkPerPixel;
        case 3: {
            if (image.PaletteAlpha.empty()) return tkOpaque;
            const auto below = std::count_if(image.PaletteAlpha.begin(), image.PaletteAlpha.end(),
                                             [](uint8_t a) { return a != 255; });
            const auto clear = std::count(image.PaletteAlpha.begin(), image.PaletteAlpha.end(), uint8_t(0));
            // Alphas {255, 0, 255} make a color key. Two clear entries, a single partial alpha or
            // a list of nothing but 255 count as per pixel.
            return below == 1 && clear == 1 ? tkColorKey : tkPerPixel;
        }
        default: return image.HasKeyColor ? tkColorKey : tkOpaque;
    }
}

}  // namespace

ShownImage ShowImage(const Bytes& file) {
    ShownImage shown;
    const LibpngImage stored = ReadWithLibpng(file);
    const LibpngImage rgba = ReadWithLibpng(file, LibpngRows::Rgba8);
    if (!stored.Ok || !rgba.Ok) {
        shown.Error = stored.Ok ? rgba.Error : stored.Error;
        return shown;
    }
    shown.Ok = true;
    shown.Width = stored.Width;
    shown.Height = stored.Height;
    shown.Kind = KindOf(stored);

    const GammaAtChunks gamma = GammaOf(file);
    const int type = stored.ColorType, depth = stored.BitDepth;
    // Palette colours and image samples have separate gamma tables; an indexed pixel gets its
    // colour from the palette.
    const auto& lut = type == 3 ? gamma.AtPalette : gamma.AtImageData;
    auto displayed = [&](uint8_t r, uint8_t g, uint8_t b) { return Rgb{lut[r], lut[g], lut[b]}; };

    if (type == 0 && stored.HasKeyColor) {
        const uint8_t key = Level(stored.KeyGray, depth);
        shown.Key = displayed(key, key, key);
    } else if (type == 2 && stored.HasKeyColor) {
        shown.Key = displayed(Level(stored.KeyRed, depth), Level(stored.KeyGreen, depth), Level(stored.KeyBlue, depth));
    } else if (type == 3) {
        const auto clear = std::find(stored.PaletteAlpha.begin(), stored.PaletteAlpha.end(), uint8_t(0));
        const size_t entry = size_t(clear - stored.PaletteAlpha.begin());
        // The first clear entry gives the key. The size test skips an alpha entry that has no
        // colour: entry 1 needs palette bytes 3 to 5.
        if (clear != stored.PaletteAlpha.end() && 3 * entry + 2 < stored.Palette.size()) {
            const uint8_t* color = &stored.Palette[3 * entry];
            shown.Key = displayed(color[0], color[1], color[2]);
        }
    }

    // Grey keys compare as the storage keeps grey pixels: as levels of
    // their bit depth, 16-bit ones by their high byte.
    auto grey = [depth](uint16_t sample) { return depth == 16 ? sample >> 8 : sample & ((1u << depth) - 1); };
    for (uint32_t y = 0; y < stored.Height; ++y) {
        for (uint32_t x = 0; x < stored.Width; ++x) {
            const uint8_t* p = rgba.Row(y) + 4 * x;
            shown.Colors.push_back(displayed(p[0], p[1], p[2]));
            shown.Alpha.push_back(p[3]);
            bool clear = false;
            switch (type) {
                // A 16-bit sample 0x1234 matches the key 0x12FF, since grey reduces both to 0x12.
                case 0: clear = stored.HasKeyColor && grey(stored.Sample(x, y, 0)) == grey(stored.KeyGray); break;
                case 2:
                    clear = stored.HasKeyColor;
                    for (int c = 0; c < 3; ++c) {
                        const uint16_t key = c == 0 ? stored.KeyRed : c == 1 ? stored.KeyGreen : stored.KeyBlue;
                        // Compared after the gamma table, so different levels that the table maps
                        // to one value match.
                        clear = clear && lut[Level(stored.Sample(x, y, c), depth)] == lut[Level(key, depth)];
                    }
                    break;
                case 3: {
                    const uint16_t index = stored.Sample(x, y, 0);
                    // An index past the end of the alpha list is opaque, as tRNS may be shorter
                    // than the palette.
                    clear = index < stored.PaletteAlpha.size() && stored.PaletteAlpha[index] == 0;
                    break;
                }
                // Alpha is the last channel; a 16-bit alpha of 0x00FF has level 0 and counts as
                // clear.
                default: clear = Level(stored.Sample(x, y, stored.Channels - 1), depth) == 0; break;
            }
            shown.FullyTransparent.push_back(clear);
        }
    }
    return shown;
}

std::string TransparencyDifference(const ShownImage& image, const Bytes& file) {
    const LibpngImage rgba = ReadWithLibpng(file, LibpngRows::Rgba8);
    if (!rgba.Ok) return "libpng refuses the file: " + rgba.Error;
    // Must come before the loop, which finds the image's pixels by the dimensions of the file.
    if (rgba.Width != image.Width || rgba.Height != image.Height) return "the sizes differ";
    int misses = 0;
    std::ostringstream first;
    for (uint32_t y = 0; y < rgba.Height; ++y)
        for (uint32_t x = 0; x < rgba.Width; ++x) {
            const bool clear = rgba.Row(y)[4 * x + 3] == 0;
            // misses counts each differing pixel, while the text lists the first five. Equal
            // pixels leave it alone, because && stops before the increment.
            if (clear != image.FullyTransparent[size_t(y) * image.Width + x] && misses++ < 5)
                first << "(" << x << "," << y << ") " << (clear ? "became" : "is no longer") << " transparent; ";
        }
    if (misses > 0) first << misses << " pixels in all";
    // An empty string means that no pixel differs.
    return first.str();
}

}  // namespace testsupport
