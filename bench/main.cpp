// The benchmark program: decodes the corpus with the component, libpng,
// libspng, stb_image and zlib alone (with and without its wrapper), encodes it with the component and
// libpng, and prints the results as Markdown tables.
//
//   png_bench [--corpus DIR] [--pngsuite DIR] [--desktop LIST] [--quick] [--no-encode] [--keep-heap]
//
// Every corpus file is decoded twice: as it is and with its image data in
// 8 KiB IDAT chunks (libpng's default). The PngSuite files, and the files
// listed one per line in LIST (PNG files found on the machine), are each
// decoded as one group.
//
// --keep-heap has glibc keep freed memory for reuse instead of returning
// it to the system, so that the component's image storage does not come
// as fresh pages (with their page faults) in every decode.
#include <malloc.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/decode_bench.h"
#include "bench/encode_bench.h"
#include "bench/machine.h"
#include "bench/report.h"

namespace {

struct Options {
    std::string corpus = BENCH_CORPUS_DIR;
    std::string pngsuite = BENCH_PNGSUITE_DIR;
    std::string desktop;  // a file listing PNG files, one path per line
    bool quick = false;
    bool encode = true;
    bool keepHeap = false;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--corpus" && i + 1 < argc) {
            options.corpus = argv[++i];
        } else if (arg == "--pngsuite" && i + 1 < argc) {
            options.pngsuite = argv[++i];
        } else if (arg == "--desktop" && i + 1 < argc) {
            options.desktop = argv[++i];
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--no-encode") {
            options.encode = false;
        } else if (arg == "--keep-heap") {
            options.keepHeap = true;
        } else {
            std::fprintf(stderr, "usage: %s [--corpus DIR] [--pngsuite DIR] [--desktop LIST] [--quick] [--no-encode] [--keep-heap]\n", argv[0]);
            return false;
        }
    }
    return true;
}

// Files from a list (listed) are named by their path, and those that do
// not load are counted, not named one by one.
std::vector<PngFile> LoadFiles(const std::vector<std::string>& paths, bool listed = false) {
    std::vector<PngFile> files;
    size_t skipped = 0;
    for (const auto& path : paths) {
        PngFile file;
        std::string error;
        if (LoadPngFile(path, file, error)) {
            if (listed) file.name = path;
            files.push_back(std::move(file));
            continue;
        }
        ++skipped;
        if (!listed) std::fprintf(stderr, "skipping %s: %s\n", path.c_str(), error.c_str());
    }
    if (listed && skipped > 0) std::fprintf(stderr, "skipping %zu listed files that do not read as PNG files\n", skipped);
    return files;
}

// The lines of a text file (empty when it cannot be read).
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Decodes the files as one group.
DecodeMeasurement MeasureGroup(const std::string& name, const std::vector<PngFile>& files,
                               const std::vector<DecoderLibrary>& decoders, const timing::RoundPolicy& policy) {
    std::fprintf(stderr, "decoding %s\n", name.c_str());
    std::vector<const PngFile*> group;
    for (const auto& file : files) group.push_back(&file);
    return MeasureDecode(name, group, decoders, policy);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    const double freshMemoryMs = FreshMemoryMilliseconds();  // before --keep-heap changes that
    if (options.keepHeap) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }

    const std::vector<DecoderLibrary> decoders = {
        {"component", MakeComponentDecoder}, {"libpng", MakeLibpngDecoder}, {"libspng", MakeSpngDecoder},
        {"stb_image", MakeStbDecoder},       {"zlib alone", MakeZlibFloor},       {"zlib raw", MakeZlibRawFloor},
        {"zlib raw + filters", MakeFilterFloor},
    };
    const std::vector<EncoderLibrary> encoders = {{"component", MakeComponentEncoder}, {"libpng", MakeLibpngEncoder}};
    const EncodeSettings encodeSettings[] = {{"Sub", false}, {"all five", true}};

    // Seconds each measurement aims to spend, and its bounds on the rounds.
    // Encoding a large photo at level 7 takes seconds, so an encode gets
    // fewer rounds (its warm-up included, at least two runs per library).
    double scale = options.quick ? 0.2 : 1.0;
    const timing::RoundPolicy decodePolicy = {2.0 * scale, options.quick ? 3 : 7, 31};
    const timing::RoundPolicy groupPolicy = {2.0 * scale, options.quick ? 3 : 7, 101};
    const timing::RoundPolicy encodePolicy = {4.0 * scale, options.quick ? 1 : 3, 31};
    // Above this many pixels only the default filter setting is encoded,
    // which keeps the whole run within a few minutes.
    const uint64_t AllFiltersPixelLimit = 4u << 20;
    const uint32_t LibpngIdatBytes = 8192;  // libpng's default IDAT chunk size

    std::vector<PngFile> corpus = LoadFiles(ListPngFiles(options.corpus, ""));
    // PngSuite files whose names start with "x" are broken on purpose.
    std::vector<PngFile> suite = LoadFiles(ListPngFiles(options.pngsuite, "x"));
    std::vector<PngFile> desktop;
    if (!options.desktop.empty()) desktop = LoadFiles(ReadLines(options.desktop), true);
    if (corpus.empty() && suite.empty()) {
        std::fprintf(stderr, "no PNG files in %s or %s (run bench/make-corpus)\n", options.corpus.c_str(),
                     options.pngsuite.c_str());
        return 1;
    }

    const timing::Clock::time_point start = timing::Clock::now();
    std::printf("## PNG benchmark\n\n%s, %u cores; libpng %s, libspng %s, zlib %s, stb_image (Debian libstb)%s\n\n",
                CpuName().c_str(), std::thread::hardware_concurrency(), PNG_LIBPNG_VER_STRING,
                spng_version_string(), zlibVersion(), options.quick ? "; quick run" : "");
    std::printf("Allocating and first touching 64 MiB of fresh memory takes %.0f ms here. The component\n"
                "allocates its image storage in every decode, libpng and libspng write into a buffer made once.\n"
                "%s\n\n",
                freshMemoryMs,
                options.keepHeap
                    ? "With --keep-heap, glibc keeps freed memory, so the storage reuses the previous decode's pages."
                    : "Large pixel blocks are kept for reuse by the component's GDI layer; glibc returns other large\n"
                      "blocks to the system (run with --keep-heap to have it keep them).");
    std::fflush(stdout);

    std::vector<DecodeMeasurement> decoded;
    for (const auto& original : corpus) {
        const PngFile small = WithIdatChunksOf(original, LibpngIdatBytes, original.name + " (8 KiB IDAT)");
        for (const PngFile* file : {&original, &small}) {
            std::fprintf(stderr, "decoding %s\n", file->name.c_str());
            decoded.push_back(MeasureDecode(file->name, {file}, decoders, decodePolicy));
        }
    }
    if (!suite.empty()) decoded.push_back(MeasureGroup("PngSuite", suite, decoders, groupPolicy));
    if (!desktop.empty()) decoded.push_back(MeasureGroup("desktop", desktop, decoders, groupPolicy));
    PrintDecodeTable(decoded, decoders);
    PrintMemoryTable(decoded, decoders);
    std::fflush(stdout);

    std::vector<EncodeMeasurement> encoded;
    if (options.encode) {
        const double before = TwoThreadSpeedup();
        for (const auto& file : corpus)
            for (const auto& settings : encodeSettings) {
                if (settings.allFilters && uint64_t(file.width) * file.height > AllFiltersPixelLimit) continue;
                std::fprintf(stderr, "encoding %s (%s)\n", file.name.c_str(), settings.label);
                encoded.push_back(MeasureEncode(file, settings, encoders, encodePolicy));
            }
        PrintEncodeTable(encoded, encoders);
        std::printf("Two threads deflating at once got %.2f and %.2f times as much done as one, just before\n"
                    "and just after the encodes (at most 2.00; the component deflates image data of 1 MiB or more\n"
                    "on two threads).\n\n",
                    before, TwoThreadSpeedup());
    }
    PrintNotes(decoded, encoded);
    PrintSummary(decoded, decoders, encoded, encoders);
    std::printf("(run time %.0f s; checksum of all results %016llx)\n", timing::SecondsSince(start),
                static_cast<unsigned long long>(timing::ConsumedTotal()));
    return 0;
}
