// A textured sprite's row eight pixels at a time (GsSpriteLanes.cpp), for one instruction set:
// included after GsVec.inl and GsTriangleSpan.inl's column helpers.

// 32-bit words at byte addresses (a texel, or the four bytes from a smaller one).
GS_VEC_FN U32 GatherBytes(const uint8_t* mem, U32 address) {
#if GS_VEC_AVX2
    return (U32)_mm256_i32gather_epi32(reinterpret_cast<const int*>(mem), (__m256i)address, 1);
#else
    U32 r;
    for (int i = 0; i < kLanes; ++i) {
        uint32_t w;
        std::memcpy(&w, mem + address[i], 4);
        r[i] = w;
    }
    return r;
#endif
}

// Eight texels' words (kK other than T4) as 32-bit colours.
template <TexelFormat::Kind kK>
GS_VEC_FN U32 TexelColours(const SpriteLanes& c, U32 w) {
    if constexpr (kK == TexelFormat::C32) {
        return w;
    } else if constexpr (kK == TexelFormat::C24) {
        const U32 rgb = w & 0xFFFFFFu;
        const uint32_t ta0 = uint32_t(Bits(c.texa, 0, 8)) << 24;
        if (!Bits(c.texa, 15, 1)) return rgb | ta0;
        return rgb | (~Eq(rgb, Splat(0)) & ta0);
    } else if constexpr (kK == TexelFormat::C16) {
        const U32 rgb = (w & 0x1Fu) << 3 | ((w >> 5) & 0x1Fu) << 11 | ((w >> 10) & 0x1Fu) << 19;
        const uint32_t ta0 = uint32_t(Bits(c.texa, 0, 8)) << 24, ta1 = uint32_t(Bits(c.texa, 32, 8)) << 24;
        U32 alpha = Splat(ta0);
        if (Bits(c.texa, 15, 1)) alpha &= ~Eq(rgb, Splat(0));
        return rgb | Select((U32)(((I32)w << 16) >> 31), Splat(ta1), alpha);
    } else if constexpr (kK == TexelFormat::T8) {
        return Gather(c.palette, w & 255u);
    } else {
        static_assert(kK == TexelFormat::High8, "High8 stands for the three high formats");
        return Gather(c.palette, (w >> c.highShift) & c.highMask);
    }
}

// Eight texels of the texel row at `row`, their x parts of the address xOffset, as 32-bit colours.
template <TexelFormat::Kind kK>
GS_VEC_FN U32 Texels(const SpriteLanes& c, uint32_t row, U32 xOffset) {
    const U32 a = (Splat(row) + xOffset) & c.mask;
    if constexpr (kK == TexelFormat::T4) {
        const U32 byte = GatherBytes(c.mem, a >> 1);
        return Gather(c.palette, (byte >> ((a & 1u) << 2)) & 15u);
    } else {
        return TexelColours<kK>(c, GatherBytes(c.mem, a));
    }
}

// Texels<kK> of one texel (its x part of the address xOffset) in every lane, read once: the word
// or byte at its address, and its CLUT entry looked up, without a gather.
template <TexelFormat::Kind kK>
GS_VEC_FN U32 TexelAt(const SpriteLanes& c, uint32_t row, uint32_t xOffset) {
    const uint32_t a = (row + xOffset) & c.mask;
    uint32_t w;
    std::memcpy(&w, c.mem + (kK == TexelFormat::T4 ? a >> 1 : a), sizeof w);
    if constexpr (kK == TexelFormat::T4) return Splat(c.palette[(w >> ((a & 1u) << 2)) & 15u]);
    else if constexpr (kK == TexelFormat::T8) return Splat(c.palette[w & 255u]);
    else if constexpr (kK == TexelFormat::High8) return Splat(c.palette[(w >> c.highShift) & c.highMask]);
    else return TexelColours<kK>(c, Splat(w));
}

// The words of texel row y (at `row`) of a 32-bit texture (C32 and C24 come only from the 32-bit
// formats, laid out alike) from column g, a multiple of 8, to g + 7, in their order: from their
// 64-byte column, whose words alternate two rows in pairs, as a frame's row is read.
// The row's parity fixed, from the texture's x table (xo) given apart: a caller that copies it out
// of SpriteLanes keeps it from being loaded again after every store.
template <bool kOdd>
GS_VEC_FN U32 ColumnWordsOf(const uint8_t* mem, const uint32_t* xo, uint32_t row, int32_t g) {
    const uint8_t* column = mem + (((row + xo[g & 2047]) & (gslayout::kLocalMemoryBytes - 1)) - (kOdd ? 8 : 0));
    return RowOf<kOdd>(Load(column), Load(column + 32));
}
GS_VEC_FN U32 ColumnWords(const SpriteLanes& c, uint32_t row, uint32_t y, int32_t g) {
    return y & 1 ? ColumnWordsOf<true>(c.mem, c.texture.xo, row, g) : ColumnWordsOf<false>(c.mem, c.texture.xo, row, g);
}

// Lane i takes word index[i] of the sixteen of first then then.
GS_VEC_FN U32 Deal(U32 first, U32 then, U32 index) {
    return Select(Lt(index, Splat(8u)), Permute(first, index), Permute(then, index & 7u));
}

// One texel row's texels for a group whose lanes read columns t0 + d (d from 0 to 7, never
// less than a lane to its left: a sprite that maps a texel or less to each pixel), and
// (filtered) t0 + d + next: the columns read once, in their order, and dealt to the lanes.
// Nothing is read outside the blocks of the columns the lanes take (32-bit texels are read a
// 64-byte column of a block at a time, other formats up to the last column): drawing threads may
// be writing other blocks.
template <TexelFormat::Kind kK>
GS_VEC_FN void DealtTexels(const SpriteLanes& c, uint32_t row, uint32_t y, const uint32_t* xo, const SpriteColumns& g,
                           bool across, U32& ta, U32& tb) {
    const int32_t t0 = g.t0;
    if constexpr (kK == TexelFormat::C32 || kK == TexelFormat::C24) {
        // The columns' words straight from memory: those from the multiple of 8 at or below t0,
        // and the next eight where the lanes reach them.
        const U32 e = Load(reinterpret_cast<const uint8_t*>(g.e));
        const U32 first = TexelColours<kK>(c, ColumnWords(c, row, y, g.g0));
        if (g.oneColumn) {
            ta = Permute(first, e);
            tb = across ? Permute(first, Load(reinterpret_cast<const uint8_t*>(g.en))) : ta;
            return;
        }
        const U32 then = TexelColours<kK>(c, ColumnWords(c, row, y, g.g0 + kLanes));
        ta = Deal(first, then, e);
        tb = across ? Deal(first, then, Load(reinterpret_cast<const uint8_t*>(g.en))) : ta;
        return;
    }
    const U32 d = Load(reinterpret_cast<const uint8_t*>(g.d));
    const U32 columns = Select(Load(reinterpret_cast<const uint8_t*>(g.within)), Load(reinterpret_cast<const uint8_t*>(xo + t0)), Splat(xo[t0]));
    const U32 t = Texels<kK>(c, row, columns);
    ta = Permute(t, d);
    if (!across) {
        tb = ta;
    } else if (g.oneRead) {
        tb = Permute(t, Load(reinterpret_cast<const uint8_t*>(g.dn)));
    } else {
        // The lanes of the last column (d = 7) with weight take the ninth: one texel, read once.
        const U32 dn = Load(reinterpret_cast<const uint8_t*>(g.dn));
        tb = Select(Eq(dn, Splat(8u)), TexelAt<kK>(c, row, xo[t0 + 8]), Permute(t, dn));
    }
}

// One group's colours: texels decoded, filtered and combined, or taken from the general sampler
// where a footprint leaves the texture (for the active lanes; the others are 0). The group's
// columns and weights (g) are those of its pixels' U (from u), found once for every row.
template <TexelFormat::Kind kK, bool kMasked>
GS_VEC_FN U32 GroupColours(const SpriteLanes& c, const SpriteTexelRows& rows, const CombinePlan& combine,
                           const int32_t* u, const SpriteColumns& g, U32 active, U32 flat, bool oneTable,
                           const RowWeights& weights) {
    const bool linear = c.linear;
    if (Any(active & Load(reinterpret_cast<const uint8_t*>(g.outside)))) {
        // Some footprint leaves the texture: those texels wrap or clamp in the sampler.
        const int level = c.level;
        U32 out;
        for (int i = 0; i < kLanes; ++i)
            out[i] = active[i] ? Combine(*c.d, c.col, SampleLevel(*c.d, level, u[i], rows.v, linear)) : 0;
        return out;
    }
    // The lanes' columns from the first lane's, where U never steps back within eight of them.
    const bool dealt = g.dealt;
    U32 t;
    if (linear) {
        // Both rows share their x table except in PSMT8 and PSMT4, whose rows alternate two.
        // A texel of no weight is not read: drawing threads may be writing it. Where no lane
        // weighs the next column, or the row has no weight, the texels are those already read.
        const U32 fu = Load(reinterpret_cast<const uint8_t*>(g.fu)), next = (U32)(fu != 0u) & 1u;
        const bool across = g.across;
        U32 ta0, tb0, ta1, tb1;
        if (dealt) {
            DealtTexels<kK>(c, rows.row0, rows.y0, rows.xo0, g, across, ta0, tb0);
            ta1 = ta0, tb1 = tb0;
            if (rows.fv) DealtTexels<kK>(c, rows.row1, rows.y1, rows.xo1, g, across, ta1, tb1);
        } else {
            // Lanes outside the row may hold any column: the indices stay inside the tables.
            const U32 xa = Load(reinterpret_cast<const uint8_t*>(g.tx)) & 2047u, xb = (xa + next) & 2047u;
            const U32 a0 = Gather(rows.xo0, xa), b0 = across ? Gather(rows.xo0, xb) : a0;
            ta0 = Texels<kK>(c, rows.row0, a0);
            tb0 = across ? Texels<kK>(c, rows.row0, b0) : ta0;
            ta1 = ta0, tb1 = tb0;
            if (rows.fv) {
                const U32 a1 = oneTable ? a0 : Gather(rows.xo1, xa);
                const U32 b1 = oneTable ? b0 : across ? Gather(rows.xo1, xb) : a1;
                ta1 = Texels<kK>(c, rows.row1, a1);
                tb1 = across ? Texels<kK>(c, rows.row1, b1) : ta1;
            }
        }
        t = rows.fv ? LerpRow(ta0, tb0, ta1, tb1, fu, g.wuLo, g.wuHi, weights)
                    : LerpAcrossRow(ta0, tb0, fu, g.wuLo, g.wuHi);
    } else if (dealt) {
        U32 unused;
        DealtTexels<kK>(c, rows.row0, rows.y0, rows.xo0, g, false, t, unused);
    } else {
        t = Texels<kK>(c, rows.row0, Gather(rows.xo0, Load(reinterpret_cast<const uint8_t*>(g.tx)) & 2047u));
    }
    return CombineTexels<kMasked>(combine, c.combineKind, c.tfx, c.tcc, flat, t);
}

// The row's colours from x0 & ~7 on, eight at a time.
template <TexelFormat::Kind kK, bool kMasked>
GS_VEC_FN void ColoursAs(const SpriteLanes& c, const SpriteTexelRows& texelRows, int x0, int x1, uint32_t* cols) {
    // The rows as values: read through the reference, every field is loaded again after each
    // group's store, and what the filter makes of the row's weight with them.
    const SpriteTexelRows rows = texelRows;
    const bool oneTable = rows.xo1 == rows.xo0;
    const CombinePlan combine = c.combine;
    const RowWeights weights = RowWeightsOf(rows.fv);
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7}, flat = Splat(c.col);
    const uint32_t span = uint32_t(x1 - x0 + 1);
    const int gx0 = x0 & ~7;
    if (c.uConst) {
        // Every pixel reads the same texels (a texel column stretched across the sprite): one
        // group's colours, in every lane, serve the whole row.
        const int k = gx0 - c.ux0;
        const U32 col = GroupColours<kK, kMasked>(c, rows, combine, c.u + k, c.columns[k / 8], Splat(~0u), flat, oneTable, weights);
        for (int gx = gx0; gx <= x1; gx += 8) Store(reinterpret_cast<uint8_t*>(cols + (gx - gx0)), col);
        return;
    }
    for (int gx = gx0; gx <= x1; gx += 8) {
        const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
        const int k = gx - c.ux0;
        Store(reinterpret_cast<uint8_t*>(cols + (gx - gx0)),
              GroupColours<kK, kMasked>(c, rows, combine, c.u + k, c.columns[k / 8], active, flat, oneTable, weights));
    }
}

template <TexelFormat::Kind kK>
GS_VEC_FN void ColoursOf(const SpriteLanes& c, const SpriteTexelRows& rows, int x0, int x1, uint32_t* cols) {
    if (c.combine.masked) ColoursAs<kK, true>(c, rows, x0, x1, cols);
    else ColoursAs<kK, false>(c, rows, x0, x1, cols);
}

GS_VEC_ENTRY void RowColours(const SpriteLanes& c, const SpriteTexelRows& rows, int x0, int x1, uint32_t* cols) {
    switch (c.kind) {
    case TexelFormat::C32: ColoursOf<TexelFormat::C32>(c, rows, x0, x1, cols); break;
    case TexelFormat::C24: ColoursOf<TexelFormat::C24>(c, rows, x0, x1, cols); break;
    case TexelFormat::C16: ColoursOf<TexelFormat::C16>(c, rows, x0, x1, cols); break;
    case TexelFormat::T8: ColoursOf<TexelFormat::T8>(c, rows, x0, x1, cols); break;
    case TexelFormat::T4: ColoursOf<TexelFormat::T4>(c, rows, x0, x1, cols); break;
    default: ColoursOf<TexelFormat::High8>(c, rows, x0, x1, cols); break;
    }
}

// The plan of a sprite that blends source over destination (SpriteLanes::sourceOver), for Quick
// to blend without picking operands.
struct SourceOverPlan : QuickPlan {
    static constexpr bool kSourceOver = true;
};

// The row's pixels through Quick, their colours from RowColours; returns the pixels written.
template <int kShape, bool kTested, class Plan = QuickPlan, bool kOpaque = false>
GS_VEC_ENTRY uint64_t RowPixels(const SpriteLanes& c, int py, int x0, int x1, const uint32_t* cols) {
    Plan q;
    static_cast<QuickPlan&>(q) = c.plan;
    uint8_t* const mem = c.mem;
    const Surface fsf = c.frame, zsf = c.depth;
    bool zUsed = c.zUsed;
    if constexpr (requires { Plan::kZUsed; }) zUsed = Plan::kZUsed;
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7}, z = Splat(c.z);
    const uint32_t fRow = fsf.Row(uint32_t(py)), zRow = zsf.Row(uint32_t(py));
    const uint32_t odd = uint32_t(py) & 1, span = uint32_t(x1 - x0 + 1);
    const int gx0 = x0 & ~7;
    U32 written = Splat(0);
    for (int gx = gx0; gx <= x1; gx += 8) {
        const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
        const U32 col = Load(reinterpret_cast<const uint8_t*>(cols + (gx - gx0)));
        uint8_t* const fColumn = mem + (fsf.AddrIn(fRow, uint32_t(gx)) - odd * 8);
        uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) - odd * 8 : 0);
        written -= odd ? Group<kShape, kTested, true, Plan, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active)
                       : Group<kShape, kTested, false, Plan, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active);
    }
    uint64_t n = 0;
    for (int i = 0; i < kLanes; ++i) n += written[i];
    return n;
}

// RowPixels through a plan with its tests fixed (WithTestsFixed): source over destination, or
// picking (shape 0).
template <class Plan>
struct FixedRowPixels {
    static constexpr int kShape = SourceOverOf<Plan>() ? 1 : 0;
    GS_VEC_FN static uint64_t Go(const SpriteLanes& c, int py, int x0, int x1, const uint32_t* cols) {
        return RowPixels<kShape, true, Plan>(c, py, x0, x1, cols);
    }
};

template <int... kShape>
GS_VEC_FN uint64_t RowPixelsOfShape(const SpriteLanes& c, int py, int x0, int x1, const uint32_t* cols,
                                    std::integer_sequence<int, kShape...>) {
    uint64_t n = 0;
    const int shape = c.plan.shape;
    const bool tested = c.plan.tested;
    using Fixed = TestsFixed<QuickPlan, true, true, true, true>;
    if (c.sourceOver && Fixed::Fits(c.plan)) return WithTestsFixed<FixedRowPixels, SourceOverPlan>(c.plan, c, py, x0, x1, cols);
    if (c.sourceOver)
        return tested ? RowPixels<1, true, SourceOverPlan>(c, py, x0, x1, cols) : RowPixels<1, false, SourceOverPlan>(c, py, x0, x1, cols);
    // An opaque plan writes the colour as it is: nothing picked, no alpha put back.
    if (c.plan.opaque)
        return tested ? RowPixels<0, true, QuickPlan, true>(c, py, x0, x1, cols) : RowPixels<0, false, QuickPlan, true>(c, py, x0, x1, cols);
    if (shape == 0 && Fixed::Fits(c.plan)) return WithTestsFixed<FixedRowPixels, QuickPlan>(c.plan, c, py, x0, x1, cols);
    ((shape == kShape ? (n = tested ? RowPixels<kShape, true>(c, py, x0, x1, cols) : RowPixels<kShape, false>(c, py, x0, x1, cols), 0)
                      : 0),
     ...);
    return n;
}

// What a row of an opaque filtered sprite (OpaqueFilteredRow) reads and writes, copied out of
// SpriteLanes: pixels are stored through bytes, which may alias anything, so fields read through
// a reference would be loaded again after every group's store.
struct OpaqueRowState {
    uint8_t* mem;
    const uint32_t *fxo, *zxo, *txo;
    uint32_t fRow, zRow, tRow0, tRow1;
    U32 keep, bits;             // the combine's masks
    U32 zKeep, zNew;            // the depth word's kept top byte (Z24) and the written depth
    U32 lane;
    RowWeights weights;
};

// One texel row's texels for a group whose columns are dealt, as DealtTexels reads them, the row's
// parity fixed: the 64-byte column from g0, and the next one only where the lanes reach it.
template <bool kOdd>
GS_VEC_FN void DealtColumnTexels(const OpaqueRowState& s, uint32_t row, const SpriteColumns& g, U32 e, U32 en, U32& ta,
                                 U32& tb) {
    const U32 first = ColumnWordsOf<kOdd>(s.mem, s.txo, row, g.g0);
    if (g.oneColumn) {
        ta = Permute(first, e);
        tb = Permute(first, en);
        return;
    }
    const U32 then = ColumnWordsOf<kOdd>(s.mem, s.txo, row, g.g0 + kLanes);
    ta = Deal(first, then, e);
    tb = Deal(first, then, en);
}

// One group's colours of OpaqueFilteredRow: its texels filtered and combined.
template <bool kWeighted, bool kTexOdd>
GS_VEC_FN U32 OpaqueFilteredColours(const OpaqueRowState& s, const SpriteColumns& g) {
    const U32 e = Load(reinterpret_cast<const uint8_t*>(g.e)), en = Load(reinterpret_cast<const uint8_t*>(g.en));
    U32 ta0, tb0, t;
    DealtColumnTexels<kTexOdd>(s, s.tRow0, g, e, en, ta0, tb0);
    if constexpr (kWeighted) {
        U32 ta1, tb1;
        DealtColumnTexels<!kTexOdd>(s, s.tRow1, g, e, en, ta1, tb1);
        t = LerpRow(ta0, tb0, ta1, tb1, Load(reinterpret_cast<const uint8_t*>(g.fu)), g.wuLo, g.wuHi, s.weights);
    } else {
        t = LerpAcrossRow(ta0, tb0, Load(reinterpret_cast<const uint8_t*>(g.fu)), g.wuLo, g.wuHi);
    }
    return (t & s.keep) | s.bits;
}

// One group of OpaqueFilteredRow from gx; kFull: all eight pixels lie in the row (no lane mask).
template <bool kWeighted, bool kTexOdd, bool kOdd, bool kZ, bool kFull>
GS_VEC_FN void OpaqueFilteredGroup(const OpaqueRowState& s, const SpriteColumns& g, int gx, int x0, uint32_t span) {
    const U32 col = OpaqueFilteredColours<kWeighted, kTexOdd>(s, g);
    constexpr uint32_t kMask = gslayout::kLocalMemoryBytes - 1;
    uint8_t* const fColumn = s.mem + (((s.fRow + s.fxo[gx & 2047]) & kMask) - (kOdd ? 8 : 0));
    const U32 fLo = Load(fColumn), fHi = Load(fColumn + 32);
    U32 active = Splat(~0u);
    if constexpr (!kFull) active = Lt(s.lane + uint32_t(gx - x0), Splat(span));
    if constexpr (kZ) {
        uint8_t* const zColumn = s.mem + (((s.zRow + s.zxo[gx & 2047]) & kMask) - (kOdd ? 8 : 0));
        const U32 zLo = Load(zColumn), zHi = Load(zColumn + 32), zRaw = RowOf<kOdd>(zLo, zHi);
        const U32 newZ = (zRaw & s.zKeep) | s.zNew;
        PutRow<kOdd>(zColumn, zLo, zHi, kFull ? newZ : Select(active, newZ, zRaw));
    }
    PutRow<kOdd>(fColumn, fLo, fHi, kFull ? col : Select(active, col, RowOf<kOdd>(fLo, fHi)));
}

// One whole group of an even row (state a) and the odd row below it (state b): their 64-byte
// frame column holds the two rows' words in alternate pairs, so it is stored whole from both
// rows' colours without being read, and the depth column, whose every word takes the same new
// depth, a whole word at a time.
template <bool kWeighted, bool kTexOddA, bool kTexOddB, bool kZ>
GS_VEC_FN void OpaqueFilteredGroupPair(const OpaqueRowState& a, const OpaqueRowState& b, const SpriteColumns& g, int gx) {
    const U32 even = OpaqueFilteredColours<kWeighted, kTexOddA>(a, g);
    const U32 odd = OpaqueFilteredColours<kWeighted, kTexOddB>(b, g);
    constexpr uint32_t kMask = gslayout::kLocalMemoryBytes - 1;
    if constexpr (kZ) {
        uint8_t* const zColumn = a.mem + ((a.zRow + a.zxo[gx & 2047]) & kMask);
        Store(zColumn, (Load(zColumn) & a.zKeep) | a.zNew);
        Store(zColumn + 32, (Load(zColumn + 32) & a.zKeep) | a.zNew);
    }
    uint8_t* const fColumn = a.mem + ((a.fRow + a.fxo[gx & 2047]) & kMask);
    Store(fColumn, __builtin_shufflevector(even, odd, 0, 1, 8, 9, 2, 3, 10, 11));
    Store(fColumn + 32, __builtin_shufflevector(even, odd, 4, 5, 12, 13, 6, 7, 14, 15));
}

// What OpaqueFilteredRow reads of the sprite, the same on each of its rows.
GS_VEC_FN OpaqueRowState OpaqueSpriteState(const SpriteLanes& c) {
    OpaqueRowState s;
    s.mem = c.mem;
    s.fxo = c.frame.xo;
    s.zxo = c.depth.xo;
    s.txo = c.texture.xo;
    s.keep = Splat(c.combine.keep);
    s.bits = Splat(c.combine.bits);
    const uint32_t zKeep = c.plan.z24 ? 0xFF000000u : 0u;
    s.zKeep = Splat(zKeep);
    s.zNew = Splat(std::min(c.z, c.plan.zmax) & ~zKeep);
    s.lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    return s;
}

// A row of an opaque plan without tests (the colour written as it is, depth written or not) from
// a filtered 32-bit texture whose groups all have their columns dealt inside the texture
// (SpriteLanes::opaqueFiltered): each group's texels read, filtered, combined and written before
// the next group's, which gives what reading the whole row first gives since the texture is not
// the row being written. The rows' parities, whether the row below has weight and whether depth
// is written are fixed for the loop, the groups wholly inside the row take no lane mask, and
// every lane is written, so nothing is counted. kTexOdd: the parity of the first texel row;
// kWeighted: the row below (the other parity) has weight. s: the sprite's (OpaqueSpriteState),
// its row fields set here.
template <bool kZ>
GS_VEC_FN void SetOpaqueRow(const SpriteLanes& c, OpaqueRowState& s, const SpriteTexelRows& rows, int py) {
    s.fRow = c.frame.Row(uint32_t(py));
    s.zRow = kZ ? c.depth.Row(uint32_t(py)) : 0;
    s.tRow0 = rows.row0;
    s.tRow1 = rows.row1;
    s.weights = RowWeightsOf(rows.fv);
}

template <bool kWeighted, bool kTexOdd, bool kOdd, bool kZ>
GS_VEC_FN void OpaqueFilteredRow(const SpriteLanes& c, OpaqueRowState& s, const SpriteTexelRows& rows, int py, int x0,
                                 int x1) {
    SetOpaqueRow<kZ>(c, s, rows, py);
    const uint32_t span = uint32_t(x1 - x0 + 1);
    int gx = x0 & ~7;
    const SpriteColumns* g = c.columns + (gx - c.ux0) / 8;
    const int fullFrom = (x0 + 7) & ~7, fullTo = (x1 + 1) & ~7; // the groups wholly inside
    if (gx < fullFrom || fullFrom >= fullTo) {
        OpaqueFilteredGroup<kWeighted, kTexOdd, kOdd, kZ, false>(s, *g, gx, x0, span);
        gx += 8, ++g;
    }
    for (; gx < fullTo; gx += 8, ++g) OpaqueFilteredGroup<kWeighted, kTexOdd, kOdd, kZ, true>(s, *g, gx, x0, span);
    if (gx <= x1) OpaqueFilteredGroup<kWeighted, kTexOdd, kOdd, kZ, false>(s, *g, gx, x0, span);
}

// Rows py (even) and py + 1 of OpaqueFilteredRow, at texel rows a and b of the same weighting:
// the whole groups as pairs (OpaqueFilteredGroupPair), a group at either end that the rows cover
// in part row by row. s: the sprite's state.
template <bool kWeighted, bool kTexOddA, bool kTexOddB, bool kZ>
GS_VEC_FN void OpaqueFilteredRowPair(const SpriteLanes& c, const OpaqueRowState& s, const SpriteTexelRows& a,
                                     const SpriteTexelRows& b, int py, int x0, int x1) {
    OpaqueRowState sa = s, sb = s;
    SetOpaqueRow<kZ>(c, sa, a, py);
    SetOpaqueRow<kZ>(c, sb, b, py + 1);
    const uint32_t span = uint32_t(x1 - x0 + 1);
    int gx = x0 & ~7;
    const SpriteColumns* g = c.columns + (gx - c.ux0) / 8;
    const int fullFrom = (x0 + 7) & ~7, fullTo = (x1 + 1) & ~7;
    if (gx < fullFrom || fullFrom >= fullTo) {
        OpaqueFilteredGroup<kWeighted, kTexOddA, false, kZ, false>(sa, *g, gx, x0, span);
        OpaqueFilteredGroup<kWeighted, kTexOddB, true, kZ, false>(sb, *g, gx, x0, span);
        gx += 8, ++g;
    }
    for (; gx < fullTo; gx += 8, ++g) OpaqueFilteredGroupPair<kWeighted, kTexOddA, kTexOddB, kZ>(sa, sb, *g, gx);
    if (gx <= x1) {
        OpaqueFilteredGroup<kWeighted, kTexOddA, false, kZ, false>(sa, *g, gx, x0, span);
        OpaqueFilteredGroup<kWeighted, kTexOddB, true, kZ, false>(sb, *g, gx, x0, span);
    }
}

template <bool kWeighted, bool kZ>
GS_VEC_FN void OpaqueFilteredRowPairOf(const SpriteLanes& c, const OpaqueRowState& s, const SpriteTexelRows& a,
                                       const SpriteTexelRows& b, int py, int x0, int x1) {
    switch ((a.y0 & 1) * 2 + (b.y0 & 1)) {
    case 0: OpaqueFilteredRowPair<kWeighted, false, false, kZ>(c, s, a, b, py, x0, x1); break;
    case 1: OpaqueFilteredRowPair<kWeighted, false, true, kZ>(c, s, a, b, py, x0, x1); break;
    case 2: OpaqueFilteredRowPair<kWeighted, true, false, kZ>(c, s, a, b, py, x0, x1); break;
    default: OpaqueFilteredRowPair<kWeighted, true, true, kZ>(c, s, a, b, py, x0, x1); break;
    }
}

template <bool kWeighted, bool kTexOdd>
GS_VEC_FN void OpaqueFilteredRowOf(const SpriteLanes& c, OpaqueRowState& s, const SpriteTexelRows& rows, int py, int x0,
                                   int x1) {
    if (py & 1) {
        if (c.zUsed) OpaqueFilteredRow<kWeighted, kTexOdd, true, true>(c, s, rows, py, x0, x1);
        else OpaqueFilteredRow<kWeighted, kTexOdd, true, false>(c, s, rows, py, x0, x1);
    } else {
        if (c.zUsed) OpaqueFilteredRow<kWeighted, kTexOdd, false, true>(c, s, rows, py, x0, x1);
        else OpaqueFilteredRow<kWeighted, kTexOdd, false, false>(c, s, rows, py, x0, x1);
    }
}

GS_VEC_FN void OpaqueFilteredRowAt(const SpriteLanes& c, OpaqueRowState& s, const SpriteTexelRows& rows, int py, int x0,
                                   int x1) {
    const bool weighted = rows.fv != 0, texOdd = rows.y0 & 1;
    if (weighted) {
        if (texOdd) OpaqueFilteredRowOf<true, true>(c, s, rows, py, x0, x1);
        else OpaqueFilteredRowOf<true, false>(c, s, rows, py, x0, x1);
    } else {
        if (texOdd) OpaqueFilteredRowOf<false, true>(c, s, rows, py, x0, x1);
        else OpaqueFilteredRowOf<false, false>(c, s, rows, py, x0, x1);
    }
}

// Rows py to pyLast of an opaque filtered sprite (SpriteLanes::opaqueFiltered), row py + k at
// V v[k], in one call: the sprite's state is made once, not for each row (the full-screen passes
// are drawn in strips a few groups wide). Stops at a row DrawSpriteRowLanes would refuse, and
// returns it (pyLast + 1 when every row was drawn).
// The texel rows of row py at V v for OpaqueFilteredRows; false where DrawSpriteRowLanes would
// refuse the row. A row of the frame the texture is must not read texel row `avoid` either.
GS_VEC_FN bool OpaqueTexelRows(const SpriteLanes& c, int py, int avoid, int32_t v, SpriteTexelRows& rows) {
    const int32_t vv = (v >> c.level) - 8;
    const int y0 = vv >> 4, y1 = y0 + 1;
    if (y0 < 0 || y1 >= c.h || (c.sameBuffer && (y0 == py || y1 == py || y0 == avoid || y1 == avoid))) return false;
    rows = SpriteTexelRows{};
    rows.v = v;
    rows.fv = uint32_t(vv & 15);
    rows.y0 = uint32_t(y0);
    rows.y1 = uint32_t(rows.fv ? y1 : y0);
    rows.row0 = c.texture.Row(rows.y0);
    // A texel row of no weight is not read: drawing threads may be writing it.
    rows.row1 = rows.fv ? c.texture.Row(rows.y1) : rows.row0;
    return true;
}

GS_VEC_ENTRY int OpaqueFilteredRows(const SpriteLanes& c, int py, int pyLast, int x0, int x1, const int32_t* v) {
    const OpaqueRowState s = OpaqueSpriteState(c);
    // Rows py and py + 1 share the columns of their blocks where the odd row's words lie 8 bytes
    // past the even one's, as in the 32-bit layouts.
    auto paired = [&](const Surface& sf, int y) { return sf.Row(uint32_t(y + 1)) == sf.Row(uint32_t(y)) + 8; };
    const int first = py;
    while (py <= pyLast) {
        SpriteTexelRows a, b;
        if (!OpaqueTexelRows(c, py, -1, v[py - first], a)) break;
        if (!(py & 1) && py < pyLast && OpaqueTexelRows(c, py, py + 1, v[py - first], a) &&
            OpaqueTexelRows(c, py + 1, py, v[py + 1 - first], b) && (a.fv != 0) == (b.fv != 0) &&
            paired(c.frame, py) && (!c.zUsed || paired(c.depth, py))) {
            const bool weighted = a.fv != 0;
            if (c.zUsed) {
                if (weighted) OpaqueFilteredRowPairOf<true, true>(c, s, a, b, py, x0, x1);
                else OpaqueFilteredRowPairOf<false, true>(c, s, a, b, py, x0, x1);
            } else {
                if (weighted) OpaqueFilteredRowPairOf<true, false>(c, s, a, b, py, x0, x1);
                else OpaqueFilteredRowPairOf<false, false>(c, s, a, b, py, x0, x1);
            }
            py += 2;
            continue;
        }
        OpaqueRowState one = s;
        OpaqueFilteredRowAt(c, one, a, py, x0, x1);
        ++py;
    }
    return py;
}

GS_VEC_ENTRY uint64_t SpriteRow(const SpriteLanes& c, const SpriteTexelRows& rows, int py, int x0, int x1) {
    if (c.opaqueFiltered) {
        OpaqueRowState s = OpaqueSpriteState(c);
        OpaqueFilteredRowAt(c, s, rows, py, x0, x1);
        return uint64_t(x1 - x0 + 1);
    }
    alignas(32) uint32_t cols[2048 + kLanes];
    RowColours(c, rows, x0, x1, cols);
    return RowPixelsOfShape(c, py, x0, x1, cols, std::make_integer_sequence<int, kShapes>());
}
