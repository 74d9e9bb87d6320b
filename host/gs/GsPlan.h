// What the eight-lane spans and blocks (GsVec.inl) need of a primitive, decided once: its
// QuickState and texture function reduced to constants the lanes use without branching.
#pragma once

#include "GsDraw.h"

namespace hw::gs::detail {

// QuickState reduced once per primitive to constants the lanes use without branching: the alpha
// test as a range (pass = (A - lo < span) ^ invert), what a failed test still writes, the depth
// test, and blending either as picking the source's or the destination's colour (or black), or
// as the whole equation with its operands picked by masks. The equation's shape says what it can
// leave out: the multiply (a factor of 1.0), B and D when they are zero. Loops are compiled for
// each shape (kShapes of them, 0 picking) and with or without the tests.
struct QuickPlan {
    static constexpr bool kBranchOnAlphaTest = false; // Quick computes the alpha test's lanes always
    static constexpr bool kTightLoops = false;        // Quick compares with Lt (LtTight)
    static constexpr bool kSumsSourceAndDestination = false; // see SumPlanLanes
    uint32_t aLo, aSpan, aInvert, zOnFail, frameOnFail, alphaOnFail;
    uint32_t zmax, fbaBits;
    bool tested, zRead, zGreater, zWrite, z24, is24, pabe, clamp;
    int shape;
    // Every pixel passes the alpha test and is written as its colour, alpha included, into a
    // 32-bit frame wherever the depth test lets it: the commonest state of a play frame's models.
    bool opaque;
    bool alphaTested; // the alpha test can fail a pixel
    uint32_t srcMask, dstMask;                                     // picking: (col & srcMask) | (dst & dstMask)
    uint32_t aCol, aDst, bCol, bDst, dCol, dDst, cCol, cDst, cFix; // the equation's operands
};
constexpr int kShapeUnit = 1, kShapeNoB = 2, kShapeNoD = 4, kShapes = 9;
constexpr int EquationShape(int shape) { return shape - 1; } // the flags of shapes 1..8

// Quick's result for a plan whose alpha test always passes and whose blending picks the source's
// colour, without the frame's alpha bit or a 24-bit frame: the colour itself (pabe cannot change a
// colour that is the source's already).
inline bool OpaquePlan(const QuickPlan& p) {
    return !p.alphaTested && p.shape == 0 && p.srcMask == 0xFFFFFFu && p.dstMask == 0 &&
           p.fbaBits == 0 && !p.is24;
}

// A plan with its tests fixed for a loop, as a play frame's sprites and passes draw: depth read
// and written (kDepth) or not used at all, the alpha test on or off, the depth buffer's format and
// its test (GREATER or GEQUAL), into a 32-bit frame without a per-pixel blending switch. Quick
// then carries no test of those flags, and without an alpha test works none out (every pixel
// would pass it). Base: QuickPlan, or a plan that fixes the blending too.
template <class Base, bool kDepth, bool kAlphaTested, bool kZ24, bool kGreater>
struct TestsFixed : Base {
    static constexpr bool kBranchOnAlphaTest = true;
    static constexpr bool kZUsed = kDepth, zRead = kDepth, zWrite = kDepth, alphaTested = kAlphaTested, z24 = kZ24,
                          zGreater = kGreater, is24 = false, pabe = false;
    // The plan draws in such a state (whatever the fixed flags, chosen apart: TestsFixedOf).
    static bool Fits(const QuickPlan& p) { return p.tested && p.zRead == p.zWrite && !p.is24 && !p.pabe; }
};

// The equation adds the source's colour and the destination's, byte by byte (A and D the two,
// B zero, C 1.0), as the lights draw.
inline bool SumsSourceAndDestination(const QuickPlan& p) {
    return p.shape == 1 + kShapeUnit + kShapeNoB && ((p.aCol == ~0u && p.dDst == ~0u) || (p.aDst == ~0u && p.dCol == ~0u));
}

inline QuickPlan PlanQuick(const QuickState& q) {
    QuickPlan p{};
    const uint32_t ref = q.aref, all = ~0u;
    const int atst = q.ate ? q.atst : 1;
    switch (atst) {
    case 0: p.aLo = 0; p.aSpan = 0; break;
    case 1: p.aInvert = all; break;
    case 2: p.aSpan = ref; break;
    case 3: p.aSpan = ref + 1; break;
    case 4: case 7: p.aLo = ref; p.aSpan = 1; p.aInvert = atst == 7 ? all : 0; break;
    case 5: p.aLo = ref; p.aSpan = 256 - ref; break;
    default: p.aLo = ref + 1; p.aSpan = 255 - ref; break;
    }
    p.alphaTested = !(p.aInvert == all && p.aSpan == 0);
    p.zOnFail = q.afail == 2 ? all : 0;
    p.frameOnFail = q.afail == 1 || q.afail == 3 ? all : 0;
    p.alphaOnFail = q.afail == 3 ? all : 0;
    p.tested = q.ate || q.zRead;
    p.zmax = q.zmax;
    p.fbaBits = q.fba ? 0x80000000u : 0;
    p.zRead = q.zRead;
    p.zGreater = q.ztst == 3;
    p.zWrite = q.zWrite;
    p.z24 = q.zsf.psm == gslayout::PSMZ24;
    p.is24 = q.is24;
    p.pabe = q.abe && q.pabe;
    const BlendEq& e = q.eq;
    const bool unit = e.c == 2 && e.fix == 0x80;
    const auto pick = [](int which, uint32_t& col, uint32_t& dst) {
        col = which == 0 ? ~0u : 0;
        dst = which == 1 ? ~0u : 0;
    };
    p.srcMask = 0xFFFFFF;
    if (!q.abe) {
        p.opaque = OpaquePlan(p);
        return p;
    }
    if (e.a == e.b) {
        pick(e.d, p.srcMask, p.dstMask);
    } else if (unit && e.b == 2 && e.d == 2) {
        pick(e.a, p.srcMask, p.dstMask);
    } else {
        p.shape = 1 + (unit ? kShapeUnit : 0) + (e.b == 2 ? kShapeNoB : 0) + (e.d == 2 ? kShapeNoD : 0);
        p.clamp = e.clamp;
        pick(e.a, p.aCol, p.aDst);
        pick(e.b, p.bCol, p.bDst);
        pick(e.d, p.dCol, p.dDst);
        pick(e.c, p.cCol, p.cDst);
        p.cFix = e.c == 2 ? uint32_t(e.fix) : 0;
    }
    p.srcMask &= 0xFFFFFF;
    p.dstMask &= 0xFFFFFF;
    p.opaque = OpaquePlan(p);
    return p;
}

// A sprite's texture function, reduced once: most combinations keep some of the texel's bits
// and set others ((t & keep) | bits); the rest go through CombineAlpha or CombineWith.
struct CombinePlan {
    bool masked;
    uint32_t keep, bits;
};

inline CombinePlan PlanCombine(const TexCombine& tc, uint32_t tfx, uint32_t tcc, uint32_t col) {
    switch (tc.kind) {
    case TexCombine::Texel: return {true, ~0u, 0};
    case TexCombine::FixedAlpha: return {true, 0xFFFFFFu, tc.alpha};
    case TexCombine::AlphaOnly:
        if (!tcc) return {true, 0, col & 0xFF000000u};
        if (tfx == 1 || tfx == 3) return {true, 0xFF000000u, 0};
        return {false, 0, 0};
    default: return {false, 0, 0};
    }
}

} // namespace hw::gs::detail
