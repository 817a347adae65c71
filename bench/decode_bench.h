// Measuring decode times: one file, or a group of files timed together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/decoder.h"
#include "bench/png_file.h"
#include "bench/timing.h"

struct DecodeMeasurement {
    std::string name;         // file name or group name
    std::string description;  // the image, or the number of files of a group
    // Per library, in the order of the library list: the median seconds of
    // one round (all files of a group), and the peak heap the decoder needed
    // beyond its result (largest over the files). -1 when the library was
    // left out.
    std::vector<double> seconds;
    std::vector<int64_t> heapBeyondResult;
    int rounds = 0;
    // Files or libraries left out, with the reasons.
    std::vector<std::string> notes;
    // The component's result compared with libpng's in the common layout.
    int compared = 0;
    std::vector<std::string> mismatches;
};

// Decodes every file with every library: a warm-up round, then timed rounds
// in which the libraries take turns (each round starts with another one),
// then one untimed decode per library and file under the heap counter.
// A library that takes none of the files is left out; in a group, a file
// that some remaining library does not take is left out.
DecodeMeasurement MeasureDecode(const std::string& name, const std::vector<const PngFile*>& files,
                                const std::vector<DecoderLibrary>& libraries,
                                const timing::RoundPolicy& policy);
