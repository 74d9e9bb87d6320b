// TEMPORARY: the least of the score bar's travelling block, until the mission's own lands: the
// block drops 3 pixels a frame onto the success bar 9 pixels below its row, then slides 3 pixels
// a frame to its target, and its trail fades over 8 frames after it arrives.
#pragma once

#include "Renderer/Substance.h"
#include "system/Types.h"

class CScoreBlock {
public:
    void SetMaterial(Material* pMaterial) { m_pMaterial = pMaterial; }
    // Positions in pixels from the row's origin.
    void Initialize(int iStartX, int iWidth, int iHeight, int iTargetX);
    void Update();
    void Render(int iOriginX, int iOriginY);
    void Reset();
    BOOL IsActive() const { return m_bActive; }
    BOOL TrailsAreActive() const { return m_iTrailFrames > 0; }

    Material* m_pMaterial = nullptr;
    BOOL m_bActive = 0;
    int m_iX = 0, m_iY = 0, m_iWidth = 0, m_iHeight = 0, m_iTargetX = 0;
    int m_iTrailFrames = 0;
};
