#include "Game/InGameStates/ScoreScreen.h"

#include <cstdio>
#include <cstring>

#include "Frontend/FEReply.h"
#include "Game/InGameStates/InGameMenu.h"
#include "Game/InGameStates/ScoringState.h"
#include "Mission/Mission.h"
#include "Renderer/CompiledTextureSet.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "felib/Source/IFrontend.h"

namespace {

CScoringState* s_pScoring = nullptr;

// Sprites not drawn since the screen was made, for want of a material: how many, the first one's
// texture and the size of the set it was looked for in.
unsigned s_uUndrawn = 0;
int s_iFirstUndrawn = 0;
unsigned s_uSetMaterials = 0;

} // namespace

void SetScoreScreenState(CScoringState* pState) { s_pScoring = pState; }

IFrontend* InitaliseScoreMenu(SCompiledTsdHeader*& pSpriteSet) {
    pSpriteSet = nullptr;
    s_uUndrawn = 0;
    IFrontend* pFrontend = CreateFEInterface();
    if (!pFrontend) return nullptr;
    static FE_OVERLOAD_ROUTINES s_Routines = {&ScoreDrawMenuSprite, nullptr, nullptr};
    char acProject[64];
    std::snprintf(acProject, sizeof acProject, "%s", SCORE_PROJECT);
    pFrontend->Initalise(acProject, &ScoreMessageHandler, &s_Routines, 640, 512, 0);
    pFrontend->SetPadValues(MENU_SELECT, MENU_CANCEL, 64, 128, 16, 32, 0x8000);
    char acSet[64];
    std::snprintf(acSet, sizeof acSet, "%sGRAPHICS\\WIN.TSC", "FRONTEND\\SCORE\\");
    pSpriteSet = loadTsc(acSet);
    return pFrontend;
}

void ReleaseScoreMenu(IFrontend*& pFrontend, SCompiledTsdHeader*& pSpriteSet) {
    if (s_uUndrawn)
        std::printf("score screen: %u sprites not drawn: no material for texture %d among the %u of their set\n",
                    s_uUndrawn, s_iFirstUndrawn, s_uSetMaterials);
    s_uUndrawn = 0;
    if (pFrontend) DeleteFEInterface(pFrontend);
    pFrontend = nullptr;
    releaseTscFromRenderer(pSpriteSet);
    if (pSpriteSet) HeapFree(pSpriteSet, __LINE__, "CScoringState::spriteTSC");
    pSpriteSet = nullptr;
}

int ScoreSpriteTexture(unsigned texture, int missionType) {
    if (texture != 4) return -1;
    return missionType == 2 ? 9 : missionType == 3 ? 5 : 4;
}

void ScoreDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    if (!pSprite) return;
    // The plate behind the results is the in-play states' own, chosen by the kind of game; every
    // other texture is the score screen's.
    const int plate = ScoreSpriteTexture(pSprite->texID, CMission::GetInstance()->GetMissionType());
    const SCompiledTsdHeader* pSet = plate >= 0 ? CInGameMenuState::spriteTSC : CScoringState::spriteTSC;
    if (!pSet) return;
    const unsigned uMaterial = plate >= 0 ? static_cast<unsigned>(plate) : pSprite->texID;
    const Tsm* pMaterials = tsm(pSet);
    const unsigned uCount = pMaterials ? pMaterials->numMaterials : 0;
    if (uMaterial >= uCount) {
        // Every frame draws the same sprites: one report when the screen goes says it all.
        if (s_uUndrawn++ == 0) s_iFirstUndrawn = static_cast<int>(uMaterial), s_uSetMaterials = uCount;
        return;
    }
    FEDrawSprite(pSprite, pInfo, material(pMaterials, uMaterial));
}

void ScoreMessageHandler(unsigned short message, unsigned short item, unsigned short* pData) {
    CScoringState* pState = s_pScoring;
    if (!pState || !pData || (message != 128 && message != 130)) return;
    if (message == 130) {
        int state = pState->ScoreItemState(item);
        if (state >= 0) {
            pData[0] = FE_RETURN_STATE;
            pData[2] = static_cast<unsigned short>(state);
            return;
        }
    }
    switch (item) {
    case 14:
    case 15:
    case 17:
    case 18:
    case 22:
        return;
    default:
        if (item <= 22) ConstructFEReturnData(pState->ScoreItemText(item), pData);
        break;
    }
}
