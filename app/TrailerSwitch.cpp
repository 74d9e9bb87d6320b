#include "TrailerSwitch.h"

#include "ClipPoses.h"
#include "MissionSwitch.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Game/CameraManager.h"
#include "Game/GameStateIds.h"
#include "Game/InGameStates/TrailerGameState.h"
#include "Game/SaveFiles.h"
#include "Game/TrailerState.h"
#include "Mission/Base.h"
#include "Renderer/FrontEnd.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Trailer.h"
#include "System/ContentFault.h"
#include "System/Director/GameState.h"
#include "System/Input.h"
#include "System/PhysicsSetup.h"
#include "physics/interface/phEngine.h"
#include "System/System.h"
#include "SwitchFiles.h"

namespace app {

namespace {

void Log(const std::string& line) { std::printf("trailer: %s\n", line.c_str()); }

// ---- --clip ---------------------------------------------------------------------------------------

// The player's car's whole pose (position, then the orientation's three rows), exactly, so that
// two runs can be compared frame by frame.
void LogPose(CMission* m) {
    const HOBJECT car = m->GetPlayer();
    if (!car) return;
    const MAv3 at = GetObjectPosition(car);
    const MAm4 o = GetObjectOrientation(car);
    char text[320];
    std::snprintf(text, sizeof text, "pose at game frame %u: %.9g %.9g %.9g | %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g",
                  static_cast<unsigned>(CBase::GetGameFrame()), static_cast<double>(at.x()), static_cast<double>(at.y()),
                  static_cast<double>(at.z()), static_cast<double>(o[0][0]), static_cast<double>(o[0][1]),
                  static_cast<double>(o[0][2]), static_cast<double>(o[1][0]), static_cast<double>(o[1][1]),
                  static_cast<double>(o[1][2]), static_cast<double>(o[2][0]), static_cast<double>(o[2][1]),
                  static_cast<double>(o[2][2]));
    Log(text);
}

bool s_clip = false;
int s_clipId = 0;
long s_clipFrom = 0, s_clipTo = 0;
bool s_asked = false, s_endAsked = false;
int s_loggedActive = -1;
u32 s_lastClipFrame = 0;

void ClipTick() {
    CMission* m = CMission::GetInstance();
    if (!m->HasLoaded() || m->IsTrailer()) return;
    const u32 frame = CBase::GetGameFrame();
    // A run started again counts its frames from 0: its clip is asked for afresh.
    if (frame < s_lastClipFrame) s_asked = s_endAsked = false;
    // Every run (a replay too) logs the car over the clip's frames, to be held against the clip.
    if (frame != s_lastClipFrame && frame >= static_cast<u32>(s_clipFrom) && frame <= static_cast<u32>(s_clipTo)) LogPose(m);
    s_lastClipFrame = frame;
    if (!m->IsRecording()) return;
    if (!s_asked && frame >= static_cast<u32>(s_clipFrom)) {
        s_asked = true;
        // The clip's window reaches past TO, where its end is asked for.
        m->BeginTrailerClip(nullptr, s_clipId, 0.0f, static_cast<float>(s_clipTo - s_clipFrom + 2) / 50.0f);
        Log("clip " + std::to_string(s_clipId) + " asked for at game frame " + std::to_string(frame));
    }
    if (s_asked && !s_endAsked && frame >= static_cast<u32>(s_clipTo)) {
        s_endAsked = true;
        m->EndTrailerClip();
        Log("end of clip " + std::to_string(s_clipId) + " asked for at game frame " + std::to_string(frame));
    }
    const int active = GetTrailerStore().GetActiveSnapshot();
    if (active == s_loggedActive) return;
    if (active >= 0) {
        Log("clip " + std::to_string(GetTrailerStore().GetTrailerClipID()) + " recording from game frame " +
            std::to_string(frame));
    } else {
        const CTrailerSnapshot& s = GetTrailerStore().GetSnapshot(s_loggedActive);
        Log("clip " + std::to_string(s.GetTrailerClipID()) + " recorded to game frame " + std::to_string(frame) +
            (s.IsValid() ? ", " + std::to_string(s.GetWriteLength()) + " bytes" : ", incomplete"));
    }
    s_loggedActive = active;
}

// ---- --trailer ------------------------------------------------------------------------------------

enum class Step { Off, WaitStart, LoadMission, LoadLevel, ReadLevel, NextClip, Begin, Play, Over };
Step s_step = Step::Off;
std::string s_file;
std::vector<uint8_t> s_bytes;
int s_film = -1;
std::vector<int> s_clips;
size_t s_next = 0;
std::string s_readError;

// The switch's work ends; a refusal ends the run too, as the clips asked for cannot be played.
void Stop(const std::string& why, bool bRefused = true) {
    Log(why);
    s_step = Step::Over;
    if (bRefused) ContentFault(s_file.c_str(), "%s", why.c_str());
}

// The file read and checked as the career saver checks a stored trailer; its film told by its size.
// False, with the reason in s_readError, when it cannot be read.
bool ReadTrailerFile() {
    std::string bytes;
    if (!app::ReadBoundedFile(s_file, app::kSwitchFileLimit, bytes, s_readError)) return false;
    s_bytes.assign(bytes.begin(), bytes.end());
    for (int f = 0; f <= MONACO_FILM; ++f)
        if (GetTrailerSize(f) == s_bytes.size()) s_film = f;
    return true;
}

void TrailerPlayTick() {
    CMission* m = CMission::GetInstance();
    // The film's mission and level, as the trailer state plays them.
    const std::string name = s_film >= 0 ? CTrailerState::GetTrailerMission(s_film) : "";
    switch (s_step) {
    case Step::WaitStart: {
        const DWORD top = g_pCurrentState ? g_pCurrentState->GetStateID() : 0;
        if (top != GS_CFEViewerState) return;
        if (!ReadTrailerFile()) return Stop(s_file + " does not open: " + s_readError);
        if (s_film < 0) return Stop(s_file + ": " + std::to_string(s_bytes.size()) + " bytes is no film's trailer file");
        s_step = Step::LoadMission;
        return;
    }
    case Step::LoadMission:
        if (!m->LoadMission(name.c_str())) return Stop("stunts\\" + name + " refused: " + m->GetLoadRefusal());
        Log("loading stunts\\" + name + " for " + GetTrailerName(s_film));
        s_step = Step::LoadLevel;
        return;
    case Step::LoadLevel:
        if (!m->HasLoaded()) {
            if (!m->IsValid()) Stop(std::string("refused: ") + m->GetLoadRefusal());
            return;
        }
        {
            const char* level = CTrailerState::GetTrailerLevel(s_film);
            if (!level || !g_pSystem->m_GameWorld.OpenLevel(level)) return Stop("no level for stunts\\" + name);
            Log(std::string("loaded; loading level ") + level);
        }
        s_step = Step::ReadLevel;
        return;
    case Step::ReadLevel:
        if (!g_pSystem->m_GameWorld.OnUpdateRead()) return;
        {
            TrailerFileView view;
            const char* why = "";
            if (TrailerFileParse(s_film, s_bytes.data(), s_bytes.size(), view, &why) != mcOK) return Stop(s_file + ": " + why);
            if (view.bEmpty) return Stop(s_file + ": no trailer yet (\"iiii\")");
            CMemoryStream stream;
            stream.Open(const_cast<u8*>(view.pData), view.uUsed - TRAILER_HEADER_SIZE);
            if (!m->ReadTrailer(&stream)) return Stop(s_file + ": the clip store refuses its trailer stream");
        }
        for (int i = 0; i < CTrailer::MAX_SNAPSHOTS; ++i)
            if (GetTrailerStore().GetSnapshot(i).IsValid()) s_clips.push_back(GetTrailerStore().GetSnapshot(i).GetTrailerClipID());
        Log(std::to_string(s_clips.size()) + " clips stored");
        s_step = Step::NextClip;
        return;
    case Step::NextClip: {
        if (s_next >= s_clips.size()) {
            setRenderingGame(false);
            return Stop("all clips played", false);
        }
        const int id = s_clips[s_next++];
        if (!m->PrepareTrailerClip(s_film, 0, id)) {
            Log("clip " + std::to_string(id) + " is not one of the mission's");
            return;
        }
        // As the trailer state prepares a clip: the physics of the level and the mission, then the
        // world part, which draws the clip's scene from the next tick.
        CBase::ResetGameFrame();
        g_pSystem->CreatePhysicsEngine(325, 0, true);
        // The front end stays under the clips to take the picture back after the last: the game
        // renderer draws while a clip plays, as it does once the front end has ended.
        setRenderingGame(true);
        SetGameState(GS_CTrailerGameState, nullptr, static_cast<DWORD>(id));
        s_step = Step::Begin;
        return;
    }
    case Step::Begin: {
        if (!g_pCurrentState || g_pCurrentState->GetStateID() != GS_CTrailerGameState) return Stop("the trailer's world part did not start");
        // The hand-over of the picture: the clip begins and the world runs.
        static_cast<CTrailerGameState*>(g_pCurrentState)->OnBegin();
        EnableReplays(1);
        m->ActivateTrailer(1);
        Log("clip " + std::to_string(m->GetCurrentTrailerClip()) + " playing from game frame " + std::to_string(CBase::GetGameFrame()));
        LogPose(m);
        LogClipCarPoses(m, m->GetCurrentTrailerClip());
        LogClipSmokeTrails(m, m->GetCurrentTrailerClip());
        s_step = Step::Play;
        return;
    }
    case Step::Play:
        // The world part ran the frame (physics, mission, frame count) before this tick's end.
        LogPose(m);
        LogClipCarPoses(m, m->GetCurrentTrailerClip());
        LogClipSmokeTrails(m, m->GetCurrentTrailerClip());
        if (!m->InputsActive()) {
            Log("clip " + std::to_string(m->GetCurrentTrailerClip()) + " ended at game frame " +
                std::to_string(CBase::GetGameFrame()));
            m->ActivateTrailer(0);
            g_bRemoveGameState = 1;
            s_step = Step::NextClip;
        }
        return;
    default: return;
    }
}

} // namespace

const char* SetClip(kestrava::Options&, const char* value) {
    int id = 0;
    long from = 0, to = 0;
    char end = 0;
    if (!value || std::sscanf(value, "%d,%ld,%ld%c", &id, &from, &to, &end) != 3 || from < 0 || to < from)
        return "ID,FROM,TO: a clip id and the game frames it begins and ends on (FROM <= TO)";
    s_clip = true;
    s_clipId = id;
    s_clipFrom = from;
    s_clipTo = to;
    return "";
}

const char* SetTrailer(kestrava::Options&, const char* value) {
    if (!value || !*value) return "a career trailer file (\"sLondon\" .. \"sMonaco\")";
    s_file = value;
    s_step = Step::WaitStart;
    return "";
}

bool CheckTrailerSwitch() {
    if (s_step != Step::WaitStart) return true;
    if (!ReadTrailerFile()) {
        std::fprintf(stderr, "kestrava: --trailer %s: the file cannot be read: %s\n", s_file.c_str(), s_readError.c_str());
        return false;
    }
    if (s_film < 0) {
        std::fprintf(stderr, "kestrava: --trailer %s: %zu bytes is no film's trailer file\n", s_file.c_str(), s_bytes.size());
        return false;
    }
    return true;
}

void TrailerTick(long) {
    if (s_clip) ClipTick();
    if (WatchingPlays()) RecordedClipTick();
    if (s_step != Step::Off && s_step != Step::Over) TrailerPlayTick();
}

} // namespace app
