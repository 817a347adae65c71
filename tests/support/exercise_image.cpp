/*
 * Puts one image through drawing, conversion, pixel access, saving with reloading, and copying,
 * each step in its own Try. An error therefore ends only the step that raised it. The steps share
 * the object: pixels are set before the row reads, the save and the copy, so these work on the
 * changed image.
 */
#include "support/exercise_image.h"

#include <cstdint>

namespace testsupport {

namespace {

// Pixel-by-pixel work is skipped on huge images to keep the fuzzer fast;
// the row-wise paths still run on them.
constexpr int64_t MaxPixelsForPerPixelWork = 1 << 20;

// Swallows only what derives from Exception; anything else leaves ExerciseImage.
template <class Action>
void Try(Action&& action) {
    try {
        action();
    } catch (const Exception&) {
    }
}

}  // namespace

void ExerciseImage(TPNGObject& png) {
    const int32_t width = png.PixelWidth();
    const int32_t height = png.PixelHeight();
    // Widened before multiplying, since the product of two 32-bit sizes can overflow 32 bits.
    const int64_t pixels = int64_t(width) * height;

    Try([&] {
        TBitmap canvas;
        canvas.SetPixelFormat(pf24bit);
        // A width of 10 gives a canvas of 13, leaving a margin around the image drawn at (1, 1).
        // Sizes from 4096 up get 8, so drawing runs past the canvas edge.
        canvas.SetSize(width > 0 && width < 4096 ? width + 3 : 8, height > 0 && height < 4096 ? height + 3 : 8);
        TRect rect = Bounds(1, 1, width, height);
        png.RenderTo(canvas.Canvas(), rect);                       // the image's own path
        png.RenderBlended(canvas.Canvas()->Handle(), rect);        // per-pixel blending
        if (png.HasHeader() && png.HeaderChunk()->HasStorage()) {  // colour key
            TChunkIHDR* header = png.HeaderChunk();
            RenderColorKeyed(canvas.Canvas()->Handle(), header->ImageBits, header->BitmapInfo(),
                             RGB(1, 2, 3), rect);
        }
    });
    Try([&] {
        TBitmap bitmap;
        bitmap.Assign(&png);
    });
    if (pixels > 0 && pixels <= MaxPixelsForPerPixelWork) {
        Try([&] {
            uint32_t sum = 0;
            // Starts at -1 and includes height and width, so positions just outside each edge are
            // asked for too.
            for (int32_t y = -1; y <= height; ++y)
                for (int32_t x = -1; x <= width; ++x) sum += uint32_t(png.PixelColor(x, y));
            png.SetPixelColor(0, 0, clRed);
            png.SetPixelColor(width - 1, height - 1, clWindow);
            (void)sum;
        });
    }
    Try([&] {
        if (!png.HasHeader() || !png.HeaderChunk()->HasStorage()) return;
        uint32_t sum = 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = png.PixelRow(y);
            // Touching the first and last byte shows whether the row is readable over its full
            // stride.
            sum += row[0] + row[png.HeaderChunk()->RowStride - 1];
            if (const uint8_t* alpha = png.AlphaRow(y)) sum += alpha[0] + alpha[width - 1];
        }
        (void)sum;
    });
    Try([&] {
        TMemoryStream out;
        png.WriteToStream(&out);
        // Writing leaves the position at the end, so reading back needs the rewind.
        out.SetPosition(0);
        TPNGObject again;
        again.ReadFromStream(&out);
    });
    Try([&] {
        TPNGObject copy;
        copy.Assign(&png);
    });
}

}  // namespace testsupport
