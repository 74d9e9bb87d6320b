// TEMPORARY: see MissionStandIns.h.
#include "Mission/MissionStandIns.h"

#include <cstring>

void CTimer::Reset() {
    m_uElapsed = 0;
    m_bRunning = 0;
}

void CTimer::SetTimeLimitSecs(u32 uSeconds) {
    // s x 50 wraps above 85,899,345 s: clamp to the largest limit that still counts whole seconds.
    constexpr u32 kMaxSeconds = 0xFFFFFFFFu / 50;
    m_uLimitFrames = (uSeconds > kMaxSeconds ? kMaxSeconds : uSeconds) * 50;
}

void CTimer::Update() {
    if (m_bRunning && m_uElapsed != 0xFFFFFFFFu) ++m_uElapsed;
}

CCountdown* CCountdown::GetInstance() {
    static CCountdown s_Countdown;
    return &s_Countdown;
}

void CScoreBar::Initialize(int nEntries, const _tagSCORE_ENTRY* pEntries) {
    m_nEntries = nEntries;
    m_pEntries = pEntries;
    m_bComplete = 0;
    m_iScore = 0;
}

MissionSound::MissionSound(const MissionSoundBankRequest* pRequests) {
    std::memcpy(m_Requests, pRequests, sizeof m_Requests);
}

void MissionSound::PlayGeneralPrompt(int iPrompt) { PlayedPrompts().push_back(iPrompt); }

std::vector<int>& MissionSound::PlayedPrompts() {
    static std::vector<int> s_Prompts;
    return s_Prompts;
}

CMemPool* g_pMemPool = nullptr;

ArenaCalls& GetArenaCalls() {
    static ArenaCalls s_Calls;
    return s_Calls;
}
void saResetArenaGames() { ++GetArenaCalls().nResets; }
void saMiniGameSuccess(u32 uFrames) {
    ++GetArenaCalls().nSuccesses;
    GetArenaCalls().uLastSuccessFrames = uFrames;
}
void saMiniGameFailure() { ++GetArenaCalls().nFailures; }
void saSetMissionTableIdForVehicleId(int iVehicleID, int iTableID) {
    GetArenaCalls().vehicleTables.emplace_back(iVehicleID, iTableID);
}

namespace {
BOOL gs_bWrongWayLock = 0;
}
BOOL MissionWrongWayLock() { return gs_bWrongWayLock; }
void SetMissionWrongWayLock(BOOL bOn) { gs_bWrongWayLock = bOn; }
