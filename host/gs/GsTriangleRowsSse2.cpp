// The SSE2 build of a triangle's untextured rows and textured row pixels.
#define GS_VEC_AVX2 0
#include "GsTriangleRows.inl"
