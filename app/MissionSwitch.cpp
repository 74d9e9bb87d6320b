#include "MissionSwitch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Actors/CarAI.h"
#include "Actors/CameraList.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/CameraManager.h"
#include "Game/GameStateIds.h"
#include "Game/LevelList.h"
#include "Mission/Base.h"
#include "Mission/CmdTarget.h"
#include "Mission/HandleApi.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/ObjectWorld.h"
#include "Mission/ScoreEntry.h"
#include "Renderer/FrontEnd.h"
#include "System/ContentFault.h"
#include "System/Director/GameState.h"
#include "System/System.h"
#include "SwitchFiles.h"

namespace app {

namespace {

enum class Step { Off, WaitStart, Play, Over };

Step s_step = Step::Off;
std::string s_name;
// NAME:LISTED: the listed stunt whose place NAME takes.
std::string s_standInFor;
int s_prompts = 0; // director prompts of the mission's sound already logged
DWORD s_lastState = 0;
DWORD s_lastTop = 0;
bool s_begun = false, s_ended = false, s_over = false;
// --watch-play: every play of the game's own road is watched, none is started.
bool s_watchOnly = false;
u32 s_carLoggedAt = 0;
u32 s_lastFrame = 0;
ECamId s_loggedCamera = ECamId__Invalid;
// --camera-list: the file, and the entry whose cut was last logged.
std::string s_cameraListFile;
// Why the camera list's file was refused, for the refusal before the run.
std::string s_cameraListRefusal;
const _tagCAMERA_ENTRY* s_loggedEntry = nullptr;
bool s_entryCutLogged = false;
std::vector<bool> s_entryLogged;
void (*s_pNodeSucceeded)(HOBJECT, unsigned) = nullptr;
void (*s_pNodeFailed)(HOBJECT, unsigned) = nullptr;

void Log(const std::string& line) { std::printf("mission: %s\n", line.c_str()); }

// A refusal ends the run: what the switch asked for cannot be played. The file named is the
// stunt's unless another is given.
void Fail(const std::string& why, const std::string& file = {}) {
    Log(why);
    s_step = Step::Over;
    ContentFault(file.empty() ? ("stunts\\" + s_name).c_str() : file.c_str(), "%s", why.c_str());
}

// Points the level list at the stunt whose file is the name; false when no level lists it.
bool SelectInLevelList(const std::string& name) {
    for (int level = 0; level < gs_LevelList.GetNumLevels(); ++level) {
        for (int mission = 0; mission < gs_LevelList.GetNumMissions(level); ++mission) {
            const MissionInfo& info = g_Levels[level].Missions[mission];
            if (name != info.szFilename) continue;
            gs_LevelList.SetLevel(level);
            gs_LevelList.SetMission(mission);
            return true;
        }
    }
    return false;
}

// A stunt the level list does not name stands in for a listed one, for this run only: the one
// named after its colon (its level, sun, music, flags and stunt number), or else the first stunt
// of the first level whose first stunt shares its city folder. That level's missions are copied
// with the stunt's file in the listed one's place. False when there is no such stunt or the name
// does not fit the list's field.
bool StandInLevelList(const std::string& name, const std::string& listed) {
    static std::vector<MissionInfo> s_standIn;
    if (name.size() >= sizeof(MissionInfo::szFilename)) return false;
    int level = -1, mission = 0;
    if (!listed.empty()) {
        if (!SelectInLevelList(listed)) return false;
        level = gs_LevelList.GetLevelIndex();
        mission = gs_LevelList.GetMissionIndex();
    } else {
        const std::string folder = name.substr(0, name.find('\\') + 1);
        for (int l = 0; l < gs_LevelList.GetNumLevels() && level < 0; ++l)
            if (gs_LevelList.GetNumMissions(l) > 0 &&
                std::strncmp(g_Levels[l].Missions[0].szFilename, folder.c_str(), folder.size()) == 0)
                level = l;
        if (level < 0) return false;
    }
    const int missions = gs_LevelList.GetNumMissions(level);
    s_standIn.assign(g_Levels[level].Missions, g_Levels[level].Missions + missions);
    std::snprintf(s_standIn[size_t(mission)].szFilename, sizeof s_standIn[0].szFilename, "%s", name.c_str());
    g_Levels[level].Missions = s_standIn.data();
    gs_LevelList.SetLevel(level);
    gs_LevelList.SetMission(mission);
    return true;
}

std::string Hex(DWORD v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

// What the renderer last looked through and lit with, exactly, so a screenshot can be checked
// against the scene's geometry: the world-to-camera and camera-to-screen matrices (rows of four),
// the ambient and light colours and the light's direction.
void LogCamera(u32 frame) {
    const FrameData& f = renderer_m().frameData;
    std::string line = "camera at game frame " + std::to_string(frame) + ":";
    char number[24];
    auto put = [&](const char* label, std::initializer_list<float> v) {
        line += label;
        for (float x : v) {
            std::snprintf(number, sizeof number, " %.9g", static_cast<double>(x));
            line += number;
        }
    };
    for (const MAm4* m : {&f.worldToCamera, &f.cameraToScreen}) {
        put(m == &f.worldToCamera ? " world-to-camera" : "; camera-to-screen", {});
        for (int r = 0; r < 4; ++r) put("", {(*m)[r][0], (*m)[r][1], (*m)[r][2], (*m)[r][3]});
    }
    for (auto [label, v] : {std::pair{"; ambient", f.ambientLightColour}, std::pair{"; light", f.globalLightColour},
                            std::pair{"; towards", f.globalLightDirection}})
        put(label, {v[0], v[1], v[2]});
    Log(line);
}

// Where the player's car stands, and the camera, once a second of game time until the stunt is
// over, so a driven run shows its path and two runs can be compared.
void LogCar(CMission* m) {
    const u32 frame = CBase::GetGameFrame();
    if (s_over || !m->m_hPlayer || frame == 0 || frame % 50 != 0 || frame == s_carLoggedAt) return;
    s_carLoggedAt = frame;
    const MAv3 at = GetObjectPosition(m->m_hPlayer);
    char text[96];
    std::snprintf(text, sizeof text, "car at %.3f %.3f %.3f at game frame %u", static_cast<double>(at.x()),
                  static_cast<double>(at.y()), static_cast<double>(at.z()), static_cast<unsigned>(frame));
    Log(text);
    LogCamera(frame);
}

// A node's report, as the mission hears it: "node 1 (CSkillJumpNode) succeeded at game frame 180".
void LogNodeReport(HOBJECT hObject, const char* pszWhat) {
    CMission* m = CMission::GetInstance();
    int index = -1;
    for (int i = 0; i < m->GetLogicNodeCount() && index < 0; ++i)
        if (m->ResolveNode(i) == hObject) index = i;
    const _tagHANDLE* pHandle = GetLiveHandle(hObject);
    const char* pszClass = pHandle && pHandle->pClass ? pHandle->pClass->GetRuntimeClass()->m_pszClassname : "?";
    Log("node " + std::to_string(index) + " (" + pszClass + ") " + pszWhat + " at game frame " +
        std::to_string(CBase::GetGameFrame()));
}

// The mission's node reports pass through the switch on their way, so each is logged as it happens.
void WatchNodeReports() {
    ObjectWorld& w = GetObjectWorld();
    if (s_pNodeSucceeded || !w.NotifyNodeSuccess || !w.NotifyNodeFailure) return;
    s_pNodeSucceeded = w.NotifyNodeSuccess;
    s_pNodeFailed = w.NotifyNodeFailure;
    w.NotifyNodeSuccess = [](HOBJECT hObject, unsigned uParam) {
        LogNodeReport(hObject, "succeeded");
        s_pNodeSucceeded(hObject, uParam);
    };
    w.NotifyNodeFailure = [](HOBJECT hObject, unsigned uParam) {
        LogNodeReport(hObject, "failed");
        s_pNodeFailed(hObject, uParam);
    };
}

// Score entries won since the last frame. The bar turns a won entry to hidden as it takes it in,
// often in the frame it was won, and nothing else hides an entry.
void LogScoreEntries(CMission* m) {
    const CScoreBar* pBar = m->GetScoreBar();
    if (!pBar->m_pEntries) return;
    s_entryLogged.resize(static_cast<size_t>(std::max(pBar->m_nEntries, 0)));
    for (size_t i = 0; i < s_entryLogged.size(); ++i) {
        if (s_entryLogged[i] || !(pBar->m_pEntries[i].iFlags & (SCORE_WON | SCORE_HIDDEN))) continue;
        s_entryLogged[i] = true;
        Log("score entry " + std::to_string(i) + " won at game frame " + std::to_string(CBase::GetGameFrame()));
    }
}

// Each camera the play looks through: the camera manager's choice, or one of its cameras that took
// the view by itself (the drop zoom camera when a stunt fails).
void LogCameraSwitch() {
    const HOBJECT hCamera = g_pSystem->GetCamera();
    ECamId id = CCameraManager::GetCurrentCameraId();
    if (id < 0 || id >= ECamId__Max || !hCamera || *CCameraManager::m_aCameraStats[id].pHObj != hCamera) {
        id = ECamId__Invalid;
        for (int i = 0; i < ECamId__Max && id == ECamId__Invalid; ++i)
            if (hCamera && *CCameraManager::m_aCameraStats[i].pHObj == hCamera) id = static_cast<ECamId>(i);
    }
    if (id == s_loggedCamera) return;
    s_loggedCamera = id;
    if (id < 0 || id >= ECamId__Max) return;
    Log(std::string("looking through ") + CCameraManager::m_aCameraStats[id].szCameraString + " (camera id " +
        std::to_string(static_cast<int>(id)) + ")");
}

// Each cut of a followed camera list, with the entry's place in the list and its kind.
void LogCameraListCut() {
    CCameraList* pList = GetCameraList();
    if (!CCameraList::m_bFollowInPlay || !pList->m_bHaveCurrent) return;
    if (s_entryCutLogged && pList->m_pCurrentEntry == s_loggedEntry) return;
    s_entryCutLogged = true;
    s_loggedEntry = pList->m_pCurrentEntry;
    const u32 frame = CBase::GetGameFrame();
    if (!s_loggedEntry) {
        Log("camera list: no entry in force at game frame " + std::to_string(frame));
        return;
    }
    const char* pszType = CCameraList::TypeName(s_loggedEntry->type);
    Log("camera list: cut to entry " + std::to_string(pList->GetCameraIndex(s_loggedEntry->dwFrameBegin)) + " (" +
        (pszType ? pszType : "?") + ", from game frame " + std::to_string(s_loggedEntry->dwFrameBegin) + ")");
}

// Reads --camera-list's file with the list's own reader; false, with the reason kept, when it is refused.
bool ReadCameraList() {
    std::string bytes, why;
    if (!app::ReadBoundedFile(s_cameraListFile, app::kSwitchFileLimit, bytes, why)) {
        s_cameraListRefusal = "the file cannot be read: " + why;
        return false;
    }
    CCameraList* pList = GetCameraList();
    if (!pList->ReadImage(bytes.data(), static_cast<u32>(bytes.size()))) {
        s_cameraListRefusal = std::string("refused: ") + pList->GetReadRefusal();
        return false;
    }
    return true;
}

// The list's cameras go with the play's world: the next play starts the list afresh.
void ForgetCameraListCameras() {
    CCameraList* pList = GetCameraList();
    pList->m_hOwnCamera = nullptr;
    pList->m_bHaveCurrent = false;
    pList->m_pCurrentEntry = nullptr;
    s_entryCutLogged = false;
}

// What the frame led to: the end with its broadcast, the prompt, the state it asked for, the stunt over.
void LogOutcome(CMission* m) {
    LogCameraSwitch();
    LogCameraListCut();
    LogCar(m);
    LogScoreEntries(m);
    if (!s_ended && m->IsComplete()) {
        s_ended = true;
        Log(std::string(m->IsSuccess() ? "stunt complete" : "stunt failed") + " at game frame " +
            std::to_string(CBase::GetGameFrame()) + ", status " + std::to_string(m->GetEndStatus()) +
            ", score " + std::to_string(m->GetScore()) + "; message 66 broadcast with " + (m->IsSuccess() ? "1" : "0") + ", nodes disabled");
    }
    if (const MissionSound* pSound = m->GetMissionSound()) {
        // A mission loaded again has a new sound object counting from 0.
        if (pSound->vocals_started < s_prompts) s_prompts = 0;
        if (pSound->vocals_started != s_prompts && pSound->pLastVocal)
            Log("prompt " + std::to_string(pSound->pLastVocal->sample) + " of bank " +
                std::to_string(pSound->pLastVocal->bank));
        s_prompts = pSound->vocals_started;
    }
    if (gs_dwPendingGameState && gs_dwPendingGameState != s_lastState) {
        s_lastState = gs_dwPendingGameState;
        Log("state " + Hex(gs_dwPendingGameState) + " requested with " + std::to_string(static_cast<int>(gs_dwStateParam)));
    }
    if (!s_over && m->IsStuntOver()) {
        s_over = true;
        Log("stunt over at game frame " + std::to_string(CBase::GetGameFrame()));
    }
}

void LogBegun(CMission* m) {
    s_begun = true;
    if (CCameraManager::GetCurrentCameraId() == ECamId_Chase && CCameraManager::m_hChaseCamera)
        Log("looking through the chase camera");
    s_loggedCamera = ECamId__Invalid;
    LogCameraSwitch();
    Log("begun: " + std::to_string(m->GetInstanceCount()) + " actors, " + std::to_string(m->GetLogicNodeCount()) +
        " nodes, time limit " + std::to_string(m->GetTimeLimit()) + " s");
}

bool PlayOnStack() {
    for (const CGameState* p = g_pCurrentState; p; p = p->GetPreviousState())
        if (p->GetStateID() == GS_CCareerGameState || p->GetStateID() == GS_CArenaGameState) return true;
    return false;
}

// A play started again (restarted from the menu, or its replay) counts its frames from 0 again:
// its run is logged afresh.
void NewRun() {
    s_ended = s_over = false;
    s_carLoggedAt = 0;
    s_entryLogged.clear();
}

// The game's own states: entered in place of the memory-card check, then only watched, also under
// the menus that the play runs below.
void StatesTick() {
    CMission* m = CMission::GetInstance();
    const DWORD top = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
    const u32 frame = CBase::GetGameFrame();
    if (top != s_lastTop) {
        s_lastTop = top;
        switch (top) {
        case GS_CLoadLevelState: Log(std::string("loading level ") + gs_LevelList.GetLevelFilename()); break;
        case GS_CLoadMission: Log(s_name.empty() ? std::string("loading the stunt") : "loading stunts\\" + s_name); break;
        case GS_CCareerGameState:
        case GS_CArenaGameState:
            if (!s_begun) {
                if (!m->HasLoaded()) return Fail(std::string("refused: ") + m->GetLoadRefusal());
                LogBegun(m);
                s_lastFrame = frame; // the frames count from here, not from the run before
            }
            break;
        default: break;
        }
    }
    if (s_begun && (top == GS_CCareerGameState || top == GS_CArenaGameState) && frame < s_lastFrame) {
        NewRun();
        LogBegun(m);
    }
    s_lastFrame = frame;
    if (s_begun) LogOutcome(m);
    if (s_begun && !PlayOnStack()) {
        Log("play ended");
        ForgetCameraListCameras();
        if (!s_watchOnly) {
            s_step = Step::Over;
            return;
        }
        // Watching only: the next play (another stunt, a replay loaded from the card) is a new run.
        s_begun = false;
        NewRun();
    }
}

} // namespace

const char* SetMission(kestrava::Options&, const char* value) {
    if (!value || !*value) return "a mission file name below stunts, such as London/stunt1.mps";
    const std::string text = value;
    const size_t colon = text.find(':');
    s_name = text.substr(0, colon);
    s_standInFor = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    if (s_name.empty() || (colon != std::string::npos && s_standInFor.empty()))
        return "a mission file name below stunts, and after a colon the listed stunt it plays in place of";
    for (std::string* p : {&s_name, &s_standInFor})
        for (char& c : *p)
            if (c == '/') c = '\\';
    s_step = Step::WaitStart;
    return "";
}

const char* SetWatchPlay(kestrava::Options&, const char*) {
    if (s_step == Step::Off) s_step = Step::WaitStart;
    s_watchOnly = true;
    return "";
}

bool WatchingPlays() { return s_watchOnly; }

const char* SetCameraList(kestrava::Options&, const char* value) {
    if (!value || !*value) return "a camera list file, as kvcamlist writes it";
    s_cameraListFile = value;
    return "";
}

bool CheckCameraListSwitch() {
    if (s_cameraListFile.empty()) return true;
    // The list is read again when play begins; this read only vouches for the file.
    const bool ok = ReadCameraList();
    GetCameraList()->Destroy();
    if (!ok) std::fprintf(stderr, "kestrava: --camera-list %s: %s\n", s_cameraListFile.c_str(), s_cameraListRefusal.c_str());
    return ok;
}

const char* SetAllCameras(kestrava::Options&, const char*) {
    CCameraManager::m_bAllCameras = true;
    return "";
}

void MissionTick(long) {
    if (s_step == Step::Off || s_step == Step::Over) return;
    if (s_step == Step::WaitStart) {
        // Start-up is done once the front end is up (its renderer running).
        const DWORD top = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
        if (top != GS_CFEViewerState) return;
        s_lastTop = top;
        WatchNodeReports();
        CCarAI::s_pfnReport = [](const char* pszLine) { Log(pszLine); };
        if (!s_cameraListFile.empty()) {
            if (!ReadCameraList()) return Fail("camera list " + s_cameraListFile + ": " + s_cameraListRefusal, s_cameraListFile);
            Log("camera list " + s_cameraListFile + ": " + std::to_string(GetCameraList()->m_nCameras) + " entries");
            CCameraList::m_bFollowInPlay = true;
        }
        if (s_watchOnly) {
            s_step = Step::Play;
            return;
        }
        const bool listed = s_standInFor.empty() && SelectInLevelList(s_name);
        if (!listed && !StandInLevelList(s_name, s_standInFor))
            return Fail(s_standInFor.empty() ? "no level of the level list has the folder of " + s_name
                                             : "stunts\\" + s_standInFor + " is not in the level list");
        Log("stunts\\" + s_name + (listed ? " is stunt " : " stands in for stunt ") +
            std::to_string(gs_LevelList.GetMissionIndex()) + " of " + gs_LevelList.GetLevelName() + "; played through the " +
            (gs_LevelList.IsArena() ? "arena's" : "career's") + " states");
        // As the front end's "play this stunt": the front end ends with its play reason and
        // the start-up state routes that to the career hub in its mode 3. Pushing the hub
        // over the front end instead would leave the front end below the play, still shown.
        // The stunt arena's mission is the arena's: entered as a preset arena, whose editor
        // starts with the disc's sample layout placed.
        exitReason = gs_LevelList.IsArena() ? FE_EXIT_PRESET_ARENA : FE_EXIT_PLAY_GAME;
        SetRecordReplayMode(1);
        g_bRemoveGameState = 1;
        s_step = Step::Play;
        return;
    }
    StatesTick();
}

} // namespace app
