/*
 * Shows won cars and toys one after another. OnInitialise loads the models named in the shared
 * won-toy info and saves the shadow, frame count and camera settings it changes; OnFinish puts
 * those back and frees the models. In between, each update with a pad advances either the turn or
 * the slide, and the drawing code derives the item, its place and its caption from the slot
 * position, the state and the slide time. The info must keep its values until OnFinish, because
 * the search for the next item reads it and not the loaded models.
 */
#include "Game/InGameStates/WinToyState.h"

#include <cmath>
#include <cstdio>

#include "Actors/Car.h"
#include "Actors/Wheel.h"
#include "Game/GameInitialisation.h"
#include "Game/GameStateSound.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/BasicGameState.h"
#include "Game/WinToy/ToyArchive.h"
#include "Game/WinToy/WinToyCars.h"
#include "Mission/Prop.h"
#include "Renderer/CompiledTextureSet.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/Shadow.h"
#include "Sfx/SfxDriver.h"
#include "System/File.h"
#include "System/Heap/Heap.h"
#include "System/Input.h"
#include "System/System.h"
#include "felib/Source/IFrontend.h"
#include "hw/memory.h"
#include "hw/trace.h"

IMPLEMENT_GAMESTATE(CWinToyState)

namespace {

// The archive reader's callback: it seeks before each read, so blocks can be asked for in any
// order. A short read counts as a failure, since the rest of the buffer would hold no file data.
BOOL ReadFromFile(void* pUser, u32 uOffset, void* pData, u32 uBytes) {
    CFile* pFile = static_cast<CFile*>(pUser);
    pFile->MoveTo(uOffset);
    return pFile->Read(pData, uBytes) == uBytes;
}

// A uniform scale that brings a bounding radius down to the limit; 1 for smaller things.
float FitScale(float fRadius, float fLimit) { return fRadius > fLimit ? fLimit / fRadius : 1.0f; }

} // namespace

void CWinToyState::FreeToy(_tagWINTOY_PROP& toy) {
    // The prop was built on a record resolved from the raw block, so it goes before the block
    // does.
    if (toy.pProp) {
        toy.pProp->Destroy();
        delete toy.pProp;
    }
    if (toy.pRawData) {
        // Nothing the renderer still sends may read the block's textures once it is freed. Only
        // a relocated table has a record (its own set or the table's shared one); a refused
        // block was never drawn.
        if (_tagPROP* pRecord = PropTableGetProp(static_cast<_tagPROPTABLE*>(toy.pRawData), 0))
            if (pRecord->pTextures.get()) releaseTscFromRenderer(pRecord->pTextures.get());
        HeapFree(toy.pRawData);
    }
    // Back to the empty state, so that a second call finds nothing to free.
    toy.pProp = nullptr;
    toy.pRawData = nullptr;
    toy.vectScale = MAv4(1.0f, 1.0f, 1.0f, 0.0f);
}

// Frees nothing itself: the models, the floor and the saved settings are dealt with in OnFinish,
// which has to run before the state is deleted.
CWinToyState::~CWinToyState() = default;

DWORD CWinToyState::OnInitialise(void* pParam, DWORD) {
    // The pointer is kept, not the text, and is read again when the last prize is dismissed, so
    // the caller's string has to outlive the gallery.
    m_pszMenuName = pParam ? static_cast<const char*>(pParam) : "Endg";
    m_bOldShadows = enableShadows;
    enableShadows = false;
    m_iOldFrames = renderer_m().numberFrames;
    renderer_m().numberFrames = 1;
    m_hOldCamera = g_pSystem->GetCamera();
    m_dwExitResult = 0;

    _tagWINTOY_INFO* pInfo = GetWinToyInfo();
    m_pCarA = m_pCarB = nullptr;
    // Emptied before the loads: a toy that fails to load keeps a null prop, which the update,
    // drawing and freeing code tests for.
    for (_tagWINTOY_PROP& toy : m_ToyProp) toy = {nullptr, MAv4(1.0f, 1.0f, 1.0f, 0.0f), nullptr};
    if (pInfo->iVehicleA != -1) LoadVehicle(WinToyCarVehicle(pInfo->iVehicleA), &m_pCarA);
    if (pInfo->iVehicleB != -1) LoadVehicle(WinToyCarVehicle(pInfo->iVehicleB), &m_pCarB);

    // The gallery draws the effects of the play it was opened over, made ready afresh.
    CBasicGameState::InitialiseSfx();
    // The index list has to be built before the lookup in the loop below.
    BuildToyIndexList();
    // These point into the info record itself, so the translated toy number is written back there.
    // An index from 0 to NUM_TOY_INDICES - 1 is replaced by its list entry, a larger one is used
    // as it stands, and -1 means no toy was won.
    int* apToy[2] = {&pInfo->iToyA, &pInfo->iToyB};
    for (int i = 0; i < 2; ++i) {
        int& id = *apToy[i];
        if (id >= 0 && id < NUM_TOY_INDICES) id = gs_ToyIndexList[id];
        if (id != -1) LoadToy(id, m_ToyProp[i]);
    }

    SetInitialItem();
    m_FloorMirror.Hold(GetWinFloorModel());
    g_pSystem->SetCamera(nullptr);
    m_fSlideStep = 1.0f / 55.0f;
    m_fVehicleRotation = 0.0f;
    m_fSlideTime = 0.0f;
    m_State = State_Idle;
    if (IFrontend* pFrontend = CBasicGameState::m_pFrontendInterface) pFrontend->SetScreen(const_cast<char*>("WINN"), true, false, true);
    return 1;
}

bool CWinToyState::LoadVehicle(VEHICLE_ID id, Car** ppCar) {
    Car* pCar = new Car;
    if (!pCar->CreateGeometryOnly(id)) {
        std::printf("CWinToyState: vehicle %u has no display model\n", static_cast<unsigned>(id));
        pCar->DeleteGeometricVehicle();
        delete pCar;
        *ppCar = nullptr;
        return false;
    }
    for (int i = 0; i < pCar->GetWheelCount(); ++i)
        if (Wheel* pWheel = pCar->GetWheel(i)) pWheel->susCompression = gs_fDisplaySuspension;
    // A bounding radius of 7 against the limit of 3.5 gives a scale of 0.5; a radius of 2 keeps
    // scale 1. Small cars are not enlarged.
    const float s = FitScale(pCar->GetVehicle()->boundingSphere[3], gs_fCarSizeLimit);
    pCar->m_vectScale = MAv4(s, s, s, 0.0f);
    *ppCar = pCar;
    return true;
}

void CWinToyState::LoadToy(int iIndex, _tagWINTOY_PROP& toy) {
    CFile file;
    if (!file.Open(TOYARCHIVE_FILE, CFILE_READ)) {
        std::printf("CWinToyState: %s is missing: toy %d has no model\n", TOYARCHIVE_FILE, iIndex);
        return;
    }
    const ToyArchiveReader reader{&file, file.GetLength(), &ReadFromFile};
    u32 uBytes = 0;
    // The block is read whole into memory, so the file can be closed before the model is resolved
    // from it. If the resolve fails the block still belongs to the toy, and FreeToy releases it at
    // the end.
    const BOOL bRead = ToyArchiveReadBlock(reader, iIndex, &toy.pRawData, &uBytes);
    file.Close();
    if (!bRead || !ResolveProp(toy, uBytes)) {
        std::printf("CWinToyState: %s: %s: toy %d has no model\n", TOYARCHIVE_FILE, ToyArchiveLastError(), iIndex);
        return;
    }
}

bool CWinToyState::ResolveProp(_tagWINTOY_PROP& toy, u32 uBytes) {
    _tagPROP* pRecord = ToyBlockResolve(toy.pRawData, uBytes);
    if (!pRecord) return false;
    toy.pProp = new CProp;
    if (!toy.pProp->CreateGeometryOnly(pRecord)) {
        std::printf("CWinToyState: a toy's model could not be built\n");
        toy.pProp->Destroy();
        delete toy.pProp;
        toy.pProp = nullptr;
        return false;
    }
    const float s = FitScale(pRecord->fBoundingSphere[3], gs_fToySizeLimit);
    toy.vectScale = MAv4(s, s, s, 0.0f);
    return true;
}

// Answers from the won-toy info, not from the models. A prize whose model failed to load therefore
// still gets its turn and its caption, with nothing standing on the floor.
bool CWinToyState::IsItemPresent(int iItem) const {
    const _tagWINTOY_INFO* pInfo = GetWinToyInfo();
    switch (iItem) {
    case ITEM_CAR_A: return pInfo->iVehicleA != -1;
    case ITEM_CAR_B: return pInfo->iVehicleB != -1;
    case ITEM_TOY_A: return pInfo->iToyA != -1;
    case ITEM_TOY_B: return pInfo->iToyB != -1;
    default: return false;
    }
}

void CWinToyState::SetInitialItem() {
    // The fallback when the info names no prize at all; the first slot present replaces it.
    m_iPosition = ITEM_TOY_B;
    for (int i = 0; i < NUM_ITEMS; ++i)
        if (IsItemPresent(i)) {
            m_iPosition = i;
            return;
        }
}

// Searches the other three slots in order, wrapping after toy B. With car A and toy A won,
// position 0 gives 2 and position 2 wraps to 0. With a single prize the search finds nothing and
// returns the current position.
int CWinToyState::GetNextItem() const {
    for (int step = 1; step < NUM_ITEMS; ++step) {
        const int i = (m_iPosition + step) % NUM_ITEMS;
        if (IsItemPresent(i)) return i;
    }
    return m_iPosition;
}

void CWinToyState::OnUpdate() {
    CInput* pInput = GetInput();
    const bool bPad = pInput && pInput->IsPresent(PST_PAD1);
    UpdateWithInput(bPad, bPad ? GetMenuInput(PST_PAD1) : 0);
    UpdateSfx();
    // The score screen's end stopped the stunt's tune; the prizes are shown to it again (the
    // stunt's state below still holds its music), looping by restart as in play.
    CGameStateSound::LoopPlayingMusic();
}

void CWinToyState::UpdateWithInput(bool bPadPresent, unsigned uPad) {
    IFrontend* pFrontend = CBasicGameState::m_pFrontendInterface;
    // Without a pad the turn and the slide stand still where they are, and the front end is told
    // through its input word instead.
    if (!bPadPresent) {
        if (pFrontend) pFrontend->HandleUserInput(0x8000);
        return;
    }
    UpdateSlide();
    UpdateVisibleItem();
    // Presses during a slide are ignored, so one slide is finished before another can start.
    if (m_State == State_Idle && (uPad & MENU_SELECT)) {
        // A next item at or before the current one means the search wrapped or found no other, so
        // the last prize has been seen.
        if (GetNextItem() <= m_iPosition) {
            hw::trace::Report("won-toy gallery: the end menu after item %d\n", m_iPosition);
            SCompiledTsdHeader* pSprites = CBasicGameState::m_pSpriteTSC;
            SetGameState(GS_CInGameMenuState, pFrontend, pSprites ? hw::ToGuest(pSprites) : 0);
            if (pFrontend) pFrontend->SetScreen(const_cast<char*>(m_pszMenuName), true, false, false);
        } else {
            hw::trace::Report("won-toy gallery: item %d slides out for item %d\n", m_iPosition, GetNextItem());
            m_State = State_SlideLeft;
        }
    }
    if (pFrontend) pFrontend->HandleUserInput(0);
}

// Either turns or slides, not both: the angle holds during a slide, and the next prize comes in at
// the angle the last one left with. Half a degree an update makes a full turn in 720 updates; a
// slide takes about 55.
void CWinToyState::UpdateSlide() {
    if (m_State == State_Idle) {
        m_fVehicleRotation = std::fmod(m_fVehicleRotation + gs_fWinSpeed, 360.0f);
        return;
    }
    m_fSlideTime += m_fSlideStep;
    if (m_fSlideTime > 1.0f) OnSlideComplete();
}

void CWinToyState::OnSlideComplete() {
    m_iPosition = GetNextItem();
    m_State = State_Idle;
    m_fSlideTime = 0.0f;
}

int CWinToyState::GetVisibleItem() const {
    return m_State == State_SlideLeft && m_fSlideTime >= 0.5f ? GetNextItem() : m_iPosition;
}

MAm3 CWinToyState::Turn(float fDegrees) {
    const float a = fDegrees * (3.14159265f / 180.0f);
    const float c = std::cos(a), s = std::sin(a);
    return MAm3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

void CWinToyState::UpdateVisibleItem() {
    const int iItem = GetVisibleItem();
    // Cars need no update here, as their matrix is built when they are drawn. Toys also pass their
    // place and turn to the prop.
    if (iItem < ITEM_TOY_A) return;
    _tagWINTOY_PROP& toy = m_ToyProp[iItem - ITEM_TOY_A];
    if (!toy.pProp) return;
    MAv3 p;
    GetItemPosition(p, iItem);
    toy.pProp->GeometryUpdate(MAv4(p[0], p[1], p[2], 1.0f), Turn(m_fVehicleRotation));
}

void CWinToyState::GetItemPosition(MAv3& out, int iItem) const {
    if (iItem <= ITEM_CAR_B)
        GetVehiclePosition(out, iItem == ITEM_CAR_A ? m_pCarA : m_pCarB);
    else
        GetToyPosition(out, m_ToyProp[iItem - ITEM_TOY_A]);
    // x eases from 0 to 13 over the slide, and 13 is taken off from half-way. At time 0.5 the old
    // item has reached 6.5 and the new one appears at -6.5, then runs to 0 at time 1.
    if (m_State == State_SlideLeft) {
        out[0] = ComputeXCoordinate(m_fSlideTime);
        if (m_fSlideTime >= 0.5f) out[0] -= gs_fSlideDistance;
    }
}

// The height returned is that of the first wheel's lowest point in the car's own space, scaled.
// ItemMatrix subtracts it from the floor's height: a contact at -0.6 with scale 0.5 gives -0.3,
// the car's origin lands at -1.0, and the tyre touches at -1.3.
void CWinToyState::GetVehiclePosition(MAv3& out, Car* pCar) const {
    out = MAv3(0.0f, 0.0f, ComputeVehicleDistance(pCar));
    Wheel* pWheel = pCar ? pCar->GetWheel(0) : nullptr;
    if (!pWheel) return;
    MAm4 M = MAm4::CreateIdentity();
    pWheel->Transform(M);
    const MAv3 contact = M * MAv3(0.0f, 0.0f, -pWheel->GetDistanceFromCentreToBase());
    out[1] = contact[1] * pCar->m_vectScale[1];
}

void CWinToyState::GetToyPosition(MAv3& out, const _tagWINTOY_PROP&) const { out = MAv3(0.0f, 0.0f, gs_fWinDist); }

// Fades out over the first half and in over the second: 127 at time 0.25, 0 at 0.5, 127 at 0.75.
// The words change at 0.5, exactly where they are invisible.
int CWinToyState::CaptionAlpha(bool bSliding, float t) {
    if (!bSliding) return 255;
    return t < 0.5f ? static_cast<int>((1.0f - 2.0f * t) * 255.0f) : static_cast<int>((2.0f * t - 1.0f) * 255.0f);
}

const char* CWinToyState::Caption(int iItem) { return iItem <= ITEM_CAR_B ? " a new car" : " a new arena toy"; }

MAm4 CWinToyState::ItemMatrix(const MAm3& rotation, float fScale, const MAv3& p) {
    MAm4 M(rotation * fScale, MAv4(p[0], gs_fMirrorPosY - p[1], p[2], 1.0f));
    return M;
}

MAm4 CWinToyState::MirrorMatrix(const MAm4& direct) {
    // Up to the floor, y turned over, back down: y' = 2 x -1.3 - y.
    MAm4 reflect = MAm4::CreateIdentity();
    reflect[1] = MAv4(0.0f, -1.0f, 0.0f, 0.0f);
    reflect[3] = MAv4(0.0f, 2.0f * gs_fMirrorPosY, 0.0f, 1.0f);
    // The reflection is applied after the item's own placement, so it works on world heights: a
    // point at -0.7 goes to -1.9, both 0.6 from the floor.
    return reflect * direct;
}

void CWinToyState::OnRender3D(CBasicRenderer*) {
    clearFrameBuffer();
    const int iItem = GetVisibleItem();
    MAv3 p;
    GetItemPosition(p, iItem);
    RenderItem(p, iItem);
    // The floor takes the item's depth but not its x, so it stays in place while the prizes slide
    // across it.
    RenderFloor(p[2]);
    RenderSfx();
}

void CWinToyState::RenderItem(const MAv3& p, int iItem) {
    if (iItem <= ITEM_CAR_B)
        RenderVehicle(p, iItem == ITEM_CAR_A ? m_pCarA : m_pCarB);
    else
        RenderToy(p, m_ToyProp[iItem - ITEM_TOY_A]);
}

void CWinToyState::RenderVehicle(const MAv3& p, Car* pCar) {
    if (!pCar || !pCar->GetParts()) return;
    // A car's scale goes into the matrix, whereas RenderToy builds its matrix with scale 1 and
    // hands the toy's scale over separately. Putting it in both places would shrink a large toy
    // twice.
    const MAm4 direct = ItemMatrix(Turn(m_fVehicleRotation), pCar->m_vectScale[0], p);
    pCar->instance.closestZ = 0.0f;
    pCar->instance.clip = true;
    for (MAm4 M : {direct, MirrorMatrix(direct)}) pCar->GetParts()->Render(*pCar, M, 0);
}

void CWinToyState::RenderToy(const MAv3& p, _tagWINTOY_PROP& toy) {
    if (!toy.pProp) return;
    const MAm4 direct = ItemMatrix(Turn(m_fVehicleRotation), 1.0f, p);
    toy.pProp->OnRender(&direct, &toy.vectScale);
    const MAm4 mirror = MirrorMatrix(direct);
    toy.pProp->OnRender(&mirror, &toy.vectScale);
}

void CWinToyState::RenderFloor(float z) {
    RendererModel* pFloor = m_FloorMirror.GetFloor();
    if (!pFloor) return;
    static MAm4 s_floor;
    static MAv4 s_scale;
    // The renderer reads the instance's matrix and scale when the frame is sent.
    s_floor = MAm4(Turn(m_fVehicleRotation), MAv4(0.0f, gs_fMirrorPosY, z, 1.0f));
    s_scale = MAv4(1.0f, 1.0f, 1.0f, 1.0f);
    const NormalInstanceData data{&s_floor, &s_scale, 0.0f, 1};
    addNormalInstance_renderer(pFloor, &data);
}

void CWinToyState::OnRender2D(CBasicRenderer*) {
    IFrontend* pFrontend = CBasicGameState::m_pFrontendInterface;
    if (!pFrontend) return;
    pFrontend->DrawScene();
    // Drawing the scene can be done with another state on top, such as the end menu; the caption
    // is left out then.
    if (g_pCurrentState != this) return;
    const bool bSliding = m_State == State_SlideLeft;
    const int iAlpha = CaptionAlpha(bSliding, m_fSlideTime);
    // Centred on the words the player reads: the caption's leading space would push them right.
    const char* pszCaption = Caption(GetVisibleItem());
    while (*pszCaption == ' ') ++pszCaption;
    pFrontend->DrawString(pszCaption, gs_iCaptionX, gs_iCaptionY, 0, 1.0f, 0.8f, 255, 255, 255,
                          static_cast<unsigned char>(iAlpha), gs_ucCaptionCentred);
}

// Whichever state ends above the gallery, its result is kept and the gallery asks to be removed;
// OnFinish passes the result on.
void CWinToyState::OnFocusState(DWORD, DWORD dwParam) {
    m_dwExitResult = dwParam;
    g_bRemoveGameState = 1;
}

void CWinToyState::FreeItems() {
    if (m_pCarA || m_pCarB) {
        // The frames in flight may still draw the cars' parts.
        startFrame_renderer();
        startFrame_renderer();
    }
    for (Car** ppCar : {&m_pCarA, &m_pCarB}) {
        if (!*ppCar) continue;
        (*ppCar)->DeleteGeometricVehicle();
        delete *ppCar;
        *ppCar = nullptr;
    }
    for (_tagWINTOY_PROP& toy : m_ToyProp) FreeToy(toy);
}

DWORD CWinToyState::OnFinish() {
    CBasicGameState::ReleaseSfx();
    renderer_m().numberFrames = m_iOldFrames;
    enableShadows = m_bOldShadows;
    FreeItems();
    m_FloorMirror.Release();
    // Cleared last of the prize data, so the translated toy numbers are not taken for list indices
    // by a later gallery.
    ResetWinToyInfo();
    g_pSystem->SetCamera(m_hOldCamera);
    return m_dwExitResult;
}
