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
    U32 laneColour[4], colourStep[4]; // Gouraud: lane i's offset from the group's first pixel, and a group's step
    D4 sBase, sGx, tBase, tGx, qBase, qGx, tw, th;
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
// formula for every mode, without a branch (WrapAxis's lane fields).
GS_VEC_FN U32 WrapLanes(I32 lo, I32 hi, U32 andBits, U32 orBits, I32 c) {
    c = c < lo ? lo : c;
    c = c > hi ? hi : c;
    return ((U32)c & andBits) | orBits;
}
GS_VEC_FN U32 WrapU(const TexelLanes& k, I32 c) { return WrapLanes(k.uLo, k.uHi, k.uAnd, k.uOr, c); }
GS_VEC_FN U32 WrapV(const TexelLanes& k, I32 c) { return WrapLanes(k.vLo, k.vHi, k.vAnd, k.vOr, c); }

// Bilinear weights in sixteenths for each lane, as Lerp4.
GS_VEC_FN U32 LerpLanes(U32 a, U32 b, U32 cc, U32 e, U32 fu, U32 fv) {
    const uint32_t m = 0x00FF00FF;
    const U32 iu = Splat(16) - fu, iv = Splat(16) - fv;
    const U32 rbTop = (a & m) * iu + (b & m) * fu, rbBottom = (cc & m) * iu + (e & m) * fu;
    const U32 gaTop = ((a >> 8) & m) * iu + ((b >> 8) & m) * fu;
    const U32 gaBottom = ((cc >> 8) & m) * iu + ((e >> 8) & m) * fu;
    const U32 rb = ((rbTop * iv + rbBottom * fv) >> 8) & m;
    const U32 ga = ((gaTop * iv + gaBottom * fv) >> 8) & m;
    return rb | ga << 8;
}

// The level's texels at (u, v) (1/16 texels of level 0), filtered, as SampleLevel.
template <TexelFormat::Kind kK>
GS_VEC_FN U32 SampleLanes(const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem, I32 u, I32 v, U32 active) {
    u >>= x.level;
    v >>= x.level;
    if (!x.linear)
        return TexelsAt<kK>(x, k, mem, TexelColumnOf<kK>(x, WrapU(k, u >> 4)), TexelRowOf<kK>(x, k, WrapV(k, v >> 4)), active);
    const I32 uu = u - 8, vv = v - 8;
    const I32 x0 = uu >> 4, y0 = vv >> 4;
    const U32 fu = (U32)uu & 15u, fv = (U32)vv & 15u;
    // A texel of no weight is not read: the second column or row is the first.
    const I32 x1 = x0 + (I32)((U32)(fu != 0u) & 1u), y1 = y0 + (I32)((U32)(fv != 0u) & 1u);
    const TexelColumn c0 = TexelColumnOf<kK>(x, WrapU(k, x0)), c1 = TexelColumnOf<kK>(x, WrapU(k, x1));
    const TexelRow r0 = TexelRowOf<kK>(x, k, WrapV(k, y0)), r1 = TexelRowOf<kK>(x, k, WrapV(k, y1));
    return LerpLanes(TexelsAt<kK>(x, k, mem, c0, r0, active), TexelsAt<kK>(x, k, mem, c1, r0, active),
                     TexelsAt<kK>(x, k, mem, c0, r1, active), TexelsAt<kK>(x, k, mem, c1, r1, active), fu, fv);
}

// TexelCoordinate of four doubles: NaN 0, at or below -2^30 -2^30, above 2^30 - 1 2^30 - 1, else
// the floor. The clamped value's floor is the same, so the double is clamped first.
GS_VEC_FN I32x4 TexelCoordinates(D4 c) {
    typedef int64_t L4 __attribute__((vector_size(32)));
    const D4 lo = D4{} + -1073741824.0, hi = D4{} + 1073741823.0;
    c = (D4)((L4)c & (L4)(c == c));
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

// S / Q and T / Q of four pixels, scaled to 1/16 texels, as the reference divides them.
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
    const D4 one = D4{} + 1.0;
    const D4 qq = (D4)(((L4)rounded & ~zero) | ((L4)one & zero));
    u = TexelCoordinates(s / qq * k.tw);
    v = TexelCoordinates(t / qq * k.th);
}

// A plane of doubles at four pixels: base + (dx * gx + dy * gy), dy * gy the row's.
GS_VEC_FN D4 PlaneAt(D4 base, D4 gx, D4 row, D4 dx) { return base + (dx * gx + row); }

// Bits 16-47 of eight 64-bit planes' values (lanes 0-3, 4-7): U or V in 1/16 texels.
GS_VEC_FN I32 AffineCoordinates(U64 lo, U64 hi) {
    const U32 a = (U32)lo, b = (U32)hi;
    const U32 low = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    const U32 high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    return (I32)((low >> kUvBits) | (high << (32 - kUvBits)));
}

// The lanes of a triangle's texture and planes (TexelLanes).
GS_VEC_FN TexelLanes TexelLanesOf(const TriangleSetup& t, const TriangleTexture& x) {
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
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    for (int ch = 0; ch < 4; ++ch) {
        const uint32_t step = uint32_t(16 * uint64_t(t.colour[ch].gx));
        k.laneColour[ch] = lane * step;
        k.colourStep[ch] = Splat(8 * step);
    }
    k.sBase = D4{} + t.s.base;
    k.sGx = D4{} + t.s.gx;
    k.tBase = D4{} + t.t.base;
    k.tGx = D4{} + t.t.gx;
    k.qBase = D4{} + t.q.base;
    k.qGx = D4{} + t.q.gx;
    k.tw = D4{} + x.tw;
    k.th = D4{} + x.th;
    return k;
}

// The colours of row py's pixels [x0, x1] into cols, from x0 & ~7 on (the lanes before x0 zero).
// Groups of eight start at x0, not at a column, so that the first holds no lane outside the row.
template <TexelFormat::Kind kK, bool kAffine>
GS_VEC_FN void TexturedColours(const TriangleSetup& t, const TriangleTexture& x, const TexelLanes& k, const uint8_t* mem,
                               bool gouraud, int py, int x0, int x1, uint32_t* cols) {
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    const int gx0 = x0 & ~7;
    const uint32_t span = uint32_t(x1 - x0 + 1);
    const int64_t dx0 = t.Dx(x0), dy = t.Dy(py);
    Store(reinterpret_cast<uint8_t*>(cols), Splat(0));
    uint32_t* const out = cols + (x0 - gx0);
    // Gouraud colours and affine coordinates as the planes give them at the group's first pixel,
    // stepped by eight pixels (modulo 2^32 and 2^64, where stepping and multiplying agree).
    U32 r = Splat(t.flat), g = r, b = r, a = r;
    if (gouraud) {
        r = Splat(uint32_t(t.colour[0].At(dx0, dy))) + k.laneColour[0];
        g = Splat(uint32_t(t.colour[1].At(dx0, dy))) + k.laneColour[1];
        b = Splat(uint32_t(t.colour[2].At(dx0, dy))) + k.laneColour[2];
        a = Splat(uint32_t(t.colour[3].At(dx0, dy))) + k.laneColour[3];
    }
    uint64_t uStep = 0, vStep = 0, u0 = 0, v0 = 0;
    U64 laneULo{}, laneUHi{}, laneVLo{}, laneVHi{};
    if constexpr (kAffine) {
        uStep = 16 * uint64_t(t.u.gx);
        vStep = 16 * uint64_t(t.v2.gx);
        u0 = uint64_t(t.u.At(dx0, dy));
        v0 = uint64_t(t.v2.At(dx0, dy));
        laneULo = U64{0, 1, 2, 3} * uStep;
        laneUHi = U64{4, 5, 6, 7} * uStep;
        laneVLo = U64{0, 1, 2, 3} * vStep;
        laneVHi = U64{4, 5, 6, 7} * vStep;
    }
    // S, T and Q: base + (dx * gx + dy * gy), dy * gy once for the row.
    const double dyd = double(dy);
    const D4 sRow = D4{} + dyd * t.s.gy, tRow = D4{} + dyd * t.t.gy, qRow = D4{} + dyd * t.q.gy;
    D4 dxLo = D4{0, 16, 32, 48} + double(dx0), dxHi = D4{64, 80, 96, 112} + double(dx0);
    for (int gx = x0; gx <= x1; gx += 8) {
        const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
        U32 col = r;
        if (gouraud) {
            col = ColoursOf((I32)r, (I32)g, (I32)b, (I32)a);
            r += k.colourStep[0];
            g += k.colourStep[1];
            b += k.colourStep[2];
            a += k.colourStep[3];
        }
        I32 u, v;
        if constexpr (kAffine) {
            u = AffineCoordinates((U64{} + u0) + laneULo, (U64{} + u0) + laneUHi);
            v = AffineCoordinates((U64{} + v0) + laneVLo, (U64{} + v0) + laneVHi);
            u0 += 8 * uStep;
            v0 += 8 * vStep;
        } else {
            // dx is a whole number of 1/16 pixels, exact in a double however it is stepped.
            I32x4 uLo, vLo, uHi, vHi;
            PerspectiveCoordinates(k, PlaneAt(k.sBase, k.sGx, sRow, dxLo), PlaneAt(k.tBase, k.tGx, tRow, dxLo),
                                   PlaneAt(k.qBase, k.qGx, qRow, dxLo), uLo, vLo);
            PerspectiveCoordinates(k, PlaneAt(k.sBase, k.sGx, sRow, dxHi), PlaneAt(k.tBase, k.tGx, tRow, dxHi),
                                   PlaneAt(k.qBase, k.qGx, qRow, dxHi), uHi, vHi);
            dxLo += 128.0;
            dxHi += 128.0;
            u = __builtin_shufflevector(uLo, uHi, 0, 1, 2, 3, 4, 5, 6, 7);
            v = __builtin_shufflevector(vLo, vHi, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        const U32 texels = SampleLanes<kK>(x, k, mem, u, v, active);
        Store(reinterpret_cast<uint8_t*>(out + (gx - x0)), CombineWith(x.tfx, x.tcc, col, texels));
    }
}

// The rows' colours go into a buffer and their pixels are drawn a batch of rows at a time. The
// colours of later rows may be made before earlier rows are drawn: the texels lie apart from the
// frame and depth the pixels write. The set-up and texture are copied into values: the colours'
// stores could alias the job's pointers, and every field would be loaded again after each group.
template <TexelFormat::Kind kK, bool kAffine>
GS_VEC_APART uint64_t TexturedRowsOf(const TriangleJob& j, bool gouraud) {
    const TriangleSetup t = *j.t;
    const TriangleTexture x = *j.tex;
    const uint8_t* const mem = j.mem;
    const TexelLanes k = TexelLanesOf(t, x);
    RowWalk walk(t);
    // A row takes at most 2048 pixels rounded up to a group, and its last group's store reaches
    // one group further.
    constexpr uint32_t kBatchColours = 4096, kRowColours = 2048 + 4 * kLanes;
    constexpr int kBatchRows = 64;
    alignas(32) uint32_t cols[kBatchColours + kRowColours];
    TexturedRow rows[kBatchRows];
    int n = 0;
    uint32_t at = 0;
    uint64_t written = 0;
    for (int py = t.py0; py <= t.py1; ++py, walk.Next()) {
        int x0, x1;
        walk.Run(x0, x1);
        if (x0 > x1) continue;
        if (n == kBatchRows || at > kBatchColours) {
            written += TexturedRowPixels(j, rows, n, cols);
            n = 0;
            at = 0;
        }
        TexturedColours<kK, kAffine>(t, x, k, mem, gouraud, py, x0, x1, cols + at);
        rows[n++] = {py, x0, x1, at};
        at += uint32_t(((x1 - (x0 & ~7)) | 7) + 1 + kLanes);
    }
    if (n) written += TexturedRowPixels(j, rows, n, cols);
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
