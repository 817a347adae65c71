// The printed results: Markdown tables (ready for the README) and a summary
// against the targets.
#pragma once

#include <vector>

#include "bench/decode_bench.h"
#include "bench/encode_bench.h"

void PrintDecodeTable(const std::vector<DecodeMeasurement>& rows, const std::vector<DecoderLibrary>& libraries);
void PrintMemoryTable(const std::vector<DecodeMeasurement>& rows, const std::vector<DecoderLibrary>& libraries);
void PrintEncodeTable(const std::vector<EncodeMeasurement>& rows, const std::vector<EncoderLibrary>& libraries);
// The notes of the measurements (files or libraries left out, mismatches).
void PrintNotes(const std::vector<DecodeMeasurement>& decode, const std::vector<EncodeMeasurement>& encode);
// The targets of the component, with the values of this run.
void PrintSummary(const std::vector<DecodeMeasurement>& decode, const std::vector<DecoderLibrary>& decoders,
                  const std::vector<EncodeMeasurement>& encode, const std::vector<EncoderLibrary>& encoders);
