// TEMPORARY stand-ins of what the mission calls in its neighbours until they land: the mission
// sound object and the arena games. Each keeps the least state the mission's behaviour depends on
// and notes its calls for tests. Replaced by the logic-node,
// sound and arena work; delete this file pair then.
#pragma once

#include <vector>

#include "Mission/MissionFile.h"
#include "Mission/PropStreamIn.h" // _tagIMAGEITEM
#include "Mission/TaskManager.h" // the task manager has landed
#include "system/Types.h"


// The mission's sound object: made from the file's four bank requests; plays director prompts.
class MissionSound {
public:
    explicit MissionSound(const MissionSoundBankRequest* pRequests);
    void PlayGeneralPrompt(int iPrompt);
    void LoadRandomDirectorVoiceSet() { ++m_nVoiceSets; }
    // A sample of a mapped bank; bFlag is the play flag the caller passes through.
    void play(int iBank, int iSample, BOOL bFlag);
    MissionSoundBankRequest m_Requests[4];
    int m_nVoiceSets = 0;
    // Every prompt played by any mission sound object, in order.
    static std::vector<int>& PlayedPrompts();
    struct Sample {
        int iBank, iSample;
        BOOL bFlag;
        bool operator==(const Sample&) const = default;
    };
    // Every sample played by any mission sound object, in order.
    static std::vector<Sample>& PlayedSamples();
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
