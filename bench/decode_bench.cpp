#include "bench/decode_bench.h"

#include <algorithm>

#include "bench/heap_counter.h"

namespace {

// The decoders of one library, one per file (null where it failed).
typedef std::vector<std::unique_ptr<Decoder>> DecoderRow;

int IndexOf(const std::vector<DecoderLibrary>& libraries, const std::string& name) {
    for (size_t i = 0; i < libraries.size(); ++i)
        if (name == libraries[i].name) return int(i);
    return -1;
}

// Seconds for one decode of every file by one library.
double TimeRound(DecoderRow& decoders) {
    double seconds = 0;
    for (auto& decoder : decoders) {
        decoder->Setup();
        seconds += timing::Time([&] { decoder->Decode(); });
        timing::Consume(decoder->Finish());
    }
    return seconds;
}

int64_t HeapBeyondResult(DecoderRow& decoders) {
    int64_t largest = 0;
    for (auto& decoder : decoders) {
        decoder->Setup();
        heap::PeakScope scope;
        decoder->Decode();
        // The peak beyond what the decode keeps: its working memory. (Taking
        // the result's size instead would miscount results placed in memory
        // that the allocator held before the decode started.)
        largest = std::max(largest, scope.Growth() - scope.Retained());
        timing::Consume(decoder->Finish());
    }
    return largest;
}

void CompareWithLibpng(DecodeMeasurement& m, const std::vector<const PngFile*>& files,
                       DecoderRow& component, DecoderRow& libpng) {
    std::vector<uint8_t> ours, theirs;
    for (size_t f = 0; f < files.size(); ++f) {
        component[f]->Setup();
        component[f]->Decode();
        libpng[f]->Decode();
        if (component[f]->CommonRows(ours) && libpng[f]->CommonRows(theirs)) {
            ++m.compared;
            if (ours != theirs) m.mismatches.push_back(files[f]->name);
        }
        component[f]->Finish();
    }
}

// The decoders that take part: per library, one per kept file.
struct Contestants {
    std::vector<DecoderRow> decoders;    // indexed by library; empty for one left out
    std::vector<size_t> libraries;       // the libraries that take part
    std::vector<const PngFile*> files;   // the files every one of them takes
};

// Prepares a decoder for every library and file and applies the rules of
// MeasureDecode, noting in m who was left out and why.
Contestants Prepare(DecodeMeasurement& m, const std::vector<const PngFile*>& files,
                    const std::vector<DecoderLibrary>& libraries) {
    const size_t L = libraries.size();
    std::vector<DecoderRow> all(L);
    std::vector<bool> fileKept(files.size(), true);
    for (size_t lib = 0; lib < L; ++lib) {
        std::vector<std::string> failures;
        for (const PngFile* file : files) {
            auto decoder = libraries[lib].make();
            std::string reason;
            if (!decoder->Prepare(*file, reason)) {
                std::string where = files.size() > 1 ? file->name + " left out: " : "";
                failures.push_back(where + libraries[lib].name + " failed (" + reason + ")");
                decoder.reset();
            }
            all[lib].push_back(std::move(decoder));
        }
        if (failures.size() == files.size() && files.size() > 1) {
            m.notes.push_back(std::string(libraries[lib].name) + " takes none of the files (first: " +
                              failures.front() + ")");
        } else if (failures.size() > 5) {
            m.notes.push_back(std::to_string(failures.size()) + " files left out as " + libraries[lib].name +
                              " fails on them (first: " + failures.front() + ")");
        } else {
            m.notes.insert(m.notes.end(), failures.begin(), failures.end());
        }
        if (failures.size() == files.size()) {
            all[lib].clear();
            continue;
        }
        for (size_t f = 0; f < files.size(); ++f)
            if (!all[lib][f]) fileKept[f] = false;
    }

    Contestants c;
    c.decoders.resize(L);
    for (size_t f = 0; f < files.size(); ++f)
        if (fileKept[f]) c.files.push_back(files[f]);
    for (size_t lib = 0; lib < L; ++lib) {
        if (all[lib].empty()) continue;
        c.libraries.push_back(lib);
        for (size_t f = 0; f < files.size(); ++f)
            if (fileKept[f]) c.decoders[lib].push_back(std::move(all[lib][f]));
    }
    return c;
}

}  // namespace

DecodeMeasurement MeasureDecode(const std::string& name, const std::vector<const PngFile*>& files,
                                const std::vector<DecoderLibrary>& libraries,
                                const timing::RoundPolicy& policy) {
    DecodeMeasurement m;
    m.name = name;
    const size_t L = libraries.size();
    m.seconds.assign(L, -1);
    m.heapBeyondResult.assign(L, -1);

    Contestants c = Prepare(m, files, libraries);
    m.description = files.size() == 1 ? files[0]->Describe()
                                      : std::to_string(c.files.size()) + " of " + std::to_string(files.size()) + " files";
    if (c.files.empty() || c.libraries.empty()) return m;

    // Warm-up, which also tells how long a round takes.
    double roundSeconds = 0;
    for (size_t lib : c.libraries) roundSeconds += TimeRound(c.decoders[lib]);
    m.rounds = timing::RoundsFor(roundSeconds, policy);

    std::vector<std::vector<double>> times(L);
    for (int r = 0; r < m.rounds; ++r)
        for (size_t k = 0; k < c.libraries.size(); ++k) {
            size_t lib = c.libraries[(size_t(r) + k) % c.libraries.size()];
            times[lib].push_back(TimeRound(c.decoders[lib]));
        }
    for (size_t lib : c.libraries) {
        m.seconds[lib] = timing::Median(times[lib]);
        m.heapBeyondResult[lib] = HeapBeyondResult(c.decoders[lib]);
    }

    int component = IndexOf(libraries, "component"), libpng = IndexOf(libraries, "libpng");
    if (component >= 0 && libpng >= 0 && !c.decoders[size_t(component)].empty() && !c.decoders[size_t(libpng)].empty())
        CompareWithLibpng(m, c.files, c.decoders[size_t(component)], c.decoders[size_t(libpng)]);
    return m;
}
