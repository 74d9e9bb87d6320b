/*
 * Prepares fixed lists of GS register writes that count shadow-volume faces in an off-screen red
 * channel and turn the count into frame alpha. One static block holds them together with the
 * material the volumes draw with; it is built on first use, and the accessors return pointers into
 * it. The packets inherit GS state from one another, so the volumes must be drawn between the
 * pre-shadow and post-shadow packets. Queuing a volume also bumps a counter that is read and
 * cleared once per frame.
 */
#include "Renderer/ShadowPasses.h"

#include <cstring>

#include "Renderer/DisplayList.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/GsSetup.h"
#include "Renderer/Shadow.h"
#include "hw/memory.h"

namespace {

// Stored in the block when it is allocated; a block without it counts as not built.
constexpr u32 kMagic = 0x53504153;
// 512 rows of 512 32-bit pixels: 4,096 blocks, inside texture space.
static_assert(kShadowBufferFbp * 32 == startOfTextureSpace_g && startOfTextureSpace_g + 4096 <= endOfTextureSpace_g);
constexpr u64 kZbp = zbufferAddr_g / 32, kPsmct24 = 0x01, kPsmz24 = 0x31, kPsmt8h = 0x1B;
constexpr u64 kOffset = 1792 * 16; // XYOFFSET 1792.0 in 12.4

// Register values of the passes.
constexpr u64 Frame(u64 fbp, u64 psm) { return fbp | 8ull << 16 | psm << 24; }
// Giving FRAME the Z buffer's page and format makes colour writes land in depth, which is how
// blending can invert Z.
constexpr u64 kZFrame = Frame(kZbp, kPsmz24), kShadowFrame24 = Frame(kShadowBufferFbp, kPsmct24),
              kShadowFrame32 = Frame(kShadowBufferFbp, 0), kDisplayFrame = Frame(0, 0);
// ZBUF holds just the low four bits of the format (0x31 becomes 1); bit 32 masks depth writes.
constexpr u64 kZbufMasked = kZbp | (kPsmz24 & 0xF) << 24 | 1ull << 32, kZbufOn = kZbp | (kPsmz24 & 0xF) << 24;
// Scissor bounds are inclusive, so 512 rows give 0 to 511.
constexpr u64 Scissor(u64 rows) { return 511ull << 16 | (rows - 1) << 48; }
constexpr u64 kXyOffset = kOffset | kOffset << 32;
// ALPHA: A | B << 2 | C << 4 | D << 6 | FIX << 32 (A, B, D: 0 Cs, 1 Cd, 2 zero; C: 0 As, 1 Ad, 2 FIX).
constexpr u64 Alpha(u64 a, u64 b, u64 c, u64 d, u64 fix) { return a | b << 2 | c << 4 | d << 6 | fix << 32; }
// The GS blends (A - B) * C / 128 + D per channel, so FIX 128 is a factor of 1. With a source of
// 255, kInvert gives 255 - Cd in each byte: depth 0x123456 becomes 0xEDCBA9, and a second run
// gives 0x123456 back exactly.
constexpr u64 kInvert = Alpha(0, 1, 2, 2, 128), kSource = Alpha(0, 2, 2, 2, 128), kAdditive = Alpha(0, 2, 2, 1, 128),
              kSubtract = Alpha(1, 0, 2, 2, 128), kKeepColour = Alpha(1, 1, 2, 1, 0), kByAlpha = Alpha(1, 2, 0, 2, 0),
              kDrawing = Alpha(0, 1, 0, 1, 0);
// TEST: ATE | ATST << 1 | AREF << 4 | AFAIL << 12 | ZTE << 16 | ZTST << 17.
constexpr u64 kZAlways = 1ull << 16 | 1ull << 17, kZGequal = 1ull << 16 | 2ull << 17, kDrawingTest = 0x5360D,
              kAlphaNeverKeepAlpha = 1ull | 3ull << 12 | kZAlways;
constexpr u64 kSprite = 6, kAbe = 0x40, kTme = 0x10, kFst = 0x100, kTriangleStrip = 4;
// Buffer width 8 means 512 texels and bit 34 takes alpha from the texture. With load set, writing
// TEX0 also loads the colour table at cbp.
constexpr u64 Tex0(u64 tbp, u64 psm, u64 tfx, u64 cbp, bool load) {
    return tbp | 8ull << 14 | psm << 20 | 10ull << 26 | 10ull << 30 | 1ull << 34 | tfx << 35 | cbp << 37 |
           (load ? 1ull << 61 : 0);
}
constexpr u64 Xyz(u64 x, u64 y, u64 z) { return x | y << 16 | z << 32; }
constexpr u64 Uv(u64 u, u64 v) { return u | v << 16; }

// An A+D packet being written: the tag's loop count is the number of writes.
class CAdWriter {
public:
    CAdWriter(u64 (*q)[2], u32 qwords) : m_q(q), m_uQwords(qwords) {}
    // Quadword 0 is kept for the tag. A write past the end is dropped but still counted, so Close
    // can tell. The result is the entry's quadword index in the packet, usable for patching it
    // later.
    u32 Ad(u64 reg, u64 value) {
        const u32 at = m_uCount++;
        if (1 + at < m_uQwords) {
            m_q[1 + at][0] = value;
            m_q[1 + at][1] = reg;
        }
        return 1 + at;
    }
    // The 16 strips of 32 x 512 pixels (at XY offset 0 unless offset is set), optionally
    // textured with texel (x + texel, y + texel) at pixel (x, y), in 1/16 texel.
    void Strips(u64 z, u64 base, bool uv, u64 texel16) {
        // Positions are in 1/16 pixel: strip 1 runs from x 512 to 1024, pixels 32 to 64. A call
        // makes 32 writes, or 64 with UV, and the packet sizes depend on that.
        for (u64 i = 0; i < 16; ++i) {
            // UV has to come first, because the XYZ2 write takes the current UV and submits the
            // vertex.
            if (uv) Ad(GS_UV, Uv(512 * i + texel16, texel16));
            Ad(GS_XYZ2, Xyz(base + 512 * i, base, z));
            if (uv) Ad(GS_UV, Uv(512 * (i + 1) + texel16, 512 * 16 + texel16));
            Ad(GS_XYZ2, Xyz(base + 512 * (i + 1), base + 512 * 16, z));
        }
    }
    // True only when tag and writes fill the packet exactly; for lighting, 6 + 64 + 3 writes and
    // the tag make 74.
    bool Close() {
        gifTagAD(m_q[0], m_uCount, true);
        return 1 + m_uCount == m_uQwords;
    }

private:
    u64 (*m_q)[2];
    u32 m_uQwords;
    u32 m_uCount = 0;
};

// The four leading words fill one quadword, so the packets behind them stay aligned to 16 bytes as
// DMA requires.
struct alignas(16) ShadowStatics {
    u32 magic;
    u32 texaAt, testAt; // the stencil step's entries that setShadowAmbient rewrites
    u32 pad;
    u64 pre[kPreShadowQwords][2];
    u64 post[kPostShadowQwords][2];
    u64 lighting[kLightingQwords][2];
    u64 instance[kShadowInstanceQwords][2];
    alignas(16) unsigned char rawTexture[kShadowRawTextureBytes];
    alignas(16) TexturePartition partition;
    alignas(16) Substance substance;
    alignas(16) Material material;
};

void BuildPreShadow(ShadowStatics& s) {
    CAdWriter w(s.pre, kPreShadowQwords);
    // Invert Z: every Z becomes 16777215 - Z.
    w.Ad(GS_TEXFLUSH, 0);
    w.Ad(GS_FRAME_1, kZFrame);
    // The Z buffer is the colour target here, so depth writes must stay masked or the sprites' own
    // Z would overwrite the result.
    w.Ad(GS_ZBUF_1, kZbufMasked);
    w.Ad(GS_TEST_1, kZAlways);
    w.Ad(GS_ALPHA_1, kInvert);
    w.Ad(GS_COLCLAMP, 1);
    w.Ad(GS_SCISSOR_1, Scissor(512));
    w.Ad(GS_XYOFFSET_1, 0);
    w.Ad(GS_PRIM, kSprite | kAbe);
    w.Ad(GS_RGBAQ, 0xFFFFFF);
    w.Strips(0, 0, false, 0);
    // Clear the shadow buffer's red to 128.
    w.Ad(GS_FRAME_1, kShadowFrame24);
    w.Ad(GS_SCISSOR_1, Scissor(kShadowBufferRows));
    w.Ad(GS_ALPHA_1, kSource);
    // Clamping stays off from here through the volumes, so their additions wrap modulo 256.
    w.Ad(GS_COLCLAMP, 0);
    w.Ad(GS_RGBAQ, 0x80);
    w.Strips(0xFFFFFF, 0, false, 0);
    // The volumes' state.
    w.Ad(GS_FRAME_1, kShadowFrame24);
    w.Ad(GS_ZBUF_1, kZbufMasked);
    w.Ad(GS_ALPHA_1, kAdditive);
    w.Ad(GS_TEST_1, kZGequal);
    w.Ad(GS_XYOFFSET_1, kXyOffset);
    w.Close();
}

void BuildPostShadow(ShadowStatics& s) {
    CAdWriter w(s.post, kPostShadowQwords);
    // Subtract the clear's 128: the red holds the net count, at least 0.
    w.Ad(GS_FRAME_1, kShadowFrame32);
    w.Ad(GS_XYOFFSET_1, 0);
    w.Ad(GS_SCISSOR_1, Scissor(kShadowBufferRows));
    // Clamping must be on for the subtraction: 130 becomes 2, while 127 becomes 0 instead of
    // wrapping to 255 and being stamped as shadow.
    w.Ad(GS_COLCLAMP, 1);
    w.Ad(GS_ALPHA_1, kSubtract);
    w.Ad(GS_TEST_1, kZAlways);
    w.Ad(GS_PRIM, kSprite | kAbe);
    w.Ad(GS_RGBAQ, 0x80);
    w.Strips(0, 0, false, 0);
    // Stencil: frame alpha a where the count is not 0, colour unchanged everywhere.
    w.Ad(GS_FRAME_1, kDisplayFrame);
    // The shadow buffer was just drawn to, so texels cached from before must be dropped before it
    // is sampled.
    w.Ad(GS_TEXFLUSH, 0);
    // A 24-bit texture has no alpha of its own, so TEXA supplies it; that is what lets a zero
    // count differ from the rest.
    w.Ad(GS_TEX0_1, Tex0(kShadowBufferFbp * 32, kPsmct24, 3, 0, false));
    w.Ad(GS_TEX1_1, 0x60); // bilinear
    s.texaAt = w.Ad(GS_TEXA, shadowAmbientTexa());
    w.Ad(GS_ALPHA_1, kKeepColour);
    s.testAt = w.Ad(GS_TEST_1, shadowAmbientTest());
    w.Ad(GS_CLAMP_1, 5); // clamp both ways
    w.Ad(GS_PRIM, kSprite | kAbe | kTme | kFst);
    w.Ad(GS_RGBAQ, 0x80808080);
    w.Ad(GS_ZBUF_1, kZbufMasked);
    w.Strips(0, 0, true, 8);
    // Invert Z back.
    w.Ad(GS_FRAME_1, kZFrame);
    w.Ad(GS_SCISSOR_1, Scissor(512));
    w.Ad(GS_TEST_1, kZAlways);
    w.Ad(GS_ALPHA_1, kInvert);
    w.Ad(GS_PRIM, kSprite | kAbe);
    w.Ad(GS_RGBAQ, 0xFFFFFF);
    w.Ad(GS_CLAMP_1, 0);
    w.Strips(0, 0, false, 0);
    // Restore the drawing state.
    w.Ad(GS_COLCLAMP, 1);
    w.Ad(GS_ALPHA_1, kDrawing);
    w.Ad(GS_FRAME_1, kDisplayFrame);
    w.Ad(GS_TEST_1, kDrawingTest);
    w.Ad(GS_TEXA, 0x7Full | 128ull << 32);
    w.Ad(GS_XYOFFSET_1, kXyOffset);
    w.Ad(GS_ZBUF_1, kZbufOn);
    w.Close();
}

void BuildLighting(ShadowStatics& s) {
    CAdWriter w(s.lighting, kLightingQwords);
    // The frame's alpha bytes as 8-bit texels through the lighting table: colour x table alpha.
    w.Ad(GS_TEXFLUSH, 0);
    w.Ad(GS_TEX0_1, Tex0(0, kPsmt8h, 1, lightingCLUT_g, true));
    w.Ad(GS_ALPHA_1, kByAlpha);
    // The alpha test fails for every pixel and failing pixels write colour only, so the frame's
    // alpha survives the pass.
    w.Ad(GS_TEST_1, kAlphaNeverKeepAlpha);
    w.Ad(GS_PRIM, kSprite | kAbe | kTme | kFst);
    w.Ad(GS_ZBUF_1, kZbufMasked);
    // This packet leaves XYOFFSET at the drawing value, so the strips start at that offset instead
    // of 0. FRAME and SCISSOR are inherited too.
    w.Strips(0, kOffset, true, 8);
    w.Ad(GS_ALPHA_1, kDrawing);
    w.Ad(GS_TEST_1, kDrawingTest);
    w.Ad(GS_ZBUF_1, kZbufOn);
    w.Close();
}

// Repeats the blend, wrap and depth state with each volume, but relies on the pre-shadow packet
// for FRAME and XYOFFSET.
void BuildInstance(ShadowStatics& s) {
    CAdWriter w(s.instance, kShadowInstanceQwords);
    w.Ad(GS_ALPHA_1, kAdditive);
    w.Ad(GS_COLCLAMP, 0);
    w.Ad(GS_PRIM, kTriangleStrip | kAbe);
    w.Ad(GS_TEST_1, kZGequal);
    w.Ad(GS_ZBUF_1, kZbufMasked);
    w.Close();
}

void BuildTextureChain(ShadowStatics& s) {
    std::memset(s.rawTexture, 0, sizeof s.rawTexture);
    std::memset(static_cast<void*>(&s.partition), 0, sizeof s.partition);
    std::memset(static_cast<void*>(&s.substance), 0, sizeof s.substance);
    std::memset(static_cast<void*>(&s.material), 0, sizeof s.material);
    // The bin is read once, so the renderer's bin order must be filled in before the block is
    // built.
    s.partition.bin = BinId{0, static_cast<u8>(renderer_m().binOrder[2])};
    s.partition.frame = 0xFFFFFFFFu;
    s.partition.numClumps = 1;
    s.partition.clump[0].partition = &s.partition;
    // The substance has no texture references, so addSubstance returns early for it and
    // textureClump finds nothing; the clump is reached through shadowTextureClump instead.
    s.substance.gifPacket.sizeInQuadWords = kShadowInstanceQwords;
    s.substance.gifPacket.packet = hw::GPtr<unsigned char>::FromGuest(hw::ToGuest(s.instance));
    s.substance.alwaysLit = 1;
    s.material.numSubstances = 1;
    s.material.materialType = 0;
    s.material.substance[0] = &s.substance;
}

ShadowStatics* gs_pStatics = nullptr;
int gs_iVolumesThisFrame = 0;

// The packets live in static memory; a main-memory reset (tests) makes them again.
ShadowStatics& Statics() {
    if (!gs_pStatics || gs_pStatics->magic != kMagic) {
        gs_pStatics = static_cast<ShadowStatics*>(hw::StaticAlloc(sizeof(ShadowStatics), 128, "shadow passes"));
        std::memset(static_cast<void*>(gs_pStatics), 0, sizeof(ShadowStatics));
        gs_pStatics->magic = kMagic;
        BuildPreShadow(*gs_pStatics);
        BuildPostShadow(*gs_pStatics);
        BuildLighting(*gs_pStatics);
        BuildInstance(*gs_pStatics);
        BuildTextureChain(*gs_pStatics);
    }
    return *gs_pStatics;
}

} // namespace

// Clearing the pointer forces a new build, so pointers obtained from the accessors earlier must be
// fetched again.
void initShadow() {
    freeShadowCache();
    gs_iVolumesThisFrame = 0;
    gs_pStatics = nullptr;
    Statics();
}

const void* preShadowPacket() { return Statics().pre; }
const void* postShadowPacket() { return Statics().post; }
const void* lightingPacket() { return Statics().lighting; }
Material* shadowMaterial() { return &Statics().material; }
TextureClump* shadowTextureClump() { return &Statics().partition.clump[0]; }
const unsigned char* shadowRawTexture() { return Statics().rawTexture; }

// Called by setShadowAmbient: the stencil step follows the frame's ambient.
void updateShadowAmbientPacket() {
    // Nothing is lost by returning before the build, since BuildPostShadow reads the current
    // ambient itself.
    if (!gs_pStatics || gs_pStatics->magic != kMagic) return;
    gs_pStatics->post[gs_pStatics->texaAt][0] = shadowAmbientTexa();
    gs_pStatics->post[gs_pStatics->testAt][0] = shadowAmbientTest();
}

// Volumes turned away by the first check are not counted.
void addShadowVolumeInstance_renderer(ModifiableModel* volume, const ShadowVolumeInstanceData* d) {
    if (!enableShadows || !volume || !volume->model_m || !d) return;
    InstanceData data;
    std::memset(static_cast<void*>(&data), 0, sizeof data);
    data.preprocessRoutine = -1;
    data.drawingRoutine = 20;
    data.closestZ = 0.0f;
    data.damageAmount = 1.0f;
    data.drawingInfo.shadowScale = d->scale;
    data.drawingInfo.shadowTranslate = d->translate;
    addInstance_renderer(volume->model_m, &data);
    ++gs_iVolumesThisFrame;
}

// Reading resets the count, so a second call in the same frame returns only volumes queued in
// between.
int takeShadowVolumesOfFrame() {
    const int n = gs_iVolumesThisFrame;
    gs_iVolumesThisFrame = 0;
    return n;
}
