// Reading and writing rows of pixels in every DIB format, and the standard
// colour tables.
#include "gdi/pixels.h"

#include <cstring>

namespace gdi {

namespace {

// Converts between packed pixel rows and arrays holding one 32-bit raw value per pixel. GatherRow
// unpacks chosen columns, WriteRun packs a contiguous run, and both find the row through view.Row,
// which settles the orientation. Neither checks coordinates, so callers must clip first. Alongside
// them, NearestIndex matches a colour to a table entry and StandardTable supplies the fixed
// tables.
inline Rgb Expand555(uint32_t v) {
    uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Drops the low three bits of each channel, which undoes Expand555 exactly: 17 widens to 140, and
// 140 >> 3 is 17 again. Bit 15 stays 0.
inline uint32_t Pack555(Rgb c) {
    return (((c >> 19) & 31) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31);
}

std::vector<Rgb> MakeTable1() { return {0x000000, 0xFFFFFF}; }

std::vector<Rgb> MakeTable4() {
    // The 16 colours of VGA in the order of the Windows default 4-bit table.
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
}

std::vector<Rgb> MakeTable8() {
    // The 16 VGA colours, a 6×6×6 colour cube and 24 greys between its steps.
    std::vector<Rgb> table = MakeTable4();
    // Blue varies fastest, so a cube colour sits at index 16 + 36r + 6g + b; the step of 51 makes
    // level 5 exactly 255.
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b) table.push_back((r * 51) << 16 | (g * 51) << 8 | (b * 51));
    // Greys run from 8 to 238 at indices 232 to 255, bringing the table to 16 + 216 + 24 = 256
    // entries.
    for (uint32_t i = 0; i < 24; ++i) {
        uint32_t v = 8 + 10 * i;
        table.push_back(v << 16 | v << 8 | v);
    }
    return table;
}

}  // namespace

// Linear search; the squared distance is at most 3 × 255 × 255 = 195075, so int suffices. An empty
// table yields 0, which is then not a valid index.
int NearestIndex(const Rgb* table, int count, Rgb colour) {
    const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
    int best = 0;
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < count; ++i) {
        const int dr = int((table[i] >> 16) & 0xFF) - r;
        const int dg = int((table[i] >> 8) & 0xFF) - g;
        const int db = int(table[i] & 0xFF) - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0) break;
        }
    }
    return best;
}

// The tables are built once, on the first call, and callers get a reference that stays valid until
// exit. Other bit counts get an empty table.
const std::vector<Rgb>& StandardTable(int bitCount) {
    static const std::vector<Rgb> table1 = MakeTable1();
    static const std::vector<Rgb> table4 = MakeTable4();
    static const std::vector<Rgb> table8 = MakeTable8();
    static const std::vector<Rgb> none;
    switch (bitCount) {
    case 1: return table1;
    case 4: return table4;
    case 8: return table8;
    default: return none;
    }
}

// xs may repeat columns or run backwards, which is how Transfer's scaling and mirroring reach this
// level; out needs room for n values.
void GatherRow(const PixelView& view, int y, const int* xs, int n, uint32_t* out) {
    const uint8_t* row = view.Row(y);
    switch (view.bitCount) {
    case 1:
        // The leftmost pixel is the top bit: column 10 is in byte 1, shifted down by 5.
        for (int i = 0; i < n; ++i) out[i] = (row[xs[i] >> 3] >> (7 - (xs[i] & 7))) & 1;
        break;
    case 4:
        for (int i = 0; i < n; ++i) out[i] = (row[xs[i] >> 1] >> ((xs[i] & 1) ? 0 : 4)) & 15;
        break;
    case 8:
        for (int i = 0; i < n; ++i) out[i] = row[xs[i]];
        break;
    case 16:
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + int64_t(xs[i]) * 2;
            out[i] = Expand555(p[0] | (uint32_t(p[1]) << 8));
        }
        break;
    case 24:
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + int64_t(xs[i]) * 3;
            out[i] = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }
        break;
    case 32:
        for (int i = 0; i < n; ++i) {
            const uint8_t* p = row + int64_t(xs[i]) * 4;
            out[i] = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }
        break;
    default:
        // Zeros keep out defined for a bit count with no layout here.
        std::memset(out, 0, sizeof(uint32_t) * size_t(n));
        break;
    }
}

void WriteRun(const PixelView& view, int y, int x0, int n, const uint32_t* values) {
    uint8_t* row = view.Row(y);
    switch (view.bitCount) {
    case 1:
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            // Only this pixel's bit changes; the other seven may belong to columns outside the
            // run.
            row[x >> 3] = (values[i] & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
        }
        break;
    case 4:
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            uint8_t& byte = row[x >> 1];
            byte = (x & 1) ? uint8_t((byte & 0xF0) | (values[i] & 15))
                           : uint8_t((byte & 0x0F) | ((values[i] & 15) << 4));
        }
        break;
    case 8:
        for (int i = 0; i < n; ++i) row[x0 + i] = uint8_t(values[i]);
        break;
    case 16:
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + int64_t(x0 + i) * 2;
            const uint32_t v = Pack555(values[i]);
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
        }
        break;
    case 24:
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + int64_t(x0 + i) * 3;
            p[0] = uint8_t(values[i]);
            p[1] = uint8_t(values[i] >> 8);
            p[2] = uint8_t(values[i] >> 16);
        }
        break;
    case 32:
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + int64_t(x0 + i) * 4;
            p[0] = uint8_t(values[i]);
            p[1] = uint8_t(values[i] >> 8);
            p[2] = uint8_t(values[i] >> 16);
            p[3] = 0;
        }
        break;
    default:
        break;
    }
}

}  // namespace gdi
