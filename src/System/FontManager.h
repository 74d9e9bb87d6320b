// The debug font: a fixed bitmap font whose glyphs for character codes 32 to 122 lie in three
// 16-pixel rows of one image (material 0 of the overlay group). Coordinates are those of
// COverlayTexture (512-pixel-wide display pixels).
#pragma once

#include "System/OverlayTexture.h"
#include "system/Types.h"

struct POINT {
    int x, y;
};
struct CPoint : POINT {
    CPoint() : POINT{0, 0} {}
    CPoint(int ix, int iy) : POINT{ix, iy} {}
};

struct _tagFONT_ENTRY {
    int u1, v1, u2, v2;
};

class CFontManager {
public:
    ~CFontManager();
    void Initialize();
    void DrawChar(POINT* pPoint, char c);
    void AdjustPosition(POINT* pPoint, char c);

    static int m_iCharacterHeight;
    static const unsigned char m_CharPosition[91];
    static _tagFONT_ENTRY m_Characters[256];
    static COverlayTexture m_FontTexture;
};

extern CFontManager g_FontManager;

void DrawText(CPoint point, const char* pszText);
CPoint CalcStringSize(const char* pszText);
