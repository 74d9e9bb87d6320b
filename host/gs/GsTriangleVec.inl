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

GS_VEC_FN U32 ColourOf(I32 p) {
    return (U32)Clamp255(p >> kColourBits);
}
