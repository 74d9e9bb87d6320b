/*
 * Keeps one process-wide choice of vector instruction set, detected on first use and replaceable
 * afterwards.
 */
#include "GsSimd.h"

namespace hw::gs::detail {
namespace {

// Returns a reference so SetSimd overwrites the same static that ActiveSimd reads.
Simd& Chosen() {
    static Simd simd = HaveAvx2() ? Simd::Avx2 : Simd::Sse2;
    return simd;
}

} // namespace

bool HaveAvx2() {
#if GS_HAVE_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

Simd ActiveSimd() { return Chosen(); }

void SetSimd(Simd simd) { Chosen() = simd == Simd::Avx2 && !HaveAvx2() ? Simd::Sse2 : simd; }

} // namespace hw::gs::detail
