// The sample disc the build wrote holds what the game asks for when it plays Egypt: every level,
// mission and music file the level list names on its Egypt rows, and the prize car the scoring
// unlocks for each of the film's stunts. The disc's archive is listed by `kvcheck archive`, the
// loader's own reading of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "Actors/VehicleManager.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Process.h"
#include "System/SystemUtilities.h"

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

class EgyptDisc : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "egypt-disc";
        std::filesystem::create_directories(root);
        kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"),
                            {"archive", (kvtest::BuiltProgram("disc") / "KESTRAVA.IMG").string()}, root / "out.txt",
                            root / "err.txt");
        ASSERT_EQ(check.Wait(), 0) << check.Err();
        std::istringstream lines(check.Out());
        for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find(' ')));
        ASSERT_FALSE(names.empty());
    }
    bool OnDisc(const std::string& name) const { return names.count(Upper(name)) != 0; }

    std::set<std::string> names; // the archive's file names, as it stores them (upper case)
};

TEST_F(EgyptDisc, EveryFileTheLevelListNamesForEgyptIsOnTheDisc) {
    int rows = 0;
    for (const LevelInfo& level : g_Levels) {
        if (!StartsWith(Upper(level.szFilename), "EGYPT")) continue;
        ++rows;
        EXPECT_TRUE(OnDisc(std::string("levels\\") + level.szFilename)) << level.szName << ": " << level.szFilename;
        for (u32 m = 0; m < level.uMissions; ++m) {
            const MissionInfo& mission = level.Missions[m];
            EXPECT_TRUE(OnDisc(std::string("stunts\\") + mission.szFilename)) << level.szName << ": " << mission.szFilename;
            const std::string music = mission.szMusicname;
            if (!music.empty()) EXPECT_TRUE(OnDisc(music.substr(0, music.find('^')))) << level.szName << ": " << music;
        }
    }
    EXPECT_GT(rows, 0) << "the level list names no Egypt course";
}

TEST_F(EgyptDisc, EachStuntsPrizeCarIsOnTheDisc) {
    for (int stunt = 0; stunt < 4; ++stunt) {
        const int car = GetStuntPrizeCar(EGYPT_FILM, stunt);
        ASSERT_GE(car, 0) << "stunt " << stunt;
        EXPECT_TRUE(OnDisc(vehicleDesc[car].sFile)) << "stunt " << stunt << ": " << vehicleDesc[car].sFile;
    }
}

} // namespace
