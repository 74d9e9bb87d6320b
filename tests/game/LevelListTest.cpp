// The level and mission list: the table as the flow reads it, the cursor's wrapping, the empty
// mission position, trailer mode, and the bounded seeks over damaged saved positions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Frontend/FrontendGlobals.h"
#include "Game/LevelList.h"

namespace {

// Checks the level table behind gs_LevelList and the cursor that walks it. A test places the
// cursor with SetLevel and SetMission, steps or seeks, then reads names, files, flags and
// positions back through the getters. The list and g_Levels are globals shared by the tests, so
// the fixture puts them back to a known state before and after each one. The later tests feed
// positions and film stunts that do not exist, and check both what is refused and where the cursor
// is left.
class LevelListTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // SetLevel alone is not enough to start afresh: each level remembers its own mission position,
    // so the uCurrent values are zeroed one by one. Trailer mode is switched off with null names
    // so that the list does not go on using a test's strings.
    static void Reset() {
        gs_LevelList.EnableTrailerMode(0, 0, nullptr, nullptr);
        for (LevelInfo& level : g_Levels) level.uCurrent = 0;
        gs_LevelList.SetLevel(0);
    }
    CLevelList& list = gs_LevelList;
};

// One expected table row. The mission fields describe position 0, which is where the cursor stands
// on each level after Reset.
struct RowCase {
    int level;
    const char* name;
    const char* file;
    unsigned missions;
    unsigned flags;
    int sun;
    const char* firstMission;
    const char* firstFile;
    const char* firstMusic; // nullptr: none
};

TEST_F(LevelListTest, RowsNameTheirPackagesFlagsSunsAndMissions) {
    const RowCase rows[] = {
        {0, "London", "London.lvl", 5, 4, SUN_LONDON, "fstunt 1", "London\\stunt1.mps", "audio\\london.xav^0"},
        {1, "Arena Show Stunts", "Arena.lvl", 1, 4, SUN_ARENA, "Arena Stunt 1", "Arena\\astunt1.mps", nullptr},
        {2, "Louisiana2", "Louis2.lvl", 1, 4, SUN_LOUIS, "fstunt 6", "Louis\\stunt6.mps", "audio\\louisian.xav^0"},
        {10, "Switzerland1", "Switz1.lvl", 2, 5, SUN_SWITZ, "fstunt 13", "Switz\\stunt13.mps", "audio\\alps.xav^0"},
        {20, "Precision Tests", "Arena.lvl", 5, 4, SUN_ARENA, "Precision 1", "Minigame\\autotst1.mps", "audio\\arena.xav^0"},
        {24, "Swiss Speed Test", "Switz3.lvl", 1, 21, SUN_SWITZ, "Speed Test 4", "Minigame\\speed4.mps", "audio\\alps.xav^0"},
        {29, "Stunt Arena", "Arena.lvl", 1, 6, SUN_ARENA, "Stunt Arena", "Arena\\Arena.mps", "audio\\arena.xav^0"},
        {44, "Arena Shows - No Cameras", "Arena.lvl", 5, 28, SUN_MONACO2, "Arena Show 1", "Arena\\astunt1.mps", nullptr},
        {51, "Switzerland 2 Development", "Switz2.lvl", 6, 21, SUN_SWITZ, "Free drive", "Switz\\drive.mps", "audio\\alps.xav^1"},
        {57, "Arena Development", "Arena.lvl", 5, 20, SUN_ARENA, "Arena Show 3 - Record Car 1", "Arena\\as3rec1.mps",
         "audio\\arena.xav^0"},
    };
    // Valid level indexes are therefore 0 to 57; later tests use 57 as the last row and 58 as the
    // first one outside.
    EXPECT_EQ(list.GetNumLevels(), 58);
    for (const RowCase& r : rows) {
        SCOPED_TRACE(r.level);
        // The getters without an argument answer for the cursor, so it has to be moved before they
        // are compared.
        list.SetLevel(r.level);
        EXPECT_STREQ(list.GetLevelName(), r.name);
        EXPECT_STREQ(list.GetLevelName(r.level), r.name);
        EXPECT_STREQ(list.GetLevelFilename(), r.file);
        // An argument of -1 stands for the current level.
        EXPECT_EQ(list.GetNumMissions(-1), static_cast<int>(r.missions));
        EXPECT_EQ(g_Levels[r.level].uFlags, r.flags);
        EXPECT_EQ(list.GetSunID(), r.sun);
        EXPECT_STREQ(list.GetMissionName(), r.firstMission);
        EXPECT_STREQ(list.GetMissionFilename(), r.firstFile);
        if (r.firstMusic)
            EXPECT_STREQ(list.GetMusicName(), r.firstMusic);
        else
            EXPECT_EQ(list.GetMusicName(), nullptr);
        // Bits 1 and 2 grant a feature, while 4, 8 and 16 take one away. Flags 21 is 16 + 4 + 1:
        // snow, no environment map and no fly-by, with the cameras still enabled.
        EXPECT_EQ(list.HasSnow(), (r.flags & 1) != 0);
        EXPECT_EQ(list.IsArena(), (r.flags & 2) != 0);
        EXPECT_EQ(list.HasEnvMap(), (r.flags & 4) == 0);
        EXPECT_EQ(list.CamerasEnabled(), (r.flags & 8) == 0);
        EXPECT_EQ(list.HasFlyby(), (r.flags & 16) == 0);
    }
    // Only one level is the stunt arena, and every mission file name fits its record.
    int arenas = 0;
    for (int i = 0; i < 58; ++i) {
        arenas += (g_Levels[i].uFlags & LEVEL_ARENA) != 0;
        // Strictly less than 32 leaves room for the terminating zero, so a name may have at most
        // 31 characters.
        for (unsigned m = 0; m < g_Levels[i].uMissions; ++m) EXPECT_LT(std::strlen(g_Levels[i].Missions[m].szFilename), 32u);
    }
    EXPECT_EQ(arenas, 1);
}

TEST_F(LevelListTest, TheCursorWrapsAndEachLevelKeepsItsOwnMissionPosition) {
    list.SetLevel(57);
    list.NextLevel();
    EXPECT_EQ(list.GetLevelIndex(), 0);
    list.PreviousLevel();
    EXPECT_EQ(list.GetLevelIndex(), 57);

    list.SetLevel(0); // five missions
    // Five missions give six positions: 0 to 4 name a mission and 5 is the empty one, so four
    // steps from 0 reach the last real mission.
    for (int i = 0; i < 4; ++i) list.NextMission();
    EXPECT_EQ(list.GetMissionIndex(), 4);
    list.NextMission();
    EXPECT_EQ(list.GetMissionIndex(), 5) << "the empty position";
    EXPECT_STREQ(list.GetMissionName(), "None");
    EXPECT_EQ(list.GetMissionFilename(), nullptr);
    EXPECT_EQ(list.GetMusicName(), nullptr);
    list.NextMission();
    EXPECT_EQ(list.GetMissionIndex(), 0);
    // Stepping back from 0 lands on the empty position, not on mission 4, so both directions go
    // round the same ring of six.
    list.PreviousMission();
    EXPECT_EQ(list.GetMissionIndex(), 5);

    // SetMission acts on the current level, so the order of these calls matters: level 0 gets 2
    // and level 7 gets 1, and coming back to level 0 must find 2 untouched.
    list.SetMission(2);
    list.SetLevel(7);
    list.SetMission(1);
    list.SetLevel(0);
    EXPECT_EQ(list.GetMissionIndex(), 2);
    EXPECT_STREQ(list.GetMusicName(7, -1), "audio\\bangkok.xav^0");
    EXPECT_STREQ(list.GetMusicName(0, 2), "audio\\london.xav^2");
}

TEST_F(LevelListTest, CountsOutsideTheTableAreZeroAndMinigamesHaveFixedLevels) {
    // Level 14 has three missions, which is what -1 reports below. The neighbouring -2 has no such
    // meaning and counts as outside the table.
    list.SetLevel(14);
    EXPECT_EQ(list.GetNumMissions(58), 0);
    EXPECT_EQ(list.GetNumMissions(-2), 0);
    EXPECT_EQ(list.GetNumMissions(-1), 3);
    EXPECT_EQ(list.GetNumMissions(0), 5);
    // The speed games are numbered 0 to 6, the two ends giving levels 21 and 27; number 7 is one
    // too many and gives -1.
    EXPECT_EQ(list.GetMinigameSpeedLevel(0), 21);
    EXPECT_EQ(list.GetMinigameSpeedLevel(6), 27);
    EXPECT_EQ(list.GetMinigameSpeedLevel(7), -1);
    EXPECT_EQ(list.GetMinigamePrecisionLevel(), 20);
    EXPECT_EQ(list.GetMinigameSkillLevel(), 28);
}

TEST_F(LevelListTest, TrailerModeOverridesNamesArenaCamerasAndSunButNotTheFlyby) {
    list.SetLevel(29); // the arena: flags 6, cameras on, fly-by on
    static const char kLevel[] = "SWITZ1.LVL";
    static const char kMission[] = "Switz\\trailer.mps";
    list.EnableTrailerMode(1, 1, kLevel, kMission);
    EXPECT_STREQ(list.GetLevelName(), "Trailer");
    EXPECT_STREQ(list.GetMissionName(), "Trailer");
    // This compares addresses, not text: the list hands back the caller's own pointer, so the
    // strings must outlive trailer mode. That is why they are static here.
    EXPECT_EQ(list.GetLevelFilename(), kLevel);
    EXPECT_EQ(list.GetMissionFilename(), kMission);
    EXPECT_EQ(list.GetMusicName(), nullptr);
    EXPECT_EQ(list.GetSunID(), SUN_SWITZ) << "found without regard to case";
    // Level 29 has flags 6, without the snow bit, so the snow can come only from the second
    // argument of EnableTrailerMode.
    EXPECT_TRUE(list.HasSnow());
    EXPECT_FALSE(list.IsArena());
    EXPECT_TRUE(list.CamerasEnabled());
    // The fly-by is still read from the current level's flags in trailer mode, so moving the
    // cursor changes the answer.
    list.SetLevel(30); // no fly-by
    EXPECT_FALSE(list.HasFlyby());
    list.EnableTrailerMode(1, 0, "Nowhere.lvl", kMission);
    EXPECT_EQ(list.GetSunID(), g_Levels[30].iSunDirection) << "no match: the current level's sun";

    // A first argument of 0 switches the mode off even with the other three filled in, and level
    // 30's own name, snow and camera settings show again.
    list.EnableTrailerMode(0, 1, kLevel, kMission);
    EXPECT_FALSE(list.IsTrailerMode());
    EXPECT_STREQ(list.GetLevelName(), "London - No Cameras");
    EXPECT_FALSE(list.HasSnow());
    EXPECT_FALSE(list.CamerasEnabled());
}

TEST_F(LevelListTest, LevelsOutsideTheTableAreRefusedMissionPositionsAreNotAndSeeksEnd) {
    list.SetLevel(3);
    list.SetLevel(58);
    EXPECT_EQ(list.GetLevelIndex(), 3);
    list.SetLevel(-1);
    EXPECT_EQ(list.GetLevelIndex(), 3);
    // An index outside the table gives an empty string instead of null, so the result can be used
    // as text.
    EXPECT_STREQ(list.GetLevelName(99), "");
    // Level 3 has one mission, positions 0 and 1; a position set past them names no mission, and
    // the next step wraps to 0.
    for (int position : {2, 1000, -1}) {
        SCOPED_TRACE(position);
        list.SetMission(position);
        EXPECT_EQ(list.GetMissionIndex(), position);
        EXPECT_STREQ(list.GetMissionName(), "None");
        EXPECT_EQ(list.GetMissionFilename(), nullptr);
        EXPECT_EQ(list.GetMusicName(), nullptr);
        list.NextMission();
        EXPECT_EQ(list.GetMissionIndex(), 0);
    }
    list.SetMission(1);
    EXPECT_EQ(list.GetMissionIndex(), 1);

    // A saved position read from a damaged file: the seek gives up instead of looping.
    EXPECT_FALSE(list.SeekLevel(58));
    // A failed seek must leave the cursor on the level it started from.
    EXPECT_EQ(list.GetLevelIndex(), 3);
    EXPECT_TRUE(list.SeekLevel(16));
    EXPECT_EQ(list.GetLevelIndex(), 16);
    EXPECT_FALSE(list.SeekMission(3));
    EXPECT_TRUE(list.SeekMission(1));
    EXPECT_EQ(list.GetMissionIndex(), 1);
    EXPECT_TRUE(list.SeekLevel(2)) << "wraps past 57";

    // Position 3 is an ordinary mission of level 0 and -1 is none at all. The cursor is moved to
    // level 40 first, so Rewind has to bring back both the level and its remembered mission.
    for (int position : {3, -1}) {
        list.SetLevel(0);
        list.SetMission(position);
        list.SetLevel(40);
        list.Rewind();
        EXPECT_EQ(list.GetLevelIndex(), 0);
        EXPECT_EQ(list.GetMissionIndex(), 0) << position;
    }
    // Seeking from a position past the empty one.
    list.SetMission(-1);
    // The empty position is a valid target for a seek, although it names no mission.
    EXPECT_TRUE(list.SeekMission(5));
    EXPECT_EQ(list.GetMissionIndex(), 5);
}

TEST_F(LevelListTest, TheFilmLauncherPutsTheListOnEachFilmsStunts) {
    struct Case {
        int film, stunt, level, mission;
        bool ok;
    };
    // A film's stunts may run over several levels: stunt 3 of film 3 is mission 0 of level 11,
    // while stunt 4 of film 0 is mission 4 of level 0. The -1 values in refused cases are fillers
    // and are not compared.
    const Case cases[] = {{1, 0, 2, 0, true},  {0, 4, 0, 4, true},   {3, 3, 11, 0, true}, {5, 4, 19, 0, true},
                          {6, 2, 9, 0, true},  {1, 3, -1, -1, false}, {7, 0, -1, -1, false}, {-1, 0, -1, -1, false}};
    for (const Case& c : cases) {
        // Level 45 is no case's target, so a success has to move the cursor and a refusal has to
        // leave it here.
        list.SetLevel(45);
        EXPECT_EQ(SetFilmStunt(c.film, c.stunt), c.ok) << c.film << "," << c.stunt;
        if (!c.ok) {
            EXPECT_EQ(list.GetLevelIndex(), 45);
            continue;
        }
        EXPECT_EQ(list.GetLevelIndex(), c.level);
        EXPECT_EQ(list.GetMissionIndex(), c.mission);
    }
}

} // namespace
