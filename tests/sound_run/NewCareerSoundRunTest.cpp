// NewCareer.txt played headless on the sample disc, its sound written with --wav and measured.
//
// What the first stunt plays (data/sound/banks.txt): engine partials recorded up to 1.8 kHz and
// sent at most 2.5 times their pitch, the tyres' squeal at 3.6 kHz and 1.16 of its pitch, impacts
// and pops that are noise low-passed at 3 kHz or less, and the film's tune of notes below 600 Hz.
// Nothing in it reaches 8 kHz, so no 100 ms of the run may put more than 2 % of its energy above
// that: white noise in a crash bank (the landing's hardest impact) put 12 % there.
//
// The tyres' squeal is a sweep about 3.5 kHz at 22,050 Hz: stepped through at its pitch, its
// images (22,050 Hz less and more its tone, times the pitch, folded about 24 kHz) fall between 15
// and 23 kHz, where the disc has nothing of its own. Straight lines between two decoded samples
// left them at up to 1/900 of a window's energy (-29 dB), a whistle over the slide; the mixer's
// weights must keep every window where the squeal plays under 1/10,000 there, at any number of
// drawing threads, which never change a sample of the sound.
//
// The prize gallery shows the cars and toys the stunt won to the film's tune, which the score
// screen's end stopped: over the gallery's crosses the mix holds that tune's level, not silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "BandShare.h"
#include "app/GameRun.h"
#include "play_faults/RunSound.h"

namespace {

using kvtest::Child;

constexpr double kRate = 48000.0;
// Pad frames of the script run this many main-loop ticks ahead of them (see ArenaEditor.txt).
constexpr int kPadAheadOfTicks = 58;

struct NewCareerRun {
    backend::WavData wav;
    std::vector<kvtest::SentCommand> sent;
};

class NewCareerSound : public kvtest::GameRunTest {
protected:
    NewCareerRun Play() {
        NewCareerRun r;
        Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/NewCareer.txt", "--card", (root / "card").string(),
                          "--frames", "2100", "--wav", (root / "run.wav").string(), "--sound-packets",
                          (root / "run.txt").string()});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        r.wav = kvtest::ReadRunWav(root / "run.wav");
        r.sent = kvtest::ReadSoundPackets(root / "run.txt");
        return r;
    }
    // NewCareer.txt drawn on 1 and on 3 threads, side by side, up to the stunt's last slide.
    std::pair<backend::WavData, backend::WavData> PlayDrawnOnOneAndThreeThreads() {
        auto run = [&](const std::string& threads) {
            return Run({"--input", KV_SOURCE_DIR "/data/scripts/NewCareer.txt", "--card", (root / ("card" + threads)).string(),
                        "--frames", "1200", "--gs-threads", threads, "--gs-steady", "--wav", (root / ("run" + threads + ".wav")).string()},
                       Drawing::Always);
        };
        Child one = run("1"), three = run("3");
        EXPECT_EQ(one.Wait(), 0) << one.Err();
        EXPECT_EQ(three.Wait(), 0) << three.Err();
        return {kvtest::ReadRunWav(root / "run1.wav"), kvtest::ReadRunWav(root / "run3.wav")};
    }
    // Both sides' mean over [from, to) seconds.
    static std::vector<double> Mono(const backend::WavData& wav, double from, double to) {
        std::vector<double> out;
        const size_t frames = wav.samples.size() / 2;
        for (size_t i = static_cast<size_t>(from * kRate); i < frames && i < static_cast<size_t>(to * kRate); ++i)
            out.push_back(0.5 * (wav.samples[2 * i] + wav.samples[2 * i + 1]));
        return out;
    }
    static double Rms(const std::vector<double>& x) {
        double sum = 0.0;
        for (double v : x) sum += v * v;
        return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
    }
};

TEST_F(NewCareerSound, NoStretchIsAHissAndTheGalleryHasTheFilmsTune) {
    const NewCareerRun r = Play();
    ASSERT_EQ(r.wav.rate, 48000);
    ASSERT_GT(r.sent.size(), 2u);
    const double seconds = double(r.wav.samples.size() / 2) / kRate;
    ASSERT_GT(seconds, 55.0);

    int heard = 0;
    for (double t = 0.0; t + 0.1 <= seconds; t += 0.1) {
        const std::vector<double> w = Mono(r.wav, t, t + 0.1);
        if (Rms(w) < 50.0) continue; // silence, or next to it: no spectrum to speak of
        ++heard;
        EXPECT_LT(kvtest::ShareAbove(w, kRate, 8000.0), 0.02) << "the 100 ms from " << t << " s";
    }
    EXPECT_GT(heard, 200); // the menus, the fly-by, the stunt and the gallery

    // The gallery's crosses by the clock of the sound packets: a tick of play is 20 ms, counted from
    // the last packet sent before it (no loading lies between the stunt's last packets and the
    // gallery). From halfway between its first two crosses (pad frames 1503 and 1603) to the last
    // (1703), which opens the end menu.
    auto at = [&](int padFrame) {
        const int tick = padFrame - kPadAheadOfTicks;
        const kvtest::SentCommand* anchor = nullptr;
        for (const kvtest::SentCommand& c : r.sent)
            if (c.tick <= tick) anchor = &c;
        EXPECT_NE(anchor, nullptr);
        return anchor ? double(anchor->ns) / 1e9 + (tick - anchor->tick) * 0.02 : 0.0;
    };
    const double from = at(1553), to = at(1703);
    ASSERT_LT(to, seconds);
    EXPECT_GT(Rms(Mono(r.wav, from, to)), 300.0) << "the gallery from " << from << " s to " << to << " s";
}

TEST_F(NewCareerSound, TheSquealWhistlesNothingAbove15kHzAndNoDrawingThreadChangesTheSound) {
    const auto [one, three] = PlayDrawnOnOneAndThreeThreads();
    ASSERT_EQ(one.samples.size(), three.samples.size());
    const auto differ = std::mismatch(one.samples.begin(), one.samples.end(), three.samples.begin());
    EXPECT_TRUE(differ.first == one.samples.end())
        << "frame " << (differ.first - one.samples.begin()) / 2 << " differs between 1 and 3 drawing threads";

    // Where the squeal plays: a twentieth or more of the window's energy between 2.9 and 4.2 kHz
    // (the sweep at 0.85 to 1.16 of its pitch; the engines' harmonics stay under 2.9 kHz).
    int squealing = 0;
    const double seconds = double(one.samples.size() / 2) / kRate;
    for (double t = 0.0; t + 0.1 <= seconds; t += 0.1) {
        const std::vector<double> w = Mono(one, t, t + 0.1);
        if (Rms(w) < 50.0 || kvtest::ShareBetween(w, kRate, 2900.0, 4200.0) < 0.05) continue;
        ++squealing;
        EXPECT_LT(kvtest::ShareBetween(w, kRate, 15000.0, 23000.0), 1e-4) << "the 100 ms from " << t << " s";
    }
    EXPECT_GE(squealing, 8); // the slides of the stunt
}

} // namespace
