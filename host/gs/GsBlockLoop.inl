// A sprite's whole blocks (GsBlock.cpp), for one instruction set: included after GsVec.inl.

// A textured block's 64 colours: its texels decoded and combined with the vertex colour, in the
// block's word order.
template <TexelFormat::Kind kK, bool kMasked>
GS_VEC_FN void ColourBlockAs(const BlockTexture& t, const uint8_t* words, uint32_t* cols) {
    const U32 f = Splat(t.col);
    const CombinePlan combine = t.combine;
    for (uint32_t i = 0; i < kBlockBytes; i += 32) {
        const U32 texels = DecodeTexels<kK>(t.kind, t.texa, t.palette, Load(words + i));
        Store(reinterpret_cast<uint8_t*>(cols) + i, CombineTexels<kMasked>(combine, t.combineKind, t.tfx, t.tcc, f, texels));
    }
}

GS_VEC_ENTRY void ColourBlock(const BlockTexture& t, const uint8_t* words, uint32_t* cols) {
    const bool m = t.combine.masked;
    switch (t.kind) {
    case TexelFormat::C32: m ? ColourBlockAs<TexelFormat::C32, true>(t, words, cols) : ColourBlockAs<TexelFormat::C32, false>(t, words, cols); break;
    case TexelFormat::C24: m ? ColourBlockAs<TexelFormat::C24, true>(t, words, cols) : ColourBlockAs<TexelFormat::C24, false>(t, words, cols); break;
    default: m ? ColourBlockAs<TexelFormat::High8, true>(t, words, cols) : ColourBlockAs<TexelFormat::High8, false>(t, words, cols); break;
    }
}

// How a block loop gets a textured sprite's colours: a whole block at a time through ColourBlock,
// or (kFused...) each eight texels decoded (from the CLUT, or as 24-bit colours) and combined
// where they are blended, so no colour goes through memory. Fusing is safe: a texel block is apart from
// every frame and depth block, or is its pixels' own frame block, whose eight words are read
// before they are written.
constexpr int kColoursByBlock = 0, kFusedHigh8 = 1, kFusedHigh8Masked = 2, kFusedC24 = 3, kFusedC24Masked = 4;

// The blocks, each pixel through Quick; returns the pixels written. Plan: QuickPlan, or one with
// the tests fixed (TestsFixed).
template <int kShape, bool kTested, class Plan = QuickPlan, int kColours = kColoursByBlock>
GS_VEC_ENTRY uint64_t BlockRun(const BlockJob& j) {
    // Everything the loop reads is a local: the stores go through bytes, which may alias anything
    // reached through a pointer, and would make the compiler read it again after each.
    Plan q;
    static_cast<QuickPlan&>(q) = j.plan;
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth, tsf = j.texels;
    const int bx0 = j.bx0, bx1 = j.bx1, by0 = j.by0, by1 = j.by1, ox = j.ox, oy = j.oy;
    bool zUsed = j.zUsed;
    if constexpr (requires { Plan::kZUsed; }) zUsed = Plan::kZUsed;
    const bool zWrite = q.zWrite, textured = j.texture != nullptr;
    const U32 z = Splat(j.z), flat = Splat(j.col);
    alignas(32) uint32_t cols[64];
    constexpr bool kFused = kColours != kColoursByBlock;
    [[maybe_unused]] const BlockTexture tex = kFused ? *j.texture : BlockTexture{};
    U32 written = Splat(0);
    for (int by = by0; by < by1; ++by)
        for (int bx = bx0; bx < bx1; ++bx) {
            const uint32_t fa = fsf.Addr(uint32_t(bx * 8), uint32_t(by * 8));
            const uint32_t za = zUsed ? zsf.Addr(uint32_t(bx * 8), uint32_t(by * 8)) : 0;
            const uint8_t* const texels = textured ? mem + tsf.Addr(uint32_t(bx * 8 + ox), uint32_t(by * 8 + oy)) : nullptr;
            if (!kFused && textured) ColourBlock(*j.texture, texels, cols);
            for (uint32_t i = 0; i < kBlockBytes; i += 32) {
                U32 col = flat;
                if constexpr (kFused)
                    col = CombineTexels<kColours == kFusedHigh8Masked || kColours == kFusedC24Masked>(
                        tex.combine, tex.combineKind, tex.tfx, tex.tcc, flat,
                        DecodeTexels<kColours >= kFusedC24 ? TexelFormat::C24 : TexelFormat::High8>(
                            tex.kind, tex.texa, tex.palette, Load(texels + i)));
                else if (textured) col = Load(reinterpret_cast<const uint8_t*>(cols) + i);
                const U32 dst = Load(mem + fa + i);
                const U32 zRaw = zUsed ? Load(mem + za + i) : Splat(0);
                const QuickLanes r = Quick<kShape, kTested, Plan>(q, dst, zRaw, z, col);
                if constexpr (kTested) {
                    if (zWrite) Store(mem + za + i, Select(r.zMask, r.z, zRaw));
                    Store(mem + fa + i, Select(r.frameMask, r.frame, dst));
                    written -= r.frameMask;
                } else {
                    if (zWrite) Store(mem + za + i, r.z);
                    Store(mem + fa + i, r.frame);
                }
            }
        }
    if constexpr (!kTested) return uint64_t(bx1 - bx0) * uint64_t(by1 - by0) * 64;
    uint64_t n = 0;
    for (int i = 0; i < kLanes; ++i) n += written[i];
    return n;
}

// BlockRun of a tested plan through the TestsFixed of its state (WithTestsFixed).
template <int kShape, int kColours = kColoursByBlock>
struct FixedBlockRun {
    template <class Plan>
    struct Of {
        GS_VEC_FN static uint64_t Go(const BlockJob& j) { return BlockRun<kShape, true, Plan, kColours>(j); }
    };
};

template <int... kShape>
GS_VEC_FN uint64_t RunShape(const BlockJob& j, std::integer_sequence<int, kShape...>) {
    uint64_t n = 0;
    const int shape = j.plan.shape;
    const bool tested = j.plan.tested;
    // The textured passes of a play frame: the alpha taken from a 24-bit texture (picking), and
    // the picture darkened through its own alpha (A times C, no B or D).
    constexpr int kScaled = 1 + (kShapeNoB | kShapeNoD);
    if (TestsFixed<QuickPlan, true, true, true, true>::Fits(j.plan)) {
        if (shape == 0) {
            // Picking: the alpha taken from the depth read as a 24-bit texture.
            if (j.texture && j.texture->kind == TexelFormat::C24)
                return j.texture->combine.masked ? WithTestsFixed<FixedBlockRun<0, kFusedC24Masked>::Of, QuickPlan>(j.plan, j)
                                                 : WithTestsFixed<FixedBlockRun<0, kFusedC24>::Of, QuickPlan>(j.plan, j);
            return WithTestsFixed<FixedBlockRun<0>::Of, QuickPlan>(j.plan, j);
        }
        if (shape == kScaled) {
            // The darkening pass: the frame's alpha indexes a CLUT.
            const TexelFormat::Kind kind = j.texture ? j.texture->kind : TexelFormat::C32;
            if (kind == TexelFormat::High8 || kind == TexelFormat::High4L || kind == TexelFormat::High4H)
                return j.texture->combine.masked
                           ? WithTestsFixed<FixedBlockRun<kScaled, kFusedHigh8Masked>::Of, QuickPlan>(j.plan, j)
                           : WithTestsFixed<FixedBlockRun<kScaled, kFusedHigh8>::Of, QuickPlan>(j.plan, j);
            return WithTestsFixed<FixedBlockRun<kScaled>::Of, QuickPlan>(j.plan, j);
        }
    }
    ((shape == kShape ? (n = tested ? BlockRun<kShape, true>(j) : BlockRun<kShape, false>(j), 0) : 0), ...);
    return n;
}

// A flat sprite without tests whose blending only picks (shape 0): Quick then keeps some bits of
// each old frame and depth word and sets the others, the same for every pixel, since nothing in it
// adds or compares words. Which bits is read off Quick itself, run once on words of all zeros and
// once on words of all ones; the blocks are then filled without drawing a pixel.
template <bool kKeepFrame, bool kZWrite>
GS_VEC_FN void FillRun(const BlockJob& j, U32 frameKeep, U32 frameSet, U32 zKeep, U32 zSet) {
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame, zsf = j.depth;
    for (int by = j.by0; by < j.by1; ++by)
        for (int bx = j.bx0; bx < j.bx1; ++bx) {
            uint8_t* const f = mem + fsf.Addr(uint32_t(bx * 8), uint32_t(by * 8));
            for (uint32_t i = 0; i < kBlockBytes; i += 32) Store(f + i, kKeepFrame ? (Load(f + i) & frameKeep) | frameSet : frameSet);
            if constexpr (kZWrite) {
                uint8_t* const z = mem + zsf.Addr(uint32_t(bx * 8), uint32_t(by * 8));
                for (uint32_t i = 0; i < kBlockBytes; i += 32) Store(z + i, (Load(z + i) & zKeep) | zSet);
            }
        }
}

GS_VEC_FN uint64_t Fill(const BlockJob& j) {
    const U32 z = Splat(j.z), col = Splat(j.col), zeros = Splat(0), ones = Splat(~0u);
    const QuickLanes none = Quick<0, false>(j.plan, zeros, zeros, z, col);
    const QuickLanes all = Quick<0, false>(j.plan, ones, ones, z, col);
    const U32 frameKeep = none.frame ^ all.frame, zKeep = none.z ^ all.z;
    const bool keepFrame = Any(frameKeep);
    if (j.plan.zWrite) {
        if (keepFrame) FillRun<true, true>(j, frameKeep, none.frame, zKeep, none.z);
        else FillRun<false, true>(j, frameKeep, none.frame, zKeep, none.z);
    } else {
        if (keepFrame) FillRun<true, false>(j, frameKeep, none.frame, zKeep, none.z);
        else FillRun<false, false>(j, frameKeep, none.frame, zKeep, none.z);
    }
    return uint64_t(j.bx1 - j.bx0) * uint64_t(j.by1 - j.by0) * 64;
}

// A flat sprite without tests or a depth write whose equation only adds or subtracts bytes (a
// factor of 1.0 and no D, or no B), as a play frame's darkening and brightening passes draw:
// Quick's colour is then the bytes of its two operands, each the vertex colour, the frame's word
// or zero, added or subtracted, with the alpha byte the vertex colour's and FBA's bit, or (24-bit
// frame) the frame's own. Quick reads the frame's alpha as 0x80 in a 24-bit frame, but no byte of
// the sum reaches another and the alpha byte's is dropped, so the word as stored serves.
// kADst, kBDst: the operand is the frame's word, else the constant aCol or bCol (the vertex
// colour or zero); the clamp and the operation are known for the loop.
template <bool kAdd, bool kClamp, bool kADst, bool kBDst>
GS_VEC_FN void BytesRun(const BlockJob& j, U32 aCol, U32 bCol, U32 alphaKeep, U32 alphaSet) {
    uint8_t* const mem = j.mem;
    const Surface fsf = j.frame;
    for (int by = j.by0; by < j.by1; ++by)
        for (int bx = j.bx0; bx < j.bx1; ++bx) {
            uint8_t* const f = mem + fsf.Addr(uint32_t(bx * 8), uint32_t(by * 8));
            for (uint32_t i = 0; i < kBlockBytes; i += 32) {
                const U32 dst = Load(f + i);
                const U32 rgb = BytesAddOrSubtract<kAdd>(kADst ? dst : aCol, kBDst ? dst : bCol, kClamp);
                Store(f + i, (rgb & 0xFFFFFFu) | (dst & alphaKeep) | alphaSet);
            }
        }
}

template <bool kAdd, bool kClamp>
GS_VEC_FN void BytesRunOf(const BlockJob& j, bool aDst, bool bDst, U32 aCol, U32 bCol, U32 alphaKeep, U32 alphaSet) {
    if (aDst) {
        if (bDst) BytesRun<kAdd, kClamp, true, true>(j, aCol, bCol, alphaKeep, alphaSet);
        else BytesRun<kAdd, kClamp, true, false>(j, aCol, bCol, alphaKeep, alphaSet);
    } else {
        if (bDst) BytesRun<kAdd, kClamp, false, true>(j, aCol, bCol, alphaKeep, alphaSet);
        else BytesRun<kAdd, kClamp, false, false>(j, aCol, bCol, alphaKeep, alphaSet);
    }
}

// BytesRun where the job is of that kind; false where it is not.
GS_VEC_FN bool BytesOnly(const BlockJob& j, uint64_t& written) {
    const QuickPlan& q = j.plan;
    constexpr int kDifference = 1 + (kShapeUnit | kShapeNoD), kSum = 1 + (kShapeUnit | kShapeNoB);
    if (q.tested || j.texture || q.zWrite || (q.shape != kDifference && q.shape != kSum)) return false;
    // A per-pixel switch that turns blending off for this colour's alpha leaves the colour itself.
    if (q.pabe && !(j.col >> 31)) return false;
    const bool add = q.shape == kSum;
    const uint32_t col = j.col;
    // Each operand picks the colour, the frame or neither (zero); never both.
    const bool aDst = q.aDst != 0, bDst = (add ? q.dDst : q.bDst) != 0;
    const U32 aCol = Splat(col & q.aCol), bCol = Splat(col & (add ? q.dCol : q.bCol));
    const U32 alphaKeep = Splat(q.is24 ? 0xFF000000u : 0u);
    const U32 alphaSet = Splat(q.is24 ? 0u : (col & 0xFF000000u) | q.fbaBits);
    if (add) {
        if (q.clamp) BytesRunOf<true, true>(j, aDst, bDst, aCol, bCol, alphaKeep, alphaSet);
        else BytesRunOf<true, false>(j, aDst, bDst, aCol, bCol, alphaKeep, alphaSet);
    } else {
        if (q.clamp) BytesRunOf<false, true>(j, aDst, bDst, aCol, bCol, alphaKeep, alphaSet);
        else BytesRunOf<false, false>(j, aDst, bDst, aCol, bCol, alphaKeep, alphaSet);
    }
    written = uint64_t(j.bx1 - j.bx0) * uint64_t(j.by1 - j.by0) * 64;
    return true;
}

GS_VEC_ENTRY uint64_t Blocks(const BlockJob& j) {
    if (j.plan.shape == 0 && !j.plan.tested && !j.texture) return Fill(j);
    if (uint64_t written = 0; BytesOnly(j, written)) return written;
    return RunShape(j, std::make_integer_sequence<int, kShapes>());
}
