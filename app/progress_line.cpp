/*
 * Builds the progress text, projecting the time left from the average rate since the start.
 */
#include "app/progress_line.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Duration(double seconds) {
    // Rounding before the split carries properly: 59.6 seconds gives 1:00, not 0:60.
    const long total = std::lround(seconds);
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

}  // namespace

std::string ProgressText(size_t done, size_t total, double seconds) {
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " files";
    if (done == 0 || seconds <= 0) return text;
    const double rate = double(done) / seconds;
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", rate);
    // The subtraction is unsigned, so done must not exceed total. With 10 of 40 files in 5
    // seconds, the rate is 2.0 and 0:15 is left.
    return text + ", " + number + " files/s, " + Duration(double(total - done) / rate) + " left";
}
