// The mix frame by frame against the module's rules worked one frame and one voice at a time:
// each voice's sample weighed from the four decoded samples around its 16.16 position by the
// cubic B-spline (its weights rounded to 2^-15 at the middle of the fraction's top ten bits),
// scaled by its level and buses, the echo of the reverb line and the stream's frame added, the sum
// brought to a quarter (the mix's headroom) and clamped. The mixer makes a chunk voice by voice and
// several frames at a time from a table of weights; whatever the pitch (many decoded samples a
// frame, a loop turning every frame), the level (inverted, at the bus's quarter) or the queue
// (wrapping round its ring), every frame must come out as here, to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "ModuleRig.h"

namespace {

using kvtest::ModuleRig;
using kvtest::RigSample;
namespace snd = hw::sound;

constexpr int kBank = 5;
constexpr uint64_t kTenthNs = 100000000; // 4,800 frames
constexpr int kHeadroomShift = 2;          // the whole mix at a quarter of full scale

std::vector<int16_t> Noise(size_t n, uint32_t seed, int amplitude) {
    std::vector<int16_t> out(n);
    for (int16_t& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int>(seed >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return out;
}

int Signed(uint32_t level) { return level < 0x4000 ? int(level) : int(level) - 0x8000; }

struct VoiceCase {
    RigSample sample;
    uint32_t pitch, left, right;
    int bus = -1; // the bus it is on, if any
};

// The B-spline's weights of samples -1, 0, 1 and 2 around a position whose fraction (16 bits)
// has these top ten bits, at the middle of the fractions they stand for, in units of 2^-15; the
// largest weight (of sample 0 in the first half, of sample 1 in the second) is what the three
// others leave of 2^15.
std::array<int, 4> Weights(uint32_t fraction) {
    const uint32_t row = fraction >> 6;
    const double t = (2.0 * row + 1.0) / 2048.0;
    const double exact[4] = {(1 - t) * (1 - t) * (1 - t) / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                             (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6};
    std::array<int, 4> w;
    for (int k = 0; k < 4; ++k) w[k] = static_cast<int>(std::lround(exact[k] * 32768));
    const int largest = row < 512 ? 1 : 2;
    w[largest] = 32768 - (w[0] + w[1] + w[2] + w[3] - w[largest]);
    return w;
}

// One voice as the rules play it: the sample as an endless run, silence before its start, then
// the sample, then the sample again for a loop or silence for a one-shot.
struct Played {
    std::vector<int16_t> pcm; // decoded, as the bank holds it
    bool loop;
    uint64_t step, position = 0;
    int gainLeft, gainRight;
    bool sounding = true;
    bool turned = false; // a loop gone round at least once: its last sample comes before its first

    int At(int64_t k) const {
        const int64_t n = static_cast<int64_t>(pcm.size());
        if (k < 0) return turned ? pcm[n - 1] : 0;
        if (k >= n) return loop ? pcm[k % n] : 0;
        return pcm[k];
    }
    int Sample() const {
        const int64_t at = static_cast<int64_t>(position >> 16);
        const std::array<int, 4> w = Weights(position & 0xFFFF);
        int64_t sum = 1 << 14;
        for (int k = 0; k < 4; ++k) sum += int64_t{w[k]} * At(at - 1 + k);
        return static_cast<int>(sum >> 15);
    }
    void Step() {
        position += step;
        while ((position >> 16) >= pcm.size()) {
            if (!loop) {
                sounding = false;
                return;
            }
            position -= uint64_t{pcm.size()} << 16;
            turned = true;
        }
    }
};

// The expected frames: the voices from their start, the stream's frames from the first.
std::vector<int16_t> Expected(std::vector<Played> voices, const std::vector<int16_t>& stream, size_t frames) {
    std::vector<int16_t> out;
    for (size_t f = 0; f < frames; ++f) {
        int left = 0, right = 0;
        for (Played& v : voices) {
            if (!v.sounding) continue;
            const int s = v.Sample();
            left += s * v.gainLeft >> 14;
            right += s * v.gainRight >> 14;
            v.Step();
        }
        if (2 * f + 1 < stream.size()) {
            left += stream[2 * f];
            right += stream[2 * f + 1];
        }
        left >>= kHeadroomShift;
        right >>= kHeadroomShift;
        out.push_back(static_cast<int16_t>(std::clamp(left, -32768, 32767)));
        out.push_back(static_cast<int16_t>(std::clamp(right, -32768, 32767)));
    }
    return out;
}

void ExpectSameFrames(const std::vector<int16_t>& mix, const std::vector<int16_t>& expected, const char* what) {
    ASSERT_EQ(mix.size(), expected.size()) << what;
    for (size_t i = 0; i < mix.size(); ++i)
        ASSERT_EQ(mix[i], expected[i]) << what << ": frame " << i / 2 << (i % 2 ? " right" : " left");
}

TEST(SoundMix, EveryFrameIsTheRulesWorkedOneVoiceAndOneFrameAtATime) {
    const int kBusVolume = 1024;
    const std::vector<VoiceCase> cases = {
        // A one-shot of an odd count ending inside a chunk, its right side inverted.
        {{Noise(1235, 1, 12000), 22050, false}, 4096, 16383, 0x4000},
        // A short loop stepped past several decoded samples a frame (and round it often).
        {{Noise(37, 2, 20000), 44100, true}, 3 * 4096 + 123, 9000, 3000},
        // A pitch above the highest: played at 64 times, the loop turning more than once a frame.
        {{Noise(7, 3, 30000), 8000, true}, 80 * 4096, 2000, 16000},
        // Long loops stepped a little under and a little over four decoded samples a frame:
        // a whole chunk decoded ahead, and a chunk too long for that.
        {{Noise(6000, 7, 16000), 48000, true}, 4 * 4096 - 100, 12000, 11000},
        {{Noise(6000, 8, 16000), 48000, true}, 4 * 4096 + 100, 11000, 12000},
        // One decoded sample a frame, so that a chunk's last window ends on the data's last
        // sample (frame 959 of a loop of 962, frame 1439 of a one-shot of 1442) and the next
        // chunk's first holds what comes after it.
        {{Noise(962, 14, 15000), 48000, true}, 4096, 5000, 6000},
        {{Noise(1442, 15, 15000), 48000, false}, 4096, 6000, 5000},
        // The shortest loops a bank holds (two samples a byte): every window holds the loop's
        // start after its end, some its start twice.
        {{Noise(2, 9, 25000), 11025, true}, 4096 + 555, 7000, 7000},
        {{Noise(4, 10, 25000), 11025, true}, 3 * 4096 + 7, 6000, 9000},
        // Slow steps: many frames between two decoded samples; on a bus at a quarter.
        {{Noise(400, 4, 32000), 6000, true}, 1000, 0x7FFF, 16383, 1},
        // Full-scale square waves on both sides.
        {{std::vector<int16_t>(300, 32767), 48000, true}, 4096, 16383, 16383},
        {{std::vector<int16_t>(300, -32768), 48000, true}, 4096, 16383, 0x4001},
        // Two more on the right: four full-scale voices and the loud stream go past the limit
        // even at a quarter, and the right side is clamped.
        {{std::vector<int16_t>(300, 32767), 48000, true}, 4096, 0, 16383},
        {{std::vector<int16_t>(300, 32767), 48000, true}, 4096, 0, 16383},
    };
    ModuleRig rig;
    std::vector<RigSample> samples;
    for (const VoiceCase& c : cases) samples.push_back(c.sample);
    ASSERT_EQ(rig.Upload(kBank, samples), 1u);

    std::vector<std::vector<uint32_t>> commands = {{snd::kBusVol, 1, uint32_t(kBusVolume)}};
    std::vector<Played> voices;
    for (size_t i = 0; i < cases.size(); ++i) {
        const VoiceCase& c = cases[i];
        const uint32_t id = uint32_t(10 + i);
        commands.push_back({snd::kReg, id, 1});
        commands.push_back({snd::kVolStereo, id, c.left, c.right});
        commands.push_back({snd::kPitch, id, c.pitch});
        if (c.bus >= 0) commands.push_back({snd::kFlags, id, snd::BusBit(c.bus)});
        commands.push_back({snd::kPlay, id, uint32_t(kBank), uint32_t(i)});

        const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(c.sample.pcm.data(), c.sample.pcm.size());
        const int scale = c.bus >= 0 ? 4096 * kBusVolume >> 12 : 4096;
        const uint64_t step = uint64_t{c.sample.freq} * std::min<uint32_t>(c.pitch, 64 * 4096) * 65536 / (4096ull * snd::kRate);
        voices.push_back({hw::adpcm::DecodeAll(coded.data(), coded.size()), c.sample.loop, step, 0,
                          Signed(c.left) * scale >> 12, Signed(c.right) * scale >> 12});
    }
    // A stream that fills the queue to its bound, then more once the mix has taken some, so
    // that the queue's frames go round the end of its ring.
    std::vector<int16_t> stream = Noise(2 * snd::kStreamFrames, 5, 30000);
    ASSERT_EQ(snd::QueueStream(stream.data(), snd::kStreamFrames), snd::kStreamFrames);
    ASSERT_EQ(rig.Frame(commands), 1u);

    const size_t kFrames = 4800;
    const std::vector<int16_t> first = rig.Take(kTenthNs);
    const std::vector<int16_t> more = Noise(2 * 3000, 6, 3000);
    ASSERT_EQ(snd::QueueStream(more.data(), 3000), 3000u);
    stream.insert(stream.end(), more.begin(), more.end());
    std::vector<int16_t> mix = first;
    for (int tenth = 1; tenth < 11; ++tenth) {
        const std::vector<int16_t> next = rig.Take(kTenthNs);
        mix.insert(mix.end(), next.begin(), next.end());
    }
    const std::vector<int16_t> expected = Expected(voices, stream, 11 * kFrames);
    ExpectSameFrames(mix, expected, "the voices and the stream");
    size_t clamped = 0;
    for (size_t i = 1; i < expected.size(); i += 2) clamped += expected[i] == 32767;
    EXPECT_GT(clamped, 0u) << "the right side reached the limit";
    EXPECT_EQ(snd::StreamQueued(), 0u);
    EXPECT_FALSE(snd::Voice(snd::VoiceOf(10)).sounding) << "the one-shot ended";
}

// The reverb line as the rules run it: voices with the reverb bit send at the mean of their two
// gains; each frame the line reads its sample from `delay` frames back, keeps half of it plus the
// send (nothing is sent while the reverb is off), and while on the sides hear what it read at the
// depth.
struct Line {
    std::vector<int32_t> line = std::vector<int32_t>(snd::kRate, 0);
    size_t at = 0, delay;
    int depth;

    int32_t Run(int32_t send, bool on) {
        const int32_t wet = line[(at + line.size() - delay) % line.size()];
        line[at] = (on ? send : 0) + wet / 2;
        at = (at + 1) % line.size();
        return on ? static_cast<int32_t>(int64_t{wet} * depth >> 15) : 0;
    }
};

TEST(SoundMix, TheReverbLineEchoesTheVoicesSentToItOnlyWhileOn) {
    // The room's delay (the shortest in use is two chunks) at a strong depth.
    constexpr int kMode = 9, kDepth = 30000;
    constexpr size_t kDelay = 960;
    const std::vector<VoiceCase> cases = {
        {{Noise(3000, 11, 30000), 44100, true}, 4096 + 700, 16383, 9000},
        {{Noise(500, 12, 30000), 32000, true}, 4096, 0x4000, 16383},
        {{Noise(900, 13, 20000), 22050, true}, 2 * 4096, 12000, 0}, // not sent
    };
    ModuleRig rig;
    std::vector<RigSample> samples;
    for (const VoiceCase& c : cases) samples.push_back(c.sample);
    ASSERT_EQ(rig.Upload(kBank, samples), 1u);
    std::vector<std::vector<uint32_t>> commands = {{snd::kReverbMode, uint32_t(kMode), uint32_t(kDepth), 1},
                                                   {snd::kReverbSet, 1, 0}};
    std::vector<Played> voices;
    std::vector<bool> sent;
    for (size_t i = 0; i < cases.size(); ++i) {
        const VoiceCase& c = cases[i];
        const uint32_t id = uint32_t(20 + i);
        sent.push_back(i + 1 < cases.size());
        commands.push_back({snd::kReg, id, 1});
        commands.push_back({snd::kVolStereo, id, c.left, c.right});
        commands.push_back({snd::kPitch, id, c.pitch});
        if (sent.back()) commands.push_back({snd::kFlags, id, snd::kFlagReverb});
        commands.push_back({snd::kPlay, id, uint32_t(kBank), uint32_t(i)});
        const std::vector<uint8_t> coded = hw::adpcm::EncodeAll(c.sample.pcm.data(), c.sample.pcm.size());
        const uint64_t step = uint64_t{c.sample.freq} * c.pitch * 65536 / (4096ull * snd::kRate);
        voices.push_back({hw::adpcm::DecodeAll(coded.data(), coded.size()), c.sample.loop, step, 0, Signed(c.left),
                          Signed(c.right)});
    }
    ASSERT_EQ(rig.Frame(commands), 1u);

    // On for three tenths, off for two (the line still runs down), on again for two.
    const bool schedule[] = {true, true, true, false, false, true, true};
    std::vector<int16_t> mix;
    for (size_t tenth = 0; tenth < std::size(schedule); ++tenth) {
        if (tenth > 0 && schedule[tenth] != schedule[tenth - 1]) rig.Frame({{snd::kReverbSet, schedule[tenth] ? 1u : 0u, 0}});
        const std::vector<int16_t> next = rig.Take(kTenthNs);
        mix.insert(mix.end(), next.begin(), next.end());
    }

    Line line{.delay = kDelay, .depth = kDepth};
    std::vector<int16_t> expected;
    for (size_t f = 0; f < std::size(schedule) * 4800; ++f) {
        const bool on = schedule[f / 4800];
        int left = 0, right = 0, send = 0;
        for (size_t i = 0; i < voices.size(); ++i) {
            Played& v = voices[i];
            const int s = v.Sample();
            left += s * v.gainLeft >> 14;
            right += s * v.gainRight >> 14;
            if (sent[i]) send += s * ((std::abs(v.gainLeft) + std::abs(v.gainRight)) >> 1) >> 14;
            v.Step();
        }
        const int32_t heard = line.Run(send, on);
        expected.push_back(static_cast<int16_t>(std::clamp((left + heard) >> kHeadroomShift, -32768, 32767)));
        expected.push_back(static_cast<int16_t>(std::clamp((right + heard) >> kHeadroomShift, -32768, 32767)));
    }
    ExpectSameFrames(mix, expected, "the voices and their echo");
}

} // namespace
