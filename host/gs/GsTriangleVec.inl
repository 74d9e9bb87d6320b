// The eight-lane helpers both halves of a triangle's lanes use (GsTriangleSpan.inl,
// GsTriangleTexels.inl): depth and colour from their planes' values.

// Eight depths from the plane's values in two halves (lanes 0-3, 4-7): P >> 24 clamped to 32
// bits. The depth is bits 24-55 of P; bits 56-63 say whether P is below zero or beyond.
GS_VEC_FN U32 DepthOf(U64 lo, U64 hi) {
    const U32 a = (U32)lo, b = (U32)hi; // each lane's low and high words, interleaved
    const U32 low = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const U32 high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    const U32 z = (low >> kZBits) | (high << (64 - 32 - kZBits));
    const I32 over = (I32)high >> (kZBits + 32 - 32); // bits 56-63 of P, signed
    return Select((U32)(over < 0), Splat(0), Select((U32)(over > 0), Splat(~0u), z));
}

// DepthOf for a triangle whose depths cannot leave 32 bits (TriangleSetup::zFits): bits 24-55 of
// each value, bytes 3 to 6, without the clamp.
GS_VEC_FN U32 DepthBits(U64 lo, U64 hi) {
#if GS_VEC_AVX2
    // Each half's words picked within its 128-bit lanes, the halves merged, the quadwords put in order.
    const __m256i pickLo = _mm256_setr_epi8(3, 4, 5, 6, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, //
                                            3, 4, 5, 6, 11, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i pickHi = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5, 6, 11, 12, 13, 14, //
                                            -1, -1, -1, -1, -1, -1, -1, -1, 3, 4, 5, 6, 11, 12, 13, 14);
    const __m256i both = _mm256_or_si256(_mm256_shuffle_epi8((__m256i)lo, pickLo), _mm256_shuffle_epi8((__m256i)hi, pickHi));
    return (U32)_mm256_permute4x64_epi64(both, 0xD8); // quadwords 0, 2, 1, 3
#else
    const U32 a = (U32)lo, b = (U32)hi;
    const U32 low = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const U32 high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    return (low >> kZBits) | (high << (64 - 32 - kZBits));
#endif
}

// v, which the compiler then treats as a value it does not know: a loop's splat constants
// stay in a register or one stack slot, where it otherwise builds them again on each pass of an
// outer loop (a scalar moved into a vector and broadcast), and a product by a splat stays one
// vector multiply instead of a scalar product broadcast.
GS_VEC_FN U32 Kept(U32 v) {
#if GS_VEC_AVX2
    __asm__("" : "+x"(v));
#endif
    return v;
}

GS_VEC_FN U32 ColourOf(I32 p) {
    return (U32)Clamp255(p >> kColourBits);
}

// The RGBA words of four channel planes' values, each ColourOf. A channel's p >> 20 lies within
// 16 bits, so packing to 16 bits keeps it and packing to bytes clamps it to 0..255 as ColourOf
// does; the bytes come out channel by channel within each 128-bit half, and one shuffle puts each
// pixel's four together.
GS_VEC_FN U32 ColoursOf(I32 r, I32 g, I32 b, I32 a) {
#if GS_VEC_AVX2
    const __m256i rg = _mm256_packs_epi32((__m256i)(r >> kColourBits), (__m256i)(g >> kColourBits));
    const __m256i ba = _mm256_packs_epi32((__m256i)(b >> kColourBits), (__m256i)(a >> kColourBits));
    const __m256i bytes = _mm256_packus_epi16(rg, ba);
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, //
                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return (U32)_mm256_shuffle_epi8(bytes, order);
#else
    return ColourOf(r) | ColourOf(g) << 8 | ColourOf(b) << 16 | ColourOf(a) << 24;
#endif
}
