/*
 * Measures the machine: its processor name, the cost of fresh memory pages and the gain from a
 * second thread. The two timings repeat their work and take the median, so that one disturbed
 * round does not decide the result. The thread test deflates generated bytes through zlib and
 * feeds the compressed sizes to the shared checksum.
 */
#include "bench/machine.h"

#include <zlib.h>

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
            // One write per 4096 bytes makes 16,384 page touches; volatile keeps the compiler from
            // dropping them. Freeing the block is part of the timed work.
            for (size_t at = 0; at < size; at += 4096) block[at] = 1;
            std::free(const_cast<unsigned char*>(block));
        }));
    }
    return timing::Median(times) * 1000;
}

namespace {
// Deflates 1 MiB of photo-like bytes at level 7 (about 30 ms): the work the
// encoders' threads do, with its use of caches and memory.
// The compressed size goes to *size, for the checksum of all results.
void DeflateWork(const std::vector<uint8_t>* input, uLongf* size) {
    // compressBound gives room for the worst case, so compress2 cannot run out of output space.
    std::vector<uint8_t> output(compressBound(uLong(input->size())));
    *size = uLongf(output.size());
    // Reads *size as the capacity and overwrites it with the compressed length.
    compress2(output.data(), size, input->data(), uLong(input->size()), 7);
}

std::vector<uint8_t> PhotoLikeBytes(uint32_t seed) {
    std::vector<uint8_t> bytes(size_t(1) << 20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // A slow ramp plus noise of 0 to 15: byte 700 is 100 plus noise. The ramp wraps every 1792
        // bytes.
        bytes[i] = uint8_t(i / 7 + ((seed >> 16) & 15));
    }
    return bytes;
}
}  // namespace

double TwoThreadSpeedup() {
    const std::vector<uint8_t> first = PhotoLikeBytes(1), second = PhotoLikeBytes(2);
    std::vector<double> ratios;
    uLongf sizes[2] = {};
    for (int i = 0; i < 5; ++i) {
        const double one = timing::Time([&] { DeflateWork(&first, &sizes[0]); });
        const double two = timing::Time([&] {
            std::thread other(DeflateWork, &second, &sizes[1]);
            DeflateWork(&first, &sizes[0]);
            other.join();
        });
        timing::Consume(sizes[0] + sizes[1]);
        // Two threads do twice the work: 30 ms alone and 40 ms together give 1.5.
        ratios.push_back(2 * one / two);
    }
    return timing::Median(ratios);
}
