// CMission: the one mission of the running game. It loads a mission file in one asynchronous read
// and relocates it in place (MissionFile.h), creates the actors and logic nodes its records name,
// follows the wires between the nodes, drives every car through its input stream, and runs the
// stunt from its start node to its success or failure.
//
// Design choice: the loaded block is the only copy of the mission's tables. The handle slots of
// instances and nodes inside it hold handle numbers (the handle table's callback data) and each
// stream record's pStream the stream's guest address, so nothing of the block is mirrored on the host.
#pragma once

#include "Mission/MissionFile.h"
#include "Mission/Countdown.h"
#include "Mission/MemPool.h"
#include "Mission/PropStreamIn.h"
#include "Mission/TaskManager.h"
#include "Sound/ee/MissionSound.h"
#include "Mission/ScoreBar.h"
#include "Mission/Speedo.h"
#include "Mission/Timer.h"
#include "Mission/ObjectRecord.h"
#include "System/File.h"
#include "System/IASyncCallback.h"
#include "System/MemoryStream.h"
#include "System/StringTable.h"
#include "System/SystemUtilities.h"
#include "system/ClassInfo.h"
#include "system/Types.h"

class CBasicRenderer;
class CProp;
struct _tagPROP;
struct _tagAUDIOCLIP;
class IInputStream;
class ISerialise;
class CTrailer;

struct _tagARENA_TOY {
    s32 iGeometry;
    s32 iToyType;
    s32 iProp;
};

struct SCompiledTsdHeader;
struct PHcollisionModel;
struct RendererModel;

struct _tagMISSION_STRING {
    s32 x;
    s32 y;
    s32 iString;
};

// The replay stream's 16-byte header; the replay index, level and mission (i32 each) follow it,
// then the recordings.
struct _tagREPLAY_HEADER {
    u32 uIdent;
    u32 uVersion;
    u32 uLength; // bytes after the header
    u32 uPad;
};
static_assert(sizeof(_tagREPLAY_HEADER) == 16);
enum : u32 { REPLAY_IDENT = 0x594C5052 /* "RPLY" */, REPLAY_VERSION = 1 };

struct _tagMISSION_LOADINFO {
    s32 iKind; // 1 stunt, 2 fly-by, 0 nothing pending
};

// The request message 160 carries to an AI path actor: it stores the stream it makes at ppTarget.
struct _tagINPUTCREATE {
    HOBJECT pCar;
    IInputStream** ppTarget;
    s32 type;
};

enum : DWORD {
    MSG_INPUTCREATE = 160,
    MSG_QUERYDAMAGE = 184,
    MSG_QUERYPHYSICS = 186,
};

class CMission : public IASyncCallback {
public:
    enum { MAX_ACTORS = 800, MAX_STRINGS = 10, MAX_ARENA_TOYS = 50, REPLAY_BUFFER_SIZE = 51200 };
    enum : DWORD { STATE_SCORING = 0x17102001, STATE_ARENA_GAME = 0x700000 };
    enum { SUCCESS_DELAY = 150, FAILURE_DELAY = 200 };
    // The seed of the world's draws at the start of every run (the draw's own start-up value).
    enum : u32 { RUN_RANDOM_SEED = 1 };
    // The damage bar: overlay materials, place and size in overlay pixels.
    enum { NUMERICS_MATERIAL = 10, DAMAGE_FULL_MATERIAL = 11, DAMAGE_EMPTY_MATERIAL = 12 };
    enum { DAMAGE_BAR_X = 521, DAMAGE_BAR_Y = 22, DAMAGE_BAR_WIDTH = 128, DAMAGE_BAR_HEIGHT = 64 };

    static CMission* GetInstance();
    // Movie slots of a film (-1 for anything that is not one of the six films).
    static int GetMovieSlotCount(eFilms eFilm);

    void OnASyncEvent(ASYNC_EVENT status, void* pContext) override;
    ~CMission() override;

    // ---- Loading --------------------------------------------------------------------------------
    // "stunts\\" or "flybys\\" and the name; true when the read was started (and at once for a
    // null name, after unloading).
    BOOL LoadMission(const char* pszName);
    BOOL LoadFlyby(const char* pszName);
    // Loads a whole file image already in memory, as the completed read does (tools and tests).
    BOOL LoadImage(const void* pFile, unsigned uSize, int iKind = 1);
    BOOL HasLoaded() const { return m_bLoaded; }
    BOOL IsValid() const { return m_pMission != nullptr; }
    // Why the last load failed ("" when it did not).
    const char* GetLoadRefusal() const { return m_pszRefusal; }
    // The file of the last LoadMission or LoadFlyby ("stunts\\London\\stunt1.mps"); "" for an image.
    const char* GetLoadFile() const { return m_szLoadFile; }
    // A whole-file read is on its way.
    BOOL IsLoading() const { return m_LoadInfo.iKind != 0; }
    void Unload();

    const char* GetString(int i) const { return m_StringTable.GetSubString(i, 0); }
    // Prop record i of the relocated prop table; null without a usable table or out of range.
    const u8* GetProp(int i) const;
    // Prop i of the mission's prop table, relocated on first use; null when the table is refused.
    _tagPROP* GetPropRecord(int i);
    // A prop from the memory pool for an actor; null when the pool is full or creation fails.
    CProp* CreateProp(HOBJECT hOwner, int iProp, const MAv3& position, const MAq& rotation, unsigned uFlags,
                      BOOL bStaticToy);
    const _tagACTOR_SET* GetActorSet(int i) const;
    const _tagTRAILER_CLIP* GetTrailerClip(int iClipID) const;
    int GetNPCVehicleType(int i) const;
    int GetNPCVehicleID(int i) const;
    const u8* GetNonPlayerCar(int iVehicleID) const;
    int GetPlayerVehicleCount() const;
    int GetPlayerVehicleID(int i) const;
    int GetTestVolumeCount() const { return m_nTestVolumes; }
    // The mission's skin bank (no skins when the file has none).
    a_ASSkinBank* GetSkinData();
    // The mission's relocated texture set (null when the file has none); its geometry is drawn with it.
    SCompiledTsdHeader* GetTextures() const { return m_pTextures; }
    // Model 0 of actor object i's collision block; null out of range, for an object that is not a
    // geometry actor (type 1) or one without collision.
    PHcollisionModel* GetCollisionModel(int i) const;
    // The model drawn for actor object i: the intact geometry's first model of a geometry actor
    // (type 1), the inline geometry's of a type-2 object; null otherwise.
    RendererModel* GetObjectModel(int i) const;
    HOBJECT ResolveInstance(int i) const;
    // The file offset as an address in the block (0 for 0 or outside it).
    u8* Relocate(u32 uOffset) const;
    const _tagMISSION_SETTINGS& GetSettings() const { return m_Settings; }
    const _tagTRAILER_INFO& GetTrailerInfo() const { return m_TrailerInfo; }

    // ---- Run time -------------------------------------------------------------------------------
    void Reset();
    void Initialize(unsigned bRecording);
    void Begin();
    void InternalUpdate();
    // Nonzero on the update on which the stunt becomes over.
    int OnUpdate();
    void OnRender3D(CBasicRenderer* pRenderer);
    void OnRender2D(CBasicRenderer* pRenderer);

    BOOL IsStuntOver() const { return m_bStuntOver; }
    // The actors' update before which the stunt becomes over: their last of the stunt.
    BOOL IsLastUpdateOfStunt() const { return m_iSuccess != 0 && m_uSuccessTimer == 0; }
    BOOL IsComplete() const { return m_iSuccess != 0; }
    BOOL IsSuccess() const { return m_iSuccess == 1; }
    BOOL IsFlyBy() const { return m_Settings.type == EMS_MT_FlyThrough; }
    BOOL IsTrailer() const { return m_Settings.type == EMS_MT_Trailer; }
    BOOL IsPlayerSelectable() const {
        return m_Settings.type == EMS_MT_ArenaGame || m_Settings.type == EMS_MT_ArenaEditor;
    }
    BOOL IsNPCRecording() const { return m_Settings.type == EMS_MT_PadRecording; }
    BOOL IsReplay() const { return !m_bRecording; }
    BOOL IsRecording() const { return m_bRecording; }
    int GetMissionLevel() const { return m_Settings.level; }
    int GetMissionType() const { return m_Settings.type; }
    int GetMissionSubType() const { return m_Settings.subType; }
    int GetMissionID() const { return m_Settings.missionID; }
    void SetMissionTypeForTests(int iType) { m_Settings.type = iType; }
    void SetMissionLevelForTests(int iLevel) { m_Settings.level = iLevel; }
    void SetMissionSubTypeForTests(int iSubType) { m_Settings.subType = iSubType; }
    u32 GetTimeLimit() const { return m_Timer.GetTimeLimitFrames() / 50; }
    int GetScore() const { return m_ScoreBar.GetCurrentScore(); }
    CScoreBar* GetScoreBar() { return &m_ScoreBar; }
    CTimer* GetTimer() { return &m_Timer; }
    CCountdown* GetCountdown() { return CCountdown::GetSingleton(); }
    CTaskManager* GetTaskManager() { return &m_TaskManager; }
    MissionSound* GetMissionSound() { return m_pMissionSounds; }
    // The sound bank the mission loaded for a clip's bank: 16 + its place among the four mapped banks, or -1.
    int MapSoundBank(int iBank) const;
    // The clip's bank and sample through the mission sound object (nothing without one).
    void PlaySound(const _tagAUDIOCLIP& clip, BOOL bFlag);
    u32 GetEndStatus() const { return m_uEndStatus; }

    void StuntComplete(unsigned uStatus, BOOL bFlag);
    void StuntFailed(unsigned uReason);

    // The next unused record with identity orientation, or 0 when all 800 are taken; records are
    // not handed out again before Reset.
    _tagOBJECT* AllocateActor();
    void ReleaseActor(_tagOBJECT* pObject);
    void ActivateAllActors();
    void DeactivateAllActors();
    void ActivateActorSet(int i);
    void DeactivateActorSet(int i);
    void AddString(int x, int y, int iString);
    int GetQueuedStringCount() const { return m_iStrings; }
    const _tagMISSION_STRING& GetQueuedString(int i) const { return m_Strings[i]; }
    // The damage bar's filled width for a damage value (24 to 128 pixels).
    static int DamageBarWidth(float fDamage);

    void SetChaseCar(HOBJECT hCar) { m_hChaseCar = hCar; }
    HOBJECT GetChaseCar() const { return m_hChaseCar; }
    void SetPlayer(HOBJECT hPlayer) { m_hPlayer = hPlayer; }
    HOBJECT GetPlayer() const { return m_hPlayer; }
    void SetReplayOutOfMemory() { m_bReplayOutOfMemory = 1; }
    BOOL IsReplayOutOfMemory() const { return m_bReplayOutOfMemory; }

    // ---- Replays ------------------------------------------------------------------------------------
    // Writes the replay at the stream's position and leaves the position after it.
    BOOL WriteReplayInfo(IStream* pStream);
    // Reads the header and the replay index, level and mission; false for another ident or version.
    BOOL ReadReplayInfo(IStream* pStream);
    // After a recording run: the replay into the replay stream, when it fits.
    void SaveReplay();
    // A stored replay into the replay stream; false (the held one kept) when it does not fit.
    BOOL LoadReplay(IStream* pStream, int iLevel, int iMission);
    BOOL ReplayExists(int iLevel, int iMission) const;
    int GetReplayLevel() const { return m_iRecordedLevel; }
    int GetReplayMission() const { return m_iRecordedMission; }
    CMemoryStream* GetReplayStream() { return &m_RecordedReplay; }

    // ---- Trailer clips -----------------------------------------------------------------------------
    // The clip start node asks for clip iClipID: it is recorded from the next odd game frame; its
    // end frames lie t1 and t1 + t2 seconds on. It ends at a clip end node or, at the latest, on
    // the first odd frame from its latest end frame; the start node hears (322) when it is done, or
    // at once when it cannot be recorded. Nothing in a trailer mission.
    void BeginTrailerClip(HOBJECT hStartNode, int iClipID, float fT1, float fT2);
    void EndTrailerClip();
    // The clip a trailer mission plays next: false (none) when the slot is not one of the
    // mission's or the store holds no such clip.
    BOOL PrepareTrailerClip(int iFilm, int iSlot, int iClipID);
    // A trailer mission updates only once active; activation broadcasts the trailer's begin.
    void ActivateTrailer(BOOL bActive);
    BOOL IsTrailerActive() const { return m_bTrailerActive; }
    int GetCurrentTrailerClip() const { return m_iCurrentTrailerClip; }
    int GetTrailerClipCount();
    void ClearTrailer();
    // The store merged with other: its length, and writing it (after which the store is empty).
    unsigned GetTrailerLength(CTrailer& other);
    BOOL WriteTrailer(IStream* pStream, CTrailer& other);
    BOOL CopyTrailer(CTrailer& other);
    BOOL ReadTrailer(IStream* pStream);
    // One "SOBJ" or "SNDE" record of the clip; false, writing nothing, for an object that is gone.
    BOOL WriteSnapshotObject(IStream* pStream, int iInstance);
    BOOL WriteSnapshotNode(IStream* pStream, int iNode);
    // The mission's own state in a snapshot: timer, chase car, distances, visible zones, frame
    // counters, sound settings. Read back only when whole.
    BOOL Serialise(ISerialise& s);
    BOOL GetObjectKey(HOBJECT hObject, u32* pKey) const;
    HOBJECT FindObjectFromKey(u32 uKey0, u32 uKey1) const;
    HOBJECT CreateObjectFromKey(u32 uKey0, u32 uKey1);
    HOBJECT CreateNodeFromKey(u32 uKey0, u32 uKey1);
    BOOL TrailerClipContainsActor(const _tagTRAILER_CLIP* pClip, u32 uKey0, u32 uKey1) const;
    void CreateTrailerSet(const _tagTRAILER_CLIP* pClip);
    void SendSnapshotSpawn(const _tagTRAILER_CLIP* pClip);

    // Distances chosen by Initialize: the file's values or the defaults.
    float m_fLodScale = 1.0f, m_fShadowDistance = 6500.0f, m_fPedestrianDistance = 100.0f, m_fDrawDistance = 6500.0f;

    // ---- Actors and the logic-node graph ---------------------------------------------------------
    static const char* GetObjectClassName(int iClassID);
    static const char* GetLogicClassName(int iClassID);
    void CreateAllActors();
    void CreateAllNodes();
    HOBJECT CreateObject(const _tagACTOR_INSTANCE* pInstance, int iIndex);
    HOBJECT CreateLogicNode(const _tagLOGIC_NODE* pNode, int iIndex);
    void SendProperties();
    void NotifyNodeSuccess(HOBJECT hObject, unsigned uTaskID);
    void NotifyNodeFailure(HOBJECT hObject, unsigned uTaskID);
    void NotifyNodeSpecific(HOBJECT hObject, unsigned uMessage);
    void NotifyRandomNodeSpecific(HOBJECT hObject, unsigned uMessage, unsigned uRandom);
    void Broadcast(DWORD dwMessage, void* pParam, DWORD dwParam);
    void DisableLogicNodes();
    int HandleToActorRef(HOBJECT hObject) const;
    HOBJECT ResolveNode(int i) const;
    int GetInstanceCount() const { return m_nInstances; }
    int GetLogicNodeCount() const { return m_nLogicNodes; }
    int GetStartNode() const { return m_iStartNode; }
    static _tagARENA_TOY& GetArenaToy(int i) { return m_ArenaToys[i]; }

    // ---- Input streams and the player's car ---------------------------------------------------
    IInputStream* ResolveInputStream(int iIndex, HOBJECT hOwner);
    IInputStream* ResolveInputStream(int iIndex) const;
    IInputStream* GetPlayerInput();
    void UpdateInputStreams();
    void EnableCarInput(BOOL bEnable);
    BOOL InputsActive() const;
    void DestroyInputStreams();
    BOOL EnumInputStreams(int i, _tagINPUT_STREAM** ppStream);
    _tagINPUT_STREAM* InputFromObjectKey(u32 uKey0, u32 uKey1);
    void SetCarRepositionPoint(HOBJECT hPoint) { m_hCarRepositionPoint = hPoint; }
    HOBJECT GetCarRepositionPoint() const { return m_hCarRepositionPoint; }
    BOOL RepositionCar(HOBJECT hPoint);

    // Public for the system's object world and tests that drive the stream layer directly.
    HOBJECT m_hPlayer;
    BOOL m_bRecording;
    HOBJECT m_hChaseCar;
    BOOL m_bReplayOutOfMemory;
    u32* m_pInstanceHandles;         // handle numbers, one per instance
    int m_nInstanceHandles;          // entries of m_pInstanceHandles
    int m_nInputStreams;
    _tagINPUT_STREAM* m_pInputStreams;
    int m_nTestVolumes = 0;

    int m_nActors; // records handed out since the last Reset
    _tagOBJECT m_Actors[MAX_ACTORS];
    CStringTable m_StringTable;

    int m_iRecordedLevel = -1, m_iRecordedMission = -1;
    int m_nActualReplayIndex = 0;
    int m_iReplayIndex = 0;
    BOOL m_bTrailerActive = 0;
    int m_iLastPromptR = 0;

    // Trailer clip recording: the clip asked for, the one playing, its end frames, the requests
    // the next odd frame carries out, and the start node of the clip being recorded, told when
    // its clip is done.
    int m_iPendingTrailerClip = -1;
    int m_iCurrentTrailerClip = -1;
    u32 m_uMinTrailerFrame = 0, m_uMaxTrailerFrame = 0;
    BOOL m_bEndTrailerClip = 0, m_bBeginTrailerClip = 0;
    HOBJECT m_hTrailerStartNode = nullptr;
    HOBJECT m_hRecordingStartNode = nullptr;

private:
    CMission();
    void ClearActors();
    BOOL StartLoad(const char* pszFolder, const char* pszName, int iKind);
    BOOL FinishLoad();
    BOOL Refuse(const char* pszWhy);
    void PlayFailurePrompt(unsigned uReason);
    void RenderDamageBar();
    void SendPlayerCommand(int iCommand);
    const _tagLOGIC_NODE* NodeRecord(int i) const;
    const _tagACTOR_INSTANCE* InstanceRecord(int i) const;
    int NodeIndex(HOBJECT hObject) const;
    void FollowWires(HOBJECT hObject, bool bSuccess);
    void SendPropertyBlock(HOBJECT hObject, u8* pBlock);
    IInputStream* CreateStream(_tagINPUT_STREAM* pRecord, HOBJECT hOwner);
    void DeleteAll();
    void UpdateTrailerClip();
    void EndRecordedClip(BOOL bTellStartNode);
    void InitializeTrailer();
    void BeginTrailer();

    CTimer m_Timer;
    CSpeedo m_Speedo;
    CScoreBar m_ScoreBar;
    CTaskManager m_TaskManager;
    MissionSound* m_pMissionSounds = nullptr;
    CMemPool* m_pMemPool = nullptr;
    Material* m_pFullDamage = nullptr;
    Material* m_pEmptyDamage = nullptr;
    COverlayTexture m_Numerics; // the digit strip of the overlays, made again by every Reset

    int m_iStartNode = -1;
    int m_nObjects = 0, m_nInstances = 0, m_nLogicNodes = 0;
    u32* m_pNodeHandles = nullptr;
    u8* m_pMission = nullptr;
    unsigned m_uMissionSize = 0;
    unsigned m_uBytesRequested = 0; // what the whole-file read reported
    MissionLayout m_Layout{};
    _tagMISSION_HEADER m_Header{};
    _tagMISSION_SETTINGS m_Settings{};
    _tagMISSION_INFO m_Info{};
    _tagTRAILER_INFO m_TrailerInfo{};
    int m_iScoreBlocks = 0;
    _tagSCORE_ENTRY* m_pScoreEntries = nullptr;
    int m_nActorSets = 0, m_nTrailerClips = 0;
    BOOL m_bPropTable = 0;
    a_ASSkinBank* m_pSkins = nullptr; // made on first use; filled by a load, emptied by Unload
    SCompiledTsdHeader* m_pTextures = nullptr; // inside the block
    std::vector<u32> m_HeldVehicles; // player vehicles taken from the garage at load

    int m_iSuccess = 0;
    u32 m_uSuccessTimer = 0;
    BOOL m_bStuntOver = 0;
    u32 m_uEndStatus = 0;
    int m_iStrings = 0;
    _tagMISSION_STRING m_Strings[MAX_STRINGS];
    HOBJECT m_hCarRepositionPoint = nullptr;

    BOOL m_bLoaded = 0;
    BOOL m_bRecordedRun = 0; // the last Initialize was a recording run
    CFile m_ASyncFile;
    _tagMISSION_LOADINFO m_LoadInfo{0};
    const char* m_pszRefusal = "";
    char m_szLoadFile[128] = "";

    u8 m_ReplayBuffer[REPLAY_BUFFER_SIZE] = {};
    CMemoryStream m_RecordedReplay;

    static _tagARENA_TOY m_ArenaToys[MAX_ARENA_TOYS];
};
