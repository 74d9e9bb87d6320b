// The mission's run time: the object records, the start, update and drawing of a stunt, and its
// end in success or failure.
#include "Mission/Mission.h"

#include <cstring>

#include "Animation/Skin.h"
#include "Game/Arena/ArenaGames.h"
#include "Frontend/UserOptions.h"
#include "Mission/Base.h"
#include "Mission/CmdTarget.h"
#include "Mission/HandleApi.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectWorld.h"
#include "Mission/PropSeams.h"
#include "Mission/PropStreamIn.h"
#include "Level/LodTree.h"
#include "Renderer/BasicRenderer.h"
#include "Renderer/FrontEnd.h"
#include "Renderer/MaterialGroup.h"
#include "Renderer/Renderer.h"
#include "System/FontManager.h"
#include "System/OverlayTexture.h"
#include "System/Director/GameState.h"
#include "System/Input.h"
#include "System/InputStream.h"
#include "System/System.h"
#include "hw/trace.h"

// Static, so one table serves the class; the constructor sets each entry to -1 throughout.
_tagARENA_TOY CMission::m_ArenaToys[CMission::MAX_ARENA_TOYS];

CMission::CMission()
    : m_hPlayer(nullptr), m_bRecording(1), m_hChaseCar(nullptr), m_bReplayOutOfMemory(0), m_pInstanceHandles(nullptr),
      m_nInstanceHandles(0), m_nInputStreams(0), m_pInputStreams(nullptr), m_nActors(0) {
    ClearActors();
    for (_tagARENA_TOY& t : m_ArenaToys) t = {-1, -1, -1};
    // The replay stream works over m_ReplayBuffer, a member, so the storage lasts as long as the
    // mission.
    m_RecordedReplay.Open(m_ReplayBuffer, sizeof m_ReplayBuffer);
}

CMission::~CMission() {
    // At exit the handle table may already be gone: give back only the mission's own objects.
    delete m_pMissionSounds;
    delete m_pMemPool;
    // The global is cleared only if it names this mission's pool; a different pool stays in place.
    // The deleted pointer is compared here, never followed.
    if (g_pMemPool == m_pMemPool) g_pMemPool = nullptr;
    delete m_pSkins;
}

// The mission is built on the first call and destroyed at program exit, which is when its
// destructor runs.
CMission* CMission::GetInstance() {
    static CMission s_Mission;
    return &s_Mission;
}

// A film without an entry gives -1, so callers must tell that from a real count.
int CMission::GetMovieSlotCount(eFilms eFilm) {
    switch (eFilm) {
    case LONDON_FILM: return 6;
    case LOUISIANA_FILM:
    case EGYPT_FILM: return 5;
    case BANGKOK_FILM:
    case SWITZ_FILM:
    case MONACO_FILM: return 4;
    default: return -1;
    }
}

// ---- Object records -----------------------------------------------------------------------------

void CMission::ClearActors() {
    // Zeroing leaves two fields unfit for use: a zero matrix would collapse a model, and model
    // index 0 would count as a model, since OnRender3D treats only -1 as none. Nothing is released
    // here, so the objects and physics must already be gone.
    std::memset(static_cast<void*>(m_Actors), 0, sizeof m_Actors);
    for (_tagOBJECT& o : m_Actors) {
        o.matOrientation.setId();
        o.vectPosition = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
        o.iModelIndex = -1;
    }
    m_nActors = 0;
}

// Hands out records strictly in order and returns null once MAX_ACTORS have been given. Only the
// orientation is set here; the other fields rely on ClearActors having prepared the table.
_tagOBJECT* CMission::AllocateActor() {
    if (m_nActors >= MAX_ACTORS) return nullptr;
    _tagOBJECT* pObject = &m_Actors[m_nActors++];
    pObject->matOrientation.setId();
    return pObject;
}

void CMission::ReleaseActor(_tagOBJECT* pObject) {
    if (!pObject) return;
    if (pObject->pPhysicsObject) {
        ObjectPhysics& ph = GetObjectPhysics();
        // The physics object is killed while the record still holds its pointer, which is cleared
        // further down. Kill is a replaceable function and may be unset.
        if (ph.Kill) ph.Kill(reinterpret_cast<OBobject*>(pObject->pPhysicsObject));
    }
    std::memset(&pObject->matOrientation, 0, sizeof pObject->matOrientation);
    pObject->vectPosition = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
    pObject->iModelIndex = -1;
    pObject->uFlags = 0;
    pObject->uFrameReference = 0;
    pObject->pPhysicsObject = nullptr;
    // The null handle marks the record as vacant. m_nActors is not changed here, so loops up to it
    // still reach the later records and pass over this one by its hObject.
    pObject->hObject = nullptr;
    // The count falls, but the records stay in table order: a released one is not handed out again.
}

// Changes the drawing flag alone, on records with a live handle; physics is left as it is, unlike
// in ActivateActorSet.
void CMission::ActivateAllActors() {
    for (int i = 0; i < m_nActors; ++i)
        if (m_Actors[i].hObject) m_Actors[i].uFlags &= ~OF_SUPPRESSRENDERING;
}

void CMission::DeactivateAllActors() {
    for (int i = 0; i < m_nActors; ++i)
        if (m_Actors[i].hObject) m_Actors[i].uFlags |= OF_SUPPRESSRENDERING;
}

void CMission::ActivateActorSet(int i) {
    const _tagACTOR_SET* pSet = GetActorSet(i);
    if (!pSet) return;
    // The member list lies in memory directly behind the set's header, nActors instance numbers of
    // 32 bits each.
    const s32* pMembers = reinterpret_cast<const s32*>(pSet + 1);
    for (int k = 0; k < pSet->nActors; ++k) {
        const HOBJECT h = ResolveInstance(pMembers[k]);
        if (!h) continue;
        RemoveObjectFlags(h, OF_SUPPRESSRENDERING);
        _tagCREATE_ARGS args{0, 1};
        // The cast is unchecked, so every actor in a set must be of a class derived from CBase.
        if (CCmdTarget* p = __GetClassPointer(h)) static_cast<CBase*>(p)->OnCreatePhysics(&args);
    }
}

// The mirror of ActivateActorSet: members are hidden and told to delete their physics, but their
// objects and records stay, so the set can be activated again.
void CMission::DeactivateActorSet(int i) {
    const _tagACTOR_SET* pSet = GetActorSet(i);
    if (!pSet) return;
    const s32* pMembers = reinterpret_cast<const s32*>(pSet + 1);
    for (int k = 0; k < pSet->nActors; ++k) {
        const HOBJECT h = ResolveInstance(pMembers[k]);
        if (!h) continue;
        AddObjectFlags(h, OF_SUPPRESSRENDERING);
        _tagDELETE_ARGS args{0, 1};
        if (CCmdTarget* p = __GetClassPointer(h)) static_cast<CBase*>(p)->OnDeletePhysics(&args);
    }
}

// ---- Start and reset ----------------------------------------------------------------------------

void CMission::Reset() {
    hw::trace::Record("CMission::Reset");
    saResetArenaGames();
    if (g_pSystem) {
        g_pSystem->m_GameWorld.SetVisibleZones(~0u);
        // The world stays inactive through the whole rebuild; Begin activates it again.
        g_pSystem->m_GameWorld.Activate(0);
    }
    m_iSuccess = 0;
    m_uSuccessTimer = 0;
    m_bReplayOutOfMemory = 0;
    // The digit overlay and the damage bar's materials are taken again from the overlays now
    // loaded.
    m_Numerics.Create(MAT_OVERLAYS, NUMERICS_MATERIAL);
    // Null makes RenderDamageBar look both materials up at its next draw, so no pointer into the
    // old overlays survives.
    m_pFullDamage = m_pEmptyDamage = nullptr;
    m_ScoreBar.Initialize(m_pScoreEntries, m_iScoreBlocks);
    m_TaskManager.Reset();
    DestroyInputStreams();
    DisableLogicNodes();
    // ClearActors wipes handles and physics pointers without releasing them, so it must follow
    // DeleteAll. The chase car and player handles are dropped next; a null m_hPlayer also keeps
    // the damage bar from drawing.
    DeleteAll();
    ClearActors();
    m_hChaseCar = nullptr;
    m_hPlayer = nullptr;
    m_iStrings = 0;
}

void CMission::Initialize(unsigned bRecording) {
    hw::trace::Record("CMission::Initialize");
    m_bStuntOver = 0;
    // With no mission loaded only the recording flag is kept, and nothing is reset or created.
    if (!m_bLoaded) {
        m_bRecording = bRecording ? 1 : 0;
        return;
    }
    Reset();
    // Every run of the stunt, its replay too, draws the same values for what feeds the world (the
    // spin of debris and parts): a replay of pads alone then reproduces its run. (maRand is drawn
    // by cameras only, which move nothing of the world.)
    GameSrand(RUN_RANDOM_SEED);
    // Each retry of a recording run plays the next recording variant.
    if (m_bRecordedRun) m_iReplayIndex = ++m_nActualReplayIndex;
    if (!IsTrailer()) {
        m_bRecording = bRecording ? 1 : 0;
        m_bRecordedRun = m_bRecording;
        CreateAllActors();
        CreateAllNodes();
    } else {
        InitializeTrailer();
    }
    // A setting of 0 means not given and takes the default: scale 1, shadows 6500, pedestrians
    // 100, drawing 6500.
    m_fLodScale = m_Settings.fLodDistance != 0.0f ? m_Settings.fLodDistance : 1.0f;
    m_fShadowDistance = m_Settings.i16ShadowDistance ? static_cast<float>(m_Settings.i16ShadowDistance) : 6500.0f;
    m_fPedestrianDistance =
        m_Settings.i16PedestrianDistance ? static_cast<float>(m_Settings.i16PedestrianDistance) : 100.0f;
    m_fDrawDistance = m_Settings.fRendererDrawDistance != 0.0f ? m_Settings.fRendererDrawDistance : 6500.0f;
    // The renderer draws by them: the level's models and shadows and the characters. The draw
    // distance goes last, so it also bounds the other two.
    measureScale_g = m_fLodScale;
    setShadowDrawDistance(m_fShadowDistance);
    setPedDrawDistance(m_fPedestrianDistance);
    setDrawDistance(m_fDrawDistance);
    if (m_pMissionSounds && !IsTrailer()) m_pMissionSounds->LoadRandomDirector();
}

// Expects Initialize to have built the actors and nodes. The world is activated and the properties
// are sent before MSG_INITIALUPDATE, so handlers of that message run with both done. A trailer
// gets no time limit here and starts its own sequence last.
void CMission::Begin() {
    hw::trace::Record("CMission::Begin");
    m_Speedo.ResetNeedle();
    if (!IsTrailer()) {
        GetCountdown()->Reset();
        m_Timer.Reset();
        m_Timer.SetTimeLimitSecs(static_cast<float>(m_Settings.iTimeLimit));
        m_Timer.Start();
    }
    if (g_pSystem) g_pSystem->m_GameWorld.Activate(1);
    SendProperties();
    Broadcast(MSG_INITIALUPDATE, nullptr, 0);
    if (IsTrailer()) BeginTrailer();
}

// The game frame is counted by the play states; here only trailer clips begin and end.
void CMission::InternalUpdate() {
    hw::trace::Record("CMission::InternalUpdate");
    UpdateTrailerClip();
}

// ---- The frame ----------------------------------------------------------------------------------

int CMission::OnUpdate() {
    hw::trace::Record("CMission::OnUpdate");
    // The start node is enabled on the one frame whose number equals the margin; a negative index
    // means there is none. This stands ahead of the trailer test, so an inactive trailer still
    // gets it.
    if (m_iStartNode >= 0 && CBase::GetGameFrame() == static_cast<u32>(GetInitialFrameMargin()))
        SendMessage(ResolveNode(m_iStartNode), MSG_ENABLE);
    if (IsTrailer() && !m_bTrailerActive) return 0;
    m_Timer.OnUpdate();
    GetCountdown()->OnUpdate();
    // The text list is rebuilt every update. It is emptied before the objects and nodes run, so
    // that what they add lasts until the next update.
    m_iStrings = 0;
    m_Speedo.OnUpdate();
    m_ScoreBar.OnUpdate();
    m_TaskManager.OnUpdate();
    if (CBasicRenderer* pRenderer = CBase::GetRenderer()) pRenderer->OnUpdate();
    for (int i = 0; i < m_nActors; ++i) {
        _tagOBJECT& o = m_Actors[i];
        if (o.hObject && !(o.uFlags & OF_INACTIVE)) SendMessage(o.hObject, MSG_UPDATE, nullptr, 0);
    }
    if (m_iSuccess != 0) {
        // The delay counts down to 0; the update that finds it at 0 ends the stunt.
        if (m_uSuccessTimer-- == 0) {
            EnableReplays(0);
            m_bStuntOver = 1;
            // The clip still recording ends with the stunt and is kept; no other begins after it.
            EndRecordedClip(0);
            m_bBeginTrailerClip = m_bEndTrailerClip = 0;
            hw::trace::Record("CMission::StuntOver");
            return 1;
        }
    }
    for (int i = 0; i < m_nLogicNodes; ++i) {
        const HOBJECT h = ResolveNode(i);
        // The enabled state is asked for each node in turn, so a change made by an earlier node in
        // this pass already counts for the later ones.
        if (h && IsLogicNodeEnabled(h)) SendMessage(h, MSG_UPDATE, nullptr, 0);
    }
    // A limit of 0 frames means no limit. Since this runs after the nodes and needs m_iSuccess to
    // be 0, a stunt completed in the very frame the time runs out still counts as a success.
    if (m_Timer.GetTimeLimitFrames() != 0 && m_iSuccess == 0 && m_Timer.GetFrameTime() == 0) StuntFailed(3);
    return 0;
}

void CMission::SendPlayerCommand(int iCommand) {
    if (IInputStream* p = GetPlayerInput()) p->OnCommand(iCommand);
}

void CMission::StuntComplete(unsigned uStatus, BOOL bFlag) {
    // The first result stands: once m_iSuccess is 1 or -1, later calls here or to StuntFailed do
    // nothing until Reset.
    if (m_iSuccess != 0) return;
    hw::trace::Record("CMission::StuntComplete");
    DisableLogicNodes();
    GetCountdown()->End();
    Broadcast(MSG_STUNTOVER, nullptr, 1);
    m_iSuccess = 1;
    m_uSuccessTimer = 0;
    m_ScoreBar.OnMissionComplete();
    m_Timer.Stop();
    m_uEndStatus = uStatus;
    // Fly-bys and trailers leave with the timer at 0, so they end without the success delay and
    // without scoring.
    if (IsFlyBy() || IsTrailer()) return;
    m_uSuccessTimer = SUCCESS_DELAY;
    SendPlayerCommand(5);
    if (m_Settings.type == EMS_MT_ArenaGame) {
        saMiniGameSuccess(m_Timer.GetElapsedFrameTime());
        SendPlayerCommand(5);
        return;
    }
    // With bFlag set the score is a fixed 100, even in a replay. Otherwise the real score is sent,
    // and only for a recording run; a replay changes no state.
    if (bFlag)
        SetGameState(STATE_SCORING, nullptr, 100);
    else if (m_bRecording)
        SetGameState(STATE_SCORING, nullptr, static_cast<DWORD>(GetScore()));
}

void CMission::StuntFailed(unsigned uReason) {
    // Trailers cannot fail, and reason 1 counts only while WrongWayLock() holds.
    if (IsTrailer() || (uReason == 1 && !WrongWayLock()) || m_iSuccess != 0) return;
    hw::trace::Record("CMission::StuntFailed");
    Broadcast(MSG_STUNTOVER, nullptr, 0);
    DisableLogicNodes();
    GetCountdown()->End();
    m_Timer.Stop();
    m_iSuccess = -1;
    m_ScoreBar.OnMissionComplete();
    m_uEndStatus = uReason;
    m_uSuccessTimer = FAILURE_DELAY;
    // The prompt depends on the current game state, so it is chosen before SetGameState below can
    // change that.
    PlayFailurePrompt(uReason);
    if (IsFlyBy()) return;
    // The reason travels negated, so reason 3 is sent as -3, stored as 0xFFFFFFFD in the DWORD.
    // That keeps a nonzero reason apart from the 100 sent on success.
    const DWORD dwParam = static_cast<DWORD>(-static_cast<int>(uReason));
    if (m_Settings.type != EMS_MT_ArenaGame) {
        SendPlayerCommand(5);
        if (m_bRecording) SetGameState(STATE_SCORING, nullptr, dwParam);
    } else {
        // An arena game reports its failure to scoring even when the run is not a recording,
        // unlike the branch above.
        SetGameState(STATE_SCORING, nullptr, dwParam);
        saMiniGameFailure();
        SendPlayerCommand(5);
    }
}

void CMission::PlayFailurePrompt(unsigned uReason) {
    const DWORD dwState = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
    // Replays, arena games and missions 22 to 26 fail without a spoken prompt.
    const int id = m_Settings.missionID;
    if (!m_bRecording || dwState == STATE_ARENA_GAME || m_Settings.type == EMS_MT_ArenaGame || (id >= 22 && id <= 26))
        return;
    const int r = static_cast<int>(CBase::GetGameFrame() % 10);
    // After a prompt stored with r at 5 or 6, the reason is dropped and a general prompt is used.
    // This also turns the silent reasons 11 and 12 into spoken ones.
    if (m_iLastPromptR == 5 || m_iLastPromptR == 6) uReason = 0;
    int iPrompt;
    switch (uReason) {
    case 1: iPrompt = 14; break;
    case 2:
    case 3: iPrompt = 15; break;
    case 4:
    case 7: iPrompt = 16; break;
    case 5: iPrompt = 18; break;
    case 6: iPrompt = 17; break;
    case 8: iPrompt = 9; break;
    case 9: iPrompt = 10; break;
    case 13: iPrompt = 19; break;
    case 11:
    case 12: return;
    // General prompts are spread by frame number: r 0 to 3 gives 11, 4 to 6 gives 12, and 7 to 9
    // gives 13. Frame 1234 has r = 4 and so plays 12.
    default: iPrompt = r < 4 ? 11 : r <= 6 ? 12 : 13; break;
    }
    // Stored for specific prompts too, not just general ones; the early returns leave the old
    // value standing.
    m_iLastPromptR = r;
    if (m_pMissionSounds) m_pMissionSounds->PlayGeneralDirectorPrompt(iPrompt);
}

void CMission::PlaySound(const _tagAUDIOCLIP& clip, BOOL bFlag) {
    if (m_pMissionSounds) m_pMissionSounds->play(clip.bankIndex, clip.sampleIndex, bFlag != 0);
}

// ---- Drawing ------------------------------------------------------------------------------------

void CMission::OnRender3D(CBasicRenderer* pRenderer) {
    hw::trace::Record("CMission::OnRender3D");
    if (!pRenderer) return;
    for (int i = 0; i < m_nActors; ++i) {
        _tagOBJECT& o = m_Actors[i];
        if (!o.hObject || (o.uFlags & OF_SUPPRESSRENDERING)) continue;
        pRenderer->LoadIdentity(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
        MAm4 m;
        GetObjectTransform(o.hObject, m);
        // The push and the pop below must stay paired, so no exit may be added between them.
        pRenderer->PushMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
        pRenderer->MultMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD, &m);
        // Sent with the object's matrix in place and before its model, so whatever the object
        // draws itself shares its transform.
        if (o.uFlags & OF_NOTIFYON3DRENDER) SendMessage(o.hObject, 21, pRenderer, 0);
        // Sending a model is the full renderer's operation: a bare renderer draws no models.
        if (o.iModelIndex != -1)
            if (RendererModel* pModel = GetObjectModel(o.iModelIndex))
                if (auto* pFull = dynamic_cast<CRenderer*>(pRenderer)) pFull->SendModel(pModel, 1);
        pRenderer->PopMatrix(CBasicRenderer::TRANSFORM_OBJECTTOWORLD);
    }
    GetCountdown()->OnRender3D();
}

void CMission::OnRender2D(CBasicRenderer* pRenderer) {
    hw::trace::Record("CMission::OnRender2D");
    for (int i = 0; i < m_nActors; ++i) {
        _tagOBJECT& o = m_Actors[i];
        if (o.hObject && !(o.uFlags & OF_SUPPRESSRENDERING) && (o.uFlags & OF_NOTIFYON2DRENDER))
            SendMessage(o.hObject, 20, pRenderer, 0);
    }
    // Objects flagged for 2D drawing are notified even in a trailer. A fly-by gets those and the
    // text lines, but none of the gauges below.
    if (IsTrailer()) return;
    if (OverlaysEnabled()) {
        for (int i = 0; i < m_iStrings; ++i)
            if (const char* pszText = GetString(m_Strings[i].iString))
                DrawText(CPoint(m_Strings[i].x, m_Strings[i].y), pszText);
    }
    if (IsFlyBy()) return;
    RenderDamageBar();
    m_Timer.OnRender();
    m_Speedo.OnRender();
    m_ScoreBar.OnRender2D();
    m_TaskManager.OnRender2D();
    GetCountdown()->OnRender2D();
}

void CMission::RenderDamageBar() {
    if (!m_hPlayer || !OverlaysEnabled()) return;
    // Looked up on first use and then kept; a material that is not found is tried again at each
    // draw, and its part of the bar is left out.
    if (!m_pFullDamage) m_pFullDamage = GetMaterial(MAT_OVERLAYS, DAMAGE_FULL_MATERIAL);
    if (!m_pEmptyDamage) m_pEmptyDamage = GetMaterial(MAT_OVERLAYS, DAMAGE_EMPTY_MATERIAL);
    // A car that does not answer keeps the preset.
    float fDamage = 0.7f;
    SendMessage(m_hPlayer, MSG_QUERYDAMAGE, &fDamage, 0);
    const int iWidth = DamageBarWidth(fDamage);
    // The full part starts at the left edge and the empty part fills the rest, so the two together
    // span DAMAGE_BAR_WIDTH.
    if (m_pFullDamage) DrawSprite(DAMAGE_BAR_X, DAMAGE_BAR_Y, iWidth, DAMAGE_BAR_HEIGHT, m_pFullDamage);
    if (iWidth < DAMAGE_BAR_WIDTH && m_pEmptyDamage)
        DrawSprite(DAMAGE_BAR_X + iWidth, DAMAGE_BAR_Y, DAMAGE_BAR_WIDTH - iWidth, DAMAGE_BAR_HEIGHT, m_pEmptyDamage);
}

// The given position is not used: lines stack from x 50, y 70 in steps of 16, so the third lands
// at y 102. Once MAX_STRINGS are listed, further ones are dropped silently.
void CMission::AddString(int, int, int iString) {
    if (m_iStrings >= MAX_STRINGS) return;
    m_Strings[m_iStrings] = {50, 70 + 16 * m_iStrings, iString};
    ++m_iStrings;
}

int CMission::DamageBarWidth(float fDamage) {
    // A damage outside [0, 1] (or not a number) is drawn as the nearest end of the bar.
    if (!(fDamage >= 0.0f)) fDamage = 0.0f;
    if (fDamage > 1.0f) fDamage = 1.0f;
    // The bar never falls below 24 pixels. A damage of 0 gives 24, the preset 0.7 gives 53 + 24 =
    // 77 after the fraction is cut, and 1 gives 101.
    const int iWidth = static_cast<int>(fDamage * 77.0f) + 24;
    return iWidth > 128 ? 128 : iWidth;
}
