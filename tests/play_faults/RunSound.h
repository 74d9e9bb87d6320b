// What a whole-game run sent to the sound module (--sound-packets) and what it mixed (--wav), read
// back for the play-fault tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/Wav.h"

namespace kvtest {

// One command line of --sound-packets: "TICK TIME_NS WORD ARG...".
struct SentCommand {
    int tick = 0;
    uint64_t ns = 0;
    unsigned word = 0;
    std::vector<long> args;
};

inline std::vector<SentCommand> ReadSoundPackets(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<SentCommand> out;
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "kestrava sound packets 1");
    while (std::getline(in, line)) {
        std::istringstream words(line);
        SentCommand c;
        std::string word;
        if (!(words >> c.tick >> c.ns >> word)) continue;
        c.word = static_cast<unsigned>(std::stoul(word, nullptr, 16));
        for (long a; words >> a;) c.args.push_back(a);
        out.push_back(c);
    }
    return out;
}

inline backend::WavData ReadRunWav(const std::filesystem::path& path) {
    backend::WavData wav;
    std::string why;
    EXPECT_TRUE(backend::ReadWav(path.string(), wav, why)) << why;
    EXPECT_EQ(wav.channels, 2);
    return wav;
}

// The left side's level over [from, from + seconds): root mean square, and the rate of its zero
// crossings (a single tone's frequency).
struct Window {
    double rms = 0, hz = 0;
};
inline Window Measure(const backend::WavData& wav, double from, double seconds) {
    const size_t frames = wav.samples.size() / 2;
    const size_t a = std::min(frames, static_cast<size_t>(from * wav.rate));
    const size_t b = std::min(frames, a + static_cast<size_t>(seconds * wav.rate));
    Window w;
    int crossings = 0;
    for (size_t i = a; i < b; ++i) {
        const int s = wav.samples[2 * i];
        w.rms += double(s) * s;
        if (i > a) crossings += (s < 0) != (wav.samples[2 * i - 2] < 0);
    }
    if (b > a) {
        w.rms = std::sqrt(w.rms / double(b - a));
        w.hz = crossings / 2.0 / (double(b - a) / wav.rate);
    }
    return w;
}

} // namespace kvtest
