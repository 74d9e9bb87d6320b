#include "Renderer/Substance.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "Renderer/FrontEnd.h"
#include "Renderer/GsPackets.h"
#include "Renderer/GsSetup.h"
#include "System/Heap/Heap.h"
#include "hw/clock.h"

namespace {

// Substance records carry numTextureReferences entries in place of the declared one.
const TextureReference& ref(const Substance* s, int i) { return (&s->texture[0])[i]; }

Texture* firstTexture(const Substance* s) { return s->numTextureReferences ? ref(s, 0).texture.get() : nullptr; }

bool isPaletted(u64 tex0) {
    u32 psm = (tex0 >> 20) & 0x3F;
    return psm == 0x13 || psm == 0x14 || psm == 0x1B || psm == 0x24 || psm == 0x2C;
}

int vramBlock(const TexturePartition* p, const Texture* t) { return p->address_m + t->vramOffset; }

u64 rgbaq(RGBA c) {
    const float one = 1.0f;
    u32 q;
    std::memcpy(&q, &one, 4);
    return c.red | c.green << 8 | c.blue << 16 | static_cast<u64>(c.alpha) << 24 | static_cast<u64>(q) << 32;
}

u64 uvValue(UV uv, bool snapV) {
    u32 v = uv.v;
    if (snapV) v = (v & 0xFFF0) + 0x10;
    return (uv.u & 0x3FFF) | static_cast<u64>(v & 0x3FFF) << 16;
}

// Steps 1 and 2 shared by every 2D item: the partition and substance enter the frame, and the
// item's packet (DIRECT code, headQwords of the item's own set-up, the substance's packet, then
// tailQwords of the item's data) goes behind the clump's geometry destination. Returns the
// start of the DIRECT data.
u64* addItem(DisplayList* list, Material* m, unsigned frame, u32 headQwords, u32 tailQwords, Substance** out) {
    if (!m || m->numSubstances == 0) return nullptr;
    Substance* s = m->substance[0].get();
    TextureClump* clump = s ? textureClump(s) : nullptr;
    TexturePartition* p = clump ? clump->partition.get() : nullptr;
    if (!p) return nullptr; // only loaded materials with textures can be drawn as 2D items
    if (!isUsedThisFrame(p, frame)) {
        addPartition(p, &list->gifChain, frame);
        addPartition(p, &list->vif1Chain);
    }
    addSubstance(s, &list->gifChain, 0.0f, nullptr);
    u32 sq = s->gifPacket.sizeInQuadWords;
    // The DIRECT count is the packet's real length: VIF1 hands exactly that many quadwords to
    // the GIF, and anything else would be read as VIF codes.
    u32* data = addDirectPacket(&list->vif1Chain, clump, list->gifChain.chain.get(), headQwords + sq + tailQwords);
    if (!data) return nullptr;
    std::memcpy(data + 4 * headQwords, s->gifPacket.packet.get(), 16 * sq);
    *out = s;
    return reinterpret_cast<u64*>(data);
}

int binOf(const Substance* s) {
    const TextureClump* c = textureClump(s);
    const TexturePartition* p = c ? c->partition.get() : nullptr;
    return p ? p->bin.bin : 0;
}

} // namespace

TextureClump* textureClump(const Substance* s) {
    Texture* t = firstTexture(s);
    return t ? t->clump.get() : nullptr;
}

TexturePartition* texturePartition(const Substance* s) {
    TextureClump* c = textureClump(s);
    return c ? c->partition.get() : nullptr;
}

void _setBitField(const BitFieldAddress* field, long value) {
    if (field->destinationMask == 0) return;
    u64* d = field->destination.get();
    if (!d) return;
    *d = (*d & ~field->destinationMask) | ((static_cast<u64>(value) << field->shift) & field->destinationMask);
}

// The authored TEX1 word lives in the colour-table reference's spare word, packed: LCM, MXL,
// MMAG, MMIN and MTBA (bits 0-9), L (bits 19-20) and K (bits 32-43); the other bits are reserved
// and 0 in every word the GS accepts.
void saveAuthoredTex1(Substance* s) {
    const u64* tex1 = s->gifPacketTEX1.get();
    if (!tex1) return;
    const u64 t = *tex1;
    s->compressedClut.pad = static_cast<u32>((t & 0x3FF) | ((t >> 19) & 3) << 10 | ((t >> 32) & 0xFFF) << 12) |
                            kAuthoredTex1Saved;
}

u64 authoredTex1(const Substance* s) {
    const u64* tex1 = s->gifPacketTEX1.get();
    if (!(s->compressedClut.pad & kAuthoredTex1Saved)) return tex1 ? *tex1 : 0;
    const u64 p = s->compressedClut.pad;
    return (p & 0x3FF) | ((p >> 10) & 3) << 19 | ((p >> 12) & 0xFFF) << 32;
}

void restoreAuthoredTex1(Substance* s) {
    if (u64* tex1 = s->gifPacketTEX1.get(); tex1 && (s->compressedClut.pad & kAuthoredTex1Saved))
        *tex1 = authoredTex1(s);
}

u64 lodPatchedTex1(u64 authored, float closestZ, int kAdj) {
    // K is a signed 7.4 value: the frame's field of view moves every level by kAdj sixteenths.
    int k = static_cast<int>((authored >> 32) & 0xFFF);
    if (k & 0x800) k -= 0x1000;
    k = std::clamp(k + kAdj, -0x800, 0x7FF);
    u64 patched = (authored & ~(0xFFFull << 32)) | static_cast<u64>(k & 0xFFF) << 32;
    // The closest point already needs the coarsest level, so every pixel of the instance does:
    // a fixed LOD samples it without the per-pixel calculation.
    const int mxl = static_cast<int>((authored >> 2) & 7);
    if (!(authored & 1) && mxl > 0 && textureLodLevel(patched, closestZ) >= mxl)
        patched = (patched & ~(0xFFFull << 32)) | 1 | static_cast<u64>(mxl << 4) << 32;
    return patched;
}

int textureLodLevel(unsigned long tex1, float z) {
    if (z < 0.0f) return 0;
    if (tex1 & 1) return 0;
    int mxl = static_cast<int>((tex1 >> 2) & 7);
    int k = static_cast<int>((tex1 >> 32) & 0xFFF);
    int d = 0x1000 - k;
    int sh = d >> 4;
    int base = sh < 31 ? (256 >> sh) : 0;
    int m = base - (((d & 15) * base) >> 5);
    s32 v = static_cast<s32>(static_cast<long>(static_cast<float>(m) * z) >> 8);
    int level;
    if (v == 0) level = -1;
    else {
        int lead = __builtin_clrsb(v); // leading bits equal to the sign bit, less one
        level = 30 - lead;
    }
    if (level < 0) level = 0;
    if (level > mxl) level = mxl;
    return level;
}

bool addSubstance(Substance* s, GifChain* gifChain, float closestZ, unsigned char* clut) {
    Texture* first = firstTexture(s);
    if (!first) return true;
    unsigned frame = renderer_m().frame;
    if (first->previousInstance == frame) return true;
    first->previousInstance = frame;
    TextureClump* clump = first->clump.get();
    TexturePartition* p = clump ? clump->partition.get() : nullptr;
    if (!p) return false;
    DmaChain* chain = gifChain->chain.get();

    int culled = s->numCulledMipmaps & 0x7F;
    if (culled > 0) {
        // The mipmap base registers of the levels kept: the packet's size is what the frame's
        // budget counts; its writes are texture-cache flushes around MIPTBP1/2.
        int qwords = 9 * culled + 5 + (isPaletted(first->TEX0) ? 14 : 0);
        DmaEntry* e = addDmaPacket(chain, clump->firstEntry.get(), qwords);
        if (e) {
            u64* q = static_cast<u64*>(dmaPacketData(e));
            gifTagAD(q, static_cast<u32>(qwords - 1), false);
            for (int i = 0; i < qwords - 1; ++i) gifAD(q + 2, i, GS_TEXFLUSH, 0);
            gifAD(q + 2, 0, GS_MIPTBP1_1, 0);
            gifAD(q + 2, 1, GS_MIPTBP2_1, 0);
        }
    }

    int clutBlock = 0;
    const Texture* compressed = s->compressedClut.texture.get();
    if (compressed) clutBlock = vramBlock(p, compressed);
    for (int i = s->numTextureReferences - 1; i >= 0; --i) {
        Texture* t = ref(s, i).texture.get();
        if (!t) continue;
        int block = vramBlock(p, t);
        if (t->rawTexture) addTexture(clump, t, gifChain, t->vramOffset, clut, clutBlock);
        _setBitField(&ref(s, i).textureAddressDestination, block);
    }
    if (compressed && compressed->rawTexture)
        addTexture(clump, const_cast<Texture*>(compressed), gifChain, compressed->vramOffset, nullptr, 0);
    if (u64* tex1 = s->gifPacketTEX1.get()) {
        if (!(s->compressedClut.pad & kAuthoredTex1Saved)) saveAuthoredTex1(s);
        *tex1 = lodPatchedTex1(authoredTex1(s), closestZ, renderer_m().mipMapKAdj);
    }
    return true;
}

int addMaterial(Material* m, GifChain* gifChain, float closestZ, u32& id, Substance** primary, Substance** secondary,
                bool& alwaysLit, unsigned char* clut) {
    u32 n = m->numSubstances;
    if (n == 0) return 0;
    auto sub = [&](u32 i) { return m->substance[0].get() ? (&m->substance[0])[i].get() : nullptr; };
    u32 f = m->numFramesPerSubstance, t = animVsyncCounter;
    int count = 0;
    auto add = [&](u32 p, int s2) {
        Substance* s = sub(p);
        if (!s) return;
        addSubstance(s, gifChain, closestZ, clut);
        primary[count] = s;
        secondary[count] = s2 >= 0 ? sub(static_cast<u32>(s2)) : nullptr;
        if (secondary[count]) addSubstance(secondary[count], gifChain, closestZ, clut);
        ++count;
    };
    switch (m->materialType) {
    case 0:
        if (id > n - 1) id = n - 1;
        alwaysLit = sub(0) && sub(0)->alwaysLit == 1;
        add(0, -1);
        if (id) add(id, -1);
        break;
    case 1:
        if (n < 2) return 0;
        if (id > n / 2 - 1) id = n / 2 - 1;
        alwaysLit = sub(0) && sub(0)->alwaysLit == 1;
        add(0, 1);
        if (id) add(2 * id, static_cast<int>(2 * id + 1));
        break;
    case 2:
        if (id > (n + 1) / 2 - 1) id = (n + 1) / 2 - 1;
        alwaysLit = sub(0) && sub(0)->alwaysLit == 1;
        add(0, -1);
        if (id) add(2 * id, -1);
        break;
    case 3:
    case 4:
        if (f >= 1 && f <= 254) {
            u32 k = (t / f) % (m->materialType == 3 ? n : 2 * n);
            id = m->materialType == 3 || k < n ? k : 2 * n - k;
        }
        if (id > n - 1) id = n - 1;
        alwaysLit = sub(id) && sub(id)->alwaysLit == 1;
        add(id, -1);
        break;
    default: return 0;
    }
    return count;
}

u64 gsCoordsFromUserCoords(XYZ p, bool scale, int bin) {
    int x = p.x, y = p.y;
    if (scale) {
        x = (x * 512) / 640;
        y = (y * 512) / 448;
    }
    if (bin >= 13) {
        y /= 2;
        if (renderer_m().notWobblyText) y = (y / 16) * 16;
    }
    return static_cast<u64>((x + 0x7000) & 0xFFFF) | static_cast<u64>((y + 0x7000) & 0xFFFF) << 16 |
           static_cast<u64>(p.z) << 32;
}

u64 gsXYZFromSpriteXYZ(XYZ p) {
    return static_cast<u64>(static_cast<u16>(p.x)) | static_cast<u64>(static_cast<u16>(p.y)) << 16 |
           static_cast<u64>(p.z) << 32;
}

void addSprite(DisplayList* list, const Sprite* sprite, unsigned frame) {
    Substance* s = nullptr;
    u64* q = addItem(list, sprite->material, frame, 4, kSpriteItemQwords - 4, &s);
    if (!q) return;
    int bin = binOf(s);
    bool snap = renderer_m().notWobblyText != 0;
    gifTagAD(q, 3, false);
    gifAD(q + 2, 0, GS_TEST_1, 0x5360D);
    gifAD(q + 2, 1, GS_ALPHA_1, 0x44);
    gifAD(q + 2, 2, GS_TEXFLUSH, 0);
    u64* r = q + 2 * (4 + s->gifPacket.sizeInQuadWords);
    gifTagRegList(r, 1, 5, GS_RGBAQ | GS_UV << 4 | GS_XYZ2 << 8 | GS_UV << 12 | GS_XYZ2 << 16, false);
    r[2] = rgbaq(sprite->colour);
    r[3] = uvValue(sprite->vertex[0].uv, snap);
    r[4] = gsCoordsFromUserCoords(sprite->vertex[0].xyz, true, bin);
    r[5] = uvValue(sprite->vertex[1].uv, snap);
    r[6] = gsCoordsFromUserCoords(sprite->vertex[1].xyz, true, bin);
    r[7] = 0;
    gifTagAD(r + 8, 1, true);
    gifAD(r + 10, 0, GS_ALPHA_1, 0x44);
}

void addQuad(DisplayList* list, const Quad* quad, unsigned frame) {
    Substance* s = nullptr;
    u64* q = addItem(list, quad->material, frame, 0, kQuadItemQwords, &s);
    if (!q) return;
    q += 2 * s->gifPacket.sizeInQuadWords;
    int bin = binOf(s);
    // The corners as a triangle strip: the substance's own PRIM is a sprite, which would draw
    // the four corners as two rectangles.
    gifTagRegList(q, 1, 10, GS_PRIM | GS_RGBAQ << 4 | 0x53535353ull << 8, true);
    q[2] = 0x15C; // triangle strip, textured, blended, UV coordinates
    q[3] = rgbaq(quad->colour);
    for (int i = 0; i < 4; ++i) {
        q[4 + 2 * i] = uvValue(quad->vertex[i].uv, false);
        q[5 + 2 * i] = gsCoordsFromUserCoords(quad->vertex[i].xyz, true, bin);
    }
    gifTagAD(q + 12, 1, true);
    gifAD(q + 14, 0, GS_ALPHA_1, 0x44);
}

void addColourfulQuad(DisplayList* list, const ColourfulQuad* quad, unsigned frame) {
    Substance* s = nullptr;
    u64* q = addItem(list, quad->material, frame, 0, kColourfulQuadItemQwords, &s);
    if (!q) return;
    q += 2 * s->gifPacket.sizeInQuadWords;
    int bin = binOf(s);
    // PRIM, then RGBAQ, UV and XYZ2 per corner: 13 registers (REGLIST NREG 0 would mean 16, so
    // the list is written as 13 entries of one loop padded to a quadword).
    u64 regs = GS_PRIM;
    for (int i = 0; i < 4; ++i) regs |= (GS_RGBAQ | GS_UV << 4 | GS_XYZ2 << 8) << (4 + 12 * i);
    gifTagRegList(q, 1, 13, regs, true);
    q[2] = 0x15C;
    for (int i = 0; i < 4; ++i) {
        RGBA c = quad->vertex[i].colour;
        q[3 + 3 * i] = rgbaq(c);
        q[4 + 3 * i] = uvValue(quad->vertex[i].uv, false);
        q[5 + 3 * i] = gsCoordsFromUserCoords(quad->vertex[i].xyz, true, bin);
    }
    q[15] = 0;
    gifTagAD(q + 16, 1, true);
    gifAD(q + 18, 0, GS_ALPHA_1, 0x44);
}

// The sprite shows or hides as a whole, as the occluder's one pixel is seen or covered: the
// sun's glare and halo vanish behind a wall in front of the sun's point and show in full over the
// open sky, even where the halo spreads over scenery. The GS tests depth per pixel only, so the
// occluder's result is carried to the sprite's pixels through the frame's alpha: the occluder
// pixel's alpha is cleared, set again where its depth passes, copied from that pixel into the
// alpha of every pixel under the sprite (the frame read as a texture, its colour masked), and the
// sprite is drawn only where that alpha's top bit is set. The frame's alpha is the light the
// lighting pass later multiplies each pixel by, so the alpha under the sprite is first kept in the
// display buffer's alpha (which the display never reads, and the next frame's copy overwrites)
// and written back at the end. A sprite taller than the display buffer's 256 rows keeps only its
// top 256 rows' light.
void addOccludedSprite(DisplayList* list, const OccludedSprite* sprite, unsigned frame) {
    Substance* s = nullptr;
    u64* q = addItem(list, sprite->material, frame, 0, kOccludedSpriteItemQwords, &s);
    if (!q) return;
    q += 2 * s->gifPacket.sizeInQuadWords;
    int bin = binOf(s);
    const u64* sp = reinterpret_cast<const u64*>(s->gifPacket.packet.get());
    const int n = static_cast<int>(s->gifPacket.sizeInQuadWords);
    const int tex0At = findRegister(sp, n, GS_TEX0_1), tex1At = findRegister(sp, n, GS_TEX1_1), clampAt = findRegister(sp, n, GS_CLAMP_1);
    const u64 tex0 = tex0At > 0 ? sp[2 * tex0At] : 0, tex1 = tex1At > 0 ? sp[2 * tex1At] : 0x61, clamp = clampAt > 0 ? sp[2 * clampAt] : 0;
    // An occluded sprite's depth comes in 1/16 of the GS's depth unit, like its x and y in 1/16
    // pixel: the occluder is tested at the depth the scenery's own vertices carry.
    auto gsDepth = [](XYZ p) {
        p.z /= 16;
        return p;
    };
    const u64 occluder = gsCoordsFromUserCoords(gsDepth(sprite->occluder), true, bin);
    const u64 corner0 = gsCoordsFromUserCoords(gsDepth(sprite->vertex[0].xyz), true, bin);
    const u64 corner1 = gsCoordsFromUserCoords(gsDepth(sprite->vertex[1].xyz), true, bin);
    // Window coordinates (1/16 pixel) of a GS position.
    auto wx = [](u64 p) { return static_cast<int>(p & 0xFFFF) - 0x7000; };
    auto wy = [](u64 p) { return static_cast<int>(p >> 16 & 0xFFFF) - 0x7000; };
    // The pixel a point at the occluder lands on, and the centre of that texel of the frame.
    const int px = std::clamp((wx(occluder) + 8) >> 4, 0, 511), py = std::clamp((wy(occluder) + 8) >> 4, 0, 511);
    const u64 occluderTexel = static_cast<u64>(px * 16 + 8) | static_cast<u64>(py * 16 + 8) << 16;
    // Whole pixels around the sprite, on the frame, at most 256 rows: the light kept and restored.
    const int x0 = std::clamp(std::min(wx(corner0), wx(corner1)) >> 4, 0, 512);
    const int x1 = std::clamp((std::max(wx(corner0), wx(corner1)) + 15) >> 4, 0, 512);
    const int y0 = std::clamp(std::min(wy(corner0), wy(corner1)) >> 4, 0, 512);
    const int y1 = std::min(std::clamp((std::max(wy(corner0), wy(corner1)) + 15) >> 4, 0, 512), y0 + 256);
    auto at = [](int x, int y) { return static_cast<u64>(0x7000 + 16 * x) | static_cast<u64>(0x7000 + 16 * y) << 16; };
    auto uv = [](int x, int y) { return static_cast<u64>(16 * x) | static_cast<u64>(16 * y) << 16; };
    // Buffer 0 (512 x 512) and the display buffer (640 x 256) as 32-bit textures whose texels'
    // alpha is passed through.
    const u64 texFrame = framebuffer0Addr_g | 8ull << 14 | 9ull << 26 | 9ull << 30 | 1ull << 34 | 1ull << 35;
    const u64 texDisplay = framebuffer1Addr_g | 10ull << 14 | 10ull << 26 | 8ull << 30 | 1ull << 34 | 1ull << 35;
    const u64 alphaOnly = 0xFFFFFFull << 32, displayFrame = framebuffer1Addr_g / 32 | 10ull << 16;
    gifTagAD(q, kOccludedSpriteItemQwords - 1, true);
    u64* r = q + 2;
    int i = 0;
    // (1) the light under the sprite kept in the display buffer's alpha, rows from its top.
    gifAD(r, i++, GS_TEXFLUSH, 0);
    gifAD(r, i++, GS_FRAME_1, displayFrame | alphaOnly);
    gifAD(r, i++, GS_TEX0_1, texFrame);
    gifAD(r, i++, GS_TEX1_1, 0);
    gifAD(r, i++, GS_CLAMP_1, 5);
    gifAD(r, i++, GS_TEST_1, 0x31001); // no depth
    gifAD(r, i++, GS_PRIM, 0x116);
    gifAD(r, i++, GS_UV, uv(x0, y0));
    gifAD(r, i++, GS_XYZ2, at(x0, 0));
    gifAD(r, i++, GS_UV, uv(x1, y1));
    gifAD(r, i++, GS_XYZ2, at(x1, y1 - y0));
    // (2) the occluder pixel's alpha cleared, its colour kept (alpha never passes: the frame only).
    gifAD(r, i++, GS_FRAME_1, gameFrameRegister_g);
    gifAD(r, i++, GS_ALPHA_1, 0x8000000065ull);
    gifAD(r, i++, GS_FBA_1, 0);
    gifAD(r, i++, GS_RGBAQ, 0);
    gifAD(r, i++, GS_PRIM, 0x140);
    gifAD(r, i++, GS_XYZ2, occluder);
    // (3) its alpha set again where nothing nearer covers it (depth greater or equal).
    gifAD(r, i++, GS_TEST_1, 0x51001);
    gifAD(r, i++, GS_RGBAQ, 0x80000000ull);
    gifAD(r, i++, GS_XYZ2, occluder);
    // (4) that alpha copied under the whole sprite: one texel stretched over its rectangle.
    gifAD(r, i++, GS_TEXFLUSH, 0);
    gifAD(r, i++, GS_FRAME_1, gameFrameRegister_g | alphaOnly);
    gifAD(r, i++, GS_TEST_1, 0x31001);
    gifAD(r, i++, GS_PRIM, 0x116);
    gifAD(r, i++, GS_UV, occluderTexel);
    gifAD(r, i++, GS_XYZ2, corner0);
    gifAD(r, i++, GS_UV, occluderTexel);
    gifAD(r, i++, GS_XYZ2, corner1);
    // (5) the sprite, only where the destination alpha's top bit is set, its colour alone
    // written. It brings its own colour and its own blend: the points left RGBAQ and a blend that
    // keeps the frame's colour, under which the sprite would not show. A sprite that scenery hides
    // is light (the sun's glare and halo): its colour x its alpha is added to what lies under it,
    // clamped, so a warm halo brightens a blue sky warmer instead of mixing with it into grey.
    // Its corners are user coordinates like the occluder's (640 x 448 with no drawing offset), so
    // they go through the same mapping.
    gifAD(r, i++, GS_TEXFLUSH, 0);
    gifAD(r, i++, GS_FRAME_1, gameFrameRegister_g);
    gifAD(r, i++, GS_TEX0_1, tex0);
    gifAD(r, i++, GS_TEX1_1, tex1);
    gifAD(r, i++, GS_CLAMP_1, clamp);
    gifAD(r, i++, GS_PRIM, 0x156);
    gifAD(r, i++, GS_TEST_1, 0x3F001);
    gifAD(r, i++, GS_RGBAQ, rgbaq(sprite->colour));
    gifAD(r, i++, GS_ALPHA_1, kOccludedSpriteBlend);
    gifAD(r, i++, GS_COLCLAMP, 1);
    gifAD(r, i++, GS_UV, uvValue(sprite->vertex[0].uv, false));
    gifAD(r, i++, GS_XYZ2, corner0);
    gifAD(r, i++, GS_UV, uvValue(sprite->vertex[1].uv, false));
    gifAD(r, i++, GS_XYZ2, corner1);
    // (6) the kept light written back under the sprite.
    gifAD(r, i++, GS_TEXFLUSH, 0);
    gifAD(r, i++, GS_FRAME_1, gameFrameRegister_g | alphaOnly);
    gifAD(r, i++, GS_TEX0_1, texDisplay);
    gifAD(r, i++, GS_TEX1_1, 0);
    gifAD(r, i++, GS_CLAMP_1, 5);
    gifAD(r, i++, GS_TEST_1, 0x31001);
    gifAD(r, i++, GS_PRIM, 0x116);
    gifAD(r, i++, GS_UV, uv(x0, 0));
    gifAD(r, i++, GS_XYZ2, at(x0, y0));
    gifAD(r, i++, GS_UV, uv(x1, y1 - y0));
    gifAD(r, i++, GS_XYZ2, at(x1, y1));
    // (7) restore.
    gifAD(r, i++, GS_TEXFLUSH, 0);
    gifAD(r, i++, GS_FRAME_1, gameFrameRegister_g);
    gifAD(r, i++, GS_TEX0_1, tex0);
    gifAD(r, i++, GS_TEX1_1, tex1);
    gifAD(r, i++, GS_CLAMP_1, clamp);
    gifAD(r, i++, GS_ALPHA_1, 0x44);
    gifAD(r, i++, GS_TEST_1, 0x5360D);
}

// ---- Overlay textures -----------------------------------------------------------------------

namespace {

// The block of one overlay texture's records; the substance comes first, so freeing the
// substance frees the block.
struct OverlaySubstance {
    Substance substance;
    TextureReference clutReference; // the substance's second reference, right behind its first
};
static_assert(offsetof(OverlaySubstance, clutReference) == sizeof(Substance));
struct alignas(16) OverlayRecords {
    OverlaySubstance substance;
    alignas(16) u64 packet[2][2];
    Texture texture[2];
    TexturePartition partition;
};

// 8 KiB pages of a 2^tw x 2^th picture in its storage format.
u32 overlayPages(u32 psm, u32 tw, u32 th) {
    u32 pw = 64, ph = 32; // 32- and 24-bit, and the 8- and 4-bit forms kept in 32-bit words
    if (psm == 0x02 || psm == 0x0A) ph = 64;
    else if (psm == 0x13) pw = 128, ph = 64;
    else if (psm == 0x14) pw = 128, ph = 128;
    return (((1u << tw) + pw - 1) / pw) * (((1u << th) + ph - 1) / ph);
}

} // namespace

void promote(TexturePartition* partition, unsigned int uBin) {
    if (partition->bin.bin < uBin) partition->bin.bin = static_cast<u8>(uBin);
}

void guessBin(const Texture* texture) {
    TexturePartition* p = texture->clump->partition.get();
    const u64 tex0 = texture->TEX0;
    const u32 psm = (tex0 >> 20) & 0x3F, tw = (tex0 >> 26) & 0xF, th = (tex0 >> 30) & 0xF;
    // Only 32-bit texels carry their own alpha. A side over 1024 texels is no texture the GS
    // draws, and reading it would run far past any picture.
    if (psm != 0 || tw > 10 || th > 10 || !texture->rawTexture) {
        promote(p, 0);
        return;
    }
    const unsigned char* texel = texture->rawTexture.get();
    for (u32 i = 0, n = (1u << tw) << th; i < n; ++i) {
        if (texel[4 * i + 3] != 128) {
            promote(p, 1);
            break;
        }
    }
    promote(p, 0);
}

Substance* substanceFromOverlayTexture(const OverlayTexture* overlay) {
    const u64 tex0 = overlay->TEX0;
    const u32 psm = (tex0 >> 20) & 0x3F, tw = (tex0 >> 26) & 0xF, th = (tex0 >> 30) & 0xF;
    const bool clut = overlay->clutData != nullptr;
    // The colour table goes on the page after the picture: 16 x 16 entries for 8-bit texels,
    // 8 x 2 for 4-bit.
    const u32 pictureBlocks = overlayPages(psm, tw, th) * 32;
    if (tw > 10 || th > 10 || pictureBlocks + (clut ? 32 : 0) > kPartitionVramBlocks) {
        std::printf("Overlay texture of %u x %u does not fit a texture partition\n", 1u << tw, 1u << th);
        return nullptr;
    }
    auto* r = static_cast<OverlayRecords*>(HeapAllocateZeroed(sizeof(OverlayRecords), 128, -1, "Overlay texture"));
    if (!r) return nullptr;
    TexturePartition& p = r->partition;
    p.frame = 0xFFFFFFFFu;
    p.numClumps = 1;
    p.clump[0].partition = &p;

    gifTagRegList(r->packet[0], 1, 2, GS_PRIM | GS_TEX0_1 << 4, false);
    r->packet[1][0] = 342; // a textured, blended sprite with UV texel coordinates
    r->packet[1][1] = tex0;

    Texture& picture = r->texture[0];
    picture.TEX0 = tex0;
    picture.rawTexture = const_cast<unsigned char*>(overlay->textureData);
    picture.clump = &p.clump[0];
    picture.previousInstance = 0xFFFFFFFFu;
    picture.transferFormat = static_cast<u8>(psm);

    Substance& s = r->substance.substance;
    s.gifPacket.sizeInQuadWords = 2;
    s.gifPacket.packet = reinterpret_cast<unsigned char*>(r->packet);
    s.numTextureReferences = clut ? 2 : 1;
    s.texture[0].texture = &picture;
    s.texture[0].textureAddressDestination = {0x3FFF, &r->packet[1][1], 0, {}};
    if (clut) {
        Texture& table = r->texture[1];
        const bool eight = (psm & 7) == 3;
        table.TEX0 = static_cast<u64>(eight ? 4 : 3) << 26 | static_cast<u64>(eight ? 4 : 1) << 30;
        table.rawTexture = const_cast<unsigned char*>(overlay->clutData);
        table.clump = &p.clump[0];
        table.previousInstance = 0xFFFFFFFFu;
        table.vramOffset = static_cast<s16>(pictureBlocks);
        r->substance.clutReference.texture = &table;
        r->substance.clutReference.textureAddressDestination = {0x3FFFull << 37, &r->packet[1][1], 37, {}};
    }
    guessBin(&picture);
    return &s;
}

// 2D items wait like instances: never into a list that is closed and waiting to be sent.
static void waitAndStart() {
    while (*startFramePending) hw::Idle();
    startRendererDMA();
}

void addSprite_renderer(const Sprite* sprite) {
    if (!enableOverlays) return;
    waitAndStart();
    addSprite(renderer_m().building, sprite, renderer_m().frame);
}
void addOccludedSprite_renderer(const OccludedSprite* sprite) {
    waitAndStart();
    addOccludedSprite(renderer_m().building, sprite, renderer_m().frame);
}
void addQuad_renderer(const Quad* quad) {
    if (!enableOverlays) return;
    waitAndStart();
    addQuad(renderer_m().building, quad, renderer_m().frame);
}
void addColourfulQuad_renderer(const ColourfulQuad* quad) {
    if (!enableOverlays) return;
    waitAndStart();
    addColourfulQuad(renderer_m().building, quad, renderer_m().frame);
}
