// A damaged options file mended by the player, through the program: the card check's load fails
// ("LOAD FAILED"), WRITE NEW OPTIONS asks, opening on NO, and YES writes the default options over
// the file, which then loads; NO, the answer a player who only presses cross gives, leaves the
// damaged file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Process.h"
#include "app/GameRun.h"
#include "saves/SaveFileWriter.h"

namespace {

namespace fs = std::filesystem;

class DamagedOptionsMended : public kvtest::GameRunTest {
protected:
    fs::path Config() const { return root / "card" / "BESLES-12345KVCONFIG" / "Config"; }
    std::vector<uint8_t> ReadConfig() const {
        std::ifstream in(Config(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Plays the card check over a damaged options file with the pad's answer to LOAD FAILED.
    void PlayAnswer(const std::string& answer) {
        fs::create_directories(Config().parent_path());
        damaged = kvsave::ConfigFile(kvsave::ConfigRecord{}, kvsave::ConfigDamage::FlippedByte);
        std::ofstream(Config(), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        // LOAD FAILED is up by tick 150 (pad frames run some 58 ahead of ticks): down twice to
        // WRITE NEW OPTIONS, cross, then the answer.
        std::ofstream(root / "pad.txt") << "0 1 plug dualshock2\n260 1 tap down\n280 1 tap down\n300 1 tap cross\n"
                                        << "340 1 tap " << answer << "\n";
        kvtest::Child game = Run({"--card", (root / "card").string(), "--input", (root / "pad.txt").string(), "--frames", "600"});
        ASSERT_EQ(game.Wait(), 0) << game.Err();
        log = game.Out();
    }
    int CheckConfig() {
        kvtest::Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"config", Config().string()}, root / "check.txt",
                            root / "check-err.txt");
        return check.Wait();
    }
    std::vector<uint8_t> damaged;
    std::string log;
};

TEST_F(DamagedOptionsMended, YesWritesTheDefaultOptionsOverTheDamagedFile) {
    PlayAnswer("up\n360 1 tap cross");
    EXPECT_NE(log.find("could not load the options"), std::string::npos) << log;
    EXPECT_NE(ReadConfig(), damaged) << log;
    EXPECT_EQ(CheckConfig(), 0) << "the options file reads whole again";
}

TEST_F(DamagedOptionsMended, NoLeavesTheDamagedFileAsItWas) {
    PlayAnswer("cross");
    EXPECT_EQ(ReadConfig(), damaged) << log;
}

} // namespace
