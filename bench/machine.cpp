#include "bench/machine.h"

#include <cstdlib>
#include <fstream>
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
