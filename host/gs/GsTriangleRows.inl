// One instruction set's untextured triangle rows and textured row pixels (GsTriangleSpan.inl),
// included by GsTriangleRowsSse2.cpp and GsTriangleRowsAvx2.cpp with GS_VEC_AVX2 set.
#include "GsTriangleLanes.h"
#include "GsVecIsa.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <type_traits>

#if !GS_VEC_AVX2 || GS_HAVE_AVX2
namespace hw::gs::detail::GS_VEC_NS {
namespace {
using namespace gslayout;
#include "GsVec.inl"
#include "GsTriangleVec.inl"
#include "GsTriangleSpan.inl"
} // namespace

GS_VEC_ENTRY uint64_t UntexturedRows(const TriangleJob& j, bool gouraud) { return TriangleRows(j, gouraud); }

GS_VEC_ENTRY uint64_t TexturedRowPixels(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols) {
    const U32 written = TexturedPixelsOfShape(j, rows, n, cols, std::make_integer_sequence<int, kShapes>());
    uint64_t total = 0;
    for (int i = 0; i < kLanes; ++i) total += written[i];
    return total;
}

} // namespace hw::gs::detail::GS_VEC_NS
#endif
