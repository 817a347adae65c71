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
        largest = std::max(largest, scope.Growth() - int64_t(decoder->ResultHeapBytes()));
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

}  // namespace

DecodeMeasurement MeasureDecode(const std::string& name, const std::vector<const PngFile*>& files,
                                const std::vector<DecoderLibrary>& libraries,
                                const timing::RoundPolicy& policy) {
    DecodeMeasurement m;
    m.name = name;
    m.description = files.size() == 1 ? files[0]->Describe() : std::to_string(files.size()) + " files";
    const size_t L = libraries.size();
    m.seconds.assign(L, -1);
    m.heapBeyondResult.assign(L, -1);

    // Prepare every decoder; note who fails where.
    std::vector<DecoderRow> decoders(L);
    std::vector<bool> fileKept(files.size(), true);
    std::vector<bool> libraryKept(L, false);
    std::vector<std::vector<std::string>> failures(L);
    for (size_t lib = 0; lib < L; ++lib) {
        for (size_t f = 0; f < files.size(); ++f) {
            auto decoder = libraries[lib].make();
            std::string reason;
            if (decoder->Prepare(*files[f], reason)) {
                libraryKept[lib] = true;
            } else {
                std::string where = files.size() > 1 ? files[f]->name + " left out: " : "";
                failures[lib].push_back(where + libraries[lib].name + " failed (" + reason + ")");
                decoder.reset();
            }
            decoders[lib].push_back(std::move(decoder));
        }
        if (!libraryKept[lib] && files.size() > 1)
            m.notes.push_back(std::string(libraries[lib].name) + " takes none of the files (first: " +
                              failures[lib].front() + ")");
        else
            m.notes.insert(m.notes.end(), failures[lib].begin(), failures[lib].end());
    }
    for (size_t lib = 0; lib < L; ++lib) {
        if (!libraryKept[lib]) continue;
        for (size_t f = 0; f < files.size(); ++f)
            if (!decoders[lib][f]) fileKept[f] = false;
    }
    std::vector<const PngFile*> kept;
    for (size_t f = 0; f < files.size(); ++f) {
        if (fileKept[f]) kept.push_back(files[f]);
    }
    for (size_t lib = 0; lib < L; ++lib) {
        DecoderRow row;
        if (libraryKept[lib])
            for (size_t f = 0; f < files.size(); ++f)
                if (fileKept[f]) row.push_back(std::move(decoders[lib][f]));
        decoders[lib] = std::move(row);
    }
    if (files.size() > 1) m.description = std::to_string(kept.size()) + " of " + std::to_string(files.size()) + " files";
    if (kept.empty()) return m;

    std::vector<size_t> active;
    for (size_t lib = 0; lib < L; ++lib)
        if (libraryKept[lib]) active.push_back(lib);

    // Warm-up, which also tells how long a round takes.
    double roundSeconds = 0;
    for (size_t lib : active) roundSeconds += TimeRound(decoders[lib]);
    m.rounds = timing::RoundsFor(roundSeconds, policy);

    std::vector<std::vector<double>> times(L);
    for (int r = 0; r < m.rounds; ++r)
        for (size_t k = 0; k < active.size(); ++k) {
            size_t lib = active[(size_t(r) + k) % active.size()];
            times[lib].push_back(TimeRound(decoders[lib]));
        }
    for (size_t lib : active) {
        m.seconds[lib] = timing::Median(times[lib]);
        m.heapBeyondResult[lib] = HeapBeyondResult(decoders[lib]);
    }

    int component = IndexOf(libraries, "component"), libpng = IndexOf(libraries, "libpng");
    if (component >= 0 && libpng >= 0 && libraryKept[size_t(component)] && libraryKept[size_t(libpng)])
        CompareWithLibpng(m, kept, decoders[size_t(component)], decoders[size_t(libpng)]);
    return m;
}
