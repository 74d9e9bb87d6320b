// The mix's headroom over the busiest stored scripts: the tank barrage's shots over the car, the
// arena car scraping along a barrier before the crowd, the fire yard's blasts and a car driven at
// pedestrians. Played headless into a WAV, none of them may reach the 16-bit limit: a frame with
// a side at full scale is a clipped one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RunSound.h"
#include "app/GameRun.h"

namespace {

using kvtest::Child;

struct BusyRun {
    const char* name;
    const char* script; // under data/scripts/
    const char* mission;
    int frames;
};

class MixHeadroom : public kvtest::GameRunTest, public ::testing::WithParamInterface<BusyRun> {};

TEST_P(MixHeadroom, NoFrameOfABusyScriptClips) {
    const BusyRun& r = GetParam();
    const auto wavPath = root / "run.wav";
    Child game = Run({"--mission", r.mission, "--input", std::string(KV_SOURCE_DIR) + "/data/scripts/" + r.script,
                      "--frames", std::to_string(r.frames), "--wav", wavPath.string()});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const backend::WavData wav = kvtest::ReadRunWav(wavPath);
    size_t clipped = 0;
    int peak = 0;
    for (size_t i = 0; i + 1 < wav.samples.size(); i += 2) {
        const int l = wav.samples[i], r2 = wav.samples[i + 1];
        clipped += l >= 32767 || l <= -32768 || r2 >= 32767 || r2 <= -32768;
        peak = std::max({peak, std::abs(l), std::abs(r2)});
    }
    ASSERT_GT(peak, 0) << "the run is silent";
    std::printf("%s: peak %d, %.2f dBFS\n", r.name, peak, 20.0 * std::log10(peak / 32768.0));
    EXPECT_EQ(clipped, 0u) << "clipped frames";
}

INSTANTIATE_TEST_SUITE_P(
    BusyScripts, MixHeadroom,
    ::testing::Values(BusyRun{"TankBarrage", "stunts/Egypt/fxtank.txt", "Egypt/fxtank.mps:Egypt/stunt18.mps", 460},
                      BusyRun{"ArenaBarrierScrape", "ArenaBarrierScrape.txt", "Arena/as3rec1.mps", 3000},
                      BusyRun{"BurningYard", "stunts/London/fxfire.txt", "London/fxfire.mps:London/stunt2.mps", 490},
                      BusyRun{"DriveAtPedestrians", "DriveAtPedestrians.txt", "London/stunt2.mps", 1000}),
    [](const ::testing::TestParamInfo<BusyRun>& info) { return std::string(info.param.name); });

} // namespace
