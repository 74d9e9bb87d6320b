// TEMPORARY stand-ins of what the mission calls in its neighbours until they land: the stunt HUD
// (timer, speedometer, countdown, score bar), the task manager, the mission sound object, the
// memory pool, the arena games and the wrong-way option. Each keeps the least state the mission's
// behaviour depends on and notes its calls for tests. Replaced by the props-and-HUD, logic-node,
// sound, arena and game-flow work; delete this file pair then.
#pragma once

#include <vector>

#include "Mission/MissionFile.h"
#include "system/Types.h"

// The stunt clock: a limit in whole seconds, counted in game frames (50 a second).
class CTimer {
public:
    void Reset();
    // Seconds beyond what 32-bit frames hold are clamped to the largest whole-second limit.
    void SetTimeLimitSecs(u32 uSeconds);
    void Start() { m_bRunning = 1; }
    void Stop() { m_bRunning = 0; }
    void Update();
    BOOL HasTimeLimit() const { return m_uLimitFrames != 0; }
    u32 GetTimeLimit() const { return m_uLimitFrames / 50; }
    // Frames left before the limit (0 without a limit or once it has run out).
    u32 GetFrameTime() const { return m_uLimitFrames > m_uElapsed ? m_uLimitFrames - m_uElapsed : 0; }
    u32 GetElapsedFrames() const { return m_uElapsed; }
    BOOL IsRunning() const { return m_bRunning; }

private:
    u32 m_uLimitFrames = 0;
    u32 m_uElapsed = 0;
    BOOL m_bRunning = 0;
};

class CSpeedo {
public:
    void Reset() {}
    void Update() {}
};

class CCountdown {
public:
    static CCountdown* GetInstance();
    void Reset() { m_bEnded = 0; }
    void Update() {}
    void End() { m_bEnded = 1; ++m_nEnds; }
    BOOL m_bEnded = 0;
    int m_nEnds = 0;
};

class CScoreBar {
public:
    void Initialize(int nEntries, const _tagSCORE_ENTRY* pEntries);
    void Update() {}
    void MissionComplete() { m_bComplete = 1; }
    int GetScore() const { return m_iScore; }
    int m_nEntries = 0;
    const _tagSCORE_ENTRY* m_pEntries = nullptr;
    BOOL m_bComplete = 0;
    int m_iScore = 0;
};

enum TSTATUS { TSTATUS_FAILED = -1, TSTATUS_NORMAL = 0, TSTATUS_SUCCESS = 1, TSTATUS_DELETE = 2 };

// One current task, numbered from 1; 0 is never held.
class CTaskManager {
public:
    void Reset() { m_iTask = 0; }
    void Update() {}
    int GetTaskStatus(int iID) const { return iID != 0 && iID == m_iTask ? m_iStatus : TSTATUS_DELETE; }
    void SetTaskStatus(int iID, int iStatus) {
        if (iID != 0 && iID == m_iTask) m_iStatus = iStatus;
    }
    int m_iTask = 0;
    int m_iStatus = TSTATUS_NORMAL;
};

// The mission's sound object: made from the file's four bank requests; plays director prompts.
class MissionSound {
public:
    explicit MissionSound(const MissionSoundBankRequest* pRequests);
    void PlayGeneralPrompt(int iPrompt);
    void LoadRandomDirectorVoiceSet() { ++m_nVoiceSets; }
    MissionSoundBankRequest m_Requests[4];
    int m_nVoiceSets = 0;
    // Every prompt played by any mission sound object, in order.
    static std::vector<int>& PlayedPrompts();
};

// The mission's memory pool: the default one, or sized for a mission id and type.
class CMemPool {
public:
    CMemPool() : m_bDefault(1) {}
    CMemPool(int iMissionID, int iType) : m_bDefault(0), m_iMissionID(iMissionID), m_iType(iType) {}
    BOOL m_bDefault;
    int m_iMissionID = 0;
    int m_iType = 0;
};
extern CMemPool* g_pMemPool;

// The arena games' side.
struct ArenaCalls {
    int nResets = 0;
    int nSuccesses = 0;
    u32 uLastSuccessFrames = 0;
    int nFailures = 0;
    std::vector<std::pair<int, int>> vehicleTables; // {vehicle id, mission table id}
};
ArenaCalls& GetArenaCalls();
void saResetArenaGames();
void saMiniGameSuccess(u32 uFrames);
void saMiniGameFailure();
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID);

// The player's wrong-way lock option (off by default).
BOOL MissionWrongWayLock();
void SetMissionWrongWayLock(BOOL bOn);
