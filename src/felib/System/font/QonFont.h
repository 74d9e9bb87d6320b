// A bitmap font: up to 2,048 glyphs on up to four 256 x 256 pages, a 52 x 52 kerning table for
// the Latin letters, and in-band markup (U+E600 to U+E60B) that changes colour, italic, alignment
// and position inside a string. The font owns its block; strings are read up to their terminator
// and a marker cut short by the terminator is ignored.
#pragma once

#include "felib/Source/feServices.h"

class CFontRenderer;

constexpr u32 FE_FONT_MAGIC = 0x40218F37u;
constexpr unsigned FE_FONT_MAX_GLYPHS = 2048;
constexpr unsigned FE_FONT_MAX_PAGES = 4;
constexpr unsigned FE_FONT_KERNING_BYTES = 52 * 52;

enum EFontLoadResult {
    FONT_OK = 0,
    FONT_NO_BLOCK,
    FONT_BAD_MAGIC,
    FONT_BAD_GLYPH_COUNT,
    FONT_BAD_PAGE_COUNT,
    FONT_BAD_FORMAT,
    FONT_TOO_SHORT, // the layout does not fit the block
};
const char* FontLoadResultText(EFontLoadResult r);

// The layout of a font block of g glyphs, p pages and pixel format f; false for an unknown format.
struct FE_FONT_LAYOUT {
    u32 glyphs, kerning, palettes, paletteBytes, paletteEntries, pages, pageBytes, total;
    int bpp;
    bool twoPalettes;
};
bool FontLayout(unsigned glyphCount, unsigned pageCount, unsigned format, FE_FONT_LAYOUT& out);

class CQonFont {
    FE_HEAP_NEW
    explicit CQonFont(CFontRenderer* render);
    ~CQonFont();

    // Takes ownership of block (game heap) whatever the outcome.
    bool LoadFont(unsigned char* block, unsigned int size, bool = false);
    EFontLoadResult LastLoadResult() const { return m_eLoadResult; }
    void ReleaseFont();
    void ReleaseFontMem() { ReleaseFont(); }

    u16 UnicodeCharLookup(u16 c) const;
    float CheckKerning(u16 c, u16 previous) const;
    float DrawCharacter(u16 c, float x, float y);
    void DrawString(u16* text, float x, float y);
    void GetDimensions(const u16* text, float* width, float* height) const;
    void Upload(CFontRenderer* render);

    void SetColour(u8 r, u8 g, u8 b, u8 a) { m_Colour = {r, g, b, a}; }
    FE_RGBA GetColour() const { return m_Colour; }
    void SetScale(float x, float y) { m_fScaleX = x, m_fScaleY = y; }
    void SetItalic(bool b) { m_bItalic = b; }
    bool GetItalic() const { return m_bItalic; }
    void SetTextureBase(u16 base) { m_uTexBase = base; }
    u16 GetTextureBase() const { return m_uTexBase; }
    bool IsLoaded() const { return m_bLoaded; }
    u16 GlyphCount() const { return m_uGlyphCount; }
    u16 PageCount() const { return m_uPageCount; }
    u16 LineHeight() const { return m_uLineHeight; }
    s32 PageTexture(int page) const { return page >= 0 && page < 4 ? m_iPageTex[page] : -1; }
    const u8* Glyph(u16 index) const { return m_pGlyphs + index * 8u; }

private:
    void DrawSprite(FE_SPRITE& s);
    void DrawPoly(POLY& p);
    void DrawBlock(float x, float y, float w, float h);
    u32 GlyphTexture(unsigned page) const;

    bool m_bLoaded = false;
    u8* m_pBlock = nullptr;
    u8* m_pPages[4] = {nullptr, nullptr, nullptr, nullptr};
    u8* m_pPalettes[2] = {nullptr, nullptr};
    u8* m_pGlyphs = nullptr;
    u8* m_pKerning = nullptr;
    s32 m_iPageTex[4] = {-1, -1, -1, -1};
    u16 m_uTexBase = 0;
    u16 m_uGlyphCount = 0;
    u16 m_uPageCount = 0;
    u16 m_uLineHeight = 0;
    u16 m_uSpaceWidth = 0;
    u16 m_uTabWidth = 0;
    u8 m_uReserved = 0;
    bool m_bItalic = false;
    FE_RGBA m_Colour = {255, 255, 255, 255};
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    CFontRenderer* m_pRender = nullptr;
    EFontLoadResult m_eLoadResult = FONT_NO_BLOCK;
};
