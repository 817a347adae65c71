// The Paeth predictor of the PNG standard for eight samples at once, one in
// each 16-bit lane (SSE4.1), shared by the filters in both directions.
// Internal to the component.
#pragma once

#include "png/core/cpu.h"

#if PNG_X86_SIMD
#include <smmintrin.h>

// From the left (a), up (b) and upper-left (c) samples, each below 256 in
// its lane: a where it is nearest to a + b - c, else b where that is nearer
// than c, else c, ties going in that order.
PNG_SSE41 inline __m128i PaethLanes(__m128i a, __m128i b, __m128i c) {
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = _mm_abs_epi16(bc), pb = _mm_abs_epi16(ac);
    const __m128i pc = _mm_abs_epi16(_mm_add_epi16(bc, ac));
    const __m128i nearer = _mm_blendv_epi8(a, b, _mm_cmplt_epi16(pb, pa));
    return _mm_blendv_epi8(nearer, c, _mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb)));
}
#endif
