#include "bench/machine.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/timing.h"

std::string CpuName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 10, "model name") == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

double FreshMemoryMilliseconds() {
    const size_t size = size_t(64) << 20;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        times.push_back(timing::Time([&] {
            auto* block = static_cast<volatile unsigned char*>(std::malloc(size));
            if (block == nullptr) return;
            for (size_t at = 0; at < size; at += 4096) block[at] = 1;
            std::free(const_cast<unsigned char*>(block));
        }));
    }
    return timing::Median(times) * 1000;
}

namespace {
// About 50 ms of arithmetic that no compiler can skip.
void BusyWork(volatile uint64_t* sink) {
    uint64_t x = 1;
    for (uint32_t i = 0; i < 60000000; ++i) x = x * 6364136223846793005u + i;
    *sink = x;
}
}  // namespace

double TwoThreadSpeedup() {
    volatile uint64_t sinks[2];
    std::vector<double> ratios;
    for (int i = 0; i < 5; ++i) {
        const double one = timing::Time([&] { BusyWork(&sinks[0]); });
        const double two = timing::Time([&] {
            std::thread other(BusyWork, &sinks[1]);
            BusyWork(&sinks[0]);
            other.join();
        });
        ratios.push_back(2 * one / two);
    }
    return timing::Median(ratios);
}
