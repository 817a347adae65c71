// Measuring encode times and sizes: the component against libpng on the
// same image with the same zlib parameters.
#pragma once

#include <string>
#include <vector>

#include "bench/encoder.h"
#include "bench/png_file.h"
#include "bench/timing.h"

struct EncoderLibrary {
    const char* name;
    std::unique_ptr<Encoder> (*make)();
};

struct EncodeMeasurement {
    std::string name;
    std::string description;
    std::string settings;
    // Bytes of the filtered rows the image data holds (what deflate takes in).
    uint64_t imageDataBytes = 0;
    // Per library, in the order of the library list; -1 / 0 when left out.
    std::vector<double> seconds;
    std::vector<size_t> bytes;
    // Whether the library's output reads back (with libpng) as the image
    // that was given to it.
    std::vector<bool> readsBack;
    int rounds = 0;
    // The median over the rounds of the first library's time divided by the
    // second's in the same round (back to back, so that the machine's drift
    // between rounds cancels); -1 when either is left out.
    double pairedRatio = -1;
    std::vector<std::string> notes;
};

// Encodes the file's image with every library: a warm-up, then timed
// rounds in which the libraries take turns, then a read-back check of the
// last output.
EncodeMeasurement MeasureEncode(const PngFile& file, const EncodeSettings& settings,
                                const std::vector<EncoderLibrary>& libraries,
                                const timing::RoundPolicy& policy);
