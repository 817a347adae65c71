// The timing harness: a steady clock, medians, how many rounds a
// measurement gets, and a sink that keeps results alive.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace timing {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds one call of work takes.
template <class Work>
double Time(Work&& work) {
    Clock::time_point start = Clock::now();
    work();
    return SecondsSince(start);
}

double Median(std::vector<double> values);

// How many timed rounds a measurement gets: enough to spend about
// budgetSeconds when one round takes roundSeconds (measured in the
// warm-up), but never fewer than minRounds nor more than maxRounds.
// The result is odd, so that the median is one measured round.
struct RoundPolicy {
    double budgetSeconds;
    int minRounds;
    int maxRounds;
};
int RoundsFor(double roundSeconds, const RoundPolicy& policy);

// Folds a checksum of every result into one value that is printed at the
// end, so that no decode or encode can be optimised away.
void Consume(uint64_t checksum);
uint64_t ConsumedTotal();

// A cheap checksum of a block: a few bytes from each 4 KiB page plus the
// last byte (the results are large; this is only to keep them used).
uint64_t SampleChecksum(const uint8_t* data, size_t size);

}  // namespace timing
