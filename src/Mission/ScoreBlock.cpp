/*
 * Animates one won score as a small state machine: the block drops to the success bar, slides left
 * to the bar's end, counts as arrived for one update and then goes idle. Each moving update leaves
 * a strip in a fixed pool of trail slots, which fade on their own after the block has stopped. The
 * owner calls Initialize, then Update and Render, until neither the block nor its trails are
 * active.
 */
#include "Mission/ScoreBlock.h"

#include "Mission/HudDraw.h"
#include "Mission/ScoreBar.h"
#include "Renderer/MaterialGroup.h"

namespace {
constexpr int kBoardX = CScoreBar::BASE_SCORE_X + CScoreBar::BLOCK_X_OFFSET; // 22
constexpr int kBoardY = CScoreBar::BASE_SCORE_Y + CScoreBar::BLOCK_Y_OFFSET; // 44
constexpr int kBlockMaterial = 5;
constexpr int kEdgeWidth = 3;
} // namespace

void CScoreBlock::Reset() {
    m_iFlags = 0;
    m_iHeight = 0;
    m_iPercent = 0;
    m_iXPosition = 0;
    m_iYPosition = 0;
    m_iTrailCount = 0;
    m_iSuccessPos = 0;
    m_pScoreBlock = nullptr;
    // A life of -1 marks a slot as free; 0 is still a live, fully faded trail.
    for (TrailPosition& t : m_Trails) t = {-1, 0, 0, 0, 0};
}

void CScoreBlock::Initialize(int iXPosition, int iPercent, int iHeight, int iSuccessPos) {
    m_iXPosition = iXPosition;
    m_iPercent = iPercent;
    m_iHeight = iHeight;
    m_iSuccessPos = iSuccessPos;
    m_iYPosition = 0;
    // Only the count is cleared, not the slots, so the previous block's trails must have run out
    // or Reset must have been called. CScoreBar starts a block only then.
    m_iTrailCount = 0;
    m_iFlags = FLAG_DROPPING;
    m_pScoreBlock = GetMaterial(MAT_OVERLAYS, kBlockMaterial);
}

// Takes the first free slot; with none left the strip is simply not drawn. One strip per update,
// each freed on its 33rd, keeps the pool far from full.
void CScoreBlock::AddTrail(int x, int y, int iWidth, int iHeight) {
    for (TrailPosition& t : m_Trails) {
        if (t.iLife != -1) continue;
        t = {TRAIL_LIFE, x, y, iWidth, iHeight};
        ++m_iTrailCount;
        return;
    }
}

void CScoreBlock::UpdateTrails() {
    if (IsActive()) {
        // Runs before the block moves, so the strips lie at y of 0, 3 and 6, each 3 high.
        if ((m_iFlags & FLAG_DROPPING) && m_iYPosition < DROP_DEPTH) {
            // The strip the block has just left, cut at the success bar.
            const int h = m_iYPosition + STEP > DROP_DEPTH ? DROP_DEPTH - m_iYPosition : STEP;
            AddTrail(m_iXPosition, m_iYPosition, m_iPercent, h);
        } else if (m_iFlags & FLAG_SLIDING) {
            // The right edge is what a step of 3 to the left uncovers.
            AddTrail(m_iXPosition + m_iPercent - kEdgeWidth, m_iYPosition, kEdgeWidth, m_iHeight);
        }
    }
    for (TrailPosition& t : m_Trails) {
        if (t.iLife == -1) continue;
        // New strips fade in the same update, so they are first drawn at 93 and reach 0 on their
        // 32nd.
        t.iLife -= TRAIL_FADE;
        if (t.iLife < 0) {
            t.iLife = -1;
            --m_iTrailCount;
        }
    }
}

void CScoreBlock::Update() {
    UpdateTrails();
    if (m_iFlags == FLAG_DROPPING) {
        m_iYPosition += STEP;
        if (m_iYPosition >= DROP_DEPTH) {
            m_iYPosition = DROP_DEPTH;
            m_iFlags = FLAG_SLIDING;
        }
    } else if (m_iFlags == FLAG_SLIDING) {
        m_iXPosition -= STEP;
        // Also catches a block that starts left of the bar's end: it snaps there on its first
        // sliding update.
        if (m_iXPosition <= m_iSuccessPos) {
            m_iXPosition = m_iSuccessPos;
            m_iFlags = FLAG_ARRIVED;
        }
    } else {
        // Arrival lasts a single update; after it only the trails keep the block drawn.
        m_iFlags = 0;
    }
}

void CScoreBlock::Render() {
    if (!IsActive() && !TrailsAreActive()) return;
    DrawScoreBlock(m_iXPosition, m_iYPosition, m_iPercent, m_iHeight, GetTrailColor(-1));
    for (const TrailPosition& t : m_Trails)
        if (t.iLife != -1) DrawScoreBlock(t.x, t.y, t.iWidth, t.iHeight, GetTrailColor(t.iLife));
}

void CScoreBlock::DrawScoreBlock(int x, int y, int w, int h, RGBA colour) {
    // The material is null from Reset until Initialize, and nothing is drawn in between.
    if (x == -1 || y == -1 || !m_pScoreBlock) return;
    huddraw::SendSprite(m_pScoreBlock, colour, x + kBoardX, y + kBoardY, x + kBoardX + w, y + kBoardY + h, 0.5f, 0.5f,
                        15.5f, 15.5f);
}

RGBA CScoreBlock::GetTrailColor(int iLife) {
    if (iLife == -1) return {0, 96, 0, 96};
    // Live trails hold at most 96, so the cast loses nothing; green and alpha fade together.
    const u8 a = static_cast<u8>(iLife);
    return {0, a, 0, a};
}
