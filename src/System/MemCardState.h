// CMemoryCardState: the game state that checks the card in slot 1 as the front end starts. It
// looks for a card, offers to format an unformatted one, makes sure a career save would fit, then
// loads the options save or creates it, showing one screen of its own small front-end project per
// situation and answering the player's choices. Every request runs only after a count of frames,
// so its screen is seen first. When its work is done it removes itself and the state that pushed
// it carries on.
#pragma once

#include "System/Director/GameState.h"

class IFrontend;
struct FE_SPRITE;
struct externalTextureInfo;
struct SCompiledTsdHeader;

enum eCardState {
    CARD_NO_ACTION = 0,
    CARD_OK = 1,
    CARD_UNFORMATTED = 2,
    CARD_NONE = 3,
    CARD_FULL = 4,
    CARD_NO_CONFIG = 5,
    CARD_ASKING_SAVE_CONFIG = 6,
    CARD_ASKING_FORMAT = 7,
    CARD_REQ_SAVE = 8,
    CARD_REQ_FORMAT = 9,
    CARD_SAVE_FAILED = 10,
    CARD_FORMAT_FAILED = 11,
    CARD_REQ_LOAD = 12,
    CARD_LOAD_FAILED = 13,
};

class CMemoryCardState : public CNormalState {
    DECLARE_GAMESTATE(CMemoryCardState, 0x5112001)
public:
    enum { FORMAT_DELAY = 24, SAVE_DELAY = 24, LOAD_DELAY = 99 };
    // The menu input word of a frame without a usable pad.
    enum : unsigned { NO_PAD = 0x8000 };

    ~CMemoryCardState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer*) override {}
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusLost(DWORD) override {}
    void OnFocusState(DWORD, DWORD) override {}

    // One frame after the card check, with the frame's menu input word (OnUpdate reads it from
    // the first pad, or NO_PAD).
    void UpdateWithInput(unsigned int uPad);

    void CheckCard();
    void RequestFormat();
    void RequestSave();
    void RequestConfigCheck();
    void RequestLoad();

    static IFrontend* InitaliseMemCardMenu(SCompiledTsdHeader*& pTsc);
    static void MemCardDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo);
    static void MemCardMessageHandler(unsigned short message, unsigned short item, unsigned short* pData);

    // A car set-up file in the save folder of card slot 1 (data, size, file name).
    static bool SaveCarTuning(void* pData, unsigned int uSize, char* pszName);
    static bool LoadCarTuning(void* pData, unsigned int uSize, char* pszName);

    IFrontend* piMenus;
    char m_spaceString[32];
    u32 m_spaceNeeded;
    u32 m_spaceRemaining;
    eCardState m_cardState;
    signed char m_requestTimer;
    bool m_bFirstTime;

    static SCompiledTsdHeader* spriteTSC;
    static unsigned int lastPad;
    static const char* const CareerTitle;

private:
    void ShowScreen(const char* pszLabel, bool bResetButtons = false);
    void Finish();
    void RunRequest();
};

constexpr const char* MEMCARD_PROJECT = "FRONTEND\\CARD\\CARD.FEP";
