// Opens one instruction set's build of eight-lane code, as GsVecInstances.inl does for both at
// once: with GS_VEC_AVX2 set to 0 or 1 before it, it defines GS_VEC_FN, GS_VEC_ENTRY,
// GS_VEC_APART (a function kept out of its callers: one compiled function per variant, rather
// than one huge one whose compile takes minutes) and GS_VEC_NS (sse2 or avx2) for a file that
// compiles one of them. No include guard: each
// instruction set's file includes it once.
#include "GsSimd.h"

#if GS_HAVE_AVX2
#include <immintrin.h> // the SSE2 build uses a few SSE2 intrinsics too
#endif

#if GS_VEC_AVX2
#define GS_VEC_FN __attribute__((always_inline, target("avx2"))) inline
#define GS_VEC_ENTRY __attribute__((target("avx2")))
#define GS_VEC_APART __attribute__((noinline, target("avx2")))
#define GS_VEC_NS avx2
#else
#define GS_VEC_FN GS_VEC_INLINE
#define GS_VEC_ENTRY
#define GS_VEC_APART __attribute__((noinline))
#define GS_VEC_NS sse2
#endif
