/*
 * Holds the table of levels with their missions and keeps the current choice. The current level is
 * one index in CLevelList, while the mission position is stored in each level's table entry, so a
 * level keeps its position when another is chosen. The getters read through those two values, and
 * trailer mode overrides many of them with a level and mission given from outside. Each level has
 * one position more than it has missions, the empty one, at which there is no mission file or
 * music.
 */
#include "Game/LevelList.h"

#include <cstdio>
#include <strings.h>

#include "hw/trace.h"

namespace {

// Levels that offer the same stunts share one mission list.
const MissionInfo s_Missions0[] = {
    {"fstunt 1", "London\\stunt1.mps", "audio\\london.xav^0"},
    {"stunt 2", "London\\stunt2.mps", "audio\\london.xav^1"},
    {"stunt 3", "London\\stunt3.mps", "audio\\london.xav^2"},
    {"stunt 4", "London\\stunt4.mps", "audio\\london.xav^0"},
    {"lstunt 5", "London\\stunt5.mps", "audio\\london.xav^1"},
};
// An empty music name is how a mission says it has none; GetMusicName turns it into null.
const MissionInfo s_Missions1[] = {
    {"Arena Stunt 1", "Arena\\astunt1.mps", ""},
};
const MissionInfo s_Missions2[] = {
    {"fstunt 6", "Louis\\stunt6.mps", "audio\\louisian.xav^0"},
};
const MissionInfo s_Missions3[] = {
    {"stunt 7", "Louis\\stunt7.mps", "audio\\louisian.xav^1"},
};
const MissionInfo s_Missions4[] = {
    {"lstunt 8", "Louis\\stunt8.mps", "audio\\louisian.xav^0"},
};
const MissionInfo s_Missions5[] = {
    {"Arena Stunt 2", "Arena\\astunt2.mps", ""},
};
const MissionInfo s_Missions6[] = {
    {"fstunt 9", "Bangkok\\stunt9.mps", "audio\\bangkok.xav^0"},
};
const MissionInfo s_Missions7[] = {
    {"stunt 10", "Bangkok\\stunt10.mps", "audio\\bangkok.xav^0"},
    {"stunt 11", "Bangkok\\stunt11.mps", "audio\\bangkok.xav^0"},
};
const MissionInfo s_Missions8[] = {
    {"lstunt 12", "Bangkok\\stunt12.mps", "audio\\bangkok.xav^0"},
};
const MissionInfo s_Missions9[] = {
    {"Arena Stunt 3", "Arena\\astunt3.mps", ""},
};
const MissionInfo s_Missions10[] = {
    {"fstunt 13", "Switz\\stunt13.mps", "audio\\alps.xav^0"},
    {"stunt 14", "Switz\\stunt14.mps", "audio\\alps.xav^1"},
};
const MissionInfo s_Missions11[] = {
    {"lstunt 16", "Switz\\stunt16.mps", "audio\\alps.xav^1"},
};
const MissionInfo s_Missions12[] = {
    {"Arena Stunt 4", "Arena\\astunt4.mps", ""},
};
const MissionInfo s_Missions13[] = {
    {"fstunt 17", "Egypt\\stunt17.mps", "audio\\egypt.xav^0"},
};
const MissionInfo s_Missions14[] = {
    {"stunt 18", "Egypt\\stunt18.mps", "audio\\egypt.xav^0"},
    {"stunt 19", "Egypt\\stunt19.mps", "audio\\egypt.xav^0"},
    {"lstunt 20", "Egypt\\stunt20.mps", "audio\\egypt.xav^0"},
};
const MissionInfo s_Missions15[] = {
    {"Arena Stunt 5", "Arena\\astunt5.mps", ""},
};
const MissionInfo s_Missions16[] = {
    {"fstunt 21", "Monaco\\stunt21.mps", "audio\\monaco.xav^0"},
    {"stunt 22", "Monaco\\stunt22.mps", "audio\\monaco.xav^1"},
};
const MissionInfo s_Missions17[] = {
    {"stunt 23", "Monaco\\stunt23.mps", "audio\\monaco.xav^0"},
};
const MissionInfo s_Missions18[] = {
    {"stunt 24", "Monaco\\stunt24.mps", "audio\\monaco.xav^1"},
};
const MissionInfo s_Missions19[] = {
    {"lstunt 25", "Monaco\\stunt25.mps", "audio\\monaco.xav^0"},
};
// Five tests on one level, so the level's mission position is what tells them apart.
const MissionInfo s_Missions20[] = {
    {"Precision 1", "Minigame\\autotst1.mps", "audio\\arena.xav^0"},
    {"Precision 2", "Minigame\\autotst2.mps", "audio\\arena.xav^0"},
    {"Precision 3", "Minigame\\autotst3.mps", "audio\\arena.xav^0"},
    {"Precision 4", "Minigame\\autotst4.mps", "audio\\arena.xav^0"},
    {"Precision 5", "Minigame\\autotst5.mps", "audio\\arena.xav^0"},
};
// The speed tests have one list each because each runs on a different level file, and a level
// entry points at a single list.
const MissionInfo s_Missions21[] = {
    {"Speed Test 1", "Minigame\\speed1.mps", "audio\\london.xav^0"},
};
const MissionInfo s_Missions22[] = {
    {"Speed Test 2", "Minigame\\speed2.mps", "audio\\louisian.xav^0"},
};
const MissionInfo s_Missions23[] = {
    {"Speed Test 3", "Minigame\\speed3.mps", "audio\\bangkok.xav^0"},
};
const MissionInfo s_Missions24[] = {
    {"Speed Test 4", "Minigame\\speed4.mps", "audio\\alps.xav^0"},
};
const MissionInfo s_Missions25[] = {
    {"Speed Test 5", "Minigame\\speed5.mps", "audio\\egypt.xav^0"},
};
const MissionInfo s_Missions26[] = {
    {"Speed Test 6", "Minigame\\speed6.mps", "audio\\monaco.xav^0"},
};
const MissionInfo s_Missions27[] = {
    {"Speed Test 7", "Minigame\\speed7.mps", "audio\\arena.xav^0"},
};
const MissionInfo s_Missions28[] = {
    {"Skill 1", "Minigame\\bchase1.mps", "audio\\arena.xav^0"},
    {"Skill 2", "Minigame\\bchase2.mps", "audio\\arena.xav^0"},
    {"Skill 3", "Minigame\\bchase3.mps", "audio\\arena.xav^0"},
};
const MissionInfo s_Missions29[] = {
    {"Stunt Arena", "Arena\\Arena.mps", "audio\\arena.xav^0"},
};
// Repeats the entries of the two single-stunt Louisiana lists above, since level 32 offers both
// stunts from one list. A changed path or music name has to be changed in both places.
const MissionInfo s_Missions30[] = {
    {"fstunt 6", "Louis\\stunt6.mps", "audio\\louisian.xav^0"},
    {"stunt 7", "Louis\\stunt7.mps", "audio\\louisian.xav^1"},
};
// The same joining for Egypt: the entry of list 13 followed by the three of list 14, for level 38.
const MissionInfo s_Missions31[] = {
    {"fstunt 17", "Egypt\\stunt17.mps", "audio\\egypt.xav^0"},
    {"stunt 18", "Egypt\\stunt18.mps", "audio\\egypt.xav^0"},
    {"stunt 19", "Egypt\\stunt19.mps", "audio\\egypt.xav^0"},
    {"lstunt 20", "Egypt\\stunt20.mps", "audio\\egypt.xav^0"},
};
// The same five mission files as the separate arena stunt lists, gathered under other names for
// level 44.
const MissionInfo s_Missions32[] = {
    {"Arena Show 1", "Arena\\astunt1.mps", ""},
    {"Arena Show 2", "Arena\\astunt2.mps", ""},
    {"Arena Show 3", "Arena\\astunt3.mps", ""},
    {"Arena Show 4", "Arena\\astunt4.mps", ""},
    {"Arena Show 5", "Arena\\astunt5.mps", ""},
};
// The recording missions here carry no music, unlike the free drive beside them.
const MissionInfo s_Missions33[] = {
    {"Free drive", "London\\drive.mps", "audio\\london.xav^2"},
    {"Stunt 4 Record", "London\\s4rec.mps", ""},
    {"Stunt 5 Record", "London\\s5rec.mps", ""},
};
const MissionInfo s_Missions34[] = {
    {"Free drive", "Louis\\drive.mps", "audio\\louisian.xav^1"},
    {"Stunt 6 - Record Car 1", "Louis\\s6rec.mps", ""},
    {"Stunt 6 - Record Car 2", "louis\\s6rec2.mps", ""},
};
const MissionInfo s_Missions35[] = {
    {"Free drive", "Louis\\drive.mps", "audio\\louisian.xav^1"},
};
const MissionInfo s_Missions36[] = {
    {"Free drive", "Bangkok\\drive1.mps", "audio\\bangkok.xav^0"},
};
const MissionInfo s_Missions37[] = {
    {"Stunt 11 Record", "Bangkok\\s11rec.mps", ""},
};
const MissionInfo s_Missions38[] = {
    {"Free drive", "Switz\\drive.mps", "audio\\alps.xav^1"},
    {"Stunt 13 - Record Car 1", "Switz\\s13rec.mps", ""},
    {"Stunt 13 - Record Car 2", "Switz\\s13recb.mps", ""},
    {"Stunt 13 - Record Car 3", "Switz\\s13recc.mps", ""},
    {"Stunt 14 - Record", "Switz\\s14rec.mps", ""},
};
const MissionInfo s_Missions39[] = {
    {"Free drive", "Switz\\drive.mps", "audio\\alps.xav^1"},
    {"Stunt 16 - Record Car 1", "Switz\\s16rec1.mps", ""},
    {"Stunt 16 - Record Car 2", "Switz\\s16rec2.mps", ""},
    {"Stunt 16 - Record Car 3", "Switz\\s16rec3.mps", ""},
    {"Stunt 16 - Record Car 4", "Switz\\s16rec4.mps", ""},
    {"Stunt 16 - Record Car 5", "Switz\\s16rec5.mps", ""},
};
const MissionInfo s_Missions40[] = {
    {"Free drive", "Egypt\\drive.mps", "audio\\egypt.xav^0"},
    {"Stunt 18 Record", "Egypt\\s18rec.mps", ""},
};
const MissionInfo s_Missions41[] = {
    {"Free drive", "Monaco\\drive.mps", "audio\\monaco.xav^0"},
    {"Stunt 21 - Record", "Monaco\\s21rec.mps", ""},
};
// Shared by levels 54 to 56, which differ in their level file. Each of them still has its own
// mission position, as that lives in the level entry and not in the list.
const MissionInfo s_Missions42[] = {
    {"Free drive", "Monaco\\drive2.mps", "audio\\monaco.xav^0"},
};
const MissionInfo s_Missions43[] = {
    {"Arena Show 3 - Record Car 1", "Arena\\as3rec1.mps", "audio\\arena.xav^0"},
    {"Arena Show 3 - Record Car 2", "Arena\\as3rec2.mps", "audio\\arena.xav^0"},
    {"Arena Show 3 - Record Car 3", "Arena\\as3rec3.mps", "audio\\arena.xav^0"},
    {"Arena Show 4 - Record", "Arena\\as4rec.mps", "audio\\arena.xav^0"},
    {"Pedestrian Test", "Other\\ped_aren.mps", ""},
};

} // namespace

// Not constant, because the current mission position of each level is kept here. The second number
// is the mission count and has to equal the length of the list at the row's end: the getters check
// a position against that count alone, so a count too high would let them read past the list. Rows
// are addressed by index, so inserting one shifts the number of each level after it.
LevelInfo g_Levels[LEVEL_COUNT] = {
    {0, 5, 4, SUN_LONDON, "London", "London.lvl", s_Missions0}, // 0
    {0, 1, 4, SUN_ARENA, "Arena Show Stunts", "Arena.lvl", s_Missions1}, // 1
    {0, 1, 4, SUN_LOUIS, "Louisiana2", "Louis2.lvl", s_Missions2}, // 2
    {0, 1, 4, SUN_LOUIS, "Louisiana1", "Louis1.lvl", s_Missions3}, // 3
    {0, 1, 4, SUN_LOUIS, "Louisiana2", "Louis2.lvl", s_Missions4}, // 4
    {0, 1, 4, SUN_ARENA, "Arena Show Stunts", "Arena.lvl", s_Missions5}, // 5
    {0, 1, 4, SUN_BANGKOK1, "Bangkok1", "Bangkok1.lvl", s_Missions6}, // 6
    {0, 2, 4, SUN_BANGKOK2, "Bangkok2", "Bangkok2.lvl", s_Missions7}, // 7
    {0, 1, 4, SUN_BANGKOK2, "Bangkok3", "Bangkok3.lvl", s_Missions8}, // 8
    {0, 1, 4, SUN_ARENA, "Arena Show Stunts", "Arena.lvl", s_Missions9}, // 9
    {0, 2, 5, SUN_SWITZ, "Switzerland1", "Switz1.lvl", s_Missions10}, // 10
    {0, 1, 5, SUN_SWITZ, "Switzerland2", "Switz2.lvl", s_Missions11}, // 11
    {0, 1, 4, SUN_ARENA, "Arena Show Stunts", "Arena.lvl", s_Missions12}, // 12
    {0, 1, 4, SUN_EGYPT, "EgyptOPM", "EgyptOPM.lvl", s_Missions13}, // 13
    {0, 3, 4, SUN_EGYPT, "Egypt", "Egypt.lvl", s_Missions14}, // 14
    {0, 1, 4, SUN_ARENA, "Arena Show Stunts", "Arena.lvl", s_Missions15}, // 15
    {0, 2, 4, SUN_MONACO1, "Monaco 1", "Monaco1.lvl", s_Missions16}, // 16
    {0, 1, 4, SUN_MONACO2, "Monaco 2", "Monaco2.lvl", s_Missions17}, // 17
    {0, 1, 4, SUN_MONACO2, "Monaco 3", "Monaco3.lvl", s_Missions18}, // 18
    {0, 1, 4, SUN_MONACO2, "Monaco 4", "Monaco4.lvl", s_Missions19}, // 19
    {0, 5, 4, SUN_ARENA, "Precision Tests", "Arena.lvl", s_Missions20}, // 20
    {0, 1, 20, SUN_LONDON, "London Speed Test", "London.lvl", s_Missions21}, // 21
    {0, 1, 20, SUN_LOUIS, "Louisiana Speed Test", "Louis1.lvl", s_Missions22}, // 22
    {0, 1, 20, SUN_BANGKOK2, "Bangkok Speed Test", "Bangkok4.lvl", s_Missions23}, // 23
    {0, 1, 21, SUN_SWITZ, "Swiss Speed Test", "Switz3.lvl", s_Missions24}, // 24
    {0, 1, 20, SUN_EGYPT, "Egypt Speed Test", "EgyptOPM.lvl", s_Missions25}, // 25
    {0, 1, 20, SUN_MONACO2, "Monaco Speed Test", "Monaco5.lvl", s_Missions26}, // 26
    {0, 1, 20, SUN_ARENA, "Arena Speed Test", "Arena.lvl", s_Missions27}, // 27
    {0, 3, 4, SUN_ARENA, "Skill Tests", "Arena.lvl", s_Missions28}, // 28
    {0, 1, 6, SUN_ARENA, "Stunt Arena", "Arena.lvl", s_Missions29}, // 29
    {0, 5, 28, SUN_LONDON, "London - No Cameras", "London.lvl", s_Missions0}, // 30
    {0, 1, 28, SUN_LOUIS, "Louisiana1 - No Cameras", "Louis1.lvl", s_Missions4}, // 31
    {0, 2, 28, SUN_LOUIS, "Louisiana2 - No Cameras", "Louis2.lvl", s_Missions30}, // 32
    {0, 1, 28, SUN_BANGKOK1, "Bangkok1 - No Cameras", "Bangkok1.lvl", s_Missions6}, // 33
    {0, 2, 28, SUN_BANGKOK2, "Bangkok2 - No Cameras", "Bangkok2.lvl", s_Missions7}, // 34
    {0, 1, 28, SUN_BANGKOK2, "Bangkok3 - No Cameras", "Bangkok3.lvl", s_Missions8}, // 35
    {0, 2, 29, SUN_SWITZ, "Switzerland 1 - No cameras", "Switz1.lvl", s_Missions10}, // 36
    {0, 1, 29, SUN_SWITZ, "Switzerland 2 - No cameras", "Switz2.lvl", s_Missions11}, // 37
    {0, 4, 28, SUN_EGYPT, "Egypt - No Cameras", "Egypt.lvl", s_Missions31}, // 38
    {0, 1, 28, SUN_EGYPT, "Egypt OPM - No cameras", "EgyptOPM.lvl", s_Missions13}, // 39
    {0, 2, 28, SUN_MONACO1, "Monaco 1 - No Cameras", "Monaco1.lvl", s_Missions16}, // 40
    {0, 1, 28, SUN_MONACO2, "Monaco 2 - No Cameras", "Monaco2.lvl", s_Missions17}, // 41
    {0, 1, 28, SUN_MONACO2, "Monaco 3 - No Cameras", "Monaco3.lvl", s_Missions18}, // 42
    {0, 1, 28, SUN_MONACO2, "Monaco 4 - No Cameras", "Monaco4.lvl", s_Missions19}, // 43
    {0, 5, 28, SUN_MONACO2, "Arena Shows - No Cameras", "Arena.lvl", s_Missions32}, // 44
    {0, 3, 20, SUN_LONDON, "London Development", "London.lvl", s_Missions33}, // 45
    {0, 3, 20, SUN_LOUIS, "Louisiana Development", "Louis1.lvl", s_Missions34}, // 46
    {0, 1, 20, SUN_LOUIS, "Louisiana 2 Development", "Louis2.lvl", s_Missions35}, // 47
    {0, 1, 20, SUN_BANGKOK1, "Bangkok Development", "Bangkok1.lvl", s_Missions36}, // 48
    {0, 1, 20, SUN_BANGKOK2, "Bangkok 2 Development", "Bangkok2.lvl", s_Missions37}, // 49
    {0, 5, 21, SUN_SWITZ, "Switzerland 1 Development", "Switz1.lvl", s_Missions38}, // 50
    {0, 6, 21, SUN_SWITZ, "Switzerland 2 Development", "Switz2.lvl", s_Missions39}, // 51
    {0, 2, 20, SUN_EGYPT, "Egypt", "Egypt.lvl", s_Missions40}, // 52
    {0, 2, 20, SUN_MONACO1, "Monaco 1 Development", "Monaco1.lvl", s_Missions41}, // 53
    {0, 1, 20, SUN_MONACO1, "Monaco 2 Development", "Monaco2.lvl", s_Missions42}, // 54
    {0, 1, 20, SUN_MONACO1, "Monaco 3 Development", "Monaco3.lvl", s_Missions42}, // 55
    {0, 1, 20, SUN_MONACO1, "Monaco 4 Development", "Monaco4.lvl", s_Missions42}, // 56
    {0, 5, 20, SUN_ARENA, "Arena Development", "Arena.lvl", s_Missions43}, // 57
};

// Eight names and a closing null, so a walk can stop without knowing the count. Bangkok has one
// name here but two sun constants in the table above, so a constant should not be taken for an
// index without checking.
const char* const CLevelList::ms_szSunNames[9] = {"LONDON", "LOUIS", "BANGKOK", "SWITZ", "EGYPT",
                                                  "MONACO1", "MONACO2", "ARENA", nullptr};

CLevelList gs_LevelList;

CLevelList::CLevelList()
    : m_uCurrentLevel(0), m_bTrailerSnow(false), m_bTrailerMode(false), m_pszTrailerLevel(nullptr),
      m_pszTrailerMission(nullptr), stuff(nullptr) {}

// Leaves a trace and resets nothing; Rewind is what takes the list back to its start.
void CLevelList::Initialize() { hw::trace::Record("CLevelList::Initialize"); }
void CLevelList::Shutdown() {}

// -1 asks for the current level, and any other index outside the table has 0 missions. The empty
// position is not counted. Trailer mode makes no difference here: the count still comes from the
// table.
int CLevelList::GetNumMissions(int level) const {
    if (level == -1) return static_cast<int>(Current().uMissions);
    if (level < 0 || level >= LEVEL_COUNT) return 0;
    return static_cast<int>(g_Levels[level].uMissions);
}

void CLevelList::SetLevel(int level) {
    // Every later read takes the current level's entry from the table: an index outside it is
    // refused rather than read past the table's end.
    if (level < 0 || level >= LEVEL_COUNT) {
        std::printf("CLevelList::SetLevel: no level %d; the list stays at level %u\n", level, m_uCurrentLevel);
        return;
    }
    // The mission position is left alone, so the level comes up at whatever mission it last stood
    // on.
    m_uCurrentLevel = static_cast<u32>(level);
}

// Wraps from the last level to 0, and PreviousLevel wraps the other way, so stepping keeps the
// index inside the table.
void CLevelList::NextLevel() { m_uCurrentLevel = m_uCurrentLevel + 1 >= LEVEL_COUNT ? 0 : m_uCurrentLevel + 1; }
void CLevelList::PreviousLevel() { m_uCurrentLevel = m_uCurrentLevel == 0 ? LEVEL_COUNT - 1 : m_uCurrentLevel - 1; }

// Taken as given: a position at or past the level's empty one names no mission (every read of the
// mission's names checks), and the steps below bring it back to 0.
void CLevelList::SetMission(int mission) { g_Levels[m_uCurrentLevel].uCurrent = static_cast<u32>(mission); }

// The cycle includes the empty position. With five missions it runs 0, 1, 2, 3, 4, 5 and back to
// 0, where 5 names no mission. A position beyond 5 also goes to 0, and so does one set from -1.
void CLevelList::NextMission() {
    LevelInfo& level = g_Levels[m_uCurrentLevel];
    level.uCurrent = level.uCurrent + 1 > level.uMissions ? 0 : level.uCurrent + 1;
}

// From 0 it goes to the empty position, then down through the missions: with five of them 0, 5, 4.
// A position set beyond the empty one moves down by just one a step, which is why Rewind treats
// that case apart.
void CLevelList::PreviousMission() {
    LevelInfo& level = g_Levels[m_uCurrentLevel];
    level.uCurrent = level.uCurrent == 0 ? level.uMissions : level.uCurrent - 1;
}

// Walks forward with wrapping, so a lower index is reached by way of the table's end. The range
// test comes first and the step count is limited to one full round. The mission positions of the
// levels passed stay as they were.
bool CLevelList::SeekLevel(int level) {
    if (level < 0 || level >= LEVEL_COUNT) return false;
    for (int i = 0; i < LEVEL_COUNT && GetLevelIndex() != level; ++i) NextLevel();
    return GetLevelIndex() == level;
}

// The mission count itself is accepted, as it is the empty position. The loop allows one step more
// than the count, which is the longest walk needed: with five missions, going from a stray 9 to 5
// takes six steps, the first of them back to 0.
bool CLevelList::SeekMission(int mission) {
    if (mission < 0 || mission > GetNumMissions(-1)) return false;
    for (int i = 0; i <= GetNumMissions(-1) && GetMissionIndex() != mission; ++i) NextMission();
    return GetMissionIndex() == mission;
}

// Goes to level 0 first, so the mission steps below act on that level. The other levels keep their
// mission positions.
void CLevelList::Rewind() {
    for (int i = 0; i < LEVEL_COUNT && GetLevelIndex() != 0; ++i) PreviousLevel();
    // A position set past the empty one is one step forward from 0, however far back it would be.
    if (Current().uCurrent > Current().uMissions) NextMission();
    // From the empty position this takes as many steps as there are missions; the limit is one
    // above that.
    for (int i = 0; i <= GetNumMissions(-1) && GetMissionIndex() != 0; ++i) PreviousMission();
}

// Trailer mode answers first, whatever index is asked for; -1 means the current level.
const char* CLevelList::GetLevelName(int level) const {
    if (m_bTrailerMode) return "Trailer";
    if (level == -1) return Current().szName;
    // Callers give real indices; one outside the table names nothing rather than reading past it.
    if (level < 0 || level >= LEVEL_COUNT) return "";
    return g_Levels[level].szName;
}

// In trailer mode this is the pointer given to EnableTrailerMode, unchecked, so it is null if null
// was given.
const char* CLevelList::GetLevelFilename() const {
    if (m_bTrailerMode) return m_pszTrailerLevel;
    return Current().szFilename;
}

// Gives a printable word at the empty position, where GetMissionFilename gives null. Test the
// filename, not this text, to learn whether there is a mission.
const char* CLevelList::GetMissionName() const {
    if (m_bTrailerMode) return "Trailer";
    const LevelInfo& level = Current();
    if (level.uCurrent >= level.uMissions) return "None";
    return level.Missions[level.uCurrent].szName;
}

// Null at the empty position or past it. RouteEndedState relies on that when it chooses between
// the arena and training states.
const char* CLevelList::GetMissionFilename() const {
    if (m_bTrailerMode) return m_pszTrailerMission;
    const LevelInfo& level = Current();
    if (level.uCurrent >= level.uMissions) return nullptr;
    return level.Missions[level.uCurrent].szFilename;
}

const char* CLevelList::GetMusicName(int level, int mission) const {
    if (m_bTrailerMode) return nullptr;
    if (level == -1) level = static_cast<int>(m_uCurrentLevel);
    if (level < 0 || level >= LEVEL_COUNT) return nullptr;
    const LevelInfo& info = g_Levels[level];
    // The default mission is the position remembered by the level asked for, which need not be the
    // current level. Asking for level 3 with mission -1 reads level 3's own position.
    if (mission == -1) mission = static_cast<int>(info.uCurrent);
    // The empty position (and anything past it) has no music rather than a read past the list.
    if (mission < 0 || static_cast<u32>(mission) >= info.uMissions) return nullptr;
    const char* name = info.Missions[mission].szMusicname;
    // Callers get null both for a mission without music and for no mission, so one test covers the
    // two. The name is returned whole, with the part after the ^ still on it.
    return name[0] ? name : nullptr;
}

// A trailer level is known by filename alone, so its sun comes from the first table row with that
// file, ignoring case. Order matters: Monaco2.lvl matches row 17 with SUN_MONACO2 before row 54
// with SUN_MONACO1. Without a match, or with no trailer filename, the current level's sun is used.
int CLevelList::GetSunID() const {
    if (m_bTrailerMode && m_pszTrailerLevel) {
        for (const LevelInfo& level : g_Levels)
            if (strcasecmp(level.szFilename, m_pszTrailerLevel) == 0) return level.iSunDirection;
    }
    return Current().iSunDirection;
}

// In trailer mode the caller's snow choice decides, even if the named level has a table row with
// its own flags.
BOOL CLevelList::HasSnow() const {
    if (m_bTrailerMode) return m_bTrailerSnow;
    return (Current().uFlags & LEVEL_SNOW) != 0;
}

// A trailer counts as no arena even on an arena level file, so after loading its mission the
// routing picks the training state.
BOOL CLevelList::IsArena() const {
    if (m_bTrailerMode) return 0;
    return (Current().uFlags & LEVEL_ARENA) != 0;
}

// The flag marks the absence, so a row without it has the environment map. Trailer mode is not
// considered, and the answer is that of the current level in the table; HasFlyby works the same
// way.
BOOL CLevelList::HasEnvMap() const { return (Current().uFlags & LEVEL_NO_ENVMAP) == 0; }

// Trailers have cameras even while the current level's row turns them off.
BOOL CLevelList::CamerasEnabled() const {
    if (m_bTrailerMode) return 1;
    return (Current().uFlags & LEVEL_NO_CAMERAS) == 0;
}

BOOL CLevelList::HasFlyby() const { return (Current().uFlags & LEVEL_NO_FLYBY) == 0; }

// Keeps the two pointers without copying the text, so the strings have to stay valid until the
// mode is switched off. The current level and the mission positions are not touched: after
// switching off, the list answers as it did before. When disabling, the other three arguments are
// ignored.
void CLevelList::EnableTrailerMode(unsigned enable, unsigned snow, const char* level, const char* mission) {
    if (enable) {
        m_pszTrailerLevel = level;
        m_pszTrailerMission = mission;
        m_bTrailerSnow = snow != 0;
        m_bTrailerMode = true;
        return;
    }
    m_pszTrailerMission = nullptr;
    m_bTrailerSnow = false;
    m_bTrailerMode = false;
    m_pszTrailerLevel = nullptr;
}
