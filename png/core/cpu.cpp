// The processor-feature probe and the SIMD switch.
#include "png/core/cpu.h"

#include <cstdlib>
#include <cstring>

namespace {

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
    features.Pclmul = __builtin_cpu_supports("pclmul") && features.Sse2;
    features.Avx2 = __builtin_cpu_supports("avx2");
#else
    (void)SimdTurnedOff;
#endif
    return features;
}
