// The pixel transfer: clipping, nearest-neighbour scaling, colour conversion
// and raster operations, row by row.
#include "gdi/transfer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <vector>

#include "gdi/colourmap.h"

namespace gdi {

namespace {

// A raster operation's code byte is its truth table over pattern, source and
// destination: bit (p·4 + s·2 + d) is the result for those input bits.
inline int RopByte(DWORD rop) { return int((rop >> 16) & 0xFF); }

// Destination coordinates dstStart, dstStart + 1, ... read source
// coordinates src[0], src[1], ...
struct AxisMap {
    int dstStart = 0;
    std::vector<int> src;
};

// Maps one axis of the destination rectangle onto the source rectangle by
// nearest neighbour (the source pixel under the centre of each destination
// pixel), keeping only destination coordinates inside [0, dstLimit) whose
// source lies inside [0, srcLimit). Returns false when none is left.
// A negative extent counts from the start pixel backwards: d, d - 1, ...,
// d + dw + 1, and mirrors the picture.
bool MapAxis(int64_t d, int64_t dw, int dstLimit, int64_t s, int64_t sw, int srcLimit, AxisMap& map) {
    bool mirror = false;
    if (dw < 0) {
        d += dw + 1;
        dw = -dw;
        mirror = !mirror;
    }
    if (sw < 0) {
        s += sw + 1;
        sw = -sw;
        mirror = !mirror;
    }
    map.src.clear();
    if (dw == 0 || sw == 0) return false;
    const int64_t first = std::max<int64_t>(0, -d);
    const int64_t last = std::min<int64_t>(dw, int64_t(dstLimit) - d);
    for (int64_t i = first; i < last; ++i) {
        int64_t offset = ((2 * i + 1) * sw) / (2 * dw);
        if (mirror) offset = sw - 1 - offset;
        const int64_t sc = s + offset;
        if (sc < 0 || sc >= srcLimit) {
            if (!map.src.empty()) break;  // the mapping is monotonic: nothing valid follows
            continue;
        }
        if (map.src.empty()) map.dstStart = int(d + i);
        map.src.push_back(int(sc));
    }
    return !map.src.empty();
}

// Combines source and destination values bit by bit by the truth table.
void ApplyRop(int ropByte, uint32_t* s, const uint32_t* d, int n, uint32_t mask) {
    const uint32_t m0 = (ropByte & 1) ? ~0u : 0;  // s = 0, d = 0
    const uint32_t m1 = (ropByte & 2) ? ~0u : 0;  // s = 0, d = 1
    const uint32_t m2 = (ropByte & 4) ? ~0u : 0;  // s = 1, d = 0
    const uint32_t m3 = (ropByte & 8) ? ~0u : 0;  // s = 1, d = 1
    for (int i = 0; i < n; ++i) {
        const uint32_t a = s[i], b = d[i];
        s[i] = ((~a & ~b & m0) | (~a & b & m1) | (a & ~b & m2) | (a & b & m3)) & mask;
    }
}

// SRCCOPY without scaling between 24- and 32-bit surfaces.
void CopyTrueColourRows(const PixelView& dst, const AxisMap& xs, const AxisMap& ys, const PixelView& src) {
    const int n = int(xs.src.size());
    const int sx = xs.src[0], dx = xs.dstStart;
    for (size_t j = 0; j < ys.src.size(); ++j) {
        const uint8_t* s = src.Row(ys.src[j]) + int64_t(sx) * (src.bitCount / 8);
        uint8_t* d = dst.Row(ys.dstStart + int(j)) + int64_t(dx) * (dst.bitCount / 8);
        if (src.bitCount == dst.bitCount) {
            std::memmove(d, s, size_t(n) * size_t(src.bitCount / 8));
        } else if (src.bitCount == 24) {
            for (int i = 0; i < n; ++i, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0;
            }
        } else {
            for (int i = 0; i < n; ++i, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
        }
    }
}

bool IsTrueColour(const PixelView& v) { return v.bitCount == 24 || v.bitCount == 32; }

}  // namespace

bool RopSupported(DWORD rop) {
    const int code = RopByte(rop);
    return (code >> 4) == (code & 15);  // the same with and without the pattern bit
}

bool RopUsesSource(DWORD rop) {
    const int code = RopByte(rop) & 15;
    return ((code >> 2) & 3) != (code & 3);
}

static bool RopUsesDestination(DWORD rop) {
    const int code = RopByte(rop) & 15;
    return ((code >> 1) & 5) != (code & 5);
}

bool Transfer(const PixelView& dst, int x, int y, int w, int h, const PixelView* src, int sx, int sy,
              int sw, int sh, DWORD rop, const DcColours& colours) {
    if (!RopSupported(rop)) return false;
    const bool usesSource = RopUsesSource(rop);
    const bool usesDest = RopUsesDestination(rop);
    if (usesSource && !src) return false;

    AxisMap xs, ys;
    if (!usesSource) {  // source coordinates are not used: map the destination onto itself
        src = nullptr;
        sx = x, sy = y, sw = w, sh = h;
    }
    const int srcWidth = src ? src->width : INT_MAX, srcHeight = src ? src->height : INT_MAX;
    if (!MapAxis(x, w, dst.width, sx, sw, srcWidth, xs) || !MapAxis(y, h, dst.height, sy, sh, srcHeight, ys))
        return true;  // everything clipped away

    // Reading from the surface being written: work from a copy of the source.
    PixelView source = src ? *src : PixelView();
    std::vector<uint8_t> copy;
    if (src && src->bits == dst.bits) {
        copy.assign(src->bits, src->bits + src->stride * src->height);
        source.bits = copy.data();
    }

    const bool unscaled = sw == w && sh == h && w > 0 && h > 0;
    if (src && RopByte(rop) == 0xCC && unscaled && IsTrueColour(source) && IsTrueColour(dst)) {
        CopyTrueColourRows(dst, xs, ys, source);
        return true;
    }

    const int n = int(xs.src.size());
    std::vector<uint32_t> values(size_t(n), 0), dest(size_t(n), 0);
    std::vector<int> destColumns(static_cast<size_t>(n));
    std::iota(destColumns.begin(), destColumns.end(), xs.dstStart);
    ColourMapper mapper(src ? source : dst, dst, colours);
    const uint32_t mask = dst.RawMask();
    for (size_t j = 0; j < ys.src.size(); ++j) {
        const int dy = ys.dstStart + int(j);
        if (src) {
            GatherRow(source, ys.src[j], xs.src.data(), n, values.data());
            mapper.Map(values.data(), n);
        }
        if (RopByte(rop) != 0xCC) {
            if (usesDest) GatherRow(dst, dy, destColumns.data(), n, dest.data());
            ApplyRop(RopByte(rop), values.data(), dest.data(), n, mask);
        }
        WriteRun(dst, dy, xs.dstStart, n, values.data());
    }
    return true;
}

}  // namespace gdi
