#include "MissionSwitch.h"

#include <cstdio>
#include <string>

#include "Game/CameraManager.h"
#include "Mission/Base.h"
#include "Mission/Mission.h"
#include "System/Director/GameState.h"
#include "System/System.h"

namespace app {

namespace {

enum class Step { Off, LoadMission, LoadLevel, Play, Over };

Step s_step = Step::Off;
std::string s_name;
size_t s_prompts = 0;
DWORD s_lastState = 0;

// TEMPORARY: the level files by mission level, until the level list names them.
const char* LevelFile(int iLevel) {
    switch (iLevel) {
    case EMS_LEV_London: return "London.lvl";
    default: return nullptr;
    }
}

void Log(const std::string& line) { std::printf("mission: %s\n", line.c_str()); }

void Fail(const std::string& why) {
    Log(why);
    s_step = Step::Over;
}

// What the frame's update led to: the end, its prompt, the state it asked for.
void LogOutcome(CMission* m) {
    const std::vector<int>& prompts = MissionSound::PlayedPrompts();
    for (; s_prompts < prompts.size(); ++s_prompts) Log("prompt " + std::to_string(prompts[s_prompts]));
    if (gs_dwPendingGameState && gs_dwPendingGameState != s_lastState) {
        s_lastState = gs_dwPendingGameState;
        char text[96];
        std::snprintf(text, sizeof text, "state 0x%08X requested with %d", static_cast<unsigned>(gs_dwPendingGameState),
                      static_cast<int>(gs_dwStateParam));
        Log(text);
    }
    (void)m;
}

} // namespace

const char* SetMission(kestrava::Options&, const char* value) {
    if (!value || !*value) return "a mission file name below stunts, such as London/stunt1.mps";
    s_name = value;
    for (char& c : s_name)
        if (c == '/') c = '\\';
    s_step = Step::LoadMission;
    return "";
}

void MissionTick(long tick) {
    CMission* m = CMission::GetInstance();
    switch (s_step) {
    case Step::Off:
    case Step::Over: return;
    case Step::LoadMission:
        if (tick == 1) {
            if (!m->LoadMission(s_name.c_str())) return Fail("stunts\\" + s_name + " refused: " + m->GetLoadRefusal());
            Log("loading stunts\\" + s_name);
            return;
        }
        if (m->HasLoaded()) {
            const char* level = LevelFile(m->GetMissionLevel());
            if (!level) return Fail("no level file for level " + std::to_string(m->GetMissionLevel()));
            if (!g_pSystem->m_GameWorld.OpenLevel(level)) return Fail(std::string("level ") + level + " refused");
            Log(std::string("loaded; loading level ") + level);
            s_step = Step::LoadLevel;
        } else if (!m->IsValid()) {
            Fail(std::string("refused: ") + m->GetLoadRefusal());
        }
        return;
    case Step::LoadLevel:
        if (!g_pSystem->m_GameWorld.OnUpdateRead()) return;
        CBase::ResetGameFrame();
        m->Initialize(1);
        m->Begin();
        // The player's view: the chase camera behind the mission's player car.
        CCameraManager::CreateSingleCam(ECamId_Chase);
        if (CCameraManager::SetCamera(ECamId_Chase)) Log("looking through the chase camera");
        Log("begun: " + std::to_string(m->GetInstanceCount()) + " actors, " + std::to_string(m->GetLogicNodeCount()) +
            " nodes, time limit " + std::to_string(m->GetTimeLimit()) + " s");
        s_step = Step::Play;
        return;
    case Step::Play: {
        const BOOL wasComplete = m->IsComplete();
        CBase::IncreaseGameFrame();
        const int over = m->OnUpdate();
        if (!wasComplete && m->IsComplete()) {
            Log(std::string(m->IsSuccess() ? "stunt complete" : "stunt failed") + " at game frame " +
                std::to_string(CBase::GetGameFrame()) + ", status " + std::to_string(m->GetEndStatus()) +
                "; message 66 broadcast with " + (m->IsSuccess() ? "1" : "0") + ", nodes disabled");
        }
        LogOutcome(m);
        if (over) {
            Log("stunt over at game frame " + std::to_string(CBase::GetGameFrame()));
            s_step = Step::Over;
        }
        return;
    }
    }
}

} // namespace app
