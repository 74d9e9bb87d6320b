// Eight 32-bit lanes at a time for the rasteriser's spans and blocks, written once with the
// compiler's vector extensions (GsVec.inl) and compiled twice: for AVX2, and as pairs of SSE2
// operations, which every x86-64 has. Which one runs is chosen when the program starts; both
// give the same bits, since every operation is an integer one.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#define GS_VEC_INLINE __attribute__((always_inline)) inline
#else
#define GS_VEC_INLINE inline
#endif

#if defined(__x86_64__)
#define GS_HAVE_AVX2 1
#else
#define GS_HAVE_AVX2 0
#endif

namespace hw::gs::detail {

enum class Simd { Sse2, Avx2 };

// The instruction set the spans use: the best the processor has, unless a test chose one.
Simd ActiveSimd();
void SetSimd(Simd simd); // tests: AVX2 only where the processor has it
bool HaveAvx2();

// Eight lanes of 32 bits, and four of 64 or 32.
typedef uint32_t U32 __attribute__((vector_size(32)));
typedef int32_t I32 __attribute__((vector_size(32)));
typedef uint64_t U64 __attribute__((vector_size(32)));
typedef int64_t I64 __attribute__((vector_size(32)));
typedef uint32_t U32x4 __attribute__((vector_size(16)));
constexpr int kLanes = 8;

} // namespace hw::gs::detail
