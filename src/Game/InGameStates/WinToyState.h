// CWinToyState, the won-toy gallery: after a stunt that won cars or arena toys, each prize turns
// slowly on a mirroring floor in front of the view, captioned over the in-game front end's "WINN"
// screen. Cross slides the shown prize out toward +x and the next one in from the other side;
// after the last one Cross opens the in-game menu on the screen the gallery was given, and the
// gallery ends with that menu's result. It runs over the in-play state, whose mission, memory
// pool and front end live until it ends.
#pragma once

#include "Game/InGameStates/ScoringState.h"
#include "Actors/Vehicle.h"
#include "Game/WinToy/WinFloorMirror.h"
#include "Mission/PropTable.h"
#include "System/Director/GameState.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

class Car;
class CProp;
class IFrontend;

struct _tagWINTOY_PROP {
    void* pRawData; // the toy's archive block (game heap)
    MAv4 vectScale;
    CProp* pProp;
};

constexpr float gs_fSlideDistance = 13.0f;
constexpr float gs_fWinSpeed = 0.5f;
constexpr float gs_fWinDist = 7.1f;
constexpr float gs_fMirrorPosY = -1.3f;
constexpr float gs_fToySizeLimit = 2.3f;
constexpr float gs_fCarSizeLimit = 3.5f;
constexpr float gs_fDisplaySuspension = 0.073f;
// The caption's middle: centred across the screen, its top on line 88 (the line is 0.8 of the
// font's 18 lines high).
constexpr short gs_iCaptionX = 320, gs_iCaptionY = 96;
constexpr unsigned char gs_ucCaptionCentred = 2;

class CWinToyState : public CNormalState {
    DECLARE_GAMESTATE(CWinToyState, 0x8732B)
public:
    enum State { State_Idle = 0, State_SlideLeft = 1 };
    enum { ITEM_CAR_A = 0, ITEM_CAR_B = 1, ITEM_TOY_A = 2, ITEM_TOY_B = 3, NUM_ITEMS = 4 };

    ~CWinToyState() override;
    DWORD OnFinish() override;
    DWORD OnInitialise(void* pParam, DWORD dwCode) override;
    void OnUpdate() override;
    void OnRender3D(CBasicRenderer* pRenderer) override;
    void OnRender2D(CBasicRenderer* pRenderer) override;
    void OnFocusState(DWORD dwStateLost, DWORD dwParam) override;

    // One update with pad 1 present or not and its menu word.
    void UpdateWithInput(bool bPadPresent, unsigned uPad);
    bool LoadVehicle(VEHICLE_ID id, Car** ppCar);
    void LoadToy(int iIndex, _tagWINTOY_PROP& toy);
    // Deletes the toy's prop and frees its block (after the renderer is done with its textures).
    static void FreeToy(_tagWINTOY_PROP& toy);
    bool ResolveProp(_tagWINTOY_PROP& toy, u32 uBytes);
    void SetInitialItem();
    int GetNextItem() const;
    bool IsItemPresent(int iItem) const;
    void UpdateSlide();
    void OnSlideComplete();
    void UpdateVisibleItem();
    // The item drawn now (the next one from half-way through a slide) and its position.
    int GetVisibleItem() const;
    void GetItemPosition(MAv3& out, int iItem) const;
    void GetVehiclePosition(MAv3& out, Car* pCar) const;
    void GetToyPosition(MAv3& out, const _tagWINTOY_PROP& toy) const;
    static float ComputeXCoordinate(float t) { return gs_fSlideDistance * t * t * (3.0f - 2.0f * t); }
    static float ComputeVehicleDistance(Car*) { return gs_fWinDist; }
    // The caption's alpha for the slide time of a slide (idle: 255).
    static int CaptionAlpha(bool bSliding, float t);
    static const char* Caption(int iItem);
    // Rotation of the shown item and the floor about the vertical axis.
    static MAm3 Turn(float fDegrees);
    // The direct image's matrix of an item at p with a uniform scale, and its mirror in the floor.
    static MAm4 ItemMatrix(const MAm3& rotation, float fScale, const MAv3& p);
    static MAm4 MirrorMatrix(const MAm4& direct);
    void RenderItem(const MAv3& p, int iItem);
    void RenderVehicle(const MAv3& p, Car* pCar);
    void RenderToy(const MAv3& p, _tagWINTOY_PROP& toy);
    void RenderFloor(float z);

    int m_iOldFrames = 1;
    bool m_bOldShadows = false;
    State m_State = State_Idle;
    BOOL m_bSliding = 0;
    float m_fSlideStep = 1.0f / 55.0f;
    float m_fSlideTime = 0.0f;
    float m_fVehicleRotation = 0.0f;
    int m_iPosition = 0;
    Car* m_pCarA = nullptr;
    Car* m_pCarB = nullptr;
    const char* m_pszMenuName = "Endg";
    DWORD m_dwExitResult = 0;
    HOBJECT m_hOldCamera = nullptr;
    _tagWINTOY_PROP m_ToyProp[2] = {};
    // The floor drawn under the prize, blended over its reflection while the gallery runs.
    CWinFloorMirror m_FloorMirror;

private:
    void FreeItems();
};
