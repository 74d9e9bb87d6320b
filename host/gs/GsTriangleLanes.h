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

// A textured row whose colours are made: pixels [x0, x1] of row py, pixel (x0 & ~7) + i in the
// colour at cols[at + i].
struct TexturedRow {
    int py, x0, x1;
    uint32_t at;
};

// Each returns the pixels written. TexturedRows*: affine takes U and V (FST), else S, T and Q;
// TexturedRowPixels draws n rows in their colours, in order, in one call: a row is only a few
// groups of eight, and the call and the choice of loop cost about as much as one of them.
#define GS_TRIANGLE_LANES(attr)                                                                       \
    attr uint64_t UntexturedRows(const TriangleJob& j, bool gouraud);                                \
    attr uint64_t TexturedRowsDirect(const TriangleJob& j, bool gouraud, bool affine);               \
    attr uint64_t TexturedRowsIndexed(const TriangleJob& j, bool gouraud, bool affine);              \
    attr uint64_t TexturedRowPixels(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols);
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
