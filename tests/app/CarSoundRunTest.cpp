// The player's engine as a player hears it: kestrava --wav on the sample disc, driven by the
// stunt-winning script. The sample car's engine partials are harmonic tones whose fundamental is a
// tenth of the engine speed (data/sound/banks.txt), so the engine's 4th harmonic of the idle and
// the fundamental near the top of the range both sit between 400 and 1,000 Hz, above every note of
// the music. In that band, 100 ms at a time, the engine idles, rises as the car sets off, holds at
// its limit (7,000 rpm plus the limit's square-root overrun: 720 Hz) while the wheels spin up the
// run, and falls away once the throttle is let go after the landing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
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

// The level of the strongest frequency from lo to hi Hz (10 Hz steps) in each window.
std::vector<double> BandLevel(const backend::WavData& wav, double lo, double hi) {
    std::vector<double> out;
    const size_t frames = wav.samples.size() / 2;
    std::vector<double> x(kWindow);
    for (size_t at = 0; at + kWindow <= frames; at += kWindow) {
        for (size_t i = 0; i < kWindow; ++i) x[i] = (wav.samples[2 * (at + i)] + wav.samples[2 * (at + i) + 1]) / 2.0;
        double best = 0;
        for (double hz = lo; hz <= hi; hz += 10) {
            const double c = 2 * std::cos(2 * M_PI * hz / kRate);
            double s1 = 0, s2 = 0;
            for (double v : x) {
                const double s0 = v + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            best = std::max(best, std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) * 2 / kWindow);
        }
        out.push_back(best);
    }
    return out;
}

class CarSoundRunTest : public kvtest::GameRunTest {};

TEST_F(CarSoundRunTest, TheEngineIdlesRisesAsTheCarSetsOffHoldsAtItsLimitAndFallsAfterTheLanding) {
    const std::filesystem::path wav = root / "stunt.wav";
    Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuStuntDriven.txt", "--card", (root / "card").string(),
                      "--frames", "1353", "--wav", wav.string(), "--no-draw"});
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

    // After the limit and the flight's overrun, the throttle let go: the engine falls away, for
    // good (the landing's crash may take one window's peak on its own).
    size_t after = limit;
    auto below = [&](size_t i) { return !heard(i) || band[i].hz < 700; };
    while (after + 3 < band.size() && !(below(after) && below(after + 1) && below(after + 2))) ++after;
    ASSERT_LT(after + 2, band.size());
    EXPECT_GT(after - limit, 20u) << "the engine left its limit before the landing";
    EXPECT_TRUE(heard(after)) << "window " << after;
    EXPECT_LT(band[after + 1].hz, band[after].hz) << "window " << after;
}

// The sample disc's squeal on concrete is a sweep around 3,500 Hz, played at 0.85 to 1.16 of its
// pitch as the slide grows: above every harmonic of the engine, so the band from 2,900 to 4,200 Hz
// holds the squeal alone. The first London stunt driven at full throttle from the start spins the
// wheels on the concrete up to the sand ramp, flies, lands sliding and stops. The log places the
// car every 50 game frames; the stunt's sound starts with game frame 0 and a window is 5 frames.
TEST_F(CarSoundRunTest, TheTyresSquealWhileTheWheelsSpinAndNotInTheAirOrStandingStill) {
    const std::filesystem::path wav = root / "skid.wav";
    Child game = Run({"--mission", "London/stunt1.mps", "--input", KV_SOURCE_DIR "/data/scripts/WheelspinRampStop.txt", "--card",
                      (root / "card").string(), "--frames", "1110", "--wav", wav.string(), "--no-draw"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    backend::WavData data;
    std::string why;
    ASSERT_TRUE(backend::ReadWav(wav.string(), data, why)) << why;
    const std::vector<double> squeal = BandLevel(data, 2900, 4200);

    // The car's places from the log: {frame, height}, and where it stands still.
    struct Place {
        int frame;
        float x, y, z;
    };
    std::vector<Place> places;
    std::istringstream log(game.Out());
    for (std::string line; std::getline(log, line);) {
        Place p;
        if (std::sscanf(line.c_str(), "mission: car at %f %f %f at game frame %d", &p.x, &p.y, &p.z, &p.frame) == 4) places.push_back(p);
    }
    ASSERT_GE(places.size(), 6u) << game.Out();
    int highFirst = -1, highLast = -1, still = -1;
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].y > 7.0f) {
            if (highFirst < 0) highFirst = places[i].frame;
            highLast = places[i].frame;
        }
        if (still < 0 && i > 0 && std::fabs(places[i].x - places[i - 1].x) < 0.1f && std::fabs(places[i].z - places[i - 1].z) < 0.1f)
            still = places[i].frame;
    }
    ASSERT_GT(highFirst, 0) << "the car never flew";
    ASSERT_GT(still, highLast) << "the car never came to rest after the landing";

    // Game frame 0: the first sound after the load's silence (a second at least).
    size_t start = 0;
    for (size_t i = 0, quiet = 0; i < squeal.size(); ++i) {
        const size_t frames = data.samples.size() / 2;
        bool silent = true;
        for (size_t k = i * kWindow; k < (i + 1) * kWindow && k < frames && silent; ++k)
            silent = data.samples[2 * k] == 0 && data.samples[2 * k + 1] == 0;
        if (silent) {
            ++quiet;
        } else {
            if (quiet >= 10) start = i;
            quiet = 0;
        }
    }
    ASSERT_GT(start, 0u);
    auto window = [&](int frame) { return start + static_cast<size_t>(frame / 5); };
    ASSERT_LT(window(still) + 4, squeal.size());

    // Off at full throttle when the pad is given (game frame 50): the wheels spin and squeal
    // within half a second, and go on for a second at least before the ramp.
    int squealing = 0;
    size_t onset = 0;
    for (size_t i = window(50); i < window(highFirst); ++i)
        if (squeal[i] > 300) {
            if (!squealing) onset = i;
            ++squealing;
        }
    EXPECT_GE(squealing, 10);
    EXPECT_LE(onset, window(50) + 5) << "window " << onset;
    for (size_t i = start; i < window(50); ++i) EXPECT_LT(squeal[i], 100) << "before the car moves: window " << i;
    // In the air nothing slides; once it stands nothing does either.
    for (size_t i = window(highFirst); i <= window(highLast); ++i) EXPECT_LT(squeal[i], 100) << "in the air: window " << i;
    for (size_t i = window(still); i < window(still) + 4; ++i) EXPECT_LT(squeal[i], 100) << "standing: window " << i;
    // Between the flight and the rest, the landing slides.
    double landing = 0;
    for (size_t i = window(highLast); i < window(still); ++i) landing = std::max(landing, squeal[i]);
    EXPECT_GT(landing, 300);
}

} // namespace
