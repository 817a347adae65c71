// The one probe of the processor's features for the SIMD paths, and the
// switch that turns them all off.
//
// The SIMD paths are compiled for x86-64 with GCC or Clang, each function
// for its own instruction set (PNG_TARGET), and chosen at run time, so the
// build stays baseline x86-64. They are off, and every feature reads as
// absent, when the build is configured with -DALPHAMASK_SIMD=OFF or when the
// environment variable ALPHAMASK_SIMD holds "off" (or "0") at start-up:
// then the plain loops run, with the same results.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ALPHAMASK_NO_SIMD)
#define PNG_X86_SIMD 1
#define PNG_TARGET(features) __attribute__((target(features)))
#define PNG_SSE41 PNG_TARGET("sse4.1")
#else
#define PNG_X86_SIMD 0
#define PNG_TARGET(features)
#define PNG_SSE41
#endif

struct TCpuFeatures {
    // The SIMD switch is on: the paths chosen at run time may be taken,
    // ISA-L's inflate among them (png/decode/raw_inflater.h).
    bool Enabled = false;
    bool Sse2 = false;
    bool Ssse3 = false;
    bool Sse41 = false;
    bool Pclmul = false;
    bool Avx2 = false;  // with the operating system saving the 256-bit registers
};

// Probes the processor and reads the environment.
TCpuFeatures ProbeCpuFeatures();

// Probed, and the environment read, once: the first call (made when the
// component starts up) decides for the whole process.
inline const TCpuFeatures& CpuFeatures() {
    static const TCpuFeatures features = ProbeCpuFeatures();
    return features;
}

// The cores this process may run on, counted once.
unsigned UsableCores();
