// One instruction set's textured triangle rows (GsTriangleTexels.inl) for the texel formats with
// colours in memory (GS_TEXELS_DIRECT 1) or with CLUT indices (0), included by
// GsTriangleTexels{Direct,Indexed}{Sse2,Avx2}.cpp with GS_VEC_AVX2 and GS_TEXELS_DIRECT set.
#include "GsTriangleLanes.h"
#include "GsVecIsa.h"

#include <cmath>
#include <cstring>

#if !GS_VEC_AVX2 || GS_HAVE_AVX2
namespace hw::gs::detail::GS_VEC_NS {
namespace {
using namespace gslayout;
#include "GsVec.inl"
#include "GsTriangleVec.inl"
#include "GsTriangleTexels.inl"
} // namespace

#if GS_TEXELS_DIRECT
GS_VEC_ENTRY uint64_t TexturedRowsDirect(const TriangleJob& j, bool gouraud, bool affine) {
#else
GS_VEC_ENTRY uint64_t TexturedRowsIndexed(const TriangleJob& j, bool gouraud, bool affine) {
#endif
    return affine ? TexturedRowsAs<true>(j, gouraud) : TexturedRowsAs<false>(j, gouraud);
}

} // namespace hw::gs::detail::GS_VEC_NS
#endif
