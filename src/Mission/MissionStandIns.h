// TEMPORARY stand-ins of what the mission calls in its neighbours until they land: the task manager, the mission sound object, the
// arena games and the wrong-way option. Each keeps the least state the mission's
// behaviour depends on and notes its calls for tests. Replaced by the logic-node,
// sound, arena and game-flow work; delete this file pair then.
#pragma once

#include <vector>

#include "Mission/MissionFile.h"
#include "Mission/TaskParticle.h" // TSTATUS
#include "system/Types.h"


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

#include "Mission/MemPool.h" // the memory pool has landed

// The arena games' side.
struct ArenaCalls {
    int nResets = 0;
    int nSuccesses = 0;
    u32 uLastSuccessFrames = 0;
    int nFailures = 0;
    std::vector<std::pair<int, int>> vehicleTables; // {vehicle id, mission table id}
    int iCurrentGame = 0; // the arena game being played (0: none)
};
ArenaCalls& GetArenaCalls();
void saResetArenaGames();
void saMiniGameSuccess(u32 uFrames);
void saMiniGameFailure();
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID);
int saGetCurrentArenaGame();

// The player's wrong-way lock option (off by default).
BOOL MissionWrongWayLock();
void SetMissionWrongWayLock(BOOL bOn);
