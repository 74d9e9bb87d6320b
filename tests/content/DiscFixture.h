// The sample disc the build wrote, as the game asks for a city's files on it: every level, mission
// and music file the level list names on the city's rows, the files behind each of a film's boxes
// on the career stunts screen, and the prize car the scoring unlocks for each of its stunts. The
// disc's archive is listed by `kvcheck archive`, the loader's own reading of it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "Actors/VehicleManager.h"
#include "Frontend/FrontendGlobals.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Process.h"

namespace kvtest {

inline std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

class SampleDiscTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test has its own folder for the listing: ctest runs the cities' disc tests side by side.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "sample-disc-listing" /
                                           (std::string(test->test_suite_name()) + "." + test->name());
        std::filesystem::create_directories(root);
        Child check(BuiltProgram("tools/kvcheck/kvcheck"), {"archive", (BuiltProgram("disc") / "KESTRAVA.IMG").string()},
                    root / "out.txt", root / "err.txt");
        ASSERT_EQ(check.Wait(), 0) << check.Err();
        std::istringstream lines(check.Out());
        for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find(' ')));
        ASSERT_FALSE(names.empty());
    }
    bool OnDisc(const std::string& name) const { return names.count(Upper(name)) != 0; }

    // Every level, mission and music file of the level list's rows whose level file starts with
    // PREFIX (any case).
    void ExpectLevelListFilesOnDisc(const std::string& prefix) const {
        int rows = 0;
        for (const LevelInfo& level : g_Levels) {
            if (Upper(level.szFilename).rfind(Upper(prefix), 0) != 0) continue;
            ++rows;
            EXPECT_TRUE(OnDisc(std::string("levels\\") + level.szFilename)) << level.szName << ": " << level.szFilename;
            for (u32 m = 0; m < level.uMissions; ++m) {
                const MissionInfo& mission = level.Missions[m];
                EXPECT_TRUE(OnDisc(std::string("stunts\\") + mission.szFilename)) << level.szName << ": " << mission.szFilename;
                const std::string music = mission.szMusicname;
                if (!music.empty()) {
                    EXPECT_TRUE(OnDisc(music.substr(0, music.find('^')))) << level.szName << ": " << music;
                }
            }
        }
        EXPECT_GT(rows, 0) << "the level list names no course starting " << prefix;
    }

    // The prize car of each of FILM's STUNTS stunts.
    void ExpectPrizeCarsOnDisc(int film, int stunts) const {
        for (int stunt = 0; stunt < stunts; ++stunt) {
            const int car = GetStuntPrizeCar(film, stunt);
            ASSERT_GE(car, 0) << "stunt " << stunt;
            EXPECT_TRUE(OnDisc(vehicleDesc[car].sFile)) << "stunt " << stunt << ": " << vehicleDesc[car].sFile;
        }
    }

    // The level and mission files of each of FILM's boxes on the career stunts screen: the screen
    // closes a box whose files the disc lacks, so a career could not play that stunt.
    void ExpectCareerStuntsOnDisc(int film) const {
        ASSERT_GE(film, 0);
        ASSERT_LT(film, static_cast<int>(FILM_LAUNCHER_ROWS));
        const FilmLauncher& row = filmoLevelLauncherGubbins[film];
        ASSERT_GT(row.count, 0);
        for (int stunt = 0; stunt < row.count; ++stunt) {
            const FilmLauncherEntry& e = row.entries[stunt];
            ASSERT_LT(e.level, LEVEL_COUNT) << "stunt " << stunt;
            const LevelInfo& level = g_Levels[e.level];
            ASSERT_LT(e.mission, level.uMissions) << "stunt " << stunt;
            EXPECT_TRUE(OnDisc(std::string("levels\\") + level.szFilename)) << "stunt " << stunt << ": " << level.szFilename;
            EXPECT_TRUE(OnDisc(std::string("stunts\\") + level.Missions[e.mission].szFilename))
                << "stunt " << stunt << ": " << level.Missions[e.mission].szFilename;
        }
    }

    std::set<std::string> names; // the archive's file names, as it stores them (upper case)
};

} // namespace kvtest
