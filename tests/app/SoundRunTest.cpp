// The run's sound as a player hears it: kestrava --wav on the sample disc, driven by the main-menu
// script. The disc's menu music is a figure of notes from 196 to 330 Hz on its left voice and one
// from 110 to 165 Hz on its right voice, and the menu's "ok" sound is a 1,500 Hz tone, so each is
// told apart by the rate of zero crossings in 20 ms windows of one channel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "GameRun.h"
#include "backend/Wav.h"

namespace {

using kvtest::Child;

constexpr int kRate = 48000;
constexpr size_t kWindow = kRate / 50;

struct Window {
    double rmsLeft = 0, rmsRight = 0;
    double hzLeft = 0, hzRight = 0; // from zero crossings
    bool sameInBoth = true;
};

std::vector<Window> Windows(const backend::WavData& wav) {
    std::vector<Window> out;
    const size_t frames = wav.samples.size() / 2;
    for (size_t at = 0; at + kWindow <= frames; at += kWindow) {
        Window w;
        int crossLeft = 0, crossRight = 0;
        for (size_t i = at; i < at + kWindow; ++i) {
            const int l = wav.samples[2 * i], r = wav.samples[2 * i + 1];
            w.rmsLeft += double(l) * l;
            w.rmsRight += double(r) * r;
            w.sameInBoth &= l == r;
            if (i > at) {
                crossLeft += (l < 0) != (wav.samples[2 * i - 2] < 0);
                crossRight += (r < 0) != (wav.samples[2 * i - 1] < 0);
            }
        }
        w.rmsLeft = std::sqrt(w.rmsLeft / kWindow);
        w.rmsRight = std::sqrt(w.rmsRight / kWindow);
        w.hzLeft = crossLeft * 25.0;
        w.hzRight = crossRight * 25.0;
        out.push_back(w);
    }
    return out;
}

class SoundRunTest : public kvtest::GameRunTest {
protected:
    // The licence movie plays, the main menu comes up, START (script frame 300) leaves it for the stunt,
    // whose fly-by plays first (ticks 247 to 498). Each run starts from a card folder of its own, as a
    // fresh machine would.
    backend::WavData RunTo(const std::string& name, std::vector<uint8_t>* bytes = nullptr) {
        const std::filesystem::path wav = root / name;
        Child game = Run({"--input", KV_SOURCE_DIR "/data/scripts/MainMenuToScoreScreen.txt", "--card",
                          (root / (name + ".card")).string(), "--frames", "653", "--wav", wav.string(), "--no-draw"});
        EXPECT_EQ(game.Wait(), 0) << game.Err();
        backend::WavData data;
        std::string why;
        EXPECT_TRUE(backend::ReadWav(wav.string(), data, why)) << why;
        if (bytes) {
            const std::string text = kvtest::ReadText(wav);
            bytes->assign(text.begin(), text.end());
        }
        return data;
    }
};

TEST_F(SoundRunTest, TheMenuMusicIsHeardVoiceBySideThenTheOkSoundAsStartLeavesTheMenu) {
    std::vector<uint8_t> first, second;
    const backend::WavData wav = RunTo("first.wav", &first);
    ASSERT_EQ(wav.rate, kRate);
    ASSERT_EQ(wav.channels, 2);
    const std::vector<Window> windows = Windows(wav);
    ASSERT_FALSE(windows.empty());

    // Silence until the licence movie, whose chord (the same on both sides) lasts its four
    // seconds of pictures (200 windows), fading in and out; silence again until the menu.
    size_t movie = 0;
    while (movie < windows.size() && windows[movie].rmsLeft == 0 && windows[movie].rmsRight == 0) ++movie;
    ASSERT_LT(movie, windows.size()) << "the run is silent";
    size_t movieEnd = movie;
    while (movieEnd < windows.size() && (windows[movieEnd].rmsLeft > 0 || windows[movieEnd].rmsRight > 0)) {
        EXPECT_TRUE(windows[movieEnd].sameInBoth) << "window " << movieEnd;
        ++movieEnd;
    }
    EXPECT_NEAR(static_cast<double>(movieEnd - movie), 200.0, 4.0) << "the movie's sound";
    // Then the music, each voice on its own side, until the ok sound.
    size_t music = movieEnd;
    while (music < windows.size() && windows[music].rmsLeft == 0 && windows[music].rmsRight == 0) ++music;
    ASSERT_LT(music, windows.size()) << "no music after the movie";
    size_t ok = music;
    while (ok < windows.size() && windows[ok].hzLeft < 1000) ++ok;
    ASSERT_LT(ok, windows.size()) << "no ok sound";
    ASSERT_GT(ok - music, 50u) << "a second of music at least before START";
    // The first windows fade in from the start of a note: the figure is measured once it is going.
    for (size_t i = music + 5; i + 2 < ok; ++i) {
        const Window& w = windows[i];
        EXPECT_GT(w.rmsLeft, 1000) << "window " << i;
        EXPECT_GT(w.rmsRight, 1000) << "window " << i;
        EXPECT_FALSE(w.sameInBoth) << "window " << i;
        EXPECT_GE(w.hzLeft, 150) << "window " << i;
        EXPECT_LE(w.hzLeft, 375) << "window " << i;
        EXPECT_GE(w.hzRight, 75) << "window " << i;
        EXPECT_LE(w.hzRight, 200) << "window " << i;
    }

    // The ok sound is one tone in the middle (the same samples on both sides) once the music has
    // gone with the menu, about a tenth of a second long; then the fly-by's briefing, its two
    // lines of notes (1.6 s each, 0.2 s apart) in the middle; then, the stunt loaded, its own music
    // (a streamed tune, the same on both sides).
    const auto silent = [&](size_t i) { return windows[i].rmsLeft == 0 && windows[i].rmsRight == 0; };
    const auto next = [&](size_t i, bool quiet) {
        while (i < windows.size() && silent(i) != quiet) ++i;
        return i;
    };
    size_t end = next(ok, true);
    ASSERT_LT(end, windows.size());
    EXPECT_GE(end - ok, 3u);
    EXPECT_LE(end - ok, 8u);
    int okWindows = 0;
    for (size_t i = ok; i < end; ++i) okWindows += windows[i].sameInBoth && windows[i].hzLeft > 1300 && windows[i].hzLeft < 1700;
    EXPECT_GE(okWindows, 2);
    size_t from = end;
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE("briefing line " + std::to_string(line + 1));
        const size_t said = next(from, false), done = next(said, true);
        ASSERT_LT(done, windows.size()) << "the briefing is not heard";
        if (line == 1) EXPECT_NEAR(static_cast<double>(said - from), 10.0, 2.0) << "the pause between the lines";
        EXPECT_NEAR(static_cast<double>(done - said), 80.0, 2.0);
        for (size_t i = said; i < done; ++i) EXPECT_TRUE(windows[i].sameInBoth) << "window " << i;
        from = done;
    }
    const size_t tune = next(from, false);
    ASSERT_LT(tune, windows.size()) << "the stunt's music is not heard";
    // Only as the stunt begins, while the car settles onto its wheels, its tyres roll for a moment
    // each at its own side.
    for (size_t i = tune + 75; i < windows.size(); ++i) EXPECT_TRUE(windows[i].sameInBoth) << "window " << i;

    // The same disc, script and card give the same sound, byte for byte.
    RunTo("second.wav", &second);
    EXPECT_TRUE(first == second) << "the two runs' WAV files differ";
}

// The window plays the mix through SDL's audio device (its dummy driver here, as the window's
// dummy video driver shows nothing): the run and its sound are those of the headless run.
TEST_F(SoundRunTest, TheWindowsSpeakersLeaveTheRunsSoundAsItIs) {
#ifndef KV_HAVE_SDL2
    GTEST_SKIP() << "this build has no window";
#endif
    std::vector<uint8_t> headless, windowed;
    RunTo("headless.wav", &headless);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path wav = root / "window.wav";
    Child game = Run({"--window", "--no-realtime", "--input", KV_SOURCE_DIR "/data/scripts/MainMenuToScoreScreen.txt", "--card",
                      (root / "window.card").string(), "--frames", "653", "--wav", wav.string()});
    const int status = game.Wait();
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(status, 0) << game.Err();
    EXPECT_EQ(game.Err().find("no sound output"), std::string::npos) << game.Err();
    const std::string text = kvtest::ReadText(wav);
    windowed.assign(text.begin(), text.end());
    EXPECT_TRUE(headless == windowed) << "the window's run sounds different";
}

TEST_F(SoundRunTest, AWavFileThatCannotBeCreatedStopsTheRunBeforeItStarts) {
    Child game = Run({"--frames", "5", "--wav", (root / "no-such-folder" / "out.wav").string()});
    EXPECT_EQ(game.Wait(), 1);
    EXPECT_NE(game.Err().find("cannot create the WAV file"), std::string::npos) << game.Err();
}

} // namespace
