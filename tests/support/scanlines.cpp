/*
 * Cuts inflated image data into filtered scanlines and restores them, following the geometry of
 * the Adam7 passes or of the whole image.
 */
#include "support/scanlines.h"

#include "support/adam7.h"
#include "support/color_formats.h"
#include "support/row_filters.h"

namespace testsupport {

bool SplitScanlines(const Bytes& raw, uint32_t width, uint32_t height, int colorType, int bitDepth,
                    bool adam7, std::vector<Scanline>& lines) {
    lines.clear();
    size_t at = 0;
    for (int pass = 0; pass < (adam7 ? 7 : 1); ++pass) {
        const Pass p = adam7 ? Adam7[pass] : WholeImage;
        const uint32_t w = PassExtent(width, p.Column, p.ColumnStep);
        const uint32_t h = PassExtent(height, p.Row, p.RowStep);
        if (w == 0 || h == 0) continue;
        // Rounded up to whole bytes: 10 one-bit samples take (10 + 7) / 8 = 2.
        const size_t bytes = (size_t(w) * Channels(colorType) * bitDepth + 7) / 8;
        for (uint32_t row = 0; row < h; ++row) {
            // at stays within raw.size(), so the subtraction cannot wrap; the extra byte is the
            // filter type. On failure the scanlines cut so far stay in lines.
            if (raw.size() - at < bytes + 1) return false;
            Scanline line;
            line.Pass = pass;
            line.Filter = raw[at];
            line.Data.assign(raw.begin() + long(at + 1), raw.begin() + long(at + 1 + bytes));
            lines.push_back(std::move(line));
            at += bytes + 1;
        }
    }
    // Bytes left over are a failure too.
    return at == raw.size();
}

std::vector<Bytes> UnfilterScanlines(const std::vector<Scanline>& lines, int pixelBytes) {
    std::vector<Bytes> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A new pass is a new reduced image, so the last row of the pass before must not serve its
        // prediction.
        const bool firstOfPass = i == 0 || lines[i - 1].Pass != lines[i].Pass;
        rows.push_back(UnfilterScanline(lines[i].Filter, lines[i].Data, firstOfPass ? Bytes() : rows.back(), pixelBytes));
    }
    return rows;
}

}  // namespace testsupport
