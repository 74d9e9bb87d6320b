// A triangle's eight-lane rows, compiled once for each instruction set in files of their own, so
// that no file's compile takes long: GsTriangleRows*.cpp (untextured rows, and a textured row's
// pixels through Quick), GsTriangleTexelsDirect*.cpp and GsTriangleTexelsIndexed*.cpp (textured
// rows in the formats with colours in memory and with CLUT indices). GsTriangle.cpp picks the
// instruction set.
#pragma once

#include "GsPlan.h"
#include "GsSimd.h"
#include "GsTriangle.h"

#include <cstdint>

namespace hw::gs::detail {

struct TriangleJob {
    QuickPlan plan;
    uint8_t* mem;
    Surface frame, depth;
    bool zUsed;
    const TriangleSetup* t;
    const TriangleTexture* tex; // textured triangles only
};

// Each returns the pixels written. TexturedRows*: affine takes U and V (FST), else S, T and Q;
// TexturedRowPixels draws row py's pixels [x0, x1] in the colours at cols (from x0 & ~7 on).
#define GS_TRIANGLE_LANES(attr)                                                                       \
    attr uint64_t UntexturedRows(const TriangleJob& j, bool gouraud);                                \
    attr uint64_t TexturedRowsDirect(const TriangleJob& j, bool gouraud, bool affine);               \
    attr uint64_t TexturedRowsIndexed(const TriangleJob& j, bool gouraud, bool affine);              \
    attr uint64_t TexturedRowPixels(const TriangleJob& j, int py, int x0, int x1, const uint32_t* cols);
namespace sse2 {
GS_TRIANGLE_LANES()
} // namespace sse2
#if GS_HAVE_AVX2
namespace avx2 {
GS_TRIANGLE_LANES(__attribute__((target("avx2"))))
} // namespace avx2
#endif
#undef GS_TRIANGLE_LANES

} // namespace hw::gs::detail
