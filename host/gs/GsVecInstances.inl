// Compiles the eight-lane body GS_VEC_BODY (a file name) twice: into sse2:: for any x86-64 and,
// where the compiler can, into avx2:: for machines that have it; the caller picks one at start.
// Included inside namespace hw::gs::detail, after the types the body uses.
namespace sse2 {
namespace {
#define GS_VEC_FN GS_VEC_INLINE
#define GS_VEC_ENTRY
#define GS_VEC_AVX2 0
#include "GsVec.inl"
#include GS_VEC_BODY
#undef GS_VEC_FN
#undef GS_VEC_ENTRY
#undef GS_VEC_AVX2
} // namespace
} // namespace sse2

#if GS_HAVE_AVX2
namespace avx2 {
namespace {
#define GS_VEC_FN __attribute__((always_inline, target("avx2"))) inline
#define GS_VEC_ENTRY __attribute__((target("avx2")))
#define GS_VEC_AVX2 1
#include "GsVec.inl"
#include GS_VEC_BODY
#undef GS_VEC_FN
#undef GS_VEC_ENTRY
#undef GS_VEC_AVX2
} // namespace
} // namespace avx2
#endif
