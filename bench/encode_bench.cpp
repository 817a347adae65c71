#include "bench/encode_bench.h"

#include <algorithm>

namespace {

// True when the PNG bytes decode (with libpng) to the given raw rows, with
// the given palette entries first in their palette.
bool ReadsBackAs(const uint8_t* data, size_t size, const RawImage& expected) {
    const RawImage decoded = testsupport::ReadWithLibpng(data, size);
    if (!decoded.Ok) return false;
    return decoded.Width == expected.Width && decoded.Height == expected.Height &&
           decoded.BitDepth == expected.BitDepth && decoded.ColorType == expected.ColorType &&
           decoded.Pixels == expected.Pixels && decoded.Palette.size() >= expected.Palette.size() &&
           std::equal(expected.Palette.begin(), expected.Palette.end(), decoded.Palette.begin());
}

}  // namespace

EncodeMeasurement MeasureEncode(const PngFile& file, const EncodeSettings& settings,
                                const std::vector<EncoderLibrary>& libraries,
                                const timing::RoundPolicy& policy) {
    EncodeMeasurement m;
    m.name = file.name;
    m.description = file.Describe();
    m.settings = settings.label;
    m.imageDataBytes = file.filteredBytes;
    const size_t L = libraries.size();
    m.seconds.assign(L, -1);
    m.bytes.assign(L, 0);
    m.readsBack.assign(L, false);

    // The image every library gets: the file's pixels as the component
    // keeps and writes them.
    RawImage raw = testsupport::ReadWithLibpng(file.bytes);
    if (!raw.Ok) {
        m.notes.push_back(file.name + ": libpng cannot read it (" + raw.Error + ")");
        return m;
    }
    KeepHighBytesOnly(raw);

    // Prepare encodes once: that is the warm-up, and its time tells how
    // long a round takes (the component's Prepare also reads the file,
    // which is small beside the encode).
    std::vector<std::unique_ptr<Encoder>> encoders(L);
    std::vector<size_t> active;
    double roundSeconds = 0;
    for (size_t lib = 0; lib < L; ++lib) {
        encoders[lib] = libraries[lib].make();
        std::string reason;
        bool prepared = false;
        roundSeconds += timing::Time([&] { prepared = encoders[lib]->Prepare(file, raw, settings, reason); });
        if (prepared) {
            active.push_back(lib);
        } else {
            m.notes.push_back(file.name + ": " + libraries[lib].name + " failed to encode (" + reason + ")");
            encoders[lib].reset();
        }
    }
    if (active.empty()) return m;
    m.rounds = timing::RoundsFor(roundSeconds, policy);

    std::vector<std::vector<double>> times(L);
    for (int r = 0; r < m.rounds; ++r)
        for (size_t k = 0; k < active.size(); ++k) {
            size_t lib = active[(size_t(r) + k) % active.size()];
            Encoder& encoder = *encoders[lib];
            times[lib].push_back(timing::Time([&] { encoder.Encode(); }));
            timing::Consume(timing::SampleChecksum(encoder.Output(), encoder.OutputSize()));
        }
    if (L >= 2 && !times[0].empty() && times[0].size() == times[1].size()) {
        std::vector<double> ratios;
        for (size_t r = 0; r < times[0].size(); ++r) ratios.push_back(times[0][r] / times[1][r]);
        m.pairedRatio = timing::Median(ratios);
    }
    for (size_t lib : active) {
        m.seconds[lib] = timing::Median(times[lib]);
        m.bytes[lib] = encoders[lib]->OutputSize();
        m.readsBack[lib] = ReadsBackAs(encoders[lib]->Output(), encoders[lib]->OutputSize(), raw);
    }
    return m;
}
