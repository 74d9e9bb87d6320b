// CGameSubtitles: draws subtitles with the game's renderer, as sprites of the subtitle texture set
// "MEDIA\\SUBS.TSC" (material 0 the blank box, material 1 the font page). Without the set (the
// options have subtitles off, or the file is missing) it draws nothing.
#pragma once

#include "Subtitles/GSWrapper.h"
#include "Renderer/Substance.h"

struct SCompiledTsdHeader;
struct Material;
class CSubtitles;

class CGameSubtitles : public CGSWrapper {
public:
    CGameSubtitles();
    ~CGameSubtitles() override;
    CGameSubtitles(const CGameSubtitles&) = delete;
    CGameSubtitles& operator=(const CGameSubtitles&) = delete;

    void drawSprite(SUBSPRITE* pSprite, CGSTexture* pTexture) override;
    void drawPoly(SUBPOLY* pPoly, CGSTexture* pTexture) override;
    void setAlpha(bool) override {}
    void uploadTexture(CGSTexture*) override {}

    // The renderer sprite of a subtitle sprite: the blank material at depth 0xFFFFF5 for a blank
    // box, else the font at 0xFFFFFF; corners in 12.4 fixed point, the second one pixel lower;
    // texture corners on texel centres.
    static Sprite MakeSprite(const SUBSPRITE& s, Material* pBlank, Material* pFont);
    // The sprite standing for a quad: its top-left corner and the bottom of its second column.
    static SUBSPRITE SpriteFromPoly(const SUBPOLY& p);

    // The subtitle module lays its bottom lines out on PAL's 512-line screen (16 lines from its
    // foot); the renderer's user screen has 448 lines, so they would fall below it. Subtitles
    // drawn here keep the same margin from this screen's foot.
    enum { SCREEN_LINES = 448, BOTTOM_MARGIN = 16 };
    static void PlaceOnScreen(CSubtitles& subtitles);

    SCompiledTsdHeader* pTsc;
    Material* pBlank;
    Material* pFont;
};
