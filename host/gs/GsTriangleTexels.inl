// A textured triangle's rows eight pixels at a time, for one instruction set (GsTriangleTexels*.cpp).
// A row's colours are made first, group by group (texture coordinates, texels, filter, texture
// function), then its pixels go through Quick (TexturedRowPixels, compiled apart with the
// untextured rows: the pixel loop for each blend shape is not copied into every texel format's).
// Every step repeats the per-pixel reference's arithmetic: S, T and Q in doubles in the same
// order, Q rounded to a float, the same floor and the same wrap, so the bits are the same.

typedef double D4 __attribute__((vector_size(32)));
typedef int32_t I32x4 __attribute__((vector_size(16)));

// What a triangle's texture and planes give every group of its rows, in lanes, made once for the
// triangle: the group loop takes them as operands in memory, where words broadcast inside it were
// broadcast again on every row.
struct TexelLanes {
    U32 base, mask;
    I32 uLo, uHi, vLo, vHi; // WrapAxis's lane bounds and bits, U then V
    U32 uAnd, uOr, vAnd, vOr;
    // Gouraud, each channel modulo 2^32: a pixel's step, a row's step, a group's step.
    U32 pixelColour[4], downColour[4], colourStep[4];
    D4 sBase, sGx, sGy, tBase, tGx, tGy, qBase, qGx, qGy, tw, th, one;
    // The bilinear filter's constants, here so that no row broadcasts them again.
    I32 half, halfBelow, fraction, sixteen;
    U32 sixteenWords; // 16 in both 16-bit halves of a lane
    // S, T and Q are within 1e300 on every pixel: then S / Q and T / Q are never NaN (Q rounded to
    // a float is never NaN, nor 0 once 0 is taken as 1; a quotient may overflow to infinity,
    // which stays infinite times the size and clamps as any large value).
    bool finite;
};

// 32-bit words at the byte addresses of the active lanes (the texel, or the four bytes from a
// smaller one), zero elsewhere: a pixel outside the triangle reads no texel, which a drawing
// thread may be writing.
GS_VEC_FN U32 TexelWords(const uint8_t* mem, U32 address, U32 active) {
#if GS_VEC_AVX2
    return (U32)_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(mem), (__m256i)address,
                                            (__m256i)active, 1);
#else
    U32 r = Splat(0);
    for (int i = 0; i < kLanes; ++i)
        if (active[i]) {
            uint32_t w;
            std::memcpy(&w, mem + address[i], 4);
            r[i] = w;
        }
    return r;
#endif
}

// A texel column's address parts: its x table entry in rows of either kind (PSMT8 and PSMT4
// alternate two column patterns between pairs of rows; the other formats have one).
struct TexelColumn {
    U32 x0, x1;
};
// A texel row's address part, and which of its lanes take the second column pattern.
struct TexelRow {
    U32 y, swapped;
};

template <TexelFormat::Kind kK>
GS_VEC_FN TexelColumn TexelColumnOf(const TriangleTexture& x, U32 tx) {
    const U32 a = Gather(x.xo[0], tx);
    if constexpr (kK == TexelFormat::T8 || kK == TexelFormat::T4) return {a, Gather(x.xo[1], tx)};
    else return {a, a};
}

template <TexelFormat::Kind kK>
GS_VEC_FN TexelRow TexelRowOf(const TriangleTexture& x, const TexelLanes& k, U32 ty) {
    U32 swapped = Splat(0);
    if constexpr (kK == TexelFormat::T8 || kK == TexelFormat::T4) swapped = Eq(((ty >> 1) ^ (ty >> 2)) & 1u, Splat(1));
    return {k.base + Gather(x.yo, ty), swapped};
}

// Eight texels at a column and row as 32-bit colours, as the sampler's Texel.
template <TexelFormat::Kind kK>
GS_VEC_FN U32 TexelsAt(const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem, const TexelColumn& col,
                       const TexelRow& row, U32 active) {
    U32 xOffset = col.x0;
    if constexpr (kK == TexelFormat::T8 || kK == TexelFormat::T4) xOffset = Select(row.swapped, col.x1, col.x0);
    const U32 a = (row.y + xOffset) & k.mask;
    if constexpr (kK == TexelFormat::T4) {
        const U32 byte = TexelWords(mem, a >> 1, active);
        return Gather(x.fmt->palette, (byte >> ((a & 1u) << 2)) & 15u);
    } else {
        const U32 w = TexelWords(mem, a, active);
        if constexpr (kK == TexelFormat::C32) {
            return w;
        } else if constexpr (kK == TexelFormat::C24) {
            const U32 rgb = w & 0xFFFFFFu;
            const uint32_t ta0 = uint32_t(Bits(x.fmt->texa, 0, 8)) << 24;
            if (!Bits(x.fmt->texa, 15, 1)) return rgb | ta0;
            return rgb | (~Eq(rgb, Splat(0)) & ta0);
        } else if constexpr (kK == TexelFormat::C16) {
            const U32 rgb = (w & 0x1Fu) << 3 | ((w >> 5) & 0x1Fu) << 11 | ((w >> 10) & 0x1Fu) << 19;
            const uint32_t ta0 = uint32_t(Bits(x.fmt->texa, 0, 8)) << 24, ta1 = uint32_t(Bits(x.fmt->texa, 32, 8)) << 24;
            U32 alpha = Splat(ta0);
            if (Bits(x.fmt->texa, 15, 1)) alpha &= ~Eq(rgb, Splat(0));
            return rgb | Select((U32)(((I32)w << 16) >> 31), Splat(ta1), alpha);
        } else if constexpr (kK == TexelFormat::T8) {
            return Gather(x.fmt->palette, w & 255u);
        } else {
            static_assert(kK == TexelFormat::High8, "High8 stands for the three high formats");
            return Gather(x.fmt->palette, (w >> x.highShift) & x.highMask);
        }
    }
}

// A coordinate wrapped as the sampler's Wrap, then taken modulo the tables' 2048 entries: one
// formula for every mode, without a branch (WrapAxis's lane fields). kOpen: the axis repeats, its
// bounds the whole range of int32_t, where raising and lowering change nothing.
template <bool kOpen>
GS_VEC_FN U32 WrapLanes(I32 lo, I32 hi, U32 andBits, U32 orBits, I32 c) {
    if constexpr (!kOpen) {
        c = c < lo ? lo : c;
        c = c > hi ? hi : c;
    }
    return ((U32)c & andBits) | orBits;
}
template <bool kOpen>
GS_VEC_FN U32 WrapU(const TexelLanes& k, I32 c) { return WrapLanes<kOpen>(k.uLo, k.uHi, k.uAnd, k.uOr, c); }
template <bool kOpen>
GS_VEC_FN U32 WrapV(const TexelLanes& k, I32 c) { return WrapLanes<kOpen>(k.vLo, k.vHi, k.vAnd, k.vOr, c); }

// Both axes repeat (WrapLanes' kOpen).
GS_VEC_FN bool OpenWrap(const TriangleTexture& x) {
    constexpr int32_t kLo = INT32_MIN, kHi = INT32_MAX;
    return x.wrapU.laneLo == kLo && x.wrapU.laneHi == kHi && x.wrapV.laneLo == kLo && x.wrapV.laneHi == kHi;
}

// The level's texels at (u, v) (1/16 texels of level 0), filtered, as SampleLevel. kOpen: both
// axes repeat (WrapLanes) and the level is 0.
template <TexelFormat::Kind kK, bool kOpen>
GS_VEC_FN U32 SampleLanes(const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem, I32 u, I32 v, U32 active) {
    if constexpr (!kOpen) {
        u >>= x.level;
        v >>= x.level;
    }
    if (!x.linear)
        return TexelsAt<kK>(x, k, mem, TexelColumnOf<kK>(x, WrapU<kOpen>(k, u >> 4)), TexelRowOf<kK>(x, k, WrapV<kOpen>(k, v >> 4)), active);
    const I32 uu = u - k.half, vv = v - k.half;
    const I32 x0 = uu >> 4, y0 = vv >> 4;
    const U32 fu = (U32)(uu & k.fraction), fv = (U32)(vv & k.fraction);
    // A texel of no weight is not read: the second column or row is the first, x0 + (fu != 0),
    // which is (uu + 15) >> 4.
    const I32 x1 = (u + k.halfBelow) >> 4, y1 = (v + k.halfBelow) >> 4;
    const TexelColumn c0 = TexelColumnOf<kK>(x, WrapU<kOpen>(k, x0)), c1 = TexelColumnOf<kK>(x, WrapU<kOpen>(k, x1));
    const TexelRow r0 = TexelRowOf<kK>(x, k, WrapV<kOpen>(k, y0)), r1 = TexelRowOf<kK>(x, k, WrapV<kOpen>(k, y1));
    return LerpLanes(TexelsAt<kK>(x, k, mem, c0, r0, active), TexelsAt<kK>(x, k, mem, c1, r0, active),
                     TexelsAt<kK>(x, k, mem, c0, r1, active), TexelsAt<kK>(x, k, mem, c1, r1, active), fu, fv,
                     (U32)k.sixteen, k.sixteenWords);
}

// TexelCoordinate of four doubles: NaN 0, at or below -2^30 -2^30, above 2^30 - 1 2^30 - 1, else
// the floor. The clamped value's floor is the same, so the double is clamped first.
// kMayBeNaN false: c is known not to be NaN (TexelLanes::finite).
template <bool kMayBeNaN>
GS_VEC_FN I32x4 TexelCoordinates(D4 c) {
    typedef int64_t L4 __attribute__((vector_size(32)));
    const D4 lo = D4{} + -1073741824.0, hi = D4{} + 1073741823.0;
    if constexpr (kMayBeNaN) c = (D4)((L4)c & (L4)(c == c));
#if GS_VEC_AVX2
    // MAXPD and MINPD are exactly c > lo ? c : lo and c < hi ? c : hi, one instruction each.
    c = (D4)_mm256_min_pd(_mm256_max_pd((__m256d)c, (__m256d)lo), (__m256d)hi);
    c = (D4)_mm256_floor_pd((__m256d)c);
#else
    c = c > lo ? c : lo;
    c = c < hi ? c : hi;
    // Truncation, one less where that rounded up: every value here is an integer in doubles.
    const D4 whole = __builtin_convertvector(__builtin_convertvector(c, I32x4), D4);
    c = whole - (D4)((L4)(whole > c) & (L4)(D4{} + 1.0));
#endif
    return __builtin_convertvector(c, I32x4);
}

// Four copies of v, exactly: D4{} + v would add +0.0, which turns -0.0 into +0.0.
GS_VEC_FN D4 SplatD(double v) { return D4{v, v, v, v}; }

// S / Q and T / Q of four pixels, scaled to 1/16 texels, as the reference divides them. kFinite:
// the planes are known finite (TexelLanes::finite).
template <bool kFinite>
GS_VEC_FN void PerspectiveCoordinates(const TexelLanes& k, D4 s, D4 t, D4 q, I32x4& u, I32x4& v) {
    typedef int64_t L4 __attribute__((vector_size(32)));
#if GS_VEC_AVX2
    // The generic conversions go through memory a half at a time; these are one instruction each.
    const D4 rounded = (D4)_mm256_cvtps_pd(_mm256_cvtpd_ps((__m256d)q));
#else
    typedef float F4 __attribute__((vector_size(16)));
    const D4 rounded = __builtin_convertvector(__builtin_convertvector(q, F4), D4);
#endif
    const L4 zero = (L4)(rounded == (D4{} + 0.0));
    const D4 qq = (D4)(((L4)rounded & ~zero) | ((L4)k.one & zero));
    if (kFinite || k.finite) {
        u = TexelCoordinates<false>(s / qq * k.tw);
        v = TexelCoordinates<false>(t / qq * k.th);
    } else {
        u = TexelCoordinates<true>(s / qq * k.tw);
        v = TexelCoordinates<true>(t / qq * k.th);
    }
}

// A plane of doubles at four pixels: base + (dx * gx + dy * gy), dy * gy the row's.
GS_VEC_FN D4 PlaneAt(D4 base, D4 gx, D4 row, D4 dx) { return base + (dx * gx + row); }

// Bits 16-47 of eight 64-bit planes' values (lanes 0-3, 4-7): U or V in 1/16 texels.
GS_VEC_FN I32 AffineCoordinates(U64 lo, U64 hi) {
#if GS_VEC_AVX2
    static_assert(kUvBits == 16, "the coordinate is bytes 2 to 5 of each value");
    // Bytes 2-5 of each value picked within its 128-bit lane, the halves merged, the quadwords
    // put in order: four instructions, where shifting and interleaving words takes nine.
    const __m256i pickLo = _mm256_setr_epi8(2, 3, 4, 5, 10, 11, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, //
                                            2, 3, 4, 5, 10, 11, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i pickHi = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 5, 10, 11, 12, 13, //
                                            -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 5, 10, 11, 12, 13);
    const __m256i both = _mm256_or_si256(_mm256_shuffle_epi8((__m256i)lo, pickLo), _mm256_shuffle_epi8((__m256i)hi, pickHi));
    return (I32)_mm256_permute4x64_epi64(both, 0xD8); // quadwords 0, 2, 1, 3
#else
    const U32 a = (U32)lo, b = (U32)hi;
    const U32 low = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const U32 high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    return (I32)((low >> kUvBits) | (high << (32 - kUvBits)));
#endif
}

// The lanes of a triangle's texture and planes (TexelLanes). Kept apart so that the compiler
// takes its constants as the words in memory they are, rather than broadcasting them again on
// every row as values it knows.
GS_VEC_APART TexelLanes TexelLanesOf(const TriangleSetup& t, const TriangleTexture& x) {
    TexelLanes k;
    k.base = Splat(x.base);
    k.mask = Splat(x.mask);
    k.uLo = SplatI(x.wrapU.laneLo);
    k.uHi = SplatI(x.wrapU.laneHi);
    k.uAnd = Splat(x.wrapU.laneAnd);
    k.uOr = Splat(x.wrapU.laneOr);
    k.vLo = SplatI(x.wrapV.laneLo);
    k.vHi = SplatI(x.wrapV.laneHi);
    k.vAnd = Splat(x.wrapV.laneAnd);
    k.vOr = Splat(x.wrapV.laneOr);
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t step = uint32_t(16 * uint64_t(t.colour[ch].gx));
        k.pixelColour[ch] = Splat(step);
        k.downColour[ch] = Splat(uint32_t(16 * uint64_t(t.colour[ch].gy)));
        k.colourStep[ch] = Splat(8 * step);
    }
    k.one = SplatD(1.0);
    k.half = SplatI(8);
    k.halfBelow = SplatI(7);
    k.fraction = SplatI(15);
    k.sixteen = SplatI(16);
    k.sixteenWords = Splat(16u * 0x10001u);
    k.sBase = SplatD(t.s.base);
    k.sGx = SplatD(t.s.gx);
    k.sGy = SplatD(t.s.gy);
    k.tBase = SplatD(t.t.base);
    k.tGx = SplatD(t.t.gx);
    k.tGy = SplatD(t.t.gy);
    k.qBase = SplatD(t.q.base);
    k.qGx = SplatD(t.q.gx);
    k.qGy = SplatD(t.q.gy);
    // Within the window a pixel is less than 2^17 sixteenths from the first vertex, so each plane's
    // three terms stay below 2^17 * 1e300 and their sum far below the largest double.
    const auto small = [](const PlaneF& p) {
        return std::fabs(p.base) <= 1e300 && std::fabs(p.gx) <= 1e300 && std::fabs(p.gy) <= 1e300;
    };
    k.finite = small(t.s) && small(t.t) && small(t.q);
    k.tw = SplatD(x.tw);
    k.th = SplatD(x.th);
    return k;
}

// Where a row's planes start, stepped from row to row (modulo 2^32 and 2^64, where stepping and
// multiplying agree): Gouraud lanes at x = 0 to 7, affine U and V at x = 0.
struct RowStart {
    U32 colour[4];
    uint64_t u, v;
    uint64_t uDown, vDown;
};

GS_VEC_FN RowStart RowStartOf(const TriangleSetup& t, bool gouraud, bool affine) {
    RowStart r{};
    const int64_t dx = t.Dx(0), dy = t.Dy(t.py0);
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    if (gouraud)
        for (int ch = 0; ch < 4; ++ch)
            r.colour[ch] = Splat(uint32_t(t.colour[ch].At(dx, dy))) + lane * uint32_t(16 * uint64_t(t.colour[ch].gx));
    if (affine) {
        r.u = uint64_t(t.u.At(dx, dy));
        r.v = uint64_t(t.v2.At(dx, dy));
        r.uDown = 16 * uint64_t(t.u.gy);
        r.vDown = 16 * uint64_t(t.v2.gy);
    }
    return r;
}

GS_VEC_FN void NextRow(const TexelLanes& k, RowStart& r, bool gouraud) {
    if (gouraud) {
        r.colour[0] += k.downColour[0];
        r.colour[1] += k.downColour[1];
        r.colour[2] += k.downColour[2];
        r.colour[3] += k.downColour[3];
    }
    r.u += r.uDown;
    r.v += r.vDown;
}

// A batch of rows' pixels, packed one after another without gaps, so that every group of eight
// but the batch's last is whole however short its rows: per pixel its Gouraud colour and either
// its U and V (affine) or its offsets dx and dy from the first vertex in 1/16 pixels. The
// pixels' colours go into cols, as many again, from kPad on: a row's pixel pass reads up to
// seven words before its first colour and after its last.
constexpr uint32_t kBatchPixels = 2048, kRowPixels = 2048, kPad = 8;
struct PixelBatch {
    alignas(32) int32_t first[kBatchPixels + kRowPixels + kPad], second[kBatchPixels + kRowPixels + kPad];
    alignas(32) uint32_t colour[kBatchPixels + kRowPixels + kPad];
    alignas(32) uint32_t cols[kPad + kBatchPixels + kRowPixels + 2 * kPad];
};

// Row py's pixels [x0, x1] into the batch from `at` on, eight at a time (the lanes past x1 are
// overwritten by the next row).
template <bool kAffine>
GS_VEC_FN void RowLanes(const TriangleSetup& t, const TexelLanes& k, const RowStart& row, bool gouraud, int py, int x0,
                        int x1, PixelBatch& b, uint32_t at) {
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    U32 r{}, g{}, bl{}, a{};
    if (gouraud) {
        const U32 from = Splat(uint32_t(x0));
        r = row.colour[0] + from * k.pixelColour[0];
        g = row.colour[1] + from * k.pixelColour[1];
        bl = row.colour[2] + from * k.pixelColour[2];
        a = row.colour[3] + from * k.pixelColour[3];
    }
    uint64_t uStep = 0, vStep = 0, u0 = 0, v0 = 0;
    U64 laneULo{}, laneUHi{}, laneVLo{}, laneVHi{};
    I32 dx{}, dy{};
    if constexpr (kAffine) {
        uStep = 16 * uint64_t(t.u.gx);
        vStep = 16 * uint64_t(t.v2.gx);
        u0 = row.u + uint64_t(x0) * uStep;
        v0 = row.v + uint64_t(x0) * vStep;
        laneULo = U64{0, 1, 2, 3} * uStep;
        laneUHi = U64{4, 5, 6, 7} * uStep;
        laneVLo = U64{0, 1, 2, 3} * vStep;
        laneVHi = U64{4, 5, 6, 7} * vStep;
    } else {
        dx = SplatI(int32_t(t.Dx(x0))) + (I32)(lane * 16u);
        dy = SplatI(int32_t(t.Dy(py)));
    }
    int32_t* const first = b.first + at;
    int32_t* const second = b.second + at;
    uint32_t* const colour = b.colour + at;
    for (int i = 0; i <= x1 - x0; i += 8) {
        if (gouraud) {
            Store(reinterpret_cast<uint8_t*>(colour + i), ColoursOf((I32)r, (I32)g, (I32)bl, (I32)a));
            r += k.colourStep[0];
            g += k.colourStep[1];
            bl += k.colourStep[2];
            a += k.colourStep[3];
        }
        if constexpr (kAffine) {
            Store(reinterpret_cast<uint8_t*>(first + i), (U32)AffineCoordinates((U64{} + u0) + laneULo, (U64{} + u0) + laneUHi));
            Store(reinterpret_cast<uint8_t*>(second + i), (U32)AffineCoordinates((U64{} + v0) + laneVLo, (U64{} + v0) + laneVHi));
            u0 += 8 * uStep;
            v0 += 8 * vStep;
        } else {
            Store(reinterpret_cast<uint8_t*>(first + i), (U32)dx);
            Store(reinterpret_cast<uint8_t*>(second + i), (U32)dy);
            dx += 128;
        }
    }
}

// Lanes 0-3 (kHalf 0) or 4-7 (1) as doubles.
template <int kHalf>
GS_VEC_FN D4 HalfToDoubles(I32 v) {
#if GS_VEC_AVX2
    // One instruction each; the generic conversion of a shuffled half takes four or five.
    const __m128i half = kHalf ? _mm256_extracti128_si256((__m256i)v, 1) : _mm256_castsi256_si128((__m256i)v);
    return (D4)_mm256_cvtepi32_pd(half);
#else
    if constexpr (kHalf) return __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), D4);
    else return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), D4);
#endif
}

// Two halves of four coordinates as eight lanes. On AVX2 the lower half is taken as it is, where
// the generic shuffle first copies it to clear the upper lanes it then fills.
GS_VEC_FN I32 JoinHalves(I32x4 lo, I32x4 hi) {
#if GS_VEC_AVX2
    return (I32)_mm256_inserti128_si256(_mm256_castsi128_si256((__m128i)lo), (__m128i)hi, 1);
#else
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
#endif
}

// Whether a triangle's colours take BatchColours' common case (kCommon): Gouraud colours
// modulating the texels, alpha included (TFX 0, TCC 1), level 0, both axes repeating (OpenWrap) and, for S,
// T and Q, S / Q and T / Q never NaN. Its choices are then constants, with no test of them in every
// group.
GS_VEC_FN bool CommonColours(const TriangleTexture& x, const TexelLanes& k, bool gouraud, bool affine) {
    return gouraud && x.tfx == 0 && x.tcc && OpenWrap(x) && x.level == 0 && (affine || k.finite);
}

// The colours of the batch's group of eight from pixel i, its lanes `active`.
template <TexelFormat::Kind kK, bool kAffine, bool kCommon>
GS_VEC_FN void BatchGroup(const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem, bool gouraud, U32 flat,
                          PixelBatch& b, uint32_t i, U32 active) {
    const U32 col = gouraud ? Load(reinterpret_cast<const uint8_t*>(b.colour + i)) : flat;
    I32 u = (I32)Load(reinterpret_cast<const uint8_t*>(b.first + i));
    I32 v = (I32)Load(reinterpret_cast<const uint8_t*>(b.second + i));
    if constexpr (!kAffine) {
        // dx and dy are whole numbers of 1/16 pixels, exact in doubles; dy * gy is the row's
        // term as the reference takes it.
        const D4 dxLo = HalfToDoubles<0>(u), dxHi = HalfToDoubles<1>(u);
        const D4 dyLo = HalfToDoubles<0>(v), dyHi = HalfToDoubles<1>(v);
        I32x4 uLo, vLo, uHi, vHi;
        PerspectiveCoordinates<kCommon>(k, PlaneAt(k.sBase, k.sGx, dyLo * k.sGy, dxLo), PlaneAt(k.tBase, k.tGx, dyLo * k.tGy, dxLo),
                                        PlaneAt(k.qBase, k.qGx, dyLo * k.qGy, dxLo), uLo, vLo);
        PerspectiveCoordinates<kCommon>(k, PlaneAt(k.sBase, k.sGx, dyHi * k.sGy, dxHi), PlaneAt(k.tBase, k.tGx, dyHi * k.tGy, dxHi),
                                        PlaneAt(k.qBase, k.qGx, dyHi * k.qGy, dxHi), uHi, vHi);
        u = JoinHalves(uLo, uHi);
        v = JoinHalves(vLo, vHi);
    }
    const U32 texels = SampleLanes<kK, kCommon>(x, k, mem, u, v, active);
    Store(reinterpret_cast<uint8_t*>(b.cols + kPad + i), kCommon ? ModulateBytes(col, texels) : CombineWith(x.tfx, x.tcc, col, texels));
}

// The colours of the batch's n pixels into cols (from kPad on), eight at a time.
template <TexelFormat::Kind kK, bool kAffine, bool kCommon>
GS_VEC_FN void BatchColours(const TriangleSetup& t, const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem,
                            bool gouraud, PixelBatch& b, uint32_t n) {
    if constexpr (kCommon) gouraud = true;
    // What lies past the last pixel, in the last group's lanes and after it, is zero: the pixel
    // pass reads it for lanes it does not write.
    Store(reinterpret_cast<uint8_t*>(b.first + n), Splat(0));
    Store(reinterpret_cast<uint8_t*>(b.second + n), Splat(0));
    Store(reinterpret_cast<uint8_t*>(b.colour + n), Splat(0));
    const U32 flat = Splat(t.flat);
    // Only the batch's last group can be partial: the others take every lane without counting.
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) BatchGroup<kK, kAffine, kCommon>(x, k, mem, gouraud, flat, b, i, Splat(~0u));
    if (i < n) BatchGroup<kK, kAffine, kCommon>(x, k, mem, gouraud, flat, b, i, Lt(U32{0, 1, 2, 3, 4, 5, 6, 7}, Splat(n - i)));
    Store(reinterpret_cast<uint8_t*>(b.cols + kPad + ((n + 7) & ~7u)), Splat(0));
}

// The rows' pixels go into a batch, their colours are made eight at a time across rows, and then
// their pixels are drawn row by row. The colours of later rows may be made before earlier rows
// are drawn: the texels lie apart from the frame and depth the pixels write. The set-up and
// texture are copied into values: the batch's stores could alias the job's pointers, and every
// field would be loaded again after each group.
template <TexelFormat::Kind kK, bool kAffine>
GS_VEC_APART uint64_t TexturedRowsOf(const TriangleJob& j, bool gouraud) {
    const TriangleSetup t = *j.t;
    const TriangleTexture x = *j.tex;
    const uint8_t* const mem = j.mem;
    const TexelLanes k = TexelLanesOf(t, x);
    const bool common = CommonColours(x, k, gouraud, kAffine);
    RowWalk walk(t);
    RowStart start = RowStartOf(t, gouraud, kAffine);
    constexpr int kBatchRows = 64;
    PixelBatch b;
    Store(reinterpret_cast<uint8_t*>(b.cols), Splat(0));
    TexturedRow rows[kBatchRows];
    int n = 0;
    uint32_t at = 0;
    uint64_t written = 0;
    for (int py = t.py0; py <= t.py1; ++py, walk.Next(), NextRow(k, start, gouraud)) {
        int x0, x1;
        walk.Run(x0, x1);
        if (x0 > x1) continue;
        if (n == kBatchRows || at >= kBatchPixels) {
            if (common) BatchColours<kK, kAffine, true>(t, x, k, mem, gouraud, b, at);
            else BatchColours<kK, kAffine, false>(t, x, k, mem, gouraud, b, at);
            written += TexturedRowPixels(j, rows, n, b.cols);
            n = 0;
            at = 0;
        }
        RowLanes<kAffine>(t, k, start, gouraud, py, x0, x1, b, at);
        // The pixel pass reads pixel (x0 & ~7) + i at cols[row.at + i].
        rows[n++] = {py, x0, x1, kPad + at - uint32_t(x0 & 7)};
        at += uint32_t(x1 - x0 + 1);
    }
    if (n) {
        if (common) BatchColours<kK, kAffine, true>(t, x, k, mem, gouraud, b, at);
        else BatchColours<kK, kAffine, false>(t, x, k, mem, gouraud, b, at);
        written += TexturedRowPixels(j, rows, n, b.cols);
    }
    return written;
}

// A textured triangle's rows in one of the texel formats GS_TEXELS_DIRECT picks (1: colours in
// memory, 0: CLUT indices); returns the pixels written. affine: U and V (FST), else S, T, Q.
template <bool kAffine>
GS_VEC_FN uint64_t TexturedRowsAs(const TriangleJob& j, bool gouraud) {
    switch (j.tex->fmt->kind) {
#if GS_TEXELS_DIRECT
    case TexelFormat::C32: return TexturedRowsOf<TexelFormat::C32, kAffine>(j, gouraud);
    case TexelFormat::C24: return TexturedRowsOf<TexelFormat::C24, kAffine>(j, gouraud);
    default: return TexturedRowsOf<TexelFormat::C16, kAffine>(j, gouraud);
#else
    case TexelFormat::T8: return TexturedRowsOf<TexelFormat::T8, kAffine>(j, gouraud);
    case TexelFormat::T4: return TexturedRowsOf<TexelFormat::T4, kAffine>(j, gouraud);
    default: return TexturedRowsOf<TexelFormat::High8, kAffine>(j, gouraud);
#endif
    }
}
