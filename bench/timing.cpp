/*
 * Medians, a round count bounded by a policy, and a running checksum that keeps results in use.
 */
#include "bench/timing.h"

#include <algorithm>
#include <cmath>

namespace timing {

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

int RoundsFor(double roundSeconds, const RoundPolicy& policy) {
    int rounds = policy.maxRounds;
    if (roundSeconds > 0) {
        double wanted = std::ceil(policy.budgetSeconds / roundSeconds);
        // The minimum is taken as a double, before the cast, so a tiny round time cannot overflow
        // int.
        rounds = int(std::min<double>(wanted, policy.maxRounds));
    }
    // Four wanted rounds become five.
    rounds = std::max(rounds, policy.minRounds);
    return rounds % 2 == 1 ? rounds : rounds + 1;
}

namespace {
uint64_t consumed = 0;
}

void Consume(uint64_t checksum) { consumed = consumed * 1099511628211ull + checksum; }
uint64_t ConsumedTotal() { return consumed; }

uint64_t SampleChecksum(const uint8_t* data, size_t size) {
    uint64_t sum = size;
    // For 10000 bytes this reads offsets 0, 4096 and 8192, then 9999 below.
    for (size_t i = 0; i < size; i += 4096) sum = sum * 31 + data[i];
    if (size > 0) sum = sum * 31 + data[size - 1];
    return sum;
}

}  // namespace timing
