// TEMPORARY stand-ins of what the mission calls in its neighbours until they land: the task manager, the mission sound object and the
// arena games. Each keeps the least state the mission's
// behaviour depends on and notes its calls for tests. Replaced by the logic-node,
// sound and arena work; delete this file pair then.
#pragma once

#include <vector>

#include "Mission/MissionFile.h"
#include "Mission/PropStreamIn.h" // _tagIMAGEITEM
#include "Mission/TaskParticle.h" // TSTATUS
#include "system/Types.h"


struct _tagMANAGED_TASK {
    bool bFlip;
    bool bMirror;
    bool bDisplay;
    u32 uIdent; // 0: no task
    u32 uTimer;
    int status;
    _tagIMAGEITEM icon;
};

// One current task, numbered from 1; 0 is never held.
class CTaskManager {
public:
    void Reset() {
        m_iTask = 0;
        m_Drawn.clear();
    }
    void Update() {}
    // Takes the one task slot (dropping an earlier task) and prepares its score entry.
    u32 AddTaskIcon(const _tagIMAGEITEM& icon, BOOL bMirror, BOOL bFlip, BOOL bDisplay);
    int GetTaskStatus(int iID) const { return iID != 0 && iID == m_iTask ? m_iStatus : TSTATUS_DELETE; }
    void SetTaskStatus(int iID, int iStatus) {
        if (iID != 0 && iID == m_iTask) m_iStatus = iStatus;
    }
    // The status colour; the failed task's fading comes with the task list's drawing.
    RGBA GetFadeStatusColor(int iStatus) const { return TaskStatusColour(iStatus); }
    // Notes the box and the record instead of drawing.
    void DrawTaskIcon(int x, int y, int w, int h, const _tagMANAGED_TASK& task) { m_Drawn.push_back({x, y, w, h, task}); }
    int m_iTask = 0;
    int m_iStatus = TSTATUS_NORMAL;
    struct DrawnIcon {
        int x, y, w, h;
        _tagMANAGED_TASK task;
    };
    std::vector<DrawnIcon> m_Drawn;
};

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
