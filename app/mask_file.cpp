/*
 * Turns one PNG file into its mask file; the mask is set up before the output is opened, so an
 * image that gives none leaves the output alone.
 */
#include "app/mask_file.h"

#include "app/mask_writers.h"
#include "app/output_buffer.h"
#include "app/png_input.h"

const char* MaskExtension(TMaskFormat format) { return format == TMaskFormat::Png ? ".png" : ".bmp"; }

void WriteMaskFile(const std::string& input, const std::string& output, const TMaskSettings& settings) {
    TPNGObject image;
    LoadPngSamples(image, input);
    TImageMask mask(image, settings.AlphaOnly, settings.Levels);
    if (settings.Format == TMaskFormat::Bmp) {
        SaveBatchFile(output, [&](TStream* stream) { WriteBmpMask(mask, stream); });
        return;
    }
    TPNGObject png;
    MakeGreyPng(mask, png);
    // The mask still refers to image, so no row may be read from it after this.
    image.RemoveAllChunks();  // the image is no longer needed while the mask is encoded
    SaveBatchFile(output, [&](TStream* stream) { png.WriteToStream(stream); });
}
