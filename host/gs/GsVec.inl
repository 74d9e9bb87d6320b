// The rasteriser's eight-lane helpers: QuickFragment, the texel formats and the texture function
// for eight pixels at once, written with the compiler's vector extensions. Lanes are independent
// pixels: the caller loads and stores their frame and depth words, and keeps the general
// pipeline's order between pixels wherever one pixel's write could reach another's read.
//
// This file is included once for each instruction set, inside a namespace of its own, with
// GS_VEC_FN (the helpers' attributes) and GS_VEC_AVX2 defined: every function that passes a
// 256-bit vector must carry the target of the code it is inlined into.

GS_VEC_FN U32 Splat(uint32_t v) { return U32{} + v; }
GS_VEC_FN U32 Splat(U32 v) { return v; } // a plan's word already in lanes (QuickPlanLanes)
GS_VEC_FN I32 SplatI(int32_t v) { return I32{} + v; }
GS_VEC_FN U32 Load(const uint8_t* p) {
    U32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
GS_VEC_FN void Store(uint8_t* p, U32 v) { std::memcpy(p, &v, sizeof v); }

// Masks are all ones or all zeros per lane.
GS_VEC_FN U32 Select(U32 mask, U32 a, U32 b) {
#if GS_VEC_AVX2
    return (U32)_mm256_blendv_epi8((__m256i)b, (__m256i)a, (__m256i)mask);
#else
    return (a & mask) | (b & ~mask);
#endif
}
GS_VEC_FN U32 Eq(U32 a, U32 b) { return (U32)(a == b); }
GS_VEC_FN U32 Lt(U32 a, U32 b) { return (U32)(a < b); } // unsigned
// Lt, for loops the compiler keeps short of registers (the triangles' columns): on AVX2 without
// the sign-bias constant a signed compare needs, which the compiler builds again inside every
// such loop; a < b unless max(a, b) is a. Where the constant stays in a register (the sprites'
// rows), Lt is shorter.
GS_VEC_FN U32 LtTight(U32 a, U32 b) {
#if GS_VEC_AVX2
    return ~(U32)_mm256_cmpeq_epi32(_mm256_max_epu32((__m256i)a, (__m256i)b), (__m256i)a);
#else
    return (U32)(a < b);
#endif
}
GS_VEC_FN U32 LtI(I32 a, I32 b) { return (U32)(a < b); }
// Minimum and maximum are written as conditionals, which both compilers turn into min and max
// instructions; selecting by a mask stays with and, and-not and or, which SSE2 code keeps in
// vector registers.
GS_VEC_FN U32 MinU(U32 a, U32 b) { return a < b ? a : b; }
GS_VEC_FN I32 Clamp255(I32 v) {
    const I32 zero = SplatI(0), top = SplatI(255);
    v = v < zero ? zero : v;
    return v > top ? top : v;
}
// The number of lanes set in a mask.
GS_VEC_FN uint32_t Count(U32 mask) {
    U32 ones = mask & 1u;
    uint32_t n = 0;
    for (int i = 0; i < kLanes; ++i) n += ones[i];
    return n;
}
GS_VEC_FN bool Any(U32 mask) {
#if GS_VEC_AVX2
    return !_mm256_testz_si256((__m256i)mask, (__m256i)mask);
#else
    uint64_t w[4];
    std::memcpy(w, &mask, sizeof w);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
#endif
}
// table[index] per lane.
GS_VEC_FN U32 Gather(const uint32_t* table, U32 index) {
#if GS_VEC_AVX2
    return (U32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), (__m256i)index, 4);
#else
    U32 r;
    for (int i = 0; i < kLanes; ++i) r[i] = table[index[i]];
    return r;
#endif
}
// v[index] per lane, index 0 to 7.
GS_VEC_FN U32 Permute(U32 v, U32 index) {
#if GS_VEC_AVX2
    return (U32)_mm256_permutevar8x32_epi32((__m256i)v, (__m256i)index);
#else
    U32 r;
    for (int i = 0; i < kLanes; ++i) r[i] = v[index[i] & 7];
    return r;
#endif
}

// a + b or a - b in each byte, saturating at 0 and 255 (clamp) or wrapping.
template <bool kAdd>
GS_VEC_FN U32 BytesAddOrSubtract(U32 a, U32 b, bool clamp) {
    typedef uint8_t U8x32 __attribute__((vector_size(32)));
    if (!clamp) return (U32)(kAdd ? (U8x32)a + (U8x32)b : (U8x32)a - (U8x32)b);
#if GS_VEC_AVX2
    return (U32)(kAdd ? _mm256_adds_epu8((__m256i)a, (__m256i)b) : _mm256_subs_epu8((__m256i)a, (__m256i)b));
#else
    typedef long long Half __attribute__((vector_size(16)));
    typedef long long Whole __attribute__((vector_size(32)));
    const Whole wa = (Whole)a, wb = (Whole)b;
    const __m128i aLo = (__m128i)Half{wa[0], wa[1]}, aHi = (__m128i)Half{wa[2], wa[3]};
    const __m128i bLo = (__m128i)Half{wb[0], wb[1]}, bHi = (__m128i)Half{wb[2], wb[3]};
    const Half lo = (Half)(kAdd ? _mm_adds_epu8(aLo, bLo) : _mm_subs_epu8(aLo, bLo));
    const Half hi = (Half)(kAdd ? _mm_adds_epu8(aHi, bHi) : _mm_subs_epu8(aHi, bHi));
    return (U32)Whole{lo[0], lo[1], hi[0], hi[1]};
#endif
}

// One channel (at bit sh) of the equation of shape kEq (its EquationShape flags), clamped or
// wrapped.
template <int kEq>
GS_VEC_FN U32 BlendChannel(U32 wa, U32 wb, U32 wd, I32 cfac, bool clamp, int sh) {
    I32 v = (I32)((wa >> sh) & 255u);
    if constexpr (!(kEq & kShapeNoB)) v -= (I32)((wb >> sh) & 255u);
    if constexpr (!(kEq & kShapeUnit)) v = (v * cfac) >> 7;
    if constexpr (!(kEq & kShapeNoD)) v += (I32)((wd >> sh) & 255u);
    return (clamp ? (U32)Clamp255(v) : (U32)v & 255u) << sh;
}

#if GS_VEC_AVX2
// The equation of shape kEq on every channel at once, in 16-bit lanes (pixels 0-1 and 2-3 of each
// 128-bit half unpacked, as BlendChannel takes them): (A - B) * C >> 7 is the high half of
// ((A - B) << 7) * (C << 2), both factors within 16 bits, floored as the shift floors; the sum
// with D lies in -509..763, and packing to bytes with unsigned saturation clamps it to 0..255
// (wrapping keeps its low byte first). The alpha byte comes out as whatever and is cleared.
template <int kEq>
GS_VEC_FN __m256i BlendHalf(__m256i a, __m256i b, __m256i d, __m256i c, bool clamp) {
    __m256i v = a;
    if constexpr (!(kEq & kShapeNoB)) v = _mm256_sub_epi16(v, b);
    if constexpr (!(kEq & kShapeUnit)) v = _mm256_mulhi_epi16(_mm256_slli_epi16(v, 7), c);
    if constexpr (!(kEq & kShapeNoD)) v = _mm256_add_epi16(v, d);
    return clamp ? v : _mm256_and_si256(v, _mm256_set1_epi16(255));
}

template <int kEq>
GS_VEC_FN U32 BlendWords(U32 wa, U32 wb, U32 wd, I32 cfac, bool clamp) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c4 = _mm256_slli_epi32((__m256i)cfac, 2);
    const __m256i c = _mm256_or_si256(c4, _mm256_slli_epi32(c4, 16)); // C << 2 in both 16-bit halves
    const __m256i va = (__m256i)wa, vb = (__m256i)wb, vd = (__m256i)wd;
    const __m256i lo = BlendHalf<kEq>(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero),
                                      _mm256_unpacklo_epi8(vd, zero), _mm256_unpacklo_epi32(c, c), clamp);
    const __m256i hi = BlendHalf<kEq>(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero),
                                      _mm256_unpackhi_epi8(vd, zero), _mm256_unpackhi_epi32(c, c), clamp);
    return (U32)_mm256_packus_epi16(lo, hi) & 0xFFFFFFu;
}
#endif

// A plan type whose operands are fixed at compile time as source over destination, (Cs - Cd) * As
// >> 7 + Cd, the blend of most of a play frame's sprites: it says so with kSourceOver (and is
// made only for a plan that IsSourceOver), and the equation takes its operands as they are
// instead of picking them through the plan's masks.
template <class Plan>
constexpr bool SourceOverOf() {
    if constexpr (requires { Plan::kSourceOver; }) return Plan::kSourceOver;
    else return false;
}

#if GS_VEC_AVX2
// (Cs - Cd) * As >> 7 + Cd as BlendWords takes it: the source's alpha, in 16-bit lanes after
// unpacking, spread over its pixel's four channels by two shuffles, and the destination unpacked
// once for both B and D.
GS_VEC_FN U32 BlendSourceOver(U32 col, U32 dst, bool clamp) {
    const __m256i zero = _mm256_setzero_si256(), s = (__m256i)col, d = (__m256i)dst;
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i cLo = _mm256_slli_epi16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xFF), 0xFF), 2);
    const __m256i cHi = _mm256_slli_epi16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xFF), 0xFF), 2);
    const __m256i lo = BlendHalf<0>(sLo, dLo, dLo, cLo, clamp), hi = BlendHalf<0>(sHi, dHi, dHi, cHi, clamp);
    return (U32)_mm256_packus_epi16(lo, hi) & 0xFFFFFFu;
}
#endif

template <int kEq, class Plan>
GS_VEC_FN U32 BlendEquation(const Plan& p, U32 col, U32 dst) {
    if constexpr (SourceOverOf<Plan>()) {
        static_assert(kEq == 0, "source over destination has every operand and a factor");
#if GS_VEC_AVX2
        return BlendSourceOver(col, dst, p.clamp);
#else
        const I32 alpha = (I32)(col >> 24);
        return BlendChannel<0>(col, dst, dst, alpha, p.clamp, 0) | BlendChannel<0>(col, dst, dst, alpha, p.clamp, 8) |
               BlendChannel<0>(col, dst, dst, alpha, p.clamp, 16);
#endif
    }
    const U32 wa = (col & p.aCol) | (dst & p.aDst);
    // At a factor of 1.0, A - B and A + D are byte-wise: saturating where the result clamps,
    // wrapping where it does not.
    constexpr int kDifference = kShapeUnit | kShapeNoD, kSum = kShapeUnit | kShapeNoB;
    if constexpr (kEq == kDifference || kEq == kSum) {
        const U32 other = kEq == kDifference ? (col & p.bCol) | (dst & p.bDst) : (col & p.dCol) | (dst & p.dDst);
        return BytesAddOrSubtract<kEq == kSum>(wa, other, p.clamp) & 0xFFFFFFu;
    }
    const U32 wb = (kEq & kShapeNoB) ? wa : (col & p.bCol) | (dst & p.bDst);
    const U32 wd = (kEq & kShapeNoD) ? wa : (col & p.dCol) | (dst & p.dDst);
    const I32 cfac = (kEq & kShapeUnit) ? SplatI(0) : (I32)(((col >> 24) & p.cCol) | ((dst >> 24) & p.cDst) | p.cFix);
#if GS_VEC_AVX2
    return BlendWords<kEq>(wa, wb, wd, cfac, p.clamp);
#endif
    return BlendChannel<kEq>(wa, wb, wd, cfac, p.clamp, 0) | BlendChannel<kEq>(wa, wb, wd, cfac, p.clamp, 8) |
           BlendChannel<kEq>(wa, wb, wd, cfac, p.clamp, 16);
}

// What QuickFragment leaves in eight pixels: their new frame and depth words, and which of them
// are written. kShape: the plan's blending shape; kTested: the plan has an alpha or depth test
// (without one every pixel is written).
struct QuickLanes {
    U32 frame, frameMask, z, zMask;
};

// A QuickPlan with its words in lanes, made once before a primitive's rows: the loops take them
// as operands in memory, where words broadcast inside the loops were broadcast again on every
// row. Quick and Group take either.
struct QuickPlanLanes {
    static constexpr bool kBranchOnAlphaTest = true, kTightLoops = true, kSumsSourceAndDestination = false;
    U32 aLo, aSpan, aInvert, zOnFail, frameOnFail, alphaOnFail, zmax, fbaBits;
    U32 srcMask, dstMask, aCol, aDst, bCol, bDst, dCol, dDst, cCol, cDst, cFix;
    bool tested, zRead, zGreater, zWrite, z24, is24, pabe, clamp;
    int shape;
    bool opaque, alphaTested;
};
GS_VEC_FN QuickPlanLanes LanesOf(const QuickPlan& q) {
    return {Splat(q.aLo), Splat(q.aSpan), Splat(q.aInvert), Splat(q.zOnFail), Splat(q.frameOnFail), Splat(q.alphaOnFail),
            Splat(q.zmax), Splat(q.fbaBits), Splat(q.srcMask), Splat(q.dstMask), Splat(q.aCol), Splat(q.aDst),
            Splat(q.bCol), Splat(q.bDst), Splat(q.dCol), Splat(q.dDst), Splat(q.cCol), Splat(q.cDst), Splat(q.cFix),
            q.tested, q.zRead, q.zGreater, q.zWrite, q.z24, q.is24, q.pabe, q.clamp, q.shape, q.opaque, q.alphaTested};
}

// The plan's choices between formats are taken as masks (a 24-bit buffer keeps its word's top
// byte): an AND and an OR with values fixed for the primitive instead of a select on a flag in
// every group. kOpaque: the plan is opaque (QuickPlan::opaque), the pixel's colour written as it
// is wherever the depth test passes.
template <int kShape, bool kTested, class Plan, bool kOpaque = false>
GS_VEC_FN QuickLanes Quick(const Plan& q, U32 dstRaw, U32 zRaw, U32 z, U32 col) {
    static_assert(!kOpaque || kShape == 0, "an opaque plan only picks the source");
    U32 zMask = Splat(~0u), frameMask = zMask, alphaKeep = Splat(0);
    // Without an alpha test every pixel passes it: the masks stay whole and no alpha is kept. The
    // sprites' and blocks' loops keep their straight code (Plan::kBranchOnAlphaTest).
    const bool alphaTested = !Plan::kBranchOnAlphaTest || q.alphaTested;
    if constexpr (kTested && !kOpaque) {
        if (alphaTested) {
            const U32 pass = Lt((col >> 24) - q.aLo, Splat(q.aSpan)) ^ q.aInvert;
            zMask = pass | q.zOnFail;
            frameMask = pass | q.frameOnFail;
            alphaKeep = ~pass & q.alphaOnFail;
        }
    }
    const uint32_t zKeep = q.z24 ? 0xFF000000u : 0u, frameKeep = q.is24 ? 0xFF000000u : 0u;
    U32 newZ = Splat(0);
    if (q.zWrite || (kTested && q.zRead)) {
        const U32 zs = MinU(z, Splat(q.zmax));
        if (kTested && q.zRead) {
            const U32 zd = zRaw & ~zKeep;
            U32 fail = Plan::kTightLoops ? LtTight(zs, zd) : Lt(zs, zd);
            if (q.zGreater) fail |= Eq(zs, zd);
            zMask &= ~fail;
            frameMask &= ~fail;
        }
        if (q.zWrite) newZ = (zRaw & zKeep) | (zs & ~zKeep);
    }
    if constexpr (kOpaque) return {col, frameMask, newZ, zMask};
    if constexpr (Plan::kSumsSourceAndDestination) {
        // The colour bytes' sums, the destination's alpha byte kept as it is by adding zero to it
        // (which neither clamps nor wraps); a 32-bit frame takes the source's alpha instead.
        const U32 sum = BytesAddOrSubtract<true>(col & 0xFFFFFFu, dstRaw, q.clamp);
        return {(sum & q.sumKeep) | (col & q.sourceAlpha) | q.sumBits, frameMask, newZ, zMask};
    }
    // A 24-bit frame's alpha reads as 0x80.
    const U32 dst = (dstRaw & ~frameKeep) | (frameKeep & 0x80000000u);
    U32 rgb;
    if constexpr (kShape == 0) rgb = (col & q.srcMask) | (dst & q.dstMask);
    else rgb = BlendEquation<EquationShape(kShape)>(q, col, dst);
    if (q.pabe) rgb = Select((U32)((I32)col >> 31), rgb, col & 0xFFFFFFu);
    U32 out = rgb | (col & 0xFF000000u) | q.fbaBits;
    if constexpr (kTested)
        if (alphaTested) out = Select(alphaKeep, (out & 0xFFFFFFu) | (dst & 0xFF000000u), out);
    out = (dstRaw & frameKeep) | (out & ~frameKeep);
    return {out, frameMask, newZ, zMask};
}

// Run<Plan>::Go(args...) with the TestsFixed of Base for p's state, which must fit it.
template <template <class> class Run, class Base, class... Args>
GS_VEC_FN auto WithTestsFixed(const QuickPlan& p, Args&&... args) {
    if (!p.zRead) {
        return p.alphaTested ? Run<TestsFixed<Base, false, true, false, false>>::Go(args...)
                             : Run<TestsFixed<Base, false, false, false, false>>::Go(args...);
    }
    switch ((p.alphaTested ? 4 : 0) + (p.z24 ? 2 : 0) + (p.zGreater ? 1 : 0)) {
    case 0: return Run<TestsFixed<Base, true, false, false, false>>::Go(args...);
    case 1: return Run<TestsFixed<Base, true, false, false, true>>::Go(args...);
    case 2: return Run<TestsFixed<Base, true, false, true, false>>::Go(args...);
    case 3: return Run<TestsFixed<Base, true, false, true, true>>::Go(args...);
    case 4: return Run<TestsFixed<Base, true, true, false, false>>::Go(args...);
    case 5: return Run<TestsFixed<Base, true, true, false, true>>::Go(args...);
    case 6: return Run<TestsFixed<Base, true, true, true, false>>::Go(args...);
    default: return Run<TestsFixed<Base, true, true, true, true>>::Go(args...);
    }
}

// Texels read from memory as 32-bit colours (TexelFormat), from the words of eight texels. The
// formats indexing a CLUT through the word's top byte or one of its nibbles share a loop (High8
// stands for all three; kind says which).
template <TexelFormat::Kind kK>
GS_VEC_FN U32 DecodeTexels(TexelFormat::Kind kind, uint64_t texa, const uint32_t* palette, U32 words) {
    if constexpr (kK == TexelFormat::C32) {
        return words;
    } else if constexpr (kK == TexelFormat::C24) {
        const U32 rgb = words & 0xFFFFFFu;
        const uint32_t ta0 = uint32_t(Bits(texa, 0, 8)) << 24;
        if (!Bits(texa, 15, 1)) return rgb | ta0;
        return rgb | (~Eq(rgb, Splat(0)) & ta0);
    } else {
        static_assert(kK == TexelFormat::High8, "32-bit word formats only");
        const U32 index = kind == TexelFormat::High8 ? words >> 24 : kind == TexelFormat::High4L ? (words >> 24) & 15u : words >> 28;
        return Gather(palette, index);
    }
}

// The texture function's alpha, in place (RGB zero), as CombineAlpha.
GS_VEC_FN U32 CombineAlpha(uint32_t tfx, uint32_t tcc, U32 f, U32 t) {
    const I32 fa = (I32)(f >> 24), ta = (I32)(t >> 24);
    if (!tcc) return (U32)fa << 24;
    switch (tfx) {
    case 0: return (U32)Clamp255((fa * ta) >> 7) << 24;
    case 2: return (U32)Clamp255(ta + fa) << 24;
    default: return (U32)ta << 24;
    }
}

// One channel (at bit sh) of f times t, in 1.7 fixed point.
GS_VEC_FN I32 ChannelProduct(U32 f, U32 t, int sh) {
    return ((I32)((f >> sh) & 255u) * (I32)((t >> sh) & 255u)) >> 7;
}

// MODULATE: each byte of the colour (f * t) >> 7, clamped, alpha included, all 32 bytes at once
// in 16-bit lanes (255 * 255 fits them, and the shifted product packs with unsigned saturation).
// Unpacking and packing pair the same bytes in each 128-bit half, so the bytes come back in place.
GS_VEC_FN U32 ModulateBytes(U32 f, U32 t) {
#if GS_VEC_AVX2
    const __m256i zero = _mm256_setzero_si256(), fv = (__m256i)f, tv = (__m256i)t;
    const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(fv, zero), _mm256_unpacklo_epi8(tv, zero)), 7);
    const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(fv, zero), _mm256_unpackhi_epi8(tv, zero)), 7);
    return (U32)_mm256_packus_epi16(lo, hi);
#else
    typedef long long Half __attribute__((vector_size(16)));
    typedef long long Whole __attribute__((vector_size(32)));
    const Whole wf = (Whole)f, wt = (Whole)t;
    const __m128i zero = _mm_setzero_si128();
    const auto half = [&](Half a, Half b) {
        const __m128i av = (__m128i)a, bv = (__m128i)b;
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(av, zero), _mm_unpacklo_epi8(bv, zero)), 7);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(av, zero), _mm_unpackhi_epi8(bv, zero)), 7);
        return (Half)_mm_packus_epi16(lo, hi);
    };
    const Half lo = half(Half{wf[0], wf[1]}, Half{wt[0], wt[1]}), hi = half(Half{wf[2], wf[3]}, Half{wt[2], wt[3]});
    return (U32)Whole{lo[0], lo[1], hi[0], hi[1]};
#endif
}

// The texture function (TFX, TCC) of vertex colour f and texels t, as CombineWith.
GS_VEC_FN U32 CombineWith(uint32_t tfx, uint32_t tcc, U32 f, U32 t) {
    if (tfx == 1) return tcc ? t : (t & 0xFFFFFFu) | (f & 0xFF000000u);
    if (tfx == 0) return tcc ? ModulateBytes(f, t) : (ModulateBytes(f, t) & 0xFFFFFFu) | (f & 0xFF000000u);
    // HIGHLIGHT and HIGHLIGHT2: the channels written out, each shift a constant.
    const U32 alpha = CombineAlpha(tfx, tcc, f, t);
    const I32 fa = (I32)(f >> 24);
    return (U32)Clamp255(ChannelProduct(f, t, 0) + fa) | (U32)Clamp255(ChannelProduct(f, t, 8) + fa) << 8 |
           (U32)Clamp255(ChannelProduct(f, t, 16) + fa) << 16 | alpha;
}

template <bool kMasked>
GS_VEC_FN U32 CombineTexels(const CombinePlan& p, TexCombine::Kind kind, uint32_t tfx, uint32_t tcc, U32 f, U32 t) {
    if constexpr (kMasked) return (t & p.keep) | p.bits;
    else return kind == TexCombine::AlphaOnly ? CombineAlpha(tfx, tcc, f, t) : CombineWith(tfx, tcc, f, t);
}

// Bilinear weights in sixteenths for each lane, as Lerp4.
GS_VEC_FN U32 LerpLanes(U32 a, U32 b, U32 cc, U32 e, U32 fu, U32 fv, [[maybe_unused]] U32 sixteen,
                        [[maybe_unused]] U32 sixteenWords) {
#if GS_VEC_AVX2
    // Every channel at once in 16-bit lanes: each row's pair weighted by multiplying bytes and
    // adding neighbours (255 * 16 fits a signed 16-bit lane, and the weights 16 - fu and fu fit
    // signed bytes), then the rows by 16-bit products, whose sum stays below 65536 (Lerp4).
    // Unpacking pairs pixels 0-1 and 2-3 of each 128-bit half; packing puts them back in order.
    // The weights' bytes and words by products, which carry into no neighbour: fu and fv lie in
    // 0..15, so (16 - fu) + (fu << 8) is 16 + 255 fu, below 2^16, and a word w in both halves of
    // a lane is w * 0x10001.
    const __m256i wu = (__m256i)(sixteenWords + fu * (255u * 0x10001u)); // bytes 16 - fu, fu, 16 - fu, fu
    const __m256i wuLo = _mm256_unpacklo_epi32(wu, wu), wuHi = _mm256_unpackhi_epi32(wu, wu);
    const U32 jvWords = fv * 0x10001u;
    const __m256i iv2 = (__m256i)(sixteenWords - jvWords), jv2 = (__m256i)jvWords;
    const __m256i ivLo = _mm256_unpacklo_epi32(iv2, iv2), ivHi = _mm256_unpackhi_epi32(iv2, iv2);
    const __m256i jvLo = _mm256_unpacklo_epi32(jv2, jv2), jvHi = _mm256_unpackhi_epi32(jv2, jv2);
    const __m256i va = (__m256i)a, vb = (__m256i)b, vc = (__m256i)cc, ve = (__m256i)e;
    const __m256i topLo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), wuLo);
    const __m256i topHi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), wuHi);
    const __m256i bottomLo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vc, ve), wuLo);
    const __m256i bottomHi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vc, ve), wuHi);
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(topLo, ivLo), _mm256_mullo_epi16(bottomLo, jvLo)), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(topHi, ivHi), _mm256_mullo_epi16(bottomHi, jvHi)), 8);
    return (U32)_mm256_packus_epi16(lo, hi);
#else
    const uint32_t m = 0x00FF00FF;
    const U32 iu = sixteen - fu, iv = sixteen - fv;
    const U32 rbTop = (a & m) * iu + (b & m) * fu, rbBottom = (cc & m) * iu + (e & m) * fu;
    const U32 gaTop = ((a >> 8) & m) * iu + ((b >> 8) & m) * fu;
    const U32 gaBottom = ((cc >> 8) & m) * iu + ((e >> 8) & m) * fu;
    const U32 rb = ((rbTop * iv + rbBottom * fv) >> 8) & m;
    const U32 ga = ((gaTop * iv + gaBottom * fv) >> 8) & m;
    return rb | ga << 8;
#endif
}

// LerpLanes where the row below has no weight (fv 0): (top * 16 + bottom * 0) >> 8 is top >> 4
// exactly, since top * 16 stays within its 16 bits, and the row below is not worked at all.
GS_VEC_FN U32 LerpAcross(U32 a, U32 b, U32 fu, [[maybe_unused]] U32 sixteenWords) {
#if GS_VEC_AVX2
    const __m256i wu = (__m256i)(sixteenWords + fu * (255u * 0x10001u)); // bytes 16 - fu, fu, 16 - fu, fu
    const __m256i wuLo = _mm256_unpacklo_epi32(wu, wu), wuHi = _mm256_unpackhi_epi32(wu, wu);
    const __m256i va = (__m256i)a, vb = (__m256i)b;
    const __m256i lo = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), wuLo), 4);
    const __m256i hi = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), wuHi), 4);
    return (U32)_mm256_packus_epi16(lo, hi);
#else
    const uint32_t m = 0x00FF00FF;
    const U32 iu = 16u - fu;
    const U32 rbTop = (a & m) * iu + (b & m) * fu, gaTop = ((a >> 8) & m) * iu + ((b >> 8) & m) * fu;
    return ((rbTop >> 4) & m) | ((gaTop >> 4) & m) << 8;
#endif
}

// LerpLanes for a row of sprite pixels, with what depends only on the texel rows' weight (fv, the
// same in every lane) worked out once for the row (RowWeights) and the horizontal weights' bytes
// (SpriteColumns::wuLo, wuHi) once for the sprite: the same products and sums, in the same order.
struct RowWeights {
    U32 iv, fv; // AVX2: 16 - fv and fv in both 16-bit halves of each word; SSE2: as words
};
GS_VEC_FN RowWeights RowWeightsOf(uint32_t fv) {
#if GS_VEC_AVX2
    // A word the same in every lane unpacks to itself: LerpLanes' unpacked weights are these.
    const U32 jvWords = Splat(fv * 0x10001u);
    return {Splat(16u * 0x10001u) - jvWords, jvWords};
#else
    return {Splat(16u - fv), Splat(fv)};
#endif
}
// LerpRow and LerpAcrossRow take the horizontal weights' bytes as LerpLanes unpacks them
// (SpriteColumns::wuLo, wuHi).
GS_VEC_FN U32 LerpRow(U32 a, U32 b, U32 cc, U32 e, [[maybe_unused]] U32 fu, [[maybe_unused]] const uint32_t* wLo,
                      [[maybe_unused]] const uint32_t* wHi, const RowWeights& v) {
#if GS_VEC_AVX2
    const __m256i wuLo = (__m256i)Load(reinterpret_cast<const uint8_t*>(wLo));
    const __m256i wuHi = (__m256i)Load(reinterpret_cast<const uint8_t*>(wHi));
    const __m256i iv = (__m256i)v.iv, jv = (__m256i)v.fv;
    const __m256i va = (__m256i)a, vb = (__m256i)b, vc = (__m256i)cc, ve = (__m256i)e;
    const __m256i topLo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), wuLo);
    const __m256i topHi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), wuHi);
    const __m256i bottomLo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(vc, ve), wuLo);
    const __m256i bottomHi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(vc, ve), wuHi);
    const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(topLo, iv), _mm256_mullo_epi16(bottomLo, jv)), 8);
    const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(topHi, iv), _mm256_mullo_epi16(bottomHi, jv)), 8);
    return (U32)_mm256_packus_epi16(lo, hi);
#else
    return LerpLanes(a, b, cc, e, fu, v.fv, Splat(16), Splat(16u * 0x10001u));
#endif
}

// LerpAcross with the horizontal weights' bytes given.
GS_VEC_FN U32 LerpAcrossRow(U32 a, U32 b, [[maybe_unused]] U32 fu, [[maybe_unused]] const uint32_t* wLo,
                            [[maybe_unused]] const uint32_t* wHi) {
#if GS_VEC_AVX2
    const __m256i wuLo = (__m256i)Load(reinterpret_cast<const uint8_t*>(wLo));
    const __m256i wuHi = (__m256i)Load(reinterpret_cast<const uint8_t*>(wHi));
    const __m256i va = (__m256i)a, vb = (__m256i)b;
    const __m256i lo = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(va, vb), wuLo), 4);
    const __m256i hi = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(va, vb), wuHi), 4);
    return (U32)_mm256_packus_epi16(lo, hi);
#else
    return LerpAcross(a, b, fu, Splat(16u * 0x10001u));
#endif
}

// In a 32-bit buffer eight pixels of a row from x = 8k lie in one 64-byte column of a block,
// interleaved with the other row of their pair: words 0, 1, 4, 5, 8, 9, 12, 13 for even rows, the
// next two of each four for odd ones. A group of eight is read as the column's two halves and
// written back the same way, the other row's words as they were.

template <bool kOdd>
GS_VEC_FN U32 RowOf(U32 lo, U32 hi) {
    if constexpr (kOdd) return __builtin_shufflevector(lo, hi, 2, 3, 6, 7, 10, 11, 14, 15);
    else return __builtin_shufflevector(lo, hi, 0, 1, 4, 5, 8, 9, 12, 13);
}

template <bool kOdd>
GS_VEC_FN void PutRow(uint8_t* column, U32 lo, U32 hi, U32 row) {
    if constexpr (kOdd) {
        Store(column, __builtin_shufflevector(lo, row, 0, 1, 8, 9, 4, 5, 10, 11));
        Store(column + 32, __builtin_shufflevector(hi, row, 0, 1, 12, 13, 4, 5, 14, 15));
    } else {
        Store(column, __builtin_shufflevector(lo, row, 8, 9, 2, 3, 10, 11, 6, 7));
        Store(column + 32, __builtin_shufflevector(hi, row, 12, 13, 2, 3, 14, 15, 6, 7));
    }
}

// A group of eight pixels of a row of parity kOdd through Quick, at their frame and depth columns;
// returns the lanes written.
template <int kShape, bool kTested, bool kOdd, class Plan, bool kOpaque = false>
GS_VEC_FN U32 Group(const Plan& q, uint8_t* fColumn, uint8_t* zColumn, bool zUsed, U32 z, U32 col, U32 active) {
    const U32 fLo = Load(fColumn), fHi = Load(fColumn + 32);
    const U32 dst = RowOf<kOdd>(fLo, fHi);
    U32 zLo = Splat(0), zHi = zLo, zRaw = zLo;
    if (zUsed) {
        zLo = Load(zColumn);
        zHi = Load(zColumn + 32);
        zRaw = RowOf<kOdd>(zLo, zHi);
    }
    const QuickLanes r = Quick<kShape, kTested, Plan, kOpaque>(q, dst, zRaw, z, col);
    if (q.zWrite) PutRow<kOdd>(zColumn, zLo, zHi, Select(r.zMask & active, r.z, zRaw));
    const U32 written = r.frameMask & active;
    PutRow<kOdd>(fColumn, fLo, fHi, Select(written, r.frame, dst));
    return written;
}

