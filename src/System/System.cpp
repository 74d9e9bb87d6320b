/*
 * Brings the console up, links the object model and physics to the running game, and then drives
 * the game tick by tick until it ends. Initialize is a chain of steps that rely on earlier ones;
 * it enters MainLoop itself, so it returns only after a failed step or after the game has
 * finished. In a tick, control passes from the state stack to the movie state, the mission, the
 * pads and the current state, then to drawing and sound. Exit unwinds nothing: it leaves a code
 * and clears m_bGameActive, which the loop reads. Movie changes likewise arrive as flags, applied
 * at one fixed point in the tick.
 */
#include "System/System.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "Frontend/UserOptions.h"
#include "Game/Arena/ArenaReferenceHack.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectPhysics.h"
#include "Mission/ObjectWorld.h"
#include "Renderer/Renderer.h"
#include "SoundObj/SoundLoader.h"
#include "SoundObj/SoundObj.h"
#include "System/Director/GameState.h"
#include "System/ContentFault.h"
#include "System/FileCache.h"
#include "System/FileName.h"
#include "System/FontManager.h"
#include "System/IMG.h"
#include "System/IStream.h"
#include "System/LoadModule.h"
#include "System/Memory.h"
#include "System/MemorySettings.h"
#include "System/PlatformSeam.h"
#include "System/StartupFailure.h"
#include "System/StartupTextures.h"
#include "hw/clock.h"
#include "hw/trace.h"
#include "physics/objects/phObject.h"
#include "sce/fileio.h"
#include "sce/libcdvd.h"
#include "sce/sif.h"
#include "system/MathsFunctions.h"
#include "xavstr/ee/XAVStr.h"

// Set by the constructor and cleared by the destructor, so code that can run during program exit
// must test it for null.
CSystem* g_pSystem = nullptr;

// Takes effect as soon as the callback sets it: MainLoop tests it directly, without waiting for
// ManageXavState.
bool CSystem::xav_video_enabled = false;
// Stays set until ManageXavState has applied the change; several changes before that count as one,
// and the last value of xav_video_enabled wins.
bool CSystem::xav_vstate_changed = false;
// Acts along negative y, so y points up in the world.
const MAv3 CSystem::m_vectGravity(0.0f, -9.81f, 0.0f);

// Being a static object, it is built before main and destroyed at program exit. Its constructor
// and destructor therefore cannot count on Initialize having run.
static CSystem gs_System;
// Null until Initialize makes the streamer, which is why ManageXavState tests it.
XAVStr* gs_pXAVStr = nullptr;

namespace {

CSystem::TICKHOOK gs_pTickHook = nullptr;
// What the last Exit gave: the main loop's result, so a game that stopped on an error says so.
ERROR gs_ExitError = ERR_OK;
// What start-up made: kept so that a second start-up (tests) replaces rather than leaks them.
CRenderer* gs_pRenderer = nullptr;

constexpr const char* kRebootImage = "cdrom0:\\IOPRP243.IMG;1";
constexpr const char* kFilePrefix = "cdrom0:\\";

// The I/O-processor modules, in the order they must be loaded.
constexpr const char* kModules[] = {"sio2man.irx", "mcman.irx",   "mcserv.irx",  "padman.irx",
                                    "libsd.irx",   "iopheap.irx", "soundm.irx", "xavstrm.irx"};

// Looked up on each call, not cached, because ActivatePS2System can replace the renderer. Null is
// possible, and callers in the loop test for it.
CBasicRenderer* Renderer() { return CBase::GetRenderer(); }

// The module's file on the disc, as a person finds it there: "MODULES\SOUNDM.IRX".
std::string ModuleFileName(const char* pszModule) {
    std::string s = "MODULES\\";
    // The cast to unsigned char matters: toupper is undefined for negative values, which a plain
    // char above 127 can have.
    for (const char* p = pszModule; *p; ++p) s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return s;
}

// What the object model asks of the running game: the system's handle table, the level, the movie
// streamer and the mission.
void ConnectObjectWorld(CHandleManager* pHandles) {
    // The functions look the mission up when they are called, not when they are stored. That lets
    // the constructor fill this table long before Initialize fetches the mission.
    ObjectWorld& w = GetObjectWorld();
    w.pHandles = pHandles;
    w.IsWorldActive = []() -> BOOL { return g_pSystem ? g_pSystem->m_GameWorld.m_bWorldActive : 0; };
    w.ServiceStreamer = &XAVStr::OhMyGod;
    w.AllocateActor = [] { return CMission::GetInstance()->AllocateActor(); };
    w.ReleaseActor = [](_tagOBJECT* pObject) { CMission::GetInstance()->ReleaseActor(pObject); };
    w.GetInstanceHandle = [](int iIndex, HOBJECT* phObject) -> BOOL {
        CMission* pMission = CMission::GetInstance();
        // With 4 instance handles, indices 0 to 3 pass and -1 or 4 give 0. On 0 the caller's
        // *phObject is left untouched, so it must not be read.
        if (!pMission->m_pInstanceHandles || iIndex < 0 || iIndex >= pMission->m_nInstanceHandles) return 0;
        *phObject = pMission->ResolveInstance(iIndex);
        return 1;
    };
    w.ResolveInputStream = [](int iIndex, HOBJECT hObject) {
        return CMission::GetInstance()->ResolveInputStream(iIndex, hObject);
    };
    w.NotifyNodeSuccess = [](HOBJECT hObject, unsigned uParam) {
        CMission::GetInstance()->NotifyNodeSuccess(hObject, uParam);
    };
    w.NotifyNodeFailure = [](HOBJECT hObject, unsigned uParam) {
        CMission::GetInstance()->NotifyNodeFailure(hObject, uParam);
    };
    w.NotifyNodeSpecific = [](HOBJECT hObject, unsigned n) { CMission::GetInstance()->NotifyNodeSpecific(hObject, n); };
    w.GetStringTable = [] { return &CMission::GetInstance()->m_StringTable; };
}

// The physics calls the object model makes on an actor's physics object. Motion-type switches and
// creation need the game's engine and sleep statistics, which come with the game's physics set-up.
void ConnectObjectPhysics() {
    // Some physics functions take the head embedded in the object rather than the object itself;
    // those are wrapped in small functions that pass &o->head. The ones assigned directly already
    // have the expected signature. Wrappers with a cast also bridge signed and unsigned values.
    ObjectPhysics& ph = GetObjectPhysics();
    ph.Position = [](OBobject* o) { return phObjectPosition(&o->head); };
    ph.PositionSet = [](OBobject* o, MAv3* p) { phObjectPositionSet(&o->head, p); };
    ph.Orientation = &phObjectOrientation;
    ph.OrientationSet = [](OBobject* o, MAq* q) { phObjectOrientationSet(&o->head, q); };
    ph.Kill = [](OBobject* o) { phObjectKill(&o->head); };
    ph.PreCollisionCallBackDataSet = [](OBobject* o, int iData) {
        phObjectPreCollisionCallBackDataSet(&o->head, iData);
    };
    ph.PostCollisionCallBackDataSet = [](OBobject* o, int iData) {
        phObjectPostCollisionCallBackDataSet(&o->head, iData);
    };
    ph.MotionType = &phObjectMotionType;
    ph.HashValue = [](OBobject* o) { return static_cast<int>(phObjectHashValue(&o->head)); };
    ph.HashSet = &phObjectHashSet;
    ph.Velocity = &phObjectVelocity;
    ph.VelocitySet = &phObjectVelocitySet;
    ph.AngularMomentum = &phObjectAngularMomentum;
    ph.AngularMomentumSet = &phObjectAngularMomentumSet;
    ph.SleepStats = &phObjectSleepStats;
    ph.SleepStatsSet = &phObjectSleepStatsSet;
    ph.CollisionGroup = [](OBobject* o) { return static_cast<int>(phObjectCollisionGroupGet(&o->head)); };
    ph.CollisionGroupSet = [](OBobject* o, int iGroup) {
        phObjectCollisionGroupSet(&o->head, static_cast<unsigned>(iGroup));
    };
    ph.GetLineCheck = [](OBobject* o) { return phObjectGetLineCheck(&o->head); };
    ph.SetLineCheck = [](OBobject* o, unsigned uMask) { phObjectSetLineCheck(&o->head, uMask); };
    ph.MassSet = &phObjectMassSet;
    ph.MassTensorSet = &phObjectMassTensorSet;
    ph.ApplyForceAtCOG = &phObjectApplyForceAtCOG;
    ph.ApplyTorqueAtCOG = &phObjectApplyTorqueAtCOG;
}

} // namespace

CSystem::CSystem()
    : m_pMission(nullptr), m_hCamera(nullptr), m_iGameSpeed(0), m_bGameActive(0), m_pASyncStream(nullptr),
      m_pASyncContext(nullptr), m_pASyncCallback(nullptr), PsxConfiguration{} {
    g_pSystem = this;
    g_pStateMem = new CStateMem;
    // The handle table is initialised before its address goes to the object world, so nothing can
    // reach it through that route half built.
    m_Handles.Initialize();
    ConnectObjectWorld(&m_Handles);
    ConnectObjectPhysics();
}

CSystem::~CSystem() {
    // The physics engine goes first, while g_pSystem, the state memory and the handle table still
    // exist.
    DestroyPhysicsEngine();
    g_pSystem = nullptr;
    delete g_pStateMem;
    g_pStateMem = nullptr;
    m_Handles.Destroy();
    // Another CSystem made since may have connected its own handle table; the object world is
    // reset only if it still points at this one's.
    if (GetObjectWorld().pHandles == &m_Handles) GetObjectWorld() = ObjectWorld{};
}

void CSystem::DumpClassList() { ::DumpClassList(); }
const CRuntimeClass* CSystem::GetRuntimeClass() const {
    // A function-local static, so each call returns the same address and the pointer stays valid
    // for the caller.
    static const CRuntimeClass classCSystem = {"CSystem"};
    return &classCSystem;
}
CClassInfo* CSystem::GetClassInfo() const { return nullptr; }
void CSystem::Dump() {}
BOOL CSystem::AssertValid() const { return 1; }
CClassInfo* CSystem::FindClass(const char* pszClassname) { return FindClassInfo(pszClassname); }

// ---- Start-up and shutdown ------------------------------------------------------------------

ERROR CSystem::Initialize(int argc, char** argv) {
    // Text left from an earlier start-up would be taken for a new failure: ContentFaultText is
    // tested after the permanent samples are loaded, and any text there ends this start-up.
    StartupFailureClear();
    ContentFaultClear();
    hw::trace::Record(std::string("SetFilePrefix(") + kFilePrefix + ")");
    SetFilePrefix(kFilePrefix);
    ERROR result = ProcessCommandLine(argc, argv);
    // Only negative values are failures; ERR_RELOAD is 1 and would pass this test.
    if (result < 0) return result;
    result = ActivatePS2System();
    if (result < 0) return result;
    hw::trace::Record("FlushFileCache");
    FlushFileCache();
    // Every game file lies in the archive: a damaged one leaves the game nothing to run on.
    if (!IMGCheckArchive(IMG_ARCHIVE_DISC_NAME)) {
        StartupFailureSet("the disc archive %s was refused: %s", IMG_ARCHIVE_FILE_NAME, IMGArchiveProblem());
        return ERR_NOFILE;
    }

    if (!LoadStartupTextureSets()) return ERR_NOFILE;

    g_FontManager.Initialize();
    gs_LevelList.Initialize();
    m_PadAccess.Initialize();

    g_IMemorySettings->Initialise();
    // Fills PsxConfiguration, from which GetProductCode and GetFullCode read below, so it must
    // come first. When the code stays empty, the reason has already been recorded there and
    // start-up ends.
    SystemCNFData();
    if (!*GetProductCode()) return ERR_NOFILE;
    // The card layer refuses a code it cannot name a folder with: saving is off for this run.
    if (!g_IMemorySettings->SetProductCode(GetFullCode()))
        std::printf("CSystem::Initialize: no usable product code; the memory card will not be used\n");
    g_IMemorySettings->SetDirectory("ZAREDE01");
    g_IMemory->Initialise();
    g_IMemory->SetDevice(0);
    g_IMemory->WaitForCompletion();
    g_IMemory->HasDeviceChanged(false);

    // MainLoop starts from this value: the first picture is drawn on the second tick, and after
    // that the renderer's own count decides.
    m_iGameSpeed = 2;
    hw::trace::Record("GameSpeed(2)");

    // Frees the streamer of an earlier start-up; on the first one the pointer is null and delete
    // does nothing.
    delete gs_pXAVStr;
    gs_pXAVStr = new XAVStr(2, 3);
    if (!gs_pXAVStr) return ERR_OUTOFMEMORY;
    // Installed before video(false), so that a state change reported by that call is not missed.
    gs_pXAVStr->set_vstate_cback(&CSystem::xav_videostate_cb);
    gs_pXAVStr->video(false);

    LoadPermanentSamples();
    // A block file the permanent banks come from that is missing or damaged: the run would be silent.
    if (*ContentFaultText()) return ERR_NOFILE;

    m_pMission = CMission::GetInstance();
    hw::trace::Record("CMission::GetInstance");
    saArenaReferenceHack();

    // Both are set before InitializeClient: an Exit called while the first state is being set
    // would otherwise be overwritten and the game would run on.
    m_bGameActive = 1;
    gs_ExitError = ERR_OK;
    InitializeClient();

    result = MainLoop();
    UnloadWorld();
    ShutdownPS2System();
    return result;
}

ERROR CSystem::ProcessCommandLine(int, char**) { return ERR_OK; }

ERROR CSystem::ActivatePS2System() {
    ERROR result = InitializePS2(SCECdDVD);
    if (result < 0) return result;

    // The renderer from an earlier start-up (tests start up more than once) is replaced.
    CRenderer* pRenderer = new CRenderer;
    if (!pRenderer) return ERR_OUTOFMEMORY;
    // CBase is pointed at the new renderer before the old one is deleted, so that it is not left
    // with a deleted renderer in between.
    CBase::SetRenderer(pRenderer);
    delete gs_pRenderer;
    gs_pRenderer = pRenderer;
    platseam::ResetDma();
    pRenderer->Initialize();
    pRenderer->CreateDisplay(512, 256, 32);
    pRenderer->OnPreLoadWorld();
    return ERR_OK;
}

ERROR CSystem::InitializePS2(int iMediaMode) {
    // RPC and the disc drive are needed already here, because the reboot image is itself read from
    // the disc.
    sceSifInitRpc(0);
    sceCdInit(SCECdINIT);
    sceCdMmode(iMediaMode);

    hw::trace::Record(std::string("sceSifRebootIop(") + kRebootImage + ")");
    hw::RetryGuard reboot("I/O processor reboot");
    while (!sceSifRebootIop(kRebootImage)) {
        reboot.Failed();
        hw::Idle();
    }
    // The reboot call only starts the reset. The I/O processor is ready for use once the
    // synchronisation call returns non-zero, so the modules must not be loaded before that.
    hw::RetryGuard sync("I/O processor synchronisation");
    while (!sceSifSyncIop()) {
        sync.Failed();
        hw::Idle();
    }

    // The reboot wiped the I/O processor's side of these services, so RPC, the drive and its media
    // mode are set up a second time, and the file system is reset before the first module is
    // loaded.
    sceSifInitRpc(0);
    sceSifInitIopHeap();
    sceCdInit(SCECdINIT);
    sceCdMmode(iMediaMode);
    sceFsReset();

    for (const char* pszModule : kModules) {
        // The first module that fails ends the sequence, so the recorded failure names that one
        // and no later module is tried.
        if (!LoadModule(pszModule, 0, nullptr)) {
            StartupFailureSet("the I/O-processor module %s could not be loaded", ModuleFileName(pszModule).c_str());
            return ERR_LIBFAIL;
        }
    }

    platseam::CreateDevices();
    maLoadVu0MicroCode();
    hw::trace::Record("maLoadVu0MicroCode");
    return ERR_OK;
}

void CSystem::ShutdownPS2System() {
    m_PadAccess.Shutdown();
    // The permanent banks' loader holds the driver until the program ends.
    ReleasePermanentSamples();
}

void CSystem::InitializeClient() {
    hw::trace::Record("SetGameState(1)");
    SetGameState(GAMESTATE_INITIALISE, nullptr, 0);
}

// ---- The main loop ---------------------------------------------------------------------------

CSystem::TICKHOOK CSystem::SetTickHook(TICKHOOK pHook) {
    // The old hook is returned so that a caller can put it back; passing null removes the hook.
    TICKHOOK pOld = gs_pTickHook;
    gs_pTickHook = pHook;
    return pOld;
}

ERROR CSystem::MainLoop() {
    SoundFrameUpdate soundUpdate;
    unsigned n = 0;
    // Read once, so a later SetGameSpeed does not alter a loop already running; d is replaced
    // after each drawn frame.
    unsigned d = static_cast<unsigned>(m_iGameSpeed);

    while (m_bGameActive) {
        ManageGameState();
        ManageXavState(soundUpdate);
        // Taken after ManageGameState, so it names the state this tick runs with; 0 stands for an
        // empty stack.
        DWORD S = g_pCurrentState ? g_pCurrentState->m_dwID : 0;
        if (CBasicRenderer* pRenderer = Renderer()) pRenderer->OnFrameBegin();
        if (m_pMission) m_pMission->InternalUpdate();
        m_PadAccess.FrameUpdate();
        // An Exit with an error leaves here, before drawing, sound and the tick hook. An Exit with
        // ERR_OK lets the tick finish, and the loop condition then ends the game.
        if (ControlLoop() < 0) break;

        // While a movie's picture is up the states still run, but nothing is drawn or heard.
        if (!xav_video_enabled) {
            ++n;
            // With d = 2, n reaches 1 on the first tick and nothing is drawn; on the second it
            // reaches 2, the frame is drawn and n starts again from 0.
            if (n >= d || S == GAMESTATE_WINTOYSCREEN) {
                n = 0;
                if (S != GAMESTATE_FEVIEWER) d = RenderLoop(1);
            }
            // Outside the drawing test, so sound keeps its pace on ticks that draw nothing.
            soundUpdate(GetCamera());
        }
        if (gs_pTickHook) gs_pTickHook(this);
    }

    if (CBasicRenderer* pRenderer = Renderer()) pRenderer->CloseDisplay();
    // Only errors are passed on: Exit(ERR_NOFILE) gives -7, while Exit(ERR_RELOAD) comes back as
    // ERR_OK.
    return gs_ExitError < 0 ? gs_ExitError : ERR_OK;
}

ERROR CSystem::ControlLoop() {
    // A game stopped on an error (a file it needs is missing or refused) runs nothing more of its
    // tick on what failed to load.
    if (!m_bGameActive && gs_ExitError < 0) return gs_ExitError;
    UpdateASyncOperation();
    // Tested again because the read's callback runs inside UpdateASyncOperation and may have
    // called Exit.
    if (!m_bGameActive && gs_ExitError < 0) return gs_ExitError;
    if (g_pCurrentState) g_pCurrentState->OnUpdate();
    return !m_bGameActive && gs_ExitError < 0 ? gs_ExitError : ERR_OK;
}

unsigned CSystem::RenderLoop(unsigned) {
    CBasicRenderer* pRenderer = Renderer();
    if (!pRenderer) return 1;
    PrepareCamera3D();
    pRenderer->StartOfFrame();
    if (g_pCurrentState) g_pCurrentState->OnRender3D(pRenderer);
    pRenderer->OnEndOf3DRendering();
    PrepareCamera2D();
    if (g_pCurrentState) g_pCurrentState->OnRender2D(pRenderer);
    int iBlanks = pRenderer->EndOfFrame();
    // The result becomes MainLoop's d, the number of ticks to the next picture: 3 draws on the
    // third tick from now. A negative count must not be cast directly, since -1 would become
    // 4294967295 and drawing would all but stop; 0 draws on the next tick.
    return iBlanks < 0 ? 0u : static_cast<unsigned>(iBlanks);
}

void CSystem::Exit(ERROR code) {
    // Returns to its caller like any other call, so code after an Exit still runs. A later Exit
    // replaces the code.
    gs_ExitError = code;
    if (code < 0) ReportError(code);
    m_bGameActive = 0;
}

const char* CSystem::GetErrorString(ERROR code) {
    switch (code) {
    case ERR_RELOAD: return "ERR_RELOAD";
    case ERR_OK: return "ERR_OK";
    case ERR_APPEXISTS: return "ERR_APPEXISTS";
    case ERR_NOAPP: return "ERR_NOAPP";
    case ERR_APPFAILED: return "ERR_APPFAILED";
    case ERR_NOCONTROLLERS: return "ERR_NOCONTROLLERS";
    case ERR_USEREXIT: return "ERR_USEREXIT";
    case ERR_OUTOFMEMORY: return "ERR_OUTOFMEMORY";
    case ERR_NOFILE: return "ERR_NOFILE";
    case ERR_NOTINITIALIZED: return "ERR_NOTINITIALIZED";
    case ERR_LIBFAIL: return "ERR_LIBFAIL";
    case ERR_ILLEGALLEVEL: return "ERR_ILLEGALLEVEL";
    }
    return "ERROR_UNKNOWN";
}

void CSystem::ReportError(ERROR) {}

DWORD CSystem::QuerySystem(_tagSYSQUERY* pQuery) {
    // Cleared first, so a query without an answer reads as 0 and null. The return value is the
    // query's own number either way (1 for QUERY_PLATFORM, 10 for QUERY_LANGUAGE), so it does not
    // tell whether an answer was filled in.
    pQuery->dwResult = 0;
    pQuery->pResult = nullptr;
    if (pQuery->Query == QUERY_PLATFORM) {
        pQuery->dwResult = 1;
        return 1;
    }
    return static_cast<DWORD>(pQuery->Query);
}

// ---- Movie picture ---------------------------------------------------------------------------

int CSystem::xav_videostate_cb(bool bVideoOn) {
    // Only notes the change; the volumes, pausing and state calls wait for ManageXavState. A
    // change reported from the streamer's update at the end of that method is applied on the next
    // tick, though drawing already follows it in this one.
    xav_video_enabled = bVideoOn;
    xav_vstate_changed = true;
    return 1;
}

void CSystem::ManageXavState(SoundFrameUpdate& soundUpdate) {
    if (xav_vstate_changed) {
        // The stack may be empty here (before the first state, or after the last has gone).
        if (xav_video_enabled) {
            setRenderingGame(false);
            SoundBusVolume()(1, 0.0f);
            SoundBusVolume()(2, 0.0f);
            Updateable::paused = true;
            SoundPause()(true);
            // One last sound update, without a camera, because MainLoop makes none while the
            // picture is up.
            soundUpdate(nullptr);
            if (g_pCurrentState) g_pCurrentState->OnInGameTrailerEnd();
        } else {
            setRenderingGame(true);
            // Bus 1 carries voices and bus 2 effects. Their levels are asked for afresh rather
            // than restored from saved copies.
            SoundBusVolume()(1, GetVoiceVolume());
            SoundBusVolume()(2, GetEffectsVolume());
            Updateable::paused = false;
            SoundPause()(false);
            if (g_pCurrentState) g_pCurrentState->OnInGameTrailerBegin();
        }
        xav_vstate_changed = false;
    }
    if (gs_pXAVStr) gs_pXAVStr->update();
}

// ---- Asynchronous read -------------------------------------------------------------------------

BOOL CSystem::RegisterASyncOperation(IStream* pStream, IASyncCallback* pCallback, void* pContext) {
    // A non-null stream marks the slot as taken. On refusal no reference is added and the callback
    // will not be called.
    if (m_pASyncStream || !pStream) return 0;
    // The slot holds its own reference, so the caller may release its own while the read is
    // pending.
    pStream->AddRef();
    m_pASyncContext = pContext;
    m_pASyncStream = pStream;
    m_pASyncCallback = pCallback;
    return 1;
}

void CSystem::UpdateASyncOperation() {
    if (!m_pASyncStream || !m_pASyncStream->HasCompleted()) return;
    IASyncCallback* pCallback = m_pASyncCallback;
    m_pASyncStream->Release();
    m_pASyncStream = nullptr;
    m_pASyncCallback = nullptr;
    // The context is read as an argument before the callback starts, so a new registration made
    // inside it cannot disturb this call. The slot's reference is gone by now; the callback must
    // not rely on it to keep the stream alive.
    if (pCallback) pCallback->OnASyncEvent(ASYNC_COMPLETED, m_pASyncContext);
}

void CSystem::CancelASyncOperation() {
    // With nothing pending, no callback is made. Otherwise this drops the slot's reference and
    // reports the cancellation; it does not itself ask the stream to stop.
    if (!m_pASyncStream) return;
    IASyncCallback* pCallback = m_pASyncCallback;
    void* pContext = m_pASyncContext;
    m_pASyncStream->Release();
    m_pASyncStream = nullptr;
    m_pASyncContext = nullptr;
    m_pASyncCallback = nullptr;
    if (pCallback) pCallback->OnASyncEvent(ASYNC_CANCELLED, pContext);
}

// ---- Objects ---------------------------------------------------------------------------------

HOBJECT CSystem::CreateActor(const char* pszClassname, _tagCREATESTRUCT* pCreate) {
    return m_Handles.CreateActor(pszClassname, pCreate);
}

HOBJECT CSystem::CreateLogicNode(const char* pszClassname, unsigned uIdent, void* pProperties) {
    return m_Handles.CreateLogicNode(pszClassname, uIdent, pProperties);
}

void CSystem::DeleteObject(HOBJECT hObject) { m_Handles.DeleteObject(hObject); }

// ---- Camera ----------------------------------------------------------------------------------

HOBJECT CSystem::SetCamera(HOBJECT hCamera) {
    // Every path returns the camera that was current on entry, so the result does not show whether
    // the switch happened; GetCamera does. m_hCamera changes last, so it still names the old
    // camera while both messages are handled.
    if (hCamera == m_hCamera) return m_hCamera;
    HOBJECT hOld = m_hCamera;
    // The current camera may refuse to give up the view.
    if (hOld && !::SendMessage(hOld, MSG_CAMERA_LOSEFOCUS, hCamera, 0)) return m_hCamera;
    if (hCamera) ::SendMessage(hCamera, MSG_CAMERA_GAINFOCUS, hOld, 0);
    m_hCamera = hCamera;
    return hOld;
}

void CSystem::PrepareCamera3D() {
    CBasicRenderer* pRenderer = Renderer();
    if (!pRenderer) return;
    _tagCAMERA camera;
    HOBJECT hCamera = m_hCamera;
    if (!hCamera) {
        // Without a camera the view is from the world's origin, unrotated.
        camera.matOrientation.setId();
    } else {
        // For an unrotated camera at (10, 0, 5), the point (12, 0, 5) becomes (2, 0, 0). Rotating
        // before translating would swing points about the world's origin instead of the camera.
        MAv3 p;
        MAm4 m;
        ::GetObjectPosition(hCamera, p);
        ::GetObjectOrientation(hCamera, &m);
        // Translation by -p first, then the inverse of the camera's orientation.
        camera.matOrientation = m.invertRotateTranslate() * MAm4::CreateTranslation(-p[0], -p[1], -p[2]);
    }
    camera.fFov = 60.0f;
    pRenderer->CalculateProjectionMatrix(60.0f, &camera.matProjection);
    // The defaults are in place before the message, so a camera that ignores it gets 60 degrees.
    // The projection is not recalculated afterwards: a camera that changes fFov must also update
    // matProjection. The structure is a local, so its address must not be kept.
    if (hCamera) ::SendMessage(hCamera, MSG_CAMERA_PREPARE3D, &camera, 0);
    pRenderer->m_fFov = camera.fFov;
    pRenderer->SetTransform(CBasicRenderer::TRANSFORM_WORLDTOCAMERA, camera.matOrientation);
    pRenderer->SetTransform(CBasicRenderer::TRANSFORM_CAMERATOSCREEN, camera.matProjection);
}

void CSystem::PrepareCamera2D() {}

// ---- World -------------------------------------------------------------------------------------

void CSystem::OnPreLoadWorld() {
    if (CBasicRenderer* pRenderer = Renderer()) pRenderer->OnPreLoadWorld();
}

void CSystem::OnPostLoadWorld() {
    if (CBasicRenderer* pRenderer = Renderer()) pRenderer->OnPostLoadWorld();
}

void CSystem::UnloadWorld() {
    // The renderer is told first, while mission and level still exist; the mission is then
    // unloaded before the level is destroyed.
    if (CBasicRenderer* pRenderer = Renderer()) pRenderer->OnExitWorld();
    FlushMission();
    m_GameWorld.DestroyLevel();
}

// Asks for the instance rather than using m_pMission, which is null until Initialize has set it.
void CSystem::FlushMission() { CMission::GetInstance()->Unload(); }

void CSystem::ResetWorld() {
    startFrame_renderer();
    startFrame_renderer();
    CMission::GetInstance()->Reset();
}

void CSystem::InitializeWorld(unsigned bRecording) { CMission::GetInstance()->Initialize(bRecording); }

void CSystem::ReInitFont() { g_FontManager.Initialize(); }
