// The SSE2 build of a textured triangle's rows in the texel formats with CLUT indices.
#define GS_VEC_AVX2 0
#define GS_TEXELS_DIRECT 0
#include "GsTriangleTexelRows.inl"
