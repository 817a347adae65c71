/*
 * Prints the benchmark's measurements as Markdown on standard output: tables with a row per
 * measurement, the notes, then a summary that holds the component against fixed targets. A
 * measurement keeps its values in the order of the library list passed with it, so a position
 * found by name in that list also indexes the values. A negative number stands for a missing
 * value: the ratio, median and maximum helpers return -1 for it, and the text helpers turn it into
 * n/a.
 */
#include "bench/report.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The libraries are found by name; the component and libpng are the pair
// every ratio compares.
template <class Library>
int LibraryIndex(const std::vector<Library>& libraries, const char* wanted) {
    for (size_t i = 0; i < libraries.size(); ++i)
        if (std::string(libraries[i].name) == wanted) return int(i);
    // No loop index equals -1, so comparing against an absent library's index is simply false.
    return -1;
}

// Keeps about three significant digits below one second: 0.00456 s prints 4.56, 0.0456 s prints
// 45.6, and 1.234 s prints 1234.
std::string Milliseconds(double seconds) {
    if (seconds < 0) return "n/a";
    char text[32];
    double ms = seconds * 1000;
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f" : ms < 1000 ? "%.1f" : "%.0f", ms);
    return text;
}

// a / b; -1 (shown as n/a) when either value is missing.
double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : -1; }

// The asterisk in the format takes its precision from decimals: 0.4567 prints 0.46 by default and
// 0.4567 with 4.
std::string RatioText(double ratio, int decimals = 2) {
    if (ratio < 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, ratio);
    return text;
}

// 1536 bytes print as 1.5. Zero is a real measurement and prints 0.0.
std::string KiB(int64_t bytes) {
    if (bytes < 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1024);
    return text;
}

// Cells are written unescaped, so their text must not contain a | of its own.
void PrintRow(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const auto& cell : cells) line += " " + cell + " |";
    std::puts(line.c_str());
}

void PrintHeader(const std::vector<std::string>& cells) {
    PrintRow(cells);
    std::string line = "|";
    // The first two columns keep the default alignment; the rest are aligned right, as suits
    // numbers.
    for (size_t i = 0; i < cells.size(); ++i) line += i < 2 ? "---|" : "--:|";
    std::puts(line.c_str());
}

double MedianOf(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The empty test must come first, since max_element would return end(), which cannot be
// dereferenced.
double MaxOf(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// The component's encode time over libpng's: the median of the ratios of
// back-to-back rounds when the component is the first library and libpng
// the second, else the ratio of the medians.
double TimeRatio(const EncodeMeasurement& m, size_t component, size_t libpng) {
    // A negative pairedRatio falls through to the medians, as does any other order of the
    // libraries.
    if (component == 0 && libpng == 1 && m.pairedRatio >= 0) return m.pairedRatio;
    return Ratio(m.seconds[component], m.seconds[libpng]);
}

}  // namespace

// Requires "libpng", "zlib alone" and "component" in the list, because their indices are used
// unchecked; the two "zlib raw" entries are optional and their columns vanish without them.
void PrintDecodeTable(const std::vector<DecodeMeasurement>& rows, const std::vector<DecoderLibrary>& libraries) {
    const int base = LibraryIndex(libraries, "libpng");
    const int zlib = LibraryIndex(libraries, "zlib alone");
    const int zlibRaw = LibraryIndex(libraries, "zlib raw");
    const int filters = LibraryIndex(libraries, "zlib raw + filters");
    const int component = LibraryIndex(libraries, "component");
    // The zlib entries only inflate or unfilter, so they get a time column but no ratio to libpng.
    auto isFloor = [&](size_t i) { return int(i) == zlib || int(i) == zlibRaw || int(i) == filters; };
    std::puts("### Decoding (median ms per file or group; ratio = time / libpng's time)\n");
    std::vector<std::string> header = {"File", "Image"};
    // Header cells and row cells are built by separate code under the same conditions; a column
    // added, moved or made optional here needs the same change in the row loop below.
    for (const auto& library : libraries) header.push_back(std::string(library.name) + " ms");
    for (size_t i = 0; i < libraries.size(); ++i)
        if (int(i) != base && !isFloor(i)) header.push_back(std::string(libraries[i].name) + " / libpng");
    header.push_back("component / zlib");
    if (zlibRaw >= 0) header.push_back("component / zlib raw");
    if (filters >= 0) header.push_back("zlib raw + filters / zlib");
    header.push_back("rounds");
    PrintHeader(header);
    for (const auto& m : rows) {
        std::vector<std::string> cells = {m.name, m.description};
        for (double s : m.seconds) cells.push_back(Milliseconds(s));
        for (size_t i = 0; i < libraries.size(); ++i)
            if (int(i) != base && !isFloor(i)) cells.push_back(RatioText(Ratio(m.seconds[i], m.seconds[size_t(base)])));
        // With component 8 ms and zlib alone 10 ms this prints 0.80: a value below 1 means the
        // component beats a plain inflate.
        cells.push_back(RatioText(Ratio(m.seconds[size_t(component)], m.seconds[size_t(zlib)])));
        if (zlibRaw >= 0) cells.push_back(RatioText(Ratio(m.seconds[size_t(component)], m.seconds[size_t(zlibRaw)])));
        if (filters >= 0) cells.push_back(RatioText(Ratio(m.seconds[size_t(filters)], m.seconds[size_t(zlib)])));
        cells.push_back(std::to_string(m.rounds));
        PrintRow(cells);
    }
    std::puts("");
}

// Needs no library by name: the columns follow the list, and a negative byte count shows as n/a.
void PrintMemoryTable(const std::vector<DecodeMeasurement>& rows, const std::vector<DecoderLibrary>& libraries) {
    std::puts("### Decoding memory (peak heap KiB beyond the decoded image; largest over a group's files)\n");
    std::vector<std::string> header = {"File", "Image"};
    for (const auto& library : libraries) header.push_back(library.name);
    PrintHeader(header);
    for (const auto& m : rows) {
        std::vector<std::string> cells = {m.name, m.description};
        for (int64_t bytes : m.heapBeyondResult) cells.push_back(KiB(bytes));
        PrintRow(cells);
    }
    std::puts("");
}

// Requires both "component" and "libpng" in the list; other encoders in it are not shown.
void PrintEncodeTable(const std::vector<EncodeMeasurement>& rows, const std::vector<EncoderLibrary>& libraries) {
    const int component = LibraryIndex(libraries, "component");
    const int base = LibraryIndex(libraries, "libpng");
    std::puts("### Encoding (zlib level 7, window 15, memory level 8, default strategy; median ms, bytes)\n");
    PrintHeader({"File", "Filters", "image data MiB", "component ms", "libpng ms", "time ratio", "component bytes",
                 "libpng bytes", "size ratio", "reads back (component / libpng)", "rounds"});
    for (const auto& m : rows) {
        size_t c = size_t(component), b = size_t(base);
        // A missing time is tested first, so an encoder that did not run shows n/a rather than a
        // failed read back.
        auto check = [&](size_t lib) { return m.seconds[lib] < 0 ? "n/a" : m.readsBack[lib] ? "yes" : "NO"; };
        std::string readsBack = std::string(check(c)) + " / " + check(b);
        char mib[32];
        // 1 << 20 is the bytes in a MiB, so 1572864 bytes print as 1.50.
        std::snprintf(mib, sizeof mib, "%.2f", double(m.imageDataBytes) / (1 << 20));
        // A byte count of 0 means no output: it prints n/a, and Ratio rejects it too. The size
        // ratio gets four decimals because differences between the sizes can be far below one
        // percent.
        PrintRow({m.name, m.settings, mib, Milliseconds(m.seconds[c]), Milliseconds(m.seconds[b]),
                  RatioText(TimeRatio(m, c, b)), m.bytes[c] ? std::to_string(m.bytes[c]) : "n/a",
                  m.bytes[b] ? std::to_string(m.bytes[b]) : "n/a",
                  RatioText(Ratio(double(m.bytes[c]), double(m.bytes[b])), 4), readsBack, std::to_string(m.rounds)});
    }
    std::puts("");
}

void PrintNotes(const std::vector<DecodeMeasurement>& decode, const std::vector<EncodeMeasurement>& encode) {
    bool any = false;
    // Prints the heading just before the first note, so a run without notes prints nothing at all.
    auto note = [&](const std::string& text) {
        if (!any) std::puts("### Notes\n");
        any = true;
        std::printf("- %s\n", text.c_str());
    };
    for (const auto& m : decode) {
        for (const auto& text : m.notes) note(m.name + ": " + text);
        // The matching files are derived, not stored: 10 compared with 2 mismatches reads "8 of
        // 10".
        if (m.compared > 0)
            note(m.name + ": component and libpng give the same pixels for " +
                 std::to_string(m.compared - int(m.mismatches.size())) + " of " + std::to_string(m.compared) +
                 " files compared");
        for (const auto& file : m.mismatches) note(m.name + ": component and libpng DIFFER on " + file);
    }
    for (const auto& m : encode)
        for (const auto& text : m.notes) note(m.settings + ": " + text);
    // The closing blank line belongs to the heading, so it too appears only after a note.
    if (any) std::puts("");
}

// Collects ratios over all rows first, then prints one line per target. The decoder list must hold
// "component", "libpng" and "zlib alone", and the encoder list "component" and "libpng".
void PrintSummary(const std::vector<DecodeMeasurement>& decode, const std::vector<DecoderLibrary>& decoders,
                  const std::vector<EncodeMeasurement>& encode, const std::vector<EncoderLibrary>& encoders) {
    const size_t component = size_t(LibraryIndex(decoders, "component"));
    const size_t libpng = size_t(LibraryIndex(decoders, "libpng"));
    const size_t zlib = size_t(LibraryIndex(decoders, "zlib alone"));
    const int zlibRaw = LibraryIndex(decoders, "zlib raw");
    const int filters = LibraryIndex(decoders, "zlib raw + filters");
    // Only ratios that exist are collected; a -1 in these lists would pull the medians and minima
    // down.
    std::vector<double> toLibpng, toZlib, toZlibRaw, filtersToZlib;
    double suiteToLibpng = -1;
    int64_t heapMax = -1;
    for (const auto& m : decode) {
        double r = Ratio(m.seconds[component], m.seconds[libpng]);
        if (r >= 0) toLibpng.push_back(r);
        // Stays -1, and so n/a, when no row has this name or its ratio is missing.
        if (m.name == "PngSuite") suiteToLibpng = r;
        r = Ratio(m.seconds[component], m.seconds[zlib]);
        if (r >= 0) toZlib.push_back(r);
        r = zlibRaw >= 0 ? Ratio(m.seconds[component], m.seconds[size_t(zlibRaw)]) : -1;
        if (r >= 0) toZlibRaw.push_back(r);
        r = filters >= 0 ? Ratio(m.seconds[size_t(filters)], m.seconds[zlib]) : -1;
        if (r >= 0) filtersToZlib.push_back(r);
        // Starting from -1 keeps the maximum negative until some row has a heap figure.
        heapMax = std::max(heapMax, m.heapBeyondResult[component]);
    }
    // Encoding with the default settings (Sub), apart by the size of the
    // image data: from 1 MiB on the component deflates in blocks on several
    // threads; libpng's stream is zlib's single stream at the same level.
    const size_t encComponent = size_t(LibraryIndex(encoders, "component"));
    const size_t encLibpng = size_t(LibraryIndex(encoders, "libpng"));
    const uint64_t kLargeImageData = uint64_t(1) << 20;
    std::vector<double> largeTime, largeSize, smallTime, smallSize;
    for (const auto& m : encode) {
        // Rows with other filter settings appear in the encode table but do not count towards the
        // targets.
        if (m.settings != std::string("Sub")) continue;
        const bool large = m.imageDataBytes >= kLargeImageData;
        double r = TimeRatio(m, encComponent, encLibpng);
        // The conditional picks the vector to append to. Time and size are checked separately, so
        // a row can count for one and not the other.
        if (r >= 0) (large ? largeTime : smallTime).push_back(r);
        r = Ratio(double(m.bytes[encComponent]), double(m.bytes[encLibpng]));
        if (r >= 0) (large ? largeSize : smallSize).push_back(r);
    }
    // The value is tested before met, because a missing -1 also satisfies "<= 0.45". The verdict
    // uses the unrounded value: 0.4504 prints as 0.450 and is still missed.
    auto line = [](const char* what, double value, const char* target, bool met, int decimals = 3) {
        std::printf("| %s | %s | %s | %s |\n", what, RatioText(value, decimals).c_str(), target,
                    value < 0 ? "n/a" : met ? "met" : "missed");
    };
    // Has no verdict, and leaves the row out altogether when the value is missing.
    auto reference = [](const char* what, double value, int decimals = 3) {
        if (value >= 0) std::printf("| %s | %s | (for reference) | |\n", what, RatioText(value, decimals).c_str());
    };
    auto lowest = [](const std::vector<double>& values) {
        return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
    };
    std::puts("### Component against the targets\n");
    std::puts("| Measure | This run | Target | |");
    std::puts("|---|--:|---|---|");
    const double median = MedianOf(toLibpng), worst = MaxOf(toLibpng), medianZlib = MedianOf(toZlib);
    line("decode time / libpng, median", median, "<= 0.45", median <= 0.45);
    line("decode time / libpng, worst file or group", worst, "<= 0.60", worst <= 0.60);
    line("decode time / zlib alone, median", medianZlib, "<= 0.80", medianZlib <= 0.80);
    line("decode time / libpng, PngSuite group", suiteToLibpng, "<= 0.50", suiteToLibpng <= 0.50);
    // Printed apart from line(), which formats ratios. The limit is strict and in bytes: exactly
    // 1048576 is missed.
    std::printf("| decode heap beyond the image storage, largest | %s KiB | < 1024 KiB | %s |\n", KiB(heapMax).c_str(),
                heapMax < 0 ? "n/a" : heapMax < 1024 * 1024 ? "met" : "missed");
    const double largeTimeWorst = MaxOf(largeTime), largeSizeWorst = MaxOf(largeSize);
    line("encode time / libpng (Sub), image data >= 1 MiB, worst file", largeTimeWorst, "<= 0.55",
         largeTimeWorst <= 0.55);
    line("encode size / libpng's single zlib stream (Sub), image data >= 1 MiB, largest", largeSizeWorst,
         "<= 1.005", largeSizeWorst <= 1.005, 4);
    // The lowest and the largest together pin every small file to equal size. Comparing with 1.0
    // is exact, since equal counts divide to exactly 1; 1.00004 prints as 1.0000 but is missed.
    const double smallSizeLow = lowest(smallSize), smallSizeHigh = MaxOf(smallSize);
    line("encode size / libpng (Sub), image data < 1 MiB, lowest", smallSizeLow, "1.0000 (the same stream)",
         smallSizeLow == 1.0, 4);
    line("encode size / libpng (Sub), image data < 1 MiB, largest", smallSizeHigh, "1.0000 (the same stream)",
         smallSizeHigh == 1.0, 4);
    reference("encode time / libpng (Sub), image data < 1 MiB, worst file (the same zlib work)", MaxOf(smallTime));
    reference("decode time / zlib alone, worst file or group", MaxOf(toZlib));
    reference("decode time / zlib raw (no Adler-32), worst file or group", MaxOf(toZlibRaw));
    reference("zlib raw + filters / zlib alone, worst file or group (the floor below the component)",
              MaxOf(filtersToZlib));
    std::puts("");
}
