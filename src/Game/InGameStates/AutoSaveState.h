// CAutoSaveState saves the career between stunts when autosave is on: it checks that the card
// holding the career is there and is the same card, shows "SAVI" for 12 frames, has the career
// saver update the career and the film's trailer and the options saver the options file with
// what the career won, and offers retry or switching autosave off when the card is missing, wrong
// or the save fails. It borrows the in-game front end's message
// handler while it runs and gives it back when it ends.
#pragma once

#include "Game/MemCardSaver.h"
#include "System/Director/GameState.h"
#include "felib/Source/feTypes.h"

class IFrontend;

// The autosave's write: the career and its film's trailer, then the options file with what the
// career won (the course locks, and at a won film's end its high-score entries as the play will
// enter them).
eMCStatus SaveCareerAndWinnings(bool bWonFilmsEnd);

enum ASS_MC_STATE { ASS_MC_OK = 0, ASS_MC_NC = 1, ASS_MC_WC = 2, ASS_MC_SE = 3, ASS_MC_SAVING = 4, ASS_MC_DISABLE = 5 };
enum { IDM_MC_RETRY = 52, IDM_MC_DISABLE = 53, IDM_MC_SAVE_DISABLE = 70 };

class CAutoSaveState : public CNormalState {
    DECLARE_GAMESTATE(CAutoSaveState, 0x260402)
public:
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender2D(CBasicRenderer* pRenderer) override;

    static void MessageHandler(unsigned short message, unsigned short item, unsigned short* pData);
    // The in-play states' front end that holds the card screens (temporary until the in-play
    // state base holds it).
    static IFrontend* s_pFrontendInterface;

    void CheckCard();
    void ShowScreen(const char* pszLabel, bool bDisable = false);

    ASS_MC_STATE currentMode = ASS_MC_OK;
    ASS_MC_STATE disableReason = ASS_MC_OK;
    FE_MESSAGE_HANDLER oldMessageHandler = nullptr;
    int m_showScreenCounter = 0;
    bool m_bReplaced = false;
};
