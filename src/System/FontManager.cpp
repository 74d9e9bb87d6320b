/*
 * Turns text into glyph rectangles cut from one font image. Initialize fills a table of rectangles
 * from the right edges of the glyphs and creates the texture, so it must run before text is drawn
 * or measured. DrawText walks the string, drawing a glyph and then moving the pen, and
 * CalcStringSize makes the same moves without drawing, so the two agree on widths. The table and
 * the texture are static, shared by every CFontManager.
 */
#include "System/FontManager.h"

#include <string>

#include "hw/trace.h"

CFontManager g_FontManager;

int CFontManager::m_iCharacterHeight = 16;
_tagFONT_ENTRY CFontManager::m_Characters[256];
COverlayTexture CFontManager::m_FontTexture;

// Right edge of each glyph, codes 32 to 122; a row restarts at u = 0.
const unsigned char CFontManager::m_CharPosition[91] = {
    5,   8,   13,  21,  27,  39,  48,  50,  54,  58,  63,  72,  74,  79,  82,  87,  94,  100, 108, 115, 121, 129, 136,
    142, 150, 157, 160, 164, 172, 181, 189, 196, 209, 219, 227, 236, 245, 253, // row 0: 32..69
    8,   17,  27,  30,  36,  45,  52,  63,  72,  82,  91,  101, 110, 119, 127, 135, 144, 157, 164, 173, 180, 183, 188,
    192, 197, 204, 208, 215, 222, 229, 236, 243, 247, 253, // row 1: 70..103
    7,   9,   13,  20,  23,  34,  41,  48,  55,  62,  67,  73,  77,  84,  89,  98,  105, 111, 119, // row 2: 104..122
};

namespace {

bool HasGlyph(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 122;
}

} // namespace

CFontManager::~CFontManager() { m_FontTexture.Destroy(); }

void CFontManager::Initialize() {
    hw::trace::Record("CFontManager::Initialize");
    for (_tagFONT_ENTRY& e : m_Characters) e = {0, 0, 0, 0};
    int start = 0, row = 0;
    for (int c = 32; c <= 122; ++c) {
        if (c == 70 || c == 104) {
            start = 0;
            ++row;
        }
        // A glyph starts where its left neighbour ends: '!' (33) runs from 5 to 8 and gets {5, 0,
        // 8, 16}, while 'F' (70) opens row 1 with {0, 16, 8, 32}.
        int end = m_CharPosition[c - 32];
        m_Characters[c] = {start, 16 * row, end, 16 * row + 16};
        start = end;
    }
    m_FontTexture.Create(MAT_OVERLAYS, 0);
}

void CFontManager::DrawChar(POINT* pPoint, char c) {
    if (!HasGlyph(c)) return; // the new line and codes without a glyph draw nothing
    const _tagFONT_ENTRY& e = m_Characters[static_cast<unsigned char>(c)];
    m_FontTexture.RenderImage(pPoint->x, pPoint->y, e.u1, e.v1, e.u2, e.v2);
}

void CFontManager::AdjustPosition(POINT* pPoint, char c) {
    if (c == '\n') {
        // Back to x = 0, not to the x the text began at.
        pPoint->x = 0;
        pPoint->y += m_iCharacterHeight;
        return;
    }
    if (!HasGlyph(c)) return;
    const _tagFONT_ENTRY& e = m_Characters[static_cast<unsigned char>(c)];
    pPoint->x += e.u2 - e.u1;
}

void DrawText(CPoint point, const char* pszText) {
    if (!pszText) return;
    if (hw::trace::Enabled())
        hw::trace::Record("DrawText " + std::to_string(point.x) + "," + std::to_string(point.y) + " " + pszText);
    for (const char* p = pszText; *p; ++p) {
        g_FontManager.DrawChar(&point, *p);
        g_FontManager.AdjustPosition(&point, *p);
    }
}

CPoint CalcStringSize(const char* pszText) {
    if (!pszText) return {0, 0};
    CPoint at, most;
    for (const char* p = pszText; *p; ++p) {
        g_FontManager.AdjustPosition(&at, *p);
        if (at.x > most.x) most.x = at.x;
        if (at.y > most.y) most.y = at.y;
    }
    // y holds the top of the lowest line, so one line height is added: with a height of 16, two
    // lines give 32 and an empty string still gives 16.
    return {most.x, most.y + CFontManager::m_iCharacterHeight};
}
