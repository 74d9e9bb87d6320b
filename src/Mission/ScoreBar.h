// CScoreBar: the stunt's score on the head-up display: a board with one row of blocks, one per
// score entry, and the success bar under it. A won entry's block travels to the end of the bar
// before the bar grows by its percentage; one block travels at a time, in entry order.
#pragma once

#include "Mission/ScoreBlock.h"
#include "Mission/ScoreEntry.h"
#include "Renderer/Substance.h"
#include "System/OverlayTexture.h"
#include "system/Types.h"

class CScoreBar {
public:
    static constexpr int BASE_SCORE_X = 14, BASE_SCORE_Y = 30;
    static constexpr int BLOCK_X_OFFSET = 8, BLOCK_Y_OFFSET = 14;
    static constexpr float PIXELS_PER_PERCENT = 3.22f;
    static constexpr int ROW_HEIGHT = 7, SUCCESS_BAR_GAP = 9;
    static constexpr int BOARD_WIDTH = 332, BOARD_HEIGHT = 64;
    static constexpr u32 BLOCK_DEPTH = 0xFFFFFFFEu;
    // The mark on the success bar, by level index; 0 = none.
    static const unsigned iCompletionPercentages[20];

    CScoreBar();
    virtual ~CScoreBar() = default;

    void Initialize(_tagSCORE_ENTRY* pEntries, int nEntries);
    void Reset();
    void ScoreSucceeded(int i);
    void ScoreFailed(int i);
    void PrepareScore(int k);
    void OnUpdate();
    void OnRender2D();
    void OnMissionComplete();
    int GetCurrentScore() const { return m_iSuccessPos; }

    // The flash shared by every prepared entry: the alpha of its next step.
    static int iFlash;
    static BOOL bFlashUp;

    s32 m_nEntries;
    _tagSCORE_ENTRY* m_pEntries;
    s32 m_iSuccessPos;
    s32 m_iActiveTimer;
    s32 m_iActiveEntry;
    Material* m_pScoreBlock;
    COverlayTexture m_Scoreboard;
    CScoreBlock m_ScoreBlock;

private:
    RGBA EntryColour(const _tagSCORE_ENTRY& e);
    void RenderBlock(int x, int y, int w, int h, RGBA colour);
    void RenderSuccessBar(int y);
};

// Percent to pixels of the bar, truncated.
inline int ScoreBarPixels(int iPercent) { return static_cast<int>(static_cast<float>(iPercent) * CScoreBar::PIXELS_PER_PERCENT); }
