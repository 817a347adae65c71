// The processor-feature probe and the SIMD switch.
#include "png/core/cpu.h"

#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// Finds out at run time what the processor offers and how many cores may be used. The environment
// switch is tested before the probe, so turning SIMD off leaves every feature at its default of
// false.
bool SimdTurnedOff() {
    const char* setting = std::getenv("ALPHAMASK_SIMD");
    return setting != nullptr && (std::strcmp(setting, "off") == 0 || std::strcmp(setting, "0") == 0);
}

}  // namespace

TCpuFeatures ProbeCpuFeatures() {
    TCpuFeatures features;
#if PNG_X86_SIMD
    if (SimdTurnedOff()) return features;
    __builtin_cpu_init();
    features.Enabled = true;
    features.Sse2 = __builtin_cpu_supports("sse2");
    features.Ssse3 = __builtin_cpu_supports("ssse3");
    features.Sse41 = __builtin_cpu_supports("sse4.1");
    // The CRC folding is compiled for both instruction sets together, so pclmul without sse2
    // counts as absent.
    features.Pclmul = __builtin_cpu_supports("pclmul") && features.Sse2;
    features.Avx2 = __builtin_cpu_supports("avx2");
#else
    (void)SimdTurnedOff;
#endif
    return features;
}

unsigned UsableCores() {
    static const unsigned cores = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }();
    return cores;
}
