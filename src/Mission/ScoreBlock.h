// CScoreBlock: the green block that drops into the score bar when a score is won and slides to
// its place on the success bar, leaving trails that fade over 32 updates. The score bar owns and
// drives it; positions are pixels from the bar's block row.
#pragma once

#include "Renderer/Substance.h"
#include "system/Types.h"

struct TrailPosition {
    int iLife; // -1: a free slot
    int x, y;
    int iWidth, iHeight;
};

class CScoreBlock {
public:
    enum : int { FLAG_DROPPING = 1, FLAG_SLIDING = 2, FLAG_ARRIVED = 4, FLAG_ACTIVE = 7 };
    enum : int { MAX_TRAILS = 256, TRAIL_LIFE = 96, TRAIL_FADE = 3, DROP_DEPTH = 9, STEP = 3 };

    CScoreBlock() { Reset(); }
    void Reset();
    void Initialize(int iXPosition, int iPercent, int iHeight, int iSuccessPos);
    void Update();
    void Render();
    BOOL IsActive() const { return (m_iFlags & FLAG_ACTIVE) != 0; }
    BOOL TrailsAreActive() const { return m_iTrailCount > 0; }

    // One sprite of the block material over (x, y, w, h) of the row, placed on the board; nothing
    // for a position of -1.
    void DrawScoreBlock(int x, int y, int w, int h, RGBA colour);
    static RGBA GetTrailColor(int iLife);

    int m_iFlags;
    int m_iHeight;
    int m_iPercent; // the block's width in pixels
    int m_iXPosition, m_iYPosition;
    int m_iTrailCount;
    int m_iSuccessPos;
    Material* m_pScoreBlock;
    TrailPosition m_Trails[MAX_TRAILS];

private:
    void UpdateTrails();
    void AddTrail(int x, int y, int iWidth, int iHeight);
};
