/*
 * Keeps the stunt's score and draws it as a row of entry blocks over a growing success bar. Goals
 * only set flags on the entries; OnUpdate picks up one won entry at a time, hands it to the
 * CScoreBlock and adds its percentage once the block and its trails are done. OnMissionComplete
 * settles what is still under way. Entry positions and the score are held in percent and become
 * pixels only when drawn or handed to the block. Initialize must come first, since it supplies the
 * entries and materials.
 */
#include "Mission/ScoreBar.h"

#include <initializer_list>

#include "Game/LevelList.h"
#include "Mission/HudDraw.h"
#include "Renderer/MaterialGroup.h"

const unsigned CScoreBar::iCompletionPercentages[20] = {75, 75, 80, 80, 80, 80, 80, 80, 80, 80,
                                                        85, 85, 85, 85, 85, 85, 90, 90, 90, 90};
int CScoreBar::iFlash = 128;
BOOL CScoreBar::bFlashUp = 0;

namespace {
constexpr int kRowX = CScoreBar::BASE_SCORE_X + CScoreBar::BLOCK_X_OFFSET;
constexpr int kRowY = CScoreBar::BASE_SCORE_Y + CScoreBar::BLOCK_Y_OFFSET;
constexpr int kBlinkFrames = 100, kBlinkHalfPeriod = 8;

// Green and alpha rise together in three steps: up to 85 gives 96, 86 to 95 gives 112, and 96 or
// more gives 128.
RGBA BarColour(int iPercent) {
    u8 g = iPercent >= 96 ? 128 : iPercent >= 86 ? 112 : 96;
    return {0, g, 0, g};
}
int Min(int a, int b) { return a < b ? a : b; }
} // namespace

CScoreBar::CScoreBar()
    : m_nEntries(0), m_pEntries(nullptr), m_iSuccessPos(0), m_iActiveTimer(0), m_iActiveEntry(-1),
      m_pScoreBlock(nullptr) {}

void CScoreBar::Initialize(_tagSCORE_ENTRY* pEntries, int nEntries) {
    m_pScoreBlock = GetMaterial(MAT_OVERLAYS, 5);
    m_Scoreboard.Create(MAT_OVERLAYS, 9);
    // The array is used in place, not copied: this class writes positions and flags into it, so it
    // must outlive the bar's use of it. A null array or a count below 1 becomes zero entries,
    // which the loops and index checks rely on.
    m_pEntries = pEntries;
    m_nEntries = pEntries && nEntries > 0 ? nEntries : 0;
    Reset();
}

// Lays the entries end to end in percent: 20, 30 and 50 get x of 0, 20 and 50. Also drops any
// block in flight, so a stunt can start over.
void CScoreBar::Reset() {
    m_ScoreBlock.Reset();
    int x = 0;
    for (int i = 0; i < m_nEntries; ++i) {
        m_pEntries[i].x = x;
        m_pEntries[i].y = 0;
        m_pEntries[i].iFlags = 0;
        x += m_pEntries[i].iPercent;
    }
    m_iSuccessPos = 0;
    m_iActiveTimer = 0;
    m_iActiveEntry = -1;
}

void CScoreBar::ScoreSucceeded(int i) {
    // A plain assignment, so an earlier failed or prepared mark is dropped; the two functions
    // below add to the flags instead.
    if (i >= 0 && i < m_nEntries) m_pEntries[i].iFlags = SCORE_WON;
}

void CScoreBar::ScoreFailed(int i) {
    if (i >= 0 && i < m_nEntries) m_pEntries[i].iFlags |= SCORE_FAILED;
}

// Counts entries from 1, unlike the two functions above: k = 1 marks entry 0.
void CScoreBar::PrepareScore(int k) {
    if (k >= 1 && k <= m_nEntries) m_pEntries[k - 1].iFlags |= SCORE_PREPARED;
}

void CScoreBar::OnUpdate() {
    if (m_iActiveEntry >= 0) {
        _tagSCORE_ENTRY& e = m_pEntries[m_iActiveEntry];
        m_ScoreBlock.Update();
        // The score grows only when the trails have faded too; until then the block is drawn at
        // the bar's end. The search below then runs in the same update, so a waiting entry sets
        // off without delay.
        if (!m_ScoreBlock.IsActive() && !m_ScoreBlock.TrailsAreActive()) {
            m_iSuccessPos += e.iPercent;
            m_iActiveEntry = -1;
        } else if (e.iFlags & SCORE_PREPARED) {
            // Prepared again while it travels: the block blinks for 100 frames, then shows.
            ++m_iActiveTimer;
            // Counts 1 to 7 are undrawn, 8 to 15 drawn, 16 to 23 undrawn and so on; from 101 the
            // block stays visible.
            if (m_iActiveTimer <= kBlinkFrames && (m_iActiveTimer / kBlinkHalfPeriod) % 2 == 0)
                e.iFlags |= SCORE_BLOCK_UNDRAWN;
            else
                e.iFlags &= ~SCORE_BLOCK_UNDRAWN;
        }
    }
    if (m_iActiveEntry >= 0) return;
    for (int i = 0; i < m_nEntries; ++i) {
        _tagSCORE_ENTRY& e = m_pEntries[i];
        if (!(e.iFlags & SCORE_WON)) continue;
        // Replaces SCORE_WON, so the entry is not picked again and its place in the row stays
        // empty.
        e.iFlags = SCORE_HIDDEN;
        m_ScoreBlock.Initialize(ScoreBarPixels(e.x), ScoreBarPixels(e.iPercent), ROW_HEIGHT,
                                ScoreBarPixels(m_iSuccessPos));
        m_iActiveTimer = 0;
        m_iActiveEntry = i;
        break;
    }
}

// The final score counts every entry the player won: the travelling block, and also the won
// entries still waiting their turn to travel (a stunt often ends the frame its last goal is won,
// and those entries would otherwise be lost from the score). Each is settled as a block that has
// arrived, so it is never counted twice.
void CScoreBar::OnMissionComplete() {
    // The travelling entry gave up SCORE_WON when it set off, so its percentage is added here
    // rather than by the loop.
    if (m_iActiveEntry >= 0) {
        m_iSuccessPos += m_pEntries[m_iActiveEntry].iPercent;
        m_ScoreBlock.Reset();
        m_iActiveEntry = -1;
    }
    for (int i = 0; i < m_nEntries; ++i) {
        if (m_pEntries[i].iFlags != SCORE_WON) continue;
        m_pEntries[i].iFlags = SCORE_HIDDEN;
        m_iSuccessPos += m_pEntries[i].iPercent;
    }
}

RGBA CScoreBar::EntryColour(const _tagSCORE_ENTRY& e) {
    // Failure outranks a prepared mark, so a failed entry stays steadily red.
    if (e.iFlags & SCORE_FAILED) return {112, 0, 0, 112};
    if (!(e.iFlags & SCORE_HIDDEN) && (e.iFlags & SCORE_PREPARED)) {
        // Each call moves the shared value by 96, so several prepared entries advance it several
        // times per frame. It may overshoot and only the alpha is clamped: from 128 the alphas run
        // 32, 0, 32, 128, 128, 128 and repeat.
        iFlash += bFlashUp ? 96 : -96;
        u8 a = static_cast<u8>(iFlash);
        if (iFlash > 128) {
            a = 128;
            bFlashUp = 0;
        } else if (iFlash < 0) {
            a = 0;
            bFlashUp = 1;
        }
        return {0, 96, 0, a};
    }
    return {0, 96, 0, 96};
}

void CScoreBar::RenderBlock(int x, int y, int w, int h, RGBA colour) {
    huddraw::SendSprite(m_pScoreBlock, colour, x, y, x + w, y + h, 0.5f, 0.5f, 15.5f, 15.5f, BLOCK_DEPTH);
}

void CScoreBar::RenderSuccessBar(int y) {
    const int s = m_iSuccessPos;
    if (s <= 0) return;
    // Up to four segments, each truncated on its own: to 75 %, to 85 %, to 95 % and the rest.
    struct {
        // The second number is the score reached at the segment's end and picks its colour. A
        // score of 90 gives widths of 75, 10 and 5 percent, or 241, 32 and 16 pixels, coloured for
        // 75, 85 and 90.
        int iWidthPercent, iColourPercent;
    } const aSegments[4] = {{Min(s, 75), Min(s, 75)},
                            {s >= 76 ? Min(s - 75, 10) : 0, Min(s, 85)},
                            {s >= 86 ? Min(s - 85, 10) : 0, Min(s, 95)},
                            {s >= 96 ? s - 95 : 0, s}};
    int x = kRowX;
    for (const auto& seg : aSegments) {
        // A segment is filled only once the one before it is full, so the first empty one ends the
        // bar.
        if (seg.iWidthPercent <= 0) break;
        int w = ScoreBarPixels(seg.iWidthPercent);
        RenderBlock(x, y, w, ROW_HEIGHT, BarColour(seg.iColourPercent));
        x += w;
    }
}

void CScoreBar::OnRender2D() {
    if (!OverlaysEnabled() || !m_Scoreboard.IsValid() || m_nEntries < 1) return;
    if (m_pScoreBlock) {
        for (int i = 0; i < m_nEntries; ++i) {
            const _tagSCORE_ENTRY& e = m_pEntries[i];
            // The travelling entry is drawn by m_ScoreBlock below, and hidden ones have left the
            // row.
            if (i == m_iActiveEntry || (e.iFlags & SCORE_HIDDEN)) continue;
            // One pixel narrower than its share, which keeps neighbouring blocks apart.
            RenderBlock(kRowX + ScoreBarPixels(e.x), kRowY + e.y, ScoreBarPixels(e.iPercent) - 1, ROW_HEIGHT,
                        EntryColour(e));
        }
        const int ySuccess = kRowY + SUCCESS_BAR_GAP;
        const RGBA white = {128, 128, 128, 128};
        int iLevel = gs_LevelList.GetLevelIndex();
        // Only the table's 20 levels have a mark; any other index shows none.
        unsigned p = iLevel >= 0 && iLevel < 20 ? iCompletionPercentages[iLevel] : 0;
        if (p) RenderBlock(kRowX + ScoreBarPixels(static_cast<int>(p)), ySuccess, 6, ROW_HEIGHT, white);
        for (int iMark : {75, 85, 95}) RenderBlock(kRowX + ScoreBarPixels(iMark), ySuccess, 1, ROW_HEIGHT, white);
        RenderSuccessBar(ySuccess);
        if (m_iActiveEntry >= 0 && !(m_pEntries[m_iActiveEntry].iFlags & SCORE_BLOCK_UNDRAWN))
            m_ScoreBlock.Render();
    }
    const Sprite& board = m_Scoreboard.GetSprite();
    huddraw::SendSprite(board.material, board.colour, BASE_SCORE_X, BASE_SCORE_Y, BASE_SCORE_X + BOARD_WIDTH,
                        BASE_SCORE_Y + BOARD_HEIGHT, 0.5f, 0.5f, BOARD_WIDTH + 0.5f, BOARD_HEIGHT + 0.5f);
}
