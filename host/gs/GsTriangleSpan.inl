// A triangle's rows eight pixels at a time, for one instruction set (GsTriangleRows.inl): the
// untextured rows whole, and the pixels of a textured row once GsTriangleTexels.inl has made its
// colours.

// Half a column of a pair of rows through Quick (words of both rows, in memory's order: pixels
// 4k, 4k + 1 of the even row, the same of the odd row, then 4k + 2, 4k + 3 of each); returns the
// lanes written.
template <int kShape, bool kTested, class Plan, bool kOpaque>
GS_VEC_FN U32 PairHalf(const Plan& q, uint8_t* fHalf, uint8_t* zHalf, bool zUsed, U32 z, U32 col, U32 active) {
    const U32 dst = Load(fHalf);
    const U32 zRaw = zUsed ? Load(zHalf) : Splat(0);
    const QuickLanes r = Quick<kShape, kTested, Plan, kOpaque>(q, dst, zRaw, z, col);
    if (q.zWrite) Store(zHalf, Select(r.zMask & active, r.z, zRaw));
    const U32 written = r.frameMask & active;
    Store(fHalf, Select(written, r.frame, dst));
    return written;
}


// The plan of the state a play frame's models (and most of its other triangles) draw in, depth read, tested and written, with no
// alpha test and no per-pixel alpha blending switch: those choices are constants here, so the pixel
// loops carry no test of them in every group (where they are words of the plan, each is a test
// and a branch per group, and the values they keep alive spill). Which depth test, the formats,
// the masks and the blend's words stay the plan's.
// kZWrite false: the depth is read and tested only, as the additive light cones draw.
// kAlphaTested: the alpha test can fail a pixel, as the cut-out shapes of a play frame draw
// (their masks and what a failure keeps stay the plan's).
template <bool kZWrite = true, bool kAlphaTested = false>
struct DepthPlanLanes : QuickPlanLanes {
    static constexpr bool zRead = true, zWrite = kZWrite, alphaTested = kAlphaTested, pabe = false;
    explicit DepthPlanLanes(const QuickPlanLanes& q) : QuickPlanLanes(q) {}
    // The job draws in that state, with depths that need no clamp (TriangleSetup::zFits).
    static bool Fits(const TriangleJob& j) {
        return j.zUsed && j.t->zFits && j.plan.zRead && j.plan.zWrite == kZWrite && j.plan.alphaTested == kAlphaTested &&
               !j.plan.pabe;
    }
};

// DepthPlanLanes<false> whose equation adds the source's colour and the destination's
// (SumsSourceAndDestination), as the lights draw: the sum's bytes are the new colour, without
// picking the operands or putting the alpha back apart. In a 24-bit frame the sum keeps the
// destination's alpha byte whole; a 32-bit frame takes the source's alpha and FBA's bit.
struct SumPlanLanes : DepthPlanLanes<false> {
    static constexpr bool kSumsSourceAndDestination = true;
    U32 sumKeep, sourceAlpha, sumBits;
    GS_VEC_FN explicit SumPlanLanes(const QuickPlanLanes& q)
        : DepthPlanLanes<false>(q), sumKeep(Splat(q.is24 ? ~0u : 0xFFFFFFu)), sourceAlpha(Splat(q.is24 ? 0u : 0xFF000000u)),
          sumBits(q.is24 ? Splat(0) : q.fbaBits) {}
};

// SumPlanLanes with the clamp and the depth test (GREATER or GEQUAL) fixed for the loop: a flat
// light's rows then test neither flag in every half column.
template <bool kClamp, bool kGreater>
struct SumPlanLanesFixed : SumPlanLanes {
    static constexpr bool clamp = kClamp, zGreater = kGreater;
    GS_VEC_FN explicit SumPlanLanesFixed(const QuickPlanLanes& q) : SumPlanLanes(q) {}
};

// DepthPlanLanes<true, true> for a 32-bit frame whose colour is the source's (no blending, or an
// equation that picks the source), as a play frame's cut-outs draw: the masks that pick the
// colour and keep a 24-bit frame's byte are constants, and the new colour is the source's.
struct CutOutPlanLanes : DepthPlanLanes<true, true> {
    static constexpr bool is24 = false;
    static constexpr uint32_t srcMask = 0xFFFFFFu, dstMask = 0;
    explicit CutOutPlanLanes(const QuickPlanLanes& q) : DepthPlanLanes<true, true>(q) {}
    static bool Fits(const TriangleJob& j) {
        return DepthPlanLanes<true, true>::Fits(j) && j.plan.shape == 0 && !j.plan.is24 && j.plan.srcMask == 0xFFFFFFu &&
               j.plan.dstMask == 0;
    }
};

// CutOutPlanLanes with what an alpha test's failure keeps (AFAIL, kAFail), the depth buffer's
// format and the depth test (GREATER or GEQUAL) fixed for the loop, for an alpha test that does
// not invert (all but NOTEQUAL): the masks of a failure are then constants, which fold into the
// pass mask, and the loop tests no flag in every half column. A play frame's cut-outs write the
// colour of a failing pixel but keep its alpha and depth (AFAIL 3), over a 24-bit depth buffer,
// GEQUAL.
template <int kAFail, bool kZ24, bool kGreater>
struct CutOutPlanLanesFixed : CutOutPlanLanes {
    static constexpr uint32_t kAll = ~0u;
    static constexpr U32 aInvert = U32{}, zOnFail = U32{} + (kAFail == 2 ? kAll : 0u),
                         frameOnFail = U32{} + (kAFail == 1 || kAFail == 3 ? kAll : 0u),
                         alphaOnFail = U32{} + (kAFail == 3 ? kAll : 0u);
    static constexpr bool z24 = kZ24, zGreater = kGreater;
    explicit CutOutPlanLanesFixed(const QuickPlanLanes& q) : CutOutPlanLanes(q) {}
};
// The AFAIL whose failure masks PlanQuick made the plan's.
GS_VEC_FN int CutOutAFailOf(const QuickPlan& p) { return p.zOnFail ? 2 : !p.frameOnFail ? 0 : p.alphaOnFail ? 3 : 1; }

// kDepth: 0 any plan, 1 DepthPlanLanes<true>, 2 DepthPlanLanes<false>, 3 DepthPlanLanes<true, true>,
// 4 SumPlanLanes, 5 CutOutPlanLanes, 6 to 9 SumPlanLanesFixed (6 + 2 when wrapping, + 1 for
// GREATER), 16 to 31 CutOutPlanLanesFixed (16 + 4 AFAIL + 2 for a 24-bit depth buffer + 1 for
// GREATER).
// kShade: 0 as `gouraud` says, 1 flat, 2 Gouraud. A flat triangle's loops then carry no colour
// planes: its colour is one value, and what it blends with it is worked out once.
template <int kDepth>
using DepthLanesOf = std::conditional_t<
    kDepth == 0, QuickPlanLanes,
    std::conditional_t<(kDepth >= 16), CutOutPlanLanesFixed<((kDepth - 16) >> 2) & 3, ((kDepth >> 1) & 1) != 0, (kDepth & 1) != 0>,
    std::conditional_t<(kDepth >= 6), SumPlanLanesFixed<kDepth < 8, (kDepth & 1) != 0>,
    std::conditional_t<kDepth == 5, CutOutPlanLanes,
    std::conditional_t<kDepth == 4, SumPlanLanes,
                       std::conditional_t<kDepth == 2, DepthPlanLanes<false>, DepthPlanLanes<true, kDepth == 3>>>>>>>;
// The runs of the next n rows into runs[0, n), the walk moved on past them. kSide: the third
// edge's, as EdgeWalker::side. The three walkers step as EdgeWalker::Next does: with s = r + dr,
// a carry where s >= den; `stay` is all ones where there is none.
template <int kSide>
GS_VEC_FN void RunsBy(RunWalk& w, int n, RowRun* runs) {
    I64 q, r, dq1, dr, den;
    std::memcpy(&q, w.q, sizeof q);
    std::memcpy(&r, w.r, sizeof r);
    std::memcpy(&dq1, w.dq1, sizeof dq1);
    std::memcpy(&dr, w.dr, sizeof dr);
    std::memcpy(&den, w.den, sizeof den);
    const int64_t px0 = w.px0, px1 = w.px1;
    for (int k = 0; k < n; ++k) {
        int64_t from = -q[0] > px0 ? -q[0] : px0, to = q[1] < px1 ? q[1] : px1;
        if constexpr (kSide > 0) from = -q[2] > from ? -q[2] : from;
        if constexpr (kSide < 0) to = q[2] < to ? q[2] : to;
        bool empty = from > to;
        if constexpr (kSide == 0) empty |= q[2] < 0;
        runs[k] = empty ? RowRun{kNoRun, -kNoRun} : RowRun{int32_t(from), int32_t(to) + 1};
        const I64 s = r + dr;
        const I64 stay = (I64)(den > s);
        q += dq1 + stay;
        r = s - (den & ~stay);
    }
    std::memcpy(w.q, &q, sizeof q);
    std::memcpy(w.r, &r, sizeof r);
}

GS_VEC_FN void Runs(RunWalk& w, int n, RowRun* runs) {
    if (w.side > 0) RunsBy<1>(w, n, runs);
    else if (w.side < 0) RunsBy<-1>(w, n, runs);
    else RunsBy<0>(w, n, runs);
}

// Two rows' runs as one vector: x0 and end of the even row, then of the odd one.
typedef int32_t RunPair __attribute__((vector_size(16)));

// The rows' runs come from RunWalk a chunk at a time; a chunk ends on a row 63 modulo 64, so
// that an even row and the odd one below it lie in the same chunk.
constexpr int kRunChunk = 64;

// A row's first byte in a surface with address tables (a quick frame's and depth's): Row
// without the test for a format without them.
GS_VEC_FN uint32_t TableRow(const Surface& s, int py) { return s.base + s.yo[uint32_t(py) & 2047]; }

template <int kShape, bool kTested, bool kOpaque = false, int kDepth = 0, int kShade = 0>
GS_VEC_APART uint64_t Rows(const TriangleJob& j, bool gouraudRows) {
    const bool gouraud = kShade == 0 ? gouraudRows : kShade == 2;
    const TriangleSetup& t = *j.t;
    using Lanes = DepthLanesOf<kDepth>;
    const Lanes q{LanesOf(j.plan)};
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth;
    const bool zUsed = kDepth || j.zUsed, zFits = kDepth || j.t->zFits;
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7}, flat = Splat(t.flat);
    // Each plane as its value at x = 0 of the first row, plus 16 gx a pixel and 16 gy a row:
    // colours modulo 2^32, where they fit, depth modulo 2^64. A row's values are the first's
    // plus its rows down times the step, the same sums modulo 2^32 and 2^64 as stepping.
    uint32_t topColour[4], pixelColour[4], downColour[4];
    for (int ch = 0; ch < 4; ++ch) {
        const Plane& p = t.colour[ch];
        topColour[ch] = uint32_t(p.At(t.Dx(0), t.Dy(t.py0)));
        pixelColour[ch] = uint32_t(16 * uint64_t(p.gx));
        downColour[ch] = uint32_t(16 * uint64_t(p.gy));
    }
    const uint64_t topZ = uint64_t(t.z.At(t.Dx(0), t.Dy(t.py0)));
    const uint64_t pixelZ = 16 * uint64_t(t.z.gx), downZ = 16 * uint64_t(t.z.gy);
    const U32 laneR = lane * pixelColour[0], laneG = lane * pixelColour[1], laneB = lane * pixelColour[2], laneA = lane * pixelColour[3];
    const U32 pixelR = Kept(Splat(pixelColour[0])), pixelG = Kept(Splat(pixelColour[1])), pixelB = Kept(Splat(pixelColour[2])),
              pixelA = Kept(Splat(pixelColour[3]));
    const I32 four = (I32)Kept(Splat(4)), eight = (I32)Kept(Splat(8));
    const U64 laneZLo = U64{0, 1, 2, 3} * pixelZ, laneZHi = U64{4, 5, 6, 7} * pixelZ;
    U32 written = Splat(0);
    // A pair of rows' lanes (PairHalf's order): their plane offsets from the column's first pixel
    // on the even row, the second half's 4 pixels further.
    const U32 pairX = U32{0, 1, 0, 1, 2, 3, 2, 3}, pairY = U32{0, 0, 1, 1, 0, 0, 1, 1};
    const U64 pairZ0 = U64{0, pixelZ, downZ, pixelZ + downZ}, pairZ1 = pairZ0 + 2 * pixelZ;
    const U64 pairZ2 = pairZ0 + 4 * pixelZ, pairZ3 = pairZ0 + 6 * pixelZ;
    RunWalk walk(t);
    RowRun runs[kRunChunk];
    for (int from = t.py0; from <= t.py1;) {
        const int to = std::min(t.py1, from | (kRunChunk - 1));
        Runs(walk, to - from + 1, runs);
        // The first pair's colours in its lanes at x = 0, stepped two rows a pair.
        const int pairTop = (from + 1) & ~1;
        U32 pairR, pairG, pairB, pairA;
        {
            const uint32_t rows = uint32_t(pairTop - t.py0);
            pairR = Splat(topColour[0] + rows * downColour[0]) + pairX * pixelColour[0] + pairY * downColour[0];
            pairG = Splat(topColour[1] + rows * downColour[1]) + pairX * pixelColour[1] + pairY * downColour[1];
            pairB = Splat(topColour[2] + rows * downColour[2]) + pairX * pixelColour[2] + pairY * downColour[2];
            pairA = Splat(topColour[3] + rows * downColour[3]) + pairX * pixelColour[3] + pairY * downColour[3];
        }
        uint64_t pairZ = topZ + uint64_t(pairTop - t.py0) * downZ;
        for (int py = from; py <= to;) {
            if (!(py & 1) && py < to) {
                // An even row and the odd row below it together, a 64-byte column at a time.
                const RowRun e = runs[py - from], o = runs[py + 1 - from];
                const int cx0 = (e.x0 < o.x0 ? e.x0 : o.x0) & ~7, cEnd = e.end > o.end ? e.end : o.end;
                if (cx0 < cEnd) {
                    // Each lane's x less its row's first, and its row's length, from both runs in
                    // one load; a lane is active while the first lies below the second, unsigned.
                    // An empty row's lanes lie about 2^32 - 2^28 from its x0 of kNoRun, above its
                    // length of -2^29, 2^32 - 2^29: none is active.
                    RunPair eo;
                    std::memcpy(&eo, &runs[py - from], sizeof eo);
                    const I32 first = __builtin_shufflevector(eo, eo, 0, 0, 2, 2, 0, 0, 2, 2);
                    const U32 span = (U32)(__builtin_shufflevector(eo, eo, 1, 1, 3, 3, 1, 1, 3, 3) - first);
                    const U32 x = Splat(uint32_t(cx0));
                    I32 rel = (I32)(pairX + x) - first;
                    U32 r = pairR + x * pixelR, g = pairG + x * pixelG, b = pairB + x * pixelB, a = pairA + x * pixelA;
                    uint64_t z0 = pairZ + uint64_t(cx0) * pixelZ;
                    const uint32_t fRow = TableRow(fsf, py), zRow = zUsed ? TableRow(zsf, py) : 0;
                    for (int gx = cx0; gx < cEnd; gx += 8) {
                        const U32 activeLo = LtTight((U32)rel, span), activeHi = LtTight((U32)(rel + four), span);
                        rel += eight;
                        U32 colLo = flat, colHi = flat;
                        if (gouraud) {
                            colLo = ColoursOf((I32)r, (I32)g, (I32)b, (I32)a);
                            colHi = ColoursOf((I32)(r + pixelColour[0] * 4), (I32)(g + pixelColour[1] * 4),
                                              (I32)(b + pixelColour[2] * 4), (I32)(a + pixelColour[3] * 4));
                            r += pixelColour[0] * 8;
                            g += pixelColour[1] * 8;
                            b += pixelColour[2] * 8;
                            a += pixelColour[3] * 8;
                        }
                        const U64 zBase = U64{} + z0;
                        z0 += 8 * pixelZ;
                        uint8_t* const fColumn = mem + fsf.AddrIn(fRow, uint32_t(gx));
                        uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) : 0);
                        written -= PairHalf<kShape, kTested, Lanes, kOpaque>(
                            q, fColumn, zColumn, zUsed, zFits ? DepthBits(zBase + pairZ0, zBase + pairZ1) : DepthOf(zBase + pairZ0, zBase + pairZ1), colLo, activeLo);
                        written -= PairHalf<kShape, kTested, Lanes, kOpaque>(
                            q, fColumn + 32, zColumn + 32, zUsed, zFits ? DepthBits(zBase + pairZ2, zBase + pairZ3) : DepthOf(zBase + pairZ2, zBase + pairZ3), colHi, activeHi);
                    }
                }
                pairR += 2 * downColour[0];
                pairG += 2 * downColour[1];
                pairB += 2 * downColour[2];
                pairA += 2 * downColour[3];
                pairZ += 2 * downZ;
                py += 2;
                continue;
            }
            // A row alone: the chunk's first when odd, or the triangle's last when even.
            const RowRun run = runs[py - from];
            const int x0 = run.x0, x1 = run.end - 1;
            if (x0 <= x1) {
                const int gx0 = x0 & ~7;
                const uint32_t rows = uint32_t(py - t.py0), x = uint32_t(gx0);
                U32 r = Splat(topColour[0] + rows * downColour[0] + x * pixelColour[0]) + laneR;
                U32 g = Splat(topColour[1] + rows * downColour[1] + x * pixelColour[1]) + laneG;
                U32 b = Splat(topColour[2] + rows * downColour[2] + x * pixelColour[2]) + laneB;
                U32 a = Splat(topColour[3] + rows * downColour[3] + x * pixelColour[3]) + laneA;
                const uint64_t z0 = topZ + uint64_t(rows) * downZ + uint64_t(gx0) * pixelZ;
                U64 zLo = (U64{} + z0) + laneZLo, zHi = (U64{} + z0) + laneZHi;
                const uint32_t fRow = TableRow(fsf, py), zRow = zUsed ? TableRow(zsf, py) : 0;
                const uint32_t odd = uint32_t(py) & 1, span = uint32_t(x1 - x0 + 1);
                for (int gx = gx0; gx <= x1; gx += 8) {
                    const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
                    U32 col = flat;
                    if (gouraud) {
                        col = ColoursOf((I32)r, (I32)g, (I32)b, (I32)a);
                        r += pixelColour[0] * 8;
                        g += pixelColour[1] * 8;
                        b += pixelColour[2] * 8;
                        a += pixelColour[3] * 8;
                    }
                    const U32 z = zFits ? DepthBits(zLo, zHi) : DepthOf(zLo, zHi);
                    zLo += pixelZ * 8;
                    zHi += pixelZ * 8;
                    uint8_t* const fColumn = mem + (fsf.AddrIn(fRow, uint32_t(gx)) - odd * 8);
                    uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) - odd * 8 : 0);
                    written -= odd ? Group<kShape, kTested, true, Lanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active)
                                   : Group<kShape, kTested, false, Lanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active);
                }
            }
            ++py;
        }
        from = to + 1;
    }
    uint64_t n = 0;
    for (int i = 0; i < kLanes; ++i) n += written[i];
    return n;
}

// Gouraud cut-outs through the CutOutPlanLanesFixed of their state.
template <int... kFixed>
GS_VEC_FN uint64_t CutOutRows(const TriangleJob& j, std::integer_sequence<int, kFixed...>) {
    uint64_t n = 0;
    const int fixed = CutOutAFailOf(j.plan) * 4 + (j.plan.z24 ? 2 : 0) + (j.plan.zGreater ? 1 : 0);
    ((fixed == kFixed ? (n = Rows<0, true, false, 16 + kFixed, 2>(j, true), 0) : 0), ...);
    return n;
}

template <int... kShape>
GS_VEC_FN uint64_t RowsOfShape(const TriangleJob& j, bool gouraud, std::integer_sequence<int, kShape...>) {
    uint64_t n = 0;
    const int shape = j.plan.shape;
    const bool tested = j.plan.tested;
    if (tested && DepthPlanLanes<true>::Fits(j)) {
        if (j.plan.opaque) return gouraud ? Rows<0, true, true, 1, 2>(j, true) : Rows<0, true, true, 1, 1>(j, false);
        ((shape == kShape ? (n = Rows<kShape, true, false, 1>(j, gouraud), 0) : 0), ...);
        return n;
    }
    if (tested && !j.plan.opaque && DepthPlanLanes<false>::Fits(j)) {
        if (SumsSourceAndDestination(j.plan)) {
            if (gouraud) return Rows<4, true, false, 4, 2>(j, true);
            switch ((j.plan.clamp ? 0 : 2) + (j.plan.zGreater ? 1 : 0)) {
            case 0: return Rows<4, true, false, 6, 1>(j, false);
            case 1: return Rows<4, true, false, 7, 1>(j, false);
            case 2: return Rows<4, true, false, 8, 1>(j, false);
            default: return Rows<4, true, false, 9, 1>(j, false);
            }
        }
        // Lights are mostly flat; each shape's flat loop is apart.
        if (gouraud) ((shape == kShape ? (n = Rows<kShape, true, false, 2>(j, true), 0) : 0), ...);
        else ((shape == kShape ? (n = Rows<kShape, true, false, 2, 1>(j, false), 0) : 0), ...);
        return n;
    }
    // Cut-outs: picked colours (no blending equation), alpha tested, depth tested and written.
    if (tested && gouraud && CutOutPlanLanes::Fits(j) && j.plan.aInvert == 0)
        return CutOutRows(j, std::make_integer_sequence<int, 16>());
    if (tested && CutOutPlanLanes::Fits(j))
        return gouraud ? Rows<0, true, false, 5, 2>(j, true) : Rows<0, true, false, 5, 1>(j, false);
    if (tested && shape == 0 && DepthPlanLanes<true, true>::Fits(j))
        return gouraud ? Rows<0, true, false, 3, 2>(j, true) : Rows<0, true, false, 3, 1>(j, false);
    if (tested && j.plan.opaque) return Rows<0, true, true>(j, gouraud);
    ((shape == kShape ? (n = tested ? Rows<kShape, true>(j, gouraud) : Rows<kShape, false>(j, gouraud), 0) : 0), ...);
    return n;
}

GS_VEC_ENTRY uint64_t TriangleRows(const TriangleJob& j, bool gouraud) {
    return RowsOfShape(j, gouraud, std::make_integer_sequence<int, kShapes>());
}


// Rows' pixels through Quick, their colours from cols and their depths from the plane; returns
// the lanes written. An even row and the odd one below it go together, a column of both at a
// time: their words share each 64-byte column, which is then read and written whole, without
// sorting out either row's words. No pixel of the one row shares a word with a pixel of the
// other (they lie in the same page and block, on different words of each column), so the order
// between the two rows' pixels changes nothing. The plan, the surfaces and the plane are copied into values: the pixels are
// stored as bytes, which may alias anything, and every field read through the job would be
// loaded again after each group's stores.
template <int kShape, bool kTested, bool kOpaque = false, bool kDepth = false>
GS_VEC_APART U32 TexturedPixels(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols) {
    using Lanes = std::conditional_t<kDepth, DepthPlanLanes<true>, QuickPlanLanes>;
    const Lanes q{LanesOf(j.plan)};
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth;
    const bool zUsed = kDepth || j.zUsed, zFits = kDepth || j.t->zFits;
    const Plane zPlane = j.t->z;
    const int64_t ox = j.t->v[0]->x, oy = j.t->v[0]->y;
    const U32 lane = U32{0, 1, 2, 3, 4, 5, 6, 7};
    const uint64_t pixelZ = 16 * uint64_t(zPlane.gx);
    const U64 laneZLo = U64{0, 1, 2, 3} * pixelZ, laneZHi = U64{4, 5, 6, 7} * pixelZ;
    U32 written = Splat(0);
    // A pair's lanes: their x from the column's first pixel (the second half's are 4 more), and
    // their plane offsets in depth.
    const I32 pairX = I32{0, 1, 0, 1, 2, 3, 2, 3};
    const uint64_t downZ = 16 * uint64_t(zPlane.gy);
    const U64 pairZ0 = U64{0, pixelZ, downZ, pixelZ + downZ}, pairZ1 = pairZ0 + 2 * pixelZ;
    const U64 pairZ2 = pairZ0 + 4 * pixelZ, pairZ3 = pairZ0 + 6 * pixelZ;
    for (int r = 0; r < n; ++r) {
        const int py = rows[r].py, x0 = rows[r].x0, x1 = rows[r].x1;
        if (!(py & 1) && r + 1 < n && rows[r + 1].py == py + 1) {
            const TexturedRow& o = rows[r + 1];
            const int cx0 = (x0 < o.x0 ? x0 : o.x0) & ~7, cx1 = x1 > o.x1 ? x1 : o.x1;
            const int eFirst = x0 & ~7, oFirst = o.x0 & ~7;
            const uint32_t fRow = fsf.Row(uint32_t(py)), zRow = zsf.Row(uint32_t(py));
            uint64_t z0 = uint64_t(zPlane.At(int64_t(cx0) * 16 - ox, int64_t(py) * 16 - oy));
            // Each lane's x less its row's first, and its row's length: active while below it.
            const I32 first = I32{x0, x0, o.x0, o.x0, x0, x0, o.x0, o.x0};
            const U32 span = (U32)(I32{x1, x1, o.x1, o.x1, x1, x1, o.x1, o.x1} - first) + 1u;
            I32 rel = (pairX + cx0) - first;
            for (int gx = cx0; gx <= cx1; gx += 8) {
                const U32 activeLo = LtTight((U32)rel, span), activeHi = LtTight((U32)(rel + 4), span);
                rel += 8;
                // A row without a pixel in the column reads no colour: its lanes are not written.
                const U32 ce = gx + 7 >= x0 && gx <= x1 ? Load(reinterpret_cast<const uint8_t*>(cols + rows[r].at + (gx - eFirst)))
                                                        : Splat(0);
                const U32 co = gx + 7 >= o.x0 && gx <= o.x1 ? Load(reinterpret_cast<const uint8_t*>(cols + o.at + (gx - oFirst)))
                                                            : Splat(0);
                const U32 colLo = __builtin_shufflevector(ce, co, 0, 1, 8, 9, 2, 3, 10, 11);
                const U32 colHi = __builtin_shufflevector(ce, co, 4, 5, 12, 13, 6, 7, 14, 15);
                const U64 zBase = U64{} + z0;
                z0 += 8 * pixelZ;
                uint8_t* const fColumn = mem + fsf.AddrIn(fRow, uint32_t(gx));
                uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) : 0);
                written -= PairHalf<kShape, kTested, Lanes, kOpaque>(q, fColumn, zColumn, zUsed,
                                                                     zFits ? DepthBits(zBase + pairZ0, zBase + pairZ1) : DepthOf(zBase + pairZ0, zBase + pairZ1), colLo, activeLo);
                written -= PairHalf<kShape, kTested, Lanes, kOpaque>(q, fColumn + 32, zColumn + 32, zUsed,
                                                                              zFits ? DepthBits(zBase + pairZ2, zBase + pairZ3) : DepthOf(zBase + pairZ2, zBase + pairZ3), colHi, activeHi);
            }
            ++r;
            continue;
        }
        const uint32_t* const rowCols = cols + rows[r].at;
        const int gx0 = x0 & ~7;
        const uint64_t z0 = uint64_t(zPlane.At(int64_t(gx0) * 16 - ox, int64_t(py) * 16 - oy));
        U64 zLo = (U64{} + z0) + laneZLo, zHi = (U64{} + z0) + laneZHi;
        const uint32_t fRow = fsf.Row(uint32_t(py)), zRow = zsf.Row(uint32_t(py));
        const uint32_t odd = uint32_t(py) & 1, span = uint32_t(x1 - x0 + 1);
        for (int gx = gx0; gx <= x1; gx += 8) {
            const U32 active = Lt(lane + uint32_t(gx - x0), Splat(span));
            const U32 col = Load(reinterpret_cast<const uint8_t*>(rowCols + (gx - gx0)));
            const U32 z = zFits ? DepthBits(zLo, zHi) : DepthOf(zLo, zHi);
            zLo += pixelZ * 8;
            zHi += pixelZ * 8;
            uint8_t* const fColumn = mem + (fsf.AddrIn(fRow, uint32_t(gx)) - odd * 8);
            uint8_t* const zColumn = mem + (zUsed ? zsf.AddrIn(zRow, uint32_t(gx)) - odd * 8 : 0);
            written -= odd ? Group<kShape, kTested, true, Lanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active)
                           : Group<kShape, kTested, false, Lanes, kOpaque>(q, fColumn, zColumn, zUsed, z, col, active);
        }
    }
    return written;
}

template <int... kShape>
GS_VEC_FN U32 TexturedPixelsOfShape(const TriangleJob& j, const TexturedRow* rows, int n, const uint32_t* cols,
                                    std::integer_sequence<int, kShape...>) {
    U32 written = Splat(0);
    const int shape = j.plan.shape;
    const bool tested = j.plan.tested;
    if (tested && DepthPlanLanes<true>::Fits(j)) {
        if (j.plan.opaque) return TexturedPixels<0, true, true, true>(j, rows, n, cols);
        ((shape == kShape ? (written = TexturedPixels<kShape, true, false, true>(j, rows, n, cols), 0) : 0), ...);
        return written;
    }
    if (tested && j.plan.opaque) return TexturedPixels<0, true, true>(j, rows, n, cols);
    ((shape == kShape ? (written = tested ? TexturedPixels<kShape, true>(j, rows, n, cols)
                                          : TexturedPixels<kShape, false>(j, rows, n, cols),
                         0)
                      : 0),
     ...);
    return written;
}
