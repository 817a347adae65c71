/*
 * Applies and undoes the PNG scanline filters; both directions predict through Around and
 * Predictor, so they are exact inverses for the same previous row.
 */
#include "support/row_filters.h"

#include <cstdlib>

namespace testsupport {

uint8_t Paeth(int a, int b, int c) {
    // These are the distances of a, b and c from a + b - c. For a = 10, b = 20, c = 12 they are 8,
    // 2 and 6, so b is chosen; ties go to a, then to b.
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

int Predictor(uint8_t type, int a, int b, int c) {
    switch (type) {
        case 1: return a;
        case 2: return b;
        case 3: return (a + b) / 2;
        case 4: return Paeth(a, b, c);
        default: return 0;
    }
}

namespace {

// Byte i's neighbours among the raw bytes of this scanline and the previous one.
struct Neighbours {
    int a, b, c;
};
Neighbours Around(const Bytes& row, const Bytes& prev, size_t i, int pixelBytes) {
    const bool hasLeft = i >= size_t(pixelBytes);
    return {hasLeft ? row[i - pixelBytes] : 0, prev.empty() ? 0 : prev[i],
            hasLeft && !prev.empty() ? prev[i - pixelBytes] : 0};
}

}  // namespace

Bytes FilterScanline(uint8_t type, const Bytes& row, const Bytes& prev, int pixelBytes) {
    Bytes out{type};
    for (size_t i = 0; i < row.size(); ++i) {
        const Neighbours n = Around(row, prev, i, pixelBytes);
        // The difference wraps modulo 256: 5 - 10 is stored as 251, and 251 + 10 restores 5.
        out.push_back(uint8_t(row[i] - Predictor(type, n.a, n.b, n.c)));
    }
    return out;
}

Bytes UnfilterScanline(uint8_t type, const Bytes& filtered, const Bytes& prev, int pixelBytes) {
    Bytes row = filtered;
    for (size_t i = 0; i < row.size(); ++i) {
        const Neighbours n = Around(row, prev, i, pixelBytes);  // left: already restored
        row[i] = uint8_t(row[i] + Predictor(type, n.a, n.b, n.c));
    }
    return row;
}

}  // namespace testsupport
