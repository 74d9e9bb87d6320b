// The AVX2 build of a textured triangle's rows in the texel formats with colours in memory.
#define GS_VEC_AVX2 1
#define GS_TEXELS_DIRECT 1
#include "GsTriangleTexelRows.inl"
