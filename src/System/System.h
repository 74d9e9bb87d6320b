// CSystem, the one system object: it brings the console up, loads the permanent media, runs the
// main loop over the game-state stack until a state calls Exit, and shuts down. Everything runs
// on one thread and each tick is driven by polling; the one pending asynchronous file read is
// checked once per tick.
#pragma once

#include "Level/Level.h"
#include "System/HandleManager.h"
#include "System/IASyncCallback.h"
#include "System/Input.h"
#include "system/ClassInfo.h"
#include "system/Maths.h"
#include "system/Types.h"

class CMission;
class CBasicRenderer;
class IStream;
class SoundFrameUpdate;

enum ERROR {
    ERR_RELOAD = 1,
    ERR_OK = 0,
    ERR_APPEXISTS = -1,
    ERR_NOAPP = -2,
    ERR_APPFAILED = -3,
    ERR_NOCONTROLLERS = -4,
    ERR_USEREXIT = -5,
    ERR_OUTOFMEMORY = -6,
    ERR_NOFILE = -7,
    ERR_NOTINITIALIZED = -8,
    ERR_LIBFAIL = -9,
    ERR_ILLEGALLEVEL = -10,
};

enum eRegion { EUROPEAN = 0, JAPANESE = 1, AMERICAN = 2 };

// What the boot file says about the disc: 50 or 60 Hz, region and the two product codes.
struct PSXCONFIGURATION {
    u32 ScreenMode; // 1 = 60 Hz, 2 = 50 Hz PAL
    eRegion Region;
    char sProductCode[11]; // "SLES-12345"
    char sFullCode[13];    // region prefix + product code: "BESLES-12345"
};

enum QUERY { QUERY_NONE = 0, QUERY_PLATFORM = 1, QUERY_LANGUAGE = 10, QUERY_LANGUAGELIST = 11 };

struct _tagSYSQUERY {
    QUERY Query;
    DWORD dwResult;
    void* pResult;
};

// The view a camera object may adjust before a 3D frame (field of view in degrees).
struct _tagCAMERA {
    MAm4 matOrientation;
    MAm4 matProjection;
    float fFov;
};

// The two states the main loop knows by number: the win-toy screen draws on every tick, and the
// front-end viewer draws by itself.
enum : DWORD { GAMESTATE_INITIALISE = 1, GAMESTATE_WINTOYSCREEN = 0x8732B, GAMESTATE_FEVIEWER = 0x90 };

// Messages the system sends to camera objects.
enum : DWORD { MSG_CAMERA_LOSEFOCUS = 18, MSG_CAMERA_GAINFOCUS = 19, MSG_CAMERA_PREPARE3D = 26 };

class CSystem {
public:
    CSystem();
    virtual ~CSystem();
    virtual void DumpClassList();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual CClassInfo* GetClassInfo() const;
    virtual void Dump();
    virtual BOOL AssertValid() const;
    virtual CClassInfo* FindClass(const char* pszClassname);

    // Start-up, the main loop and shutdown; a negative step result is returned at once.
    ERROR Initialize(int argc, char** argv);
    ERROR MainLoop();
    ERROR ControlLoop();
    unsigned RenderLoop(unsigned uUnused);
    void Exit(ERROR code);
    static const char* GetErrorString(ERROR code);
    void ReportError(ERROR code);
    ERROR ProcessCommandLine(int argc, char** argv);

    DWORD QuerySystem(_tagSYSQUERY* pQuery);
    BOOL IsPAL() const { return PsxConfiguration.ScreenMode == 2; }
    const char* GetProductCode() const { return PsxConfiguration.sProductCode; }
    const char* GetFullCode() const { return PsxConfiguration.sFullCode; }
    // Reads the boot file's product code and region.
    void SystemCNFData();
    // Film, stunt and career numbering of the current mission.
    int GetFilmAndMissionNum(int& mission);
    int GetStuntNum();
    int GetFullStuntNum();

    int GetGameSpeed() const { return m_iGameSpeed; }
    void SetGameSpeed(int iSpeed) { m_iGameSpeed = iSpeed; }

    // The one asynchronous read: status 0 (completed) or 1 (cancelled) goes to the callback
    // after the slot has been freed, so the callback may register the next read.
    BOOL RegisterASyncOperation(IStream* pStream, IASyncCallback* pCallback, void* pContext);
    void UpdateASyncOperation();
    void CancelASyncOperation();

    // Objects by class name, through the system's handle table.
    HOBJECT CreateActor(const char* pszClassname, _tagCREATESTRUCT* pCreate);
    HOBJECT CreateLogicNode(const char* pszClassname, unsigned uIdent, void* pProperties);
    void DeleteObject(HOBJECT hObject);

    // The game's physics engine for the loaded level (System/PhysicsSetup.cpp): 1 when made.
    int CreatePhysicsEngine(int iObjects, int iGeometryObjects, bool bMissionVolumes);
    void DestroyPhysicsEngine();

    HOBJECT SetCamera(HOBJECT hCamera);
    HOBJECT GetCamera() const { return m_hCamera; }

    void OnPreLoadWorld();
    void OnPostLoadWorld();
    void UnloadWorld();
    void ResetWorld();
    void InitializeWorld(unsigned bRecording);
    void ReInitFont();
    void FlushMission();

    // The game-state stack: pending removals and requests are applied here, once per tick.
    void ManageGameState();
    DWORD AddGameState(DWORD dwID);
    void RemoveGameState();

    void ManageXavState(SoundFrameUpdate& soundUpdate);
    void PrepareCamera3D();
    void PrepareCamera2D();

    static bool query_xav_videostate() { return xav_video_enabled; }
    static void clear_videostate_changed() { xav_vstate_changed = false; }
    static int xav_videostate_cb(bool bVideoOn);

    // Developer tooling of the host: called at the end of every main-loop tick (it may call
    // Exit). Returns the previous hook.
    typedef void (*TICKHOOK)(CSystem* pSystem);
    static TICKHOOK SetTickHook(TICKHOOK pHook);

    CLevel m_GameWorld;
    CInput m_PadAccess;
    CMission* m_pMission;
    HOBJECT m_hCamera;
    int m_iGameSpeed;
    BOOL m_bGameActive;
    IStream* m_pASyncStream;
    void* m_pASyncContext;
    IASyncCallback* m_pASyncCallback;
    PSXCONFIGURATION PsxConfiguration;
    CHandleManager m_Handles;

    static bool xav_video_enabled;
    static bool xav_vstate_changed;
    static const MAv3 m_vectGravity;

private:
    ERROR ActivatePS2System();
    ERROR InitializePS2(int iMediaMode);
    void ShutdownPS2System();
    void InitializeClient();
};

extern CSystem* g_pSystem;

// Parses a boot file held in memory into pConfig: both codes are cleared first and stay empty
// when the file holds no complete product code. Returns 1 when a code was found; otherwise
// *ppszWhy (when given) says what is wrong with the file ("is empty", ...). The game, the boot
// file's check and its fuzz target all parse through this.
BOOL ParseSystemCNF(const char* pData, int iLength, PSXCONFIGURATION* pConfig, const char** ppszWhy = nullptr);
