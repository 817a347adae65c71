// The processor probe and the switch that turns the SIMD paths off: with
// ALPHAMASK_SIMD=off (or 0) in the environment every feature reads absent,
// so that the plain loops run; otherwise, on x86-64, each feature reads as
// the processor's own CPUID bits give it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "png/core/cpu.h"

namespace {

bool AllAbsent(const TCpuFeatures& f) { return !f.Sse2 && !f.Ssse3 && !f.Sse41 && !f.Pclmul && !f.Avx2; }

// Sets the environment variable for the scope, and puts it back.
class ScopedSimdSetting {
public:
    explicit ScopedSimdSetting(const char* value) {
        const char* old = std::getenv("ALPHAMASK_SIMD");
        Had_ = old != nullptr;
        if (Had_) Old_ = old;
        if (value)
            setenv("ALPHAMASK_SIMD", value, 1);
        else
            unsetenv("ALPHAMASK_SIMD");
    }
    ~ScopedSimdSetting() {
        if (Had_)
            setenv("ALPHAMASK_SIMD", Old_.c_str(), 1);
        else
            unsetenv("ALPHAMASK_SIMD");
    }

private:
    bool Had_ = false;
    std::string Old_;
};

bool TurnedOffAtStart() {
    const char* value = std::getenv("ALPHAMASK_SIMD");
    return value != nullptr && (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0);
}

// The build compiles the SIMD paths (x86-64, and not configured with
// -DALPHAMASK_SIMD=OFF).
constexpr bool SimdBuilt() {
#if defined(__x86_64__) && !defined(ALPHAMASK_NO_SIMD)
    return true;
#else
    return false;
#endif
}

#if defined(__x86_64__)
// The operating system's extended-state mask (only read where OSXSAVE is set).
uint64_t Xcr0() {
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}
#endif

// The features the processor reports through CPUID leaves 1 and 7; AVX2
// only where the operating system saves the 256-bit registers (OSXSAVE, and
// XCR0 with the SSE and AVX state bits).
TCpuFeatures ProcessorFeatures() {
    TCpuFeatures f;
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        f.Sse2 = edx & (1u << 26);
        f.Ssse3 = ecx & (1u << 9);
        f.Sse41 = ecx & (1u << 19);
        f.Pclmul = ecx & (1u << 1);
        const bool osSavesYmm = (ecx & (1u << 27)) && (Xcr0() & 6) == 6;
        unsigned eax7 = 0, ebx7 = 0, ecx7 = 0, edx7 = 0;
        f.Avx2 = osSavesYmm && __get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7) && (ebx7 & (1u << 5));
    }
#endif
    return f;
}

void ExpectSame(const TCpuFeatures& got, const TCpuFeatures& want) {
    EXPECT_EQ(got.Sse2, want.Sse2);
    EXPECT_EQ(got.Ssse3, want.Ssse3);
    EXPECT_EQ(got.Sse41, want.Sse41);
    EXPECT_EQ(got.Pclmul, want.Pclmul);
    EXPECT_EQ(got.Avx2, want.Avx2);
}

TEST(CpuFeatures, OffInTheEnvironmentTurnsEveryFeatureOff) {
    for (const char* value : {"off", "0"}) {
        ScopedSimdSetting setting(value);
        EXPECT_TRUE(AllAbsent(ProbeCpuFeatures())) << value;
    }
}

TEST(CpuFeatures, OtherwiseTheProcessorsOwn) {
    for (const char* value : {static_cast<const char*>(nullptr), "on", "1", ""}) {
        SCOPED_TRACE(value ? value : "(unset)");
        ScopedSimdSetting setting(value);
        const TCpuFeatures features = ProbeCpuFeatures();
        if (!SimdBuilt()) {
            EXPECT_TRUE(AllAbsent(features));
            continue;
        }
        EXPECT_TRUE(features.Sse2) << "every x86-64 processor has SSE2";
        ExpectSame(features, ProcessorFeatures());
    }
}

// The process keeps what the environment said when it started: the plain
// loops run throughout a test run with ALPHAMASK_SIMD=off.
TEST(CpuFeatures, TheProcessFollowsTheEnvironmentItStartedWith) {
    if (TurnedOffAtStart() || !SimdBuilt())
        EXPECT_TRUE(AllAbsent(CpuFeatures()));
    else
        ExpectSame(CpuFeatures(), ProcessorFeatures());
}

}  // namespace
