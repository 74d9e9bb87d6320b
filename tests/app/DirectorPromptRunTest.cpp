// The director calling London's fifth stunt as a player hears it: kestrava --wav on the sample
// disc, the stunt played straight from its mission file. The stunt asks for its director's bank
// (eng_dir.blk's bank 16, whose introduction is a 5,000 Hz call, data/sound/banks.txt) and plays
// it at the start through a play-sound node; nothing else the stunt sounds reaches 5,000 Hz, so
// the call is heard once, for its 0.6 s, in the WAV.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameRun.h"
#include "backend/Wav.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kWindow = kRate / 20; // 50 ms

// The amplitude at hz in each window of both sides' sum (Goertzel).
std::vector<double> Level(const backend::WavData& wav, double hz) {
    std::vector<double> out;
    const size_t frames = wav.samples.size() / 2;
    const double c = 2 * std::cos(2 * M_PI * hz / kRate);
    for (size_t at = 0; at + kWindow <= frames; at += kWindow) {
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < kWindow; ++i) {
            const double v = (wav.samples[2 * (at + i)] + wav.samples[2 * (at + i) + 1]) / 2.0;
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        out.push_back(std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) * 2 / kWindow);
    }
    return out;
}

class DirectorPromptRun : public kvtest::GameRunTest {};

TEST_F(DirectorPromptRun, TheDirectorsCallIsHeardOnceAtTheStart) {
    const std::filesystem::path wav = root / "stunt5.wav";
    kvtest::Child game = Run({"--mission", "London/stunt5.mps", "--input", KV_SOURCE_DIR "/data/scripts/NitroBlastJump.txt",
                              "--frames", "250", "--wav", wav.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    // Slot 0 holds the stunt's own bank (driver bank 16), slot 1 the director's (17).
    kvtest::ExpectInOrder(game.Out(), {"begun:", "mission: prompt 0 of bank 17"});
    backend::WavData data;
    std::string why;
    ASSERT_TRUE(backend::ReadWav(wav.string(), data, why)) << why;
    const std::vector<double> call = Level(data, 5000), below = Level(data, 4500), above = Level(data, 5500);
    std::vector<size_t> heard;
    for (size_t i = 0; i < call.size(); ++i)
        if (call[i] > 300 && call[i] > 4 * below[i] && call[i] > 4 * above[i]) heard.push_back(i);
    ASSERT_FALSE(heard.empty()) << "no 5,000 Hz call in " << call.size() << " windows";
    EXPECT_EQ(heard.back() - heard.front() + 1, heard.size()) << "heard in one stretch";
    // 0.6 s: twelve windows, give or take the two it straddles.
    EXPECT_GE(heard.size(), 10u);
    EXPECT_LE(heard.size(), 13u);
}

} // namespace
