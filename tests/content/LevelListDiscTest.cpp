// The sample disc the build wrote holds what the game asks for wherever the level list leads: for
// each of its rows the level file, loaded by the game's level loader, and for each of the row's
// missions the mission file, loaded by the game's mission loader, and its music file with the
// stream the row names; and each film's prize cars. The loaders are kvcheck's, the functions the
// game loads these formats with. The disc's archive is read as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Actors/VehicleManager.h"
#include "Game/InGameStates/ScoringState.h"
#include "Game/LevelList.h"
#include "Game/WinToy/WinToyCars.h"
#include "Level/Level.h"
#include "Loaders.h"
#include "Mission/MissionFile.h"
#include "Process.h"
#include "System/SystemUtilities.h"
#include "archive/ArchiveReader.h"
#include "iop/xavstrm/XavFormat.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The disc's archive, name (upper case, as stored) to bytes.
class LevelListDisc : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Bytes image;
        std::string error;
        ASSERT_TRUE(kvarchive::ReadImage(kvtest::BuiltProgram("disc") / "KESTRAVA.IMG", image, error)) << error;
        kvarchive::Directory directory;
        ASSERT_TRUE(kvarchive::ReadDirectory(image.data(), image.size(), directory));
        files = new std::map<std::string, Bytes>;
        for (const kvarchive::DirectoryEntry& e : directory.entries) {
            ASSERT_TRUE(e.usable) << e.name;
            const auto from = image.begin() + std::ptrdiff_t(size_t{e.sector} * 2048);
            (*files)[Upper(e.name)] = Bytes(from, from + std::ptrdiff_t(e.size));
        }
        ASSERT_FALSE(files->empty());
    }
    static void TearDownTestSuite() {
        delete files;
        files = nullptr;
    }

    // The file's bytes, or null (a failure: every file the list names is on the disc).
    static const Bytes* Find(const std::string& name, const std::string& where) {
        const auto it = files->find(Upper(name));
        if (it != files->end()) return &it->second;
        ADD_FAILURE() << where << ": " << name << " is not on the disc";
        return nullptr;
    }

    static std::map<std::string, Bytes>* files;
};
std::map<std::string, Bytes>* LevelListDisc::files = nullptr;

std::string Where(int row, const LevelInfo& level) { return "row " + std::to_string(row) + " (" + level.szName + ")"; }

TEST_F(LevelListDisc, EveryRowsLevelIsOnTheDiscAndLoads) {
    std::set<std::string> loaded;
    for (int row = 0; row < LEVEL_COUNT; ++row) {
        const LevelInfo& level = g_Levels[row];
        const std::string name = std::string("levels\\") + level.szFilename;
        if (!loaded.insert(Upper(name)).second) continue; // rows share their courses
        const Bytes* bytes = Find(name, Where(row, level));
        if (!bytes) continue;
        auto course = std::make_unique<CLevel>();
        std::string error;
        EXPECT_TRUE(kvcheck::LoadLevel(bytes->data(), bytes->size(), *course, error)) << Where(row, level) << ": " << name << ": " << error;
        course->DestroyLevel();
    }
    EXPECT_EQ(loaded.size(), 18u) << "the list's eighteen courses, each counted once";
}

TEST_F(LevelListDisc, EveryRowsMissionIsOnTheDiscAndLoads) {
    int missions = 0;
    for (int row = 0; row < LEVEL_COUNT; ++row) {
        const LevelInfo& level = g_Levels[row];
        for (u32 m = 0; m < level.uMissions; ++m) {
            const MissionInfo& mission = level.Missions[m];
            const std::string name = std::string("stunts\\") + mission.szFilename;
            const Bytes* bytes = Find(name, Where(row, level) + ", " + mission.szName);
            if (!bytes) continue;
            ++missions;
            MissionLayout layout;
            std::string error;
            EXPECT_TRUE(kvcheck::LoadMissionImage(bytes->data(), bytes->size(), layout, error))
                << Where(row, level) << ": " << name << ": " << error;
        }
    }
    EXPECT_GT(missions, 0);
}

// "audio\\NAME.xav^N": the file, read as the stream player reads it, with a sound stream N.
TEST_F(LevelListDisc, EveryMissionsMusicIsOnTheDiscWithItsStream) {
    for (int row = 0; row < LEVEL_COUNT; ++row) {
        const LevelInfo& level = g_Levels[row];
        for (u32 m = 0; m < level.uMissions; ++m) {
            const std::string music = level.Missions[m].szMusicname;
            if (music.empty()) continue;
            const size_t caret = music.find('^');
            ASSERT_NE(caret, std::string::npos) << Where(row, level) << ": " << music;
            const Bytes* bytes = Find(music.substr(0, caret), Where(row, level) + ", " + level.Missions[m].szName);
            if (!bytes) continue;
            const int stream = std::atoi(music.c_str() + caret + 1);
            hw::xav::Stream read;
            ASSERT_TRUE(hw::xav::ReadStream(bytes->data(), bytes->size(), read)) << music << ": " << read.error;
            EXPECT_TRUE(read.complete) << music << ": " << read.error;
            EXPECT_LT(stream, static_cast<int>(read.header.soundStreams)) << Where(row, level) << ": " << music;
        }
    }
}

TEST_F(LevelListDisc, EachFilmsPrizeCarsAreOnTheDisc) {
    int onDisc = 0;
    for (int film = LONDON_FILM; film <= MONACO_FILM + 1; ++film)
        for (int stunt = 0; stunt < 5; ++stunt) {
            const int car = GetStuntPrizeCar(film, stunt);
            if (car < 0) continue; // past the film's stunts, or a stunt that gives no car
            // A prize is a car type; the gallery shows that type's vehicle.
            const VEHICLE_ID vehicle = WinToyCarVehicle(car);
            ASSERT_NE(vehicle, static_cast<VEHICLE_ID>(~0u)) << "film " << film << ", stunt " << stunt << ": car type " << car;
            const std::string name = Upper(vehicleDesc[ModelIndex(vehicle) % VEHICLE_COUNT].sFile);
            EXPECT_TRUE(files->count(name)) << "film " << film << ", stunt " << stunt << ": " << name << " is not on the disc";
            onDisc += files->count(name) ? 1 : 0;
        }
    EXPECT_GT(onDisc, 0);
}

} // namespace
