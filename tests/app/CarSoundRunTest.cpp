// The player's engine as a player hears it: kestrava --wav on the sample disc, driven by the
// stunt-winning script. The sample car's engine partials are harmonic tones whose fundamental is a
// tenth of the engine speed (data/sound/banks.txt), so the engine's 4th harmonic of the idle and
// the fundamental near the top of the range both sit between 400 and 1,000 Hz, above every note of
// the music. In that band, 100 ms at a time, the engine idles, rises as the car sets off, holds at
// its limit (7,000 rpm plus the limit's square-root overrun: 720 Hz) while the wheels spin up the
// run, and falls away once the throttle is let go after the landing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameRun.h"
#include "backend/Wav.h"

namespace {

using kvtest::Child;

constexpr int kRate = 48000;
constexpr size_t kWindow = kRate / 10;

struct Peak {
    double hz = 0;
    double level = 0; // the peak's amplitude
};

// The strongest frequency from 400 to 1,000 Hz (2.5 Hz steps) in each window of both sides' sum.
std::vector<Peak> EngineBand(const backend::WavData& wav) {
    std::vector<Peak> out;
    const size_t frames = wav.samples.size() / 2;
    std::vector<double> x(kWindow);
    for (size_t at = 0; at + kWindow <= frames; at += kWindow) {
        for (size_t i = 0; i < kWindow; ++i) x[i] = (wav.samples[2 * (at + i)] + wav.samples[2 * (at + i) + 1]) / 2.0;
        Peak best;
        for (double hz = 400; hz <= 1000; hz += 2.5) {
            const double c = 2 * std::cos(2 * M_PI * hz / kRate);
            double s1 = 0, s2 = 0;
            for (double v : x) {
                const double s0 = v + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double level = std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) * 2 / kWindow;
            if (level > best.level) best = {hz, level};
        }
        out.push_back(best);
    }
    return out;
}

class CarSoundRunTest : public kvtest::GameRunTest {};

TEST_F(CarSoundRunTest, TheEngineIdlesRisesAsTheCarSetsOffHoldsAtItsLimitAndFallsAfterTheLanding) {
    const std::filesystem::path wav = root / "stunt.wav";
    Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", "--card", (root / "card").string(),
                      "--frames", "1100", "--wav", wav.string(), "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    backend::WavData data;
    std::string why;
    ASSERT_TRUE(backend::ReadWav(wav.string(), data, why)) << why;
    const std::vector<Peak> band = EngineBand(data);
    auto heard = [&](size_t i) { return band[i].level > 100; };
    auto near = [&](size_t i, double hz) { return heard(i) && std::fabs(band[i].hz - hz) <= 10; };

    // The limit: reached once the car has set off (three windows in a row at 720 Hz), and held
    // for a second at least over the run-up.
    size_t limit = 0;
    while (limit + 3 <= band.size() && !(near(limit, 720) && near(limit + 1, 720) && near(limit + 2, 720))) ++limit;
    ASSERT_LT(limit + 3, band.size()) << "the engine never reaches its limit";
    int atLimit = 0;
    for (size_t i = limit; i < band.size(); ++i) atLimit += near(i, 720);
    EXPECT_GE(atLimit, 10);

    // Before it, the set-off: the peak climbs from below 600 Hz, never falling by more than a
    // step, and before that the engine idles (its 4th harmonic at 1,120 rpm).
    size_t climb = limit;
    while (climb > 0 && limit - climb < 10 && heard(climb - 1) && band[climb - 1].hz < band[climb].hz + 5) --climb;
    EXPECT_LT(band[climb].hz, 600) << "window " << climb;
    EXPECT_GE(limit - climb, 2u) << "the engine jumped to its limit";
    int idle = 0;
    for (size_t i = climb >= 10 ? climb - 10 : 0; i < climb; ++i) idle += near(i, 448);
    EXPECT_GE(idle, 5) << "no idle before the car set off";

    // After the limit and the flight's overrun, the throttle let go: the engine falls away.
    size_t after = limit;
    // One window that another sound outshouts (an impact's or a skid's sweep below 700 Hz) with the
    // engine back at its limit in the next is not the fall: where the windows cut the run moves
    // with how long the stunt took to load.
    auto high = [&](size_t i) { return heard(i) && band[i].hz >= 700; };
    while (after + 1 < band.size() && (high(after) || (heard(after) && high(after + 1)))) ++after;
    ASSERT_LT(after + 2, band.size());
    EXPECT_GT(after - limit, 20u) << "the engine left its limit before the landing";
    EXPECT_TRUE(heard(after)) << "window " << after;
    EXPECT_LT(band[after + 1].hz, band[after].hz) << "window " << after;
}

} // namespace
