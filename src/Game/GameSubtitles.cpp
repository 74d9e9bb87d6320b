/*
 * Turns the subtitle module's float boxes and glyph quads into fixed-point renderer sprites. Quads
 * are first reduced to upright rectangles, so both kinds go through drawSprite and MakeSprite. The
 * constructor loads the texture set and its two materials; if either material is null, drawing
 * calls return without effect.
 */
#include "Game/GameSubtitles.h"

#include "Frontend/UserOptions.h"
#include "Renderer/CompiledTextureSet.h"
#include "Subtitles/Subtitles.h"
#include "System/Heap/Heap.h"

namespace {
constexpr u32 kBlankTexture = 0xFFFFFFFFu;
constexpr u32 kBlankDepth = 0xFFFFF5, kFontDepth = 0xFFFFFF;

// Sixteenths of a pixel: 10.5 becomes 168. Values from 2048 up do not fit the signed 16 bits.
s16 Screen(float v) { return static_cast<s16>(v * 16.0f); }
// The added 8 is half a texel: 3 becomes 56, which is 3.5 in sixteenths.
u16 Texel(float v) { return static_cast<u16>(v * 16.0f + 8.0f); }
} // namespace

CGameSubtitles::CGameSubtitles() : pTsc(nullptr), pBlank(nullptr), pFont(nullptr) {
    if (!SubtitlesEnabled()) return;
    pTsc = loadTsc("MEDIA\\SUBS.TSC");
    if (!pTsc) return;
    pBlank = materialFromTsc(pTsc, 0);
    pFont = materialFromTsc(pTsc, 1);
}

CGameSubtitles::~CGameSubtitles() {
    if (!pTsc) return;
    // The renderer lets go of the set before its memory is freed.
    releaseTscFromRenderer(pTsc);
    HeapFree(pTsc, __LINE__, "CGameSubtitles::pTsc");
}

Sprite CGameSubtitles::MakeSprite(const SUBSPRITE& s, Material* pBlankMaterial, Material* pFontMaterial) {
    const bool bBlank = s.texID == kBlankTexture;
    Sprite out{};
    out.material = bBlank ? pBlankMaterial : pFontMaterial;
    out.colour = {s.colour.r, s.colour.g, s.colour.b, s.colour.a};
    const u32 depth = bBlank ? kBlankDepth : kFontDepth;
    out.vertex[0].xyz = {Screen(s.x0), Screen(s.y0), depth};
    // Adding 16 moves the bottom edge down one whole pixel: y1 = 20 gives 336, or 21.
    out.vertex[1].xyz = {Screen(s.x1), static_cast<s16>(Screen(s.y1) + 16), depth};
    out.vertex[0].uv = {Texel(s.u0), Texel(s.v0)};
    out.vertex[1].uv = {Texel(s.u1), Texel(s.v1)};
    return out;
}

void CGameSubtitles::PlaceOnScreen(CSubtitles& subtitles) { subtitles.botPos = SCREEN_LINES - BOTTOM_MARGIN; }

SUBSPRITE CGameSubtitles::SpriteFromPoly(const SUBPOLY& p) {
    SUBSPRITE s{};
    s.x0 = p.x0;
    s.y0 = p.y0;
    s.x1 = p.x1;
    // The bottom comes from the third corner; x2 and x3 are not read, so an italic glyph loses its
    // slant.
    s.y1 = p.y2;
    s.u0 = p.u0;
    s.v0 = p.v0;
    s.u1 = p.u1;
    s.v1 = p.v2;
    s.texID = p.texID;
    s.palID = p.palID;
    s.colour = p.colour;
    return s;
}

void CGameSubtitles::drawSprite(SUBSPRITE* pSprite, CGSTexture*) {
    if (!pSprite || !pBlank || !pFont) return;
    const Sprite sprite = MakeSprite(*pSprite, pBlank, pFont);
    addSprite_renderer(&sprite);
}

void CGameSubtitles::drawPoly(SUBPOLY* pPoly, CGSTexture* pTexture) {
    if (!pPoly || !pBlank || !pFont) return;
    SUBSPRITE s = SpriteFromPoly(*pPoly);
    drawSprite(&s, pTexture);
}
