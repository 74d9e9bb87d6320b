// TEMPORARY: see MissionStandIns.h.
#include "Mission/MissionStandIns.h"

#include <cstring>

#include "Game/Arena/ArenaServices.h"
#include "Game/FlybySubtitles.h"
#include "Mission/Mission.h"

MissionSound::MissionSound(const MissionSoundBankRequest* pRequests) {
    std::memcpy(m_Requests, pRequests, sizeof m_Requests);
}

void MissionSound::PlayGeneralPrompt(int iPrompt) { PlayedPrompts().push_back(iPrompt); }

void MissionSound::play(int iBank, int iSample, BOOL bFlag) {
    PlayedSamples().push_back({iBank, iSample, bFlag});
    CFlybySubtitles::Activate(); // a fly-by's subtitles run from its briefing's first word
}

std::vector<MissionSound::Sample>& MissionSound::PlayedSamples() {
    static std::vector<Sample> s_Samples;
    return s_Samples;
}

std::vector<int>& MissionSound::PlayedPrompts() {
    static std::vector<int> s_Prompts;
    return s_Prompts;
}

ArenaCalls& GetArenaCalls() {
    static ArenaCalls s_Calls;
    return s_Calls;
}
void saResetArenaGames() { ++GetArenaCalls().nResets; }
void saMiniGameSuccess(u32 uFrames) {
    ++GetArenaCalls().nSuccesses;
    GetArenaCalls().uLastSuccessFrames = uFrames;
    agGetArenaGames().timeFrames = uFrames; // the results table's time
}
int saGetCurrentArenaGame() { return GetArenaCalls().iCurrentGame; }
void saMiniGameFailure() { ++GetArenaCalls().nFailures; agGetArenaGames().timeFrames = 0; }
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID) {
    GetArenaCalls().vehicleTables.emplace_back(iVehicleID, iTableID);
}
