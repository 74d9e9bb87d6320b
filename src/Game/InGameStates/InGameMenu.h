// The in-game menus' front end: the library instance over "FRONTEND\\INGAME\\DEMOP.FEP" that the
// in-play state makes when play starts (InitaliseMenuSystem), its sprite hooks, and the answers to
// the project's messages. The menu state that runs it comes later; until then a request for it is
// dropped with a log line and DemoPauseMessageHandler answers nothing.
#pragma once

#include "felib/Source/feTypes.h"

class IFrontend;
struct SCompiledTsdHeader;

constexpr const char* INGAME_MENU_PROJECT = "FRONTEND\\INGAME\\DEMOP.FEP";
constexpr const char* INGAME_MENU_SPRITES = "FRONTEND\\INGAME\\GRAPHICS\\DEMOP.TSC";

// The in-game menu's statics that other states read.
struct CInGameMenuState {
    // The stunt just played failed (the end menu offers its retry).
    static bool bStuntFailed;
    static SCompiledTsdHeader* spriteTSC;
};

// Makes a library instance over the project with the in-game sprite hooks and loads the texture
// set into pSpriteSet (null when the file is missing or refused; the menus then draw no sprites).
// The set is one heap block, freed with HeapFree.
IFrontend* InitaliseMenuSystem(const char* pszProject, const char* pszSprites, FE_MESSAGE_HANDLER pfnHandler,
                               SCompiledTsdHeader*& pSpriteSet);
void InGameMenuDrawSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo);
void InGameMenuDrawPoly(POLY* pPoly, externalTextureInfo* pInfo);
unsigned short InGameMenuTexturePosRequest();
void DemoPauseMessageHandler(unsigned short message, unsigned short item, unsigned short* pData);
