// CTrainingGameCarSelect: the car choice that the training play's menus open. It shows the arena
// project's "CARS" screen with the car picker (Frontend/CarSelectUI) over the level, and ends with
// the chosen car's vehicle id, or CAR_SELECT_CANCELLED (999) with the car chosen before left
// selected; the menu below then restarts the test with the new car or stays open.
#pragma once

#include "System/Director/GameState.h"
#include "felib/Source/feTypes.h"

class CCarSelectUI;
class IFrontend;
struct SCompiledTsdHeader;

constexpr const char* TRAINING_CAR_PROJECT = "FRONTEND\\MEDIA\\ARENA\\ARENAB.FEP";

class CTrainingGameCarSelect : public CGameState {
    DECLARE_GAMESTATE(CTrainingGameCarSelect, 0x2042002)
public:
    // The picker's place on the screen: the chosen car's top-left corner.
    enum { CAR_X = 288, CAR_Y = 360 };

    ~CTrainingGameCarSelect() override;
    DWORD OnInitialise(void* pParam, DWORD dwParam) override;
    DWORD OnFinish() override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    // One frame's menu input (0x8000: no pad), then the picker's slide.
    void UpdateWithInput(unsigned pad);

    CCarSelectUI* m_pCarSelector = nullptr;
    IFrontend* m_pMenu = nullptr;
    int m_vehicleStore = -1;

    static SCompiledTsdHeader* m_pSpriteTSC;
    static bool m_bCancel;
};

// The texture set's name of a game-drawn project: "<dir>GRAPHICS\\<base>.TSC" from "<dir><base>.FEP".
void TrainingCarSpriteSetName(const char* pszProject, char* pszOut, unsigned uSize);
IFrontend* InitaliseTrainingCarSelectMenu(const char* pszProject, SCompiledTsdHeader*& pSpriteSet);
void TrainingCarDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo);
// Draws a game-drawn project's sprite with its picture's material from pSet; nothing without a
// set or for a picture past it.
void DrawMenuSpriteFromSet(const SCompiledTsdHeader* pSet, FE_SPRITE* pSprite, externalTextureInfo* pInfo);
// The picker's slot of a project item (38-73, 93), or -1.
int TrainingCarSlotOfItem(unsigned short item);
void TrainingCarMessageHandler(unsigned short message, unsigned short item, unsigned short* pData);
