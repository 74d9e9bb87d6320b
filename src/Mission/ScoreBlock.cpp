// TEMPORARY: see ScoreBlock.h.
#include "Mission/ScoreBlock.h"

#include "Mission/HudDraw.h"

namespace {
constexpr int kStep = 3, kDrop = 9, kTrailFrames = 8;
}

void CScoreBlock::Initialize(int iStartX, int iWidth, int iHeight, int iTargetX) {
    m_bActive = 1;
    m_iX = iStartX;
    m_iY = 0;
    m_iWidth = iWidth;
    m_iHeight = iHeight;
    m_iTargetX = iTargetX;
    m_iTrailFrames = kTrailFrames;
}

void CScoreBlock::Update() {
    if (!m_bActive) {
        if (m_iTrailFrames > 0) --m_iTrailFrames;
        return;
    }
    if (m_iY < kDrop) {
        m_iY = m_iY + kStep < kDrop ? m_iY + kStep : kDrop;
        return;
    }
    if (m_iX > m_iTargetX)
        m_iX = m_iX - kStep > m_iTargetX ? m_iX - kStep : m_iTargetX;
    else if (m_iX < m_iTargetX)
        m_iX = m_iX + kStep < m_iTargetX ? m_iX + kStep : m_iTargetX;
    if (m_iX == m_iTargetX) m_bActive = 0;
}

void CScoreBlock::Render(int iOriginX, int iOriginY) {
    if (!m_pMaterial || (!m_bActive && m_iTrailFrames == 0)) return;
    int x = iOriginX + m_iX, y = iOriginY + m_iY;
    huddraw::SendSprite(m_pMaterial, RGBA{0, 96, 0, 96}, x, y, x + m_iWidth - 1, y + m_iHeight, 0.5f, 0.5f, 15.5f,
                        15.5f, 0xFFFFFFFEu);
}

void CScoreBlock::Reset() {
    m_bActive = 0;
    m_iTrailFrames = 0;
}
