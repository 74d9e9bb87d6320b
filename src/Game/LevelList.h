// The catalogue of playable places and stunts: 58 fixed level entries, each with its package, sun,
// flags and ordered missions, and one cursor (the current level, and per level its own mission
// position) that the whole flow moves to choose what loads next. A level's last position, one past
// its missions, is the empty one: no mission.
#pragma once

#include "Renderer/Renderer.h"
#include "system/Types.h"


// Flag bits of LevelInfo::uFlags.
enum : u32 {
    LEVEL_SNOW = 1,
    LEVEL_ARENA = 2,
    LEVEL_NO_ENVMAP = 4,
    LEVEL_NO_CAMERAS = 8,
    LEVEL_NO_FLYBY = 16,
};

struct MissionInfo {
    char szName[32];
    char szFilename[32];  // opened under "stunts\\"
    char szMusicname[32]; // "audio\\city.xav^n": the stream file and its audio stream; "" for none
};

struct LevelInfo {
    u32 uCurrent;  // 0 .. uMissions; uMissions is the empty position
    u32 uMissions;
    u32 uFlags;
    s32 iSunDirection; // _SUN_DIRECTION
    char szName[32];
    char szFilename[32]; // opened under "levels\\"
    const MissionInfo* Missions;
};

enum { LEVEL_COUNT = 58 };

extern LevelInfo g_Levels[LEVEL_COUNT];

class CLevelList {
public:
    CLevelList();

    void Initialize();
    void Shutdown();

    int GetNumLevels() const { return LEVEL_COUNT; }
    // -1: the current level; any other index outside the table has none.
    int GetNumMissions(int level) const;

    int GetLevelIndex() const { return static_cast<int>(m_uCurrentLevel); }
    // An index outside the table is refused (the cursor stays), so no later read leaves the table.
    void SetLevel(int level);
    void NextLevel();
    void PreviousLevel();

    int GetMissionIndex() const { return static_cast<int>(g_Levels[m_uCurrentLevel].uCurrent); }
    // No check: a position past the level's empty one also names no mission.
    void SetMission(int mission);
    void NextMission();
    void PreviousMission();

    // Seeks by stepping the cursor as the career does, bounded by the table: false (cursor
    // unchanged) when the target does not exist.
    bool SeekLevel(int level);
    bool SeekMission(int mission);
    // Back to level 0, and level 0's own mission position to 0.
    void Rewind();

    const char* GetLevelName(int level = -1) const;
    const char* GetLevelFilename() const;
    const char* GetMissionName() const;
    const char* GetMissionFilename() const;
    const char* GetMusicName(int level = -1, int mission = -1) const;
    int GetSunID() const;
    BOOL HasSnow() const;
    BOOL IsArena() const;
    BOOL HasEnvMap() const;
    BOOL CamerasEnabled() const;
    BOOL HasFlyby() const;

    // The two names are kept, not copied.
    void EnableTrailerMode(unsigned enable, unsigned snow, const char* level, const char* mission);
    BOOL IsTrailerMode() const { return m_bTrailerMode; }

    int GetMinigamePrecisionLevel() const { return 20; }
    int GetMinigameSkillLevel() const { return 28; }
    int GetMinigameSpeedLevel(unsigned i) const { return i < 7 ? 21 + static_cast<int>(i) : -1; }

    static const char* const ms_szSunNames[9];

private:
    const LevelInfo& Current() const { return g_Levels[m_uCurrentLevel]; }

    u32 m_uCurrentLevel;
    bool m_bTrailerSnow;
    bool m_bTrailerMode;
    const char* m_pszTrailerLevel;
    const char* m_pszTrailerMission;
    [[maybe_unused]] void* stuff; // kept for the record's layout; nothing reads it
};

extern CLevelList gs_LevelList;
