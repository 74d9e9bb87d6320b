#include "Game/InGameStates/InGameMenu.h"

#include <cstdio>

#include "Frontend/FEReply.h"
#include "Renderer/CompiledTextureSet.h"
#include "System/Input.h"
#include "felib/Source/IFrontend.h"

bool CInGameMenuState::bStuntFailed = false;
SCompiledTsdHeader* CInGameMenuState::spriteTSC = nullptr;

IFrontend* InitaliseMenuSystem(const char* pszProject, const char* pszSprites, FE_MESSAGE_HANDLER pfnHandler,
                               SCompiledTsdHeader*& pSpriteSet) {
    pSpriteSet = nullptr;
    IFrontend* pFrontend = CreateFEInterface();
    if (!pFrontend) return nullptr;
    static FE_OVERLOAD_ROUTINES s_Routines = {&InGameMenuDrawSprite, &InGameMenuDrawPoly, &InGameMenuTexturePosRequest};
    char acProject[64];
    std::snprintf(acProject, sizeof acProject, "%s", pszProject ? pszProject : "");
    // A missing project leaves an instance with no screen, which reads no input and draws nothing.
    pFrontend->Initalise(acProject, pfnHandler, &s_Routines, 640, 512, 0);
    pSpriteSet = loadTsc(pszSprites);
    return pFrontend;
}

void InGameMenuDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo) {
    // Without the menu's texture set there is nothing to draw the sprite with.
    if (!CInGameMenuState::spriteTSC || !pSprite) return;
    FEDrawSprite(pSprite, pInfo, materialFromTsc(CInGameMenuState::spriteTSC, pInfo ? pInfo->textID : pSprite->texID));
}

void InGameMenuDrawPoly(POLY*, externalTextureInfo*) {}

unsigned short InGameMenuTexturePosRequest() { return 0; }

void DemoPauseMessageHandler(unsigned short message, unsigned short item, unsigned short*) {
    // The pause menu's actions come with the in-game menu state.
    if (message == 131 || message == 132) std::printf("DemoPauseMessageHandler: %u %u not handled yet\n", message, item);
}
