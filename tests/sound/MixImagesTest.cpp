// What a voice stepped through its sample leaves besides its tone. A sample's tone at f on a
// sample rate fs also has images at k fs - f and k fs + f; played at a pitch they move with it and
// fold about half the mix's rate, which puts the first ones between 15 and 24 kHz for the disc's
// squeals and engines: whistles over the sound. Straight lines between two decoded samples leave
// the first pair some 30 dB under a tone at a sixth of the rate; the mixer's four-sample weights
// must leave every image at least 20 dB under where straight lines leave it, while the tone keeps
// its level (the B-spline's sinc(f / fs)^4 against the lines' sinc(f / fs)^2).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "ModuleRig.h"

namespace {

using kvtest::ModuleRig;
namespace snd = hw::sound;

constexpr int kToneBank = 3;
constexpr double kSampleRate = 22050;
constexpr double kTone = 3500; // the squeal's: a whole number of periods in the one-second loop
constexpr uint64_t kOneSecondNs = 1000000000;

// The amplitude of x at `cycles` per frame, Hann-windowed (images lie hundreds of hertz from the
// tone and from each other: the window's leakage over such distances is far below what is measured).
double Amplitude(const std::vector<double>& x, double cycles) {
    std::complex<double> sum = 0.0;
    const double n = double(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n);
        sum += x[i] * w * std::polar(1.0, -2 * M_PI * cycles * double(i));
    }
    return 2.0 * std::abs(sum) / (0.5 * n);
}

// A frequency in cycles per frame folded into 0 .. 0.5, as the mix's sampling hears it.
double Folded(double cycles) {
    cycles -= std::floor(cycles);
    return cycles > 0.5 ? 1.0 - cycles : cycles;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

TEST(SoundMixImages, EveryImageOfASteppedToneIsTwentyDbUnderStraightLinesAndTheToneKeepsItsLevel) {
    const std::vector<int16_t> pcm = kvtest::Sine(kTone, 1.0, int(kSampleRate), 0.9);
    const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(pcm.data(), pcm.size());
    const std::vector<int16_t> decoded = hw::adpcm::DecodeAll(coded.data(), coded.size());
    // The squeal's slide (0.85, 1 and 1.16 of its pitch) and an engine partial's 1.6 and 2.5 times
    // (the most the disc sends).
    for (const uint32_t pitch : {3482u, 4096u, 4751u, 6554u, 10240u}) {
        SCOPED_TRACE(pitch);
        ModuleRig rig;
        ASSERT_EQ(rig.Upload(kToneBank, {{pcm, uint16_t(kSampleRate), true}}), 1u);
        ASSERT_EQ(rig.Frame({{snd::kReg, 7, 1}, {snd::kVolStereo, 7, 16383, 0}, {snd::kPitch, 7, pitch},
                             {snd::kPlay, 7, uint32_t(kToneBank), 0}}),
                  1u);
        rig.Take(kOneSecondNs / 10); // past the start, where the run begins from silence
        const std::vector<int16_t> mix = rig.Take(kOneSecondNs);
        std::vector<double> heard;
        for (size_t i = 0; i < mix.size(); i += 2) heard.push_back(mix[i]);

        // Straight lines between the same decoded samples at the same positions.
        const uint64_t step = uint64_t{uint32_t(kSampleRate)} * pitch * 65536 / (4096ull * snd::kRate);
        const uint64_t loop = uint64_t{decoded.size()} << 16;
        uint64_t position = step * (snd::kRate / 10) % loop;
        std::vector<double> lines;
        for (size_t i = 0; i < heard.size(); ++i, position = (position + step) % loop) {
            const size_t at = position >> 16;
            const int current = decoded[at], next = decoded[(at + 1) % decoded.size()];
            lines.push_back(current + (int64_t{next - current} * int(position & 0xFFFF) >> 16));
        }

        // Cycles per mixed frame of a frequency of the sample (in its own hertz).
        const double ratio = double(step) / 65536.0 / kSampleRate;
        const double tone = Folded(kTone * ratio);
        const double toneHeard = Amplitude(heard, tone), toneLines = Amplitude(lines, tone);
        const double x = M_PI * kTone / kSampleRate, sinc = std::sin(x) / x;
        // At the voice's level (16383 of 16384) and the mix's headroom (a quarter).
        EXPECT_NEAR(Db(toneHeard / toneLines), Db(sinc * sinc * 16383 / 16384 / 4), 0.2) << "the tone's level";

        int images = 0;
        for (const double image : {kSampleRate - kTone, kSampleRate + kTone, 2 * kSampleRate - kTone, 2 * kSampleRate + kTone}) {
            const double at = Folded(image * ratio);
            if (std::fabs(at - tone) * snd::kRate < 100) continue; // folded onto the tone
            const double byLines = Db(Amplitude(lines, at) / toneLines);
            const double byMix = Db(Amplitude(heard, at) / toneHeard);
            if (byLines < -80) continue; // nothing to speak of even with straight lines
            ++images;
            EXPECT_LT(byMix, byLines - 20) << "the image of " << image << " Hz heard at " << at * snd::kRate << " Hz";
        }
        EXPECT_GE(images, 2);
    }
}

} // namespace
