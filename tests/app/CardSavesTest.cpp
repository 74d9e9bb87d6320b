// Saves through whole runs of the program: a stop signal that arrives while the career is being
// saved lets the save run before the game shuts down, and what an interrupted career creation
// left in the card folder is cleared when the next run opens it, without touching the saves
// that were there before.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GameRun.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

// The sample disc's save folders are named "BESLES-12345" + suffix.
constexpr const char* kCode = "BESLES-12345";
// The stack while the autosave shows "SAVING THE CAREER" over the play.
constexpr const char* kAutoSave = ": 1 141179 700001 260402\n";

std::string CareerRecord(const fs::path& careerFile, const fs::path& scratch) {
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"career", careerFile.string()}, scratch / "check.txt",
                scratch / "check-err.txt");
    EXPECT_EQ(check.Wait(), 0) << check.Err();
    return check.Out();
}

class CardSavesTest : public kvtest::GameRunTest {};

// The NewCareer script wins the career's first stunt; SIGTERM is sent the moment the log shows the
// autosave on the stack, whose "SAVI" screen stays up for 12 updates before the save runs. The
// run stops with SIGTERM's status, after the save: the card holds the won stunt.
TEST_F(CardSavesTest, AStopSignalWhileTheCareerIsSavedLetsTheSaveFinish) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/NewCareer.txt";
    // The signal must reach the game while the save is still to come; a machine slow to look at
    // the log can miss the twelve ticks, so the run is tried again (the game says when it waited).
    std::string err, out;
    int status = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(root / "card");
        fs::create_directories(root / "card");
        Child game = Run({"--card", (root / "card").string(), "--input", script, "--frames", "1703", "--log-states"});
        // Watched for as long as the game runs: CTest's timeout is the only limit.
        bool seen = false;
        while (!seen && game.Running()) {
            seen = game.Out().find(kAutoSave) != std::string::npos;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!seen) seen = game.Out().find(kAutoSave) != std::string::npos;
        ASSERT_TRUE(seen) << "the autosave never came: " << game.Out();
        game.Signal(SIGTERM);
        status = game.Wait();
        err = game.Err();
        out = game.Out();
        if (err.find("SIGTERM: stopping once the card write now due has run") != std::string::npos) break;
    }
    EXPECT_EQ(status, 128 + SIGTERM) << err;
    ASSERT_NE(err.find("SIGTERM: stopping once the card write now due has run"), std::string::npos)
        << "the signal never came while the save was due: " << err;
    // The run stopped once the autosave had run its twelve updates (the first in the tick that
    // pushed it, the save in the last), well short of its 1703 ticks.
    const size_t autosave = out.rfind("states ", out.find(kAutoSave));
    const size_t stopped = err.find("stopped by SIGTERM after ");
    ASSERT_NE(autosave, std::string::npos);
    ASSERT_NE(stopped, std::string::npos) << err;
    const long autosaveTick = std::stol(out.substr(autosave + 7)), stopTick = std::stol(err.substr(stopped + 25));
    EXPECT_GE(stopTick, autosaveTick + 11);
    EXPECT_LT(stopTick, 1703);

    const std::string record = CareerRecord(root / "card" / (std::string(kCode) + "CULO") / "Career", root);
    EXPECT_NE(record.find("London percentages: 100 0 0 0 0\n"), std::string::npos) << record;
}

// A run killed while it created the career "ULO" left its folder with the system files, an empty
// first trailer file and the second trailer written aside, all listed in the index; beside it a
// career saved before and the options. The next run clears the leftovers (saying so), and the
// card check removes the unfinished career before it measures the card.
TEST_F(CardSavesTest, WhatAnInterruptedCreationLeftIsClearedWhenTheCardIsOpened) {
    const std::string ulo = std::string(kCode) + "CULO", bob = std::string(kCode) + "CBOB";
    hw::mc::CardImage card = kvmc::SaveFolderCard(ulo, "career.ico", {kvmc::File("sLondon", 0)});
    kvsave::CareerRecord bobRecord;
    bobRecord.name = "BOB";
    hw::mc::CardFile bobCareer = kvmc::File("Career", 0);
    bobCareer.data = kvsave::CareerFile(bobRecord);
    card.folders.push_back(kvmc::SaveFolderCard(bob, "career.ico", {bobCareer}).folders[0]);
    hw::mc::CardFile config = kvmc::File("Config", 0);
    config.data = kvsave::ConfigFile(kvsave::ConfigRecord{});
    card.folders.push_back(kvmc::SaveFolderCard(std::string(kCode) + "KVCONFIG", "config.ico", {config}).folders[0]);
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder((root / "card").string(), card, error)) << error;
    std::ofstream(root / "card" / ulo / "sLouisiana.kvtmp", std::ios::binary) << std::string(5000, 'i');

    Child game = Run({"--card", (root / "card").string(), "--frames", "160"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    EXPECT_NE(game.Err().find("memory card: removed " + ulo + "/sLouisiana.kvtmp, left by a write that did not finish"),
              std::string::npos)
        << game.Err();
    EXPECT_NE(game.Out().find("memory card: removed " + ulo + ", left by a career creation that did not finish"),
              std::string::npos)
        << game.Out();
    EXPECT_FALSE(fs::exists(root / "card" / ulo));
    std::ifstream index(root / "card" / hw::mc::kIndexFileName);
    const std::string indexText{std::istreambuf_iterator<char>(index), std::istreambuf_iterator<char>()};
    EXPECT_EQ(indexText.find(ulo), std::string::npos) << indexText;
    // The saves there before, byte for byte.
    EXPECT_NE(CareerRecord(root / "card" / bob / "Career", root).find("name \"BOB\""), std::string::npos);
    std::ifstream kept(root / "card" / bob / "Career", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), bobCareer.data);
    std::ifstream options(root / "card" / (std::string(kCode) + "KVCONFIG") / "Config", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(options), std::istreambuf_iterator<char>()), config.data);
}

} // namespace
