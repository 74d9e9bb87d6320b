// London's first stunt played through the mission switch on a card whose options have subtitles
// on, headless: before the stunt its fly-by flies the camera over the course for 5 s while the
// director's briefing (MOVIES\FLYBYS\FLYBY01.SBN) runs, its lines in white on the shaded box in
// the slot the subtitle layout gives line 3 on the game's screen, and none once it has finished.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "app/Screenshots.h"
#include "hw/mc.h"
#include "mc/CardImageWriter.h"
#include "saves/SaveFileWriter.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

constexpr int kEvery = 2;

// The briefing's lines are white; the sample level has no white surface.
bool White(uint32_t c) { return (c & 0xFF) >= 245 && (c >> 8 & 0xFF) >= 245 && (c >> 16 & 0xFF) >= 245; }

struct WhiteRows {
    int count = 0, top = 512, bottom = -1;
};
WhiteRows FindWhite(const tsc::Image& shot) {
    WhiteRows w;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
            if (White(shot.At(x, y))) {
                ++w.count;
                w.top = std::min(w.top, int(y));
                w.bottom = std::max(w.bottom, int(y));
            }
    return w;
}

// A card whose options have subtitles on, in the run's card folder.
void WriteSubtitlesOnCard(const fs::path& folder) {
    kvsave::ConfigRecord options;
    options.subtitles = 1;
    hw::mc::CardFile config = kvmc::File("Config", 0);
    config.data = kvsave::ConfigFile(options);
    std::string error;
    ASSERT_TRUE(hw::mc::WriteCardFolder(folder.string(), kvmc::SaveFolderCard("BESLES-12345KVCONFIG", "config.ico", {config}), error))
        << error;
}

using FlybyRun = kvtest::GameRunTest;

TEST_F(FlybyRun, TheCameraFliesOverTheCourseUnderTheBriefingsSubtitles) {
    WriteSubtitlesOnCard(root / "card");
    Child game = Run({"--card", (root / "card").string(), "--mission", "London/stunt1.mps", "--frames", "560",
                      "--log-states", "--screenshots", (root / "shots").string(), "--screenshot-every",
                      std::to_string(kEvery)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    int begun = -1, ended = -1;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(game.Out())) {
        if (s.states == "1 141179 202ec1") begun = s.tick;
        if (s.states == "1 141179 33100" && begun >= 0 && ended < 0) ended = s.tick;
    }
    ASSERT_GE(begun, 0) << game.Out();
    // 50 frames of settling, the 5-second flight, and the frame that sees the mission complete.
    EXPECT_EQ(ended - begun, 301) << game.Out();

    // Game frame F of the fly-by is drawn in tick begun + F; the briefing starts at frame 50 and
    // its subtitle time runs at 25 steps a second: line one shows from 0.2 to 2.4 s (frames 60 to
    // 170), line two from 2.5 to 4.8 s (frames 175 to 290).
    auto shot = [&](int frame) { return kvtest::ShotAt(root / "shots", begun + frame, kEvery); };
    // Line 3's slot: the 24-line font's third line up from the screen's foot, 448 less 16, on
    // the 448-line user screen the display shows 512 lines high.
    const double top = (448 - 16 - 3 * 24) * 512.0 / 448.0, bottom = (448 - 16 - 2 * 24 + 1) * 512.0 / 448.0;
    for (int frame : {100, 160, 200, 280}) {
        SCOPED_TRACE("game frame " + std::to_string(frame));
        const WhiteRows w = FindWhite(shot(frame));
        EXPECT_GE(w.count, 200) << "the line's glyphs";
        EXPECT_GE(w.top, int(std::floor(top)) - 1);
        EXPECT_LE(w.bottom, int(std::ceil(bottom)) + 1);
    }
    for (int frame : {56, 296}) EXPECT_EQ(FindWhite(shot(frame)).count, 0) << "no line at game frame " << frame;

    // The camera moves: between early, middle and late in the flight most of the picture changes.
    const tsc::Image pictures[3] = {shot(70), shot(170), shot(280)};
    for (int a = 0; a < 2; ++a) {
        int changed = 0;
        for (uint32_t y = 0; y < 400; ++y)
            for (uint32_t x = 0; x < 640; ++x) changed += pictures[a].At(x, y) != pictures[a + 1].At(x, y);
        EXPECT_GT(changed, 640 * 400 / 2) << "pictures " << a << " and " << a + 1;
    }
}

// Each city's first stunt under --mission with subtitles on: the fly-by plays before the stunt,
// its briefing's subtitle file loaded, for as long as its flight lasts (50 frames of settling, the
// flight, the frame that sees the mission complete). A later stunt of a city has no fly-by on the
// disc and goes straight to its play.
struct CityFlyby {
    const char* mission;
    const char* subtitles; // nullptr: no fly-by
    int ticks;             // the fly-by state's length
};
void PrintTo(const CityFlyby& c, std::ostream* os) { *os << c.mission; }

class CityFlybys : public kvtest::GameRunTest, public ::testing::WithParamInterface<CityFlyby> {};

TEST_P(CityFlybys, TheFlybyPlaysWithItsBriefingBeforeTheStunt) {
    const CityFlyby& c = GetParam();
    WriteSubtitlesOnCard(root / "card");
    Child game = Run({"--card", (root / "card").string(), "--mission", c.mission, "--frames", "520", "--log-states"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    int begun = -1, ended = -1, play = -1;
    for (const kvtest::TimedStack& s : kvtest::TimedStateStacks(out)) {
        if (s.states == "1 141179 202ec1" && begun < 0) begun = s.tick;
        if (s.states == "1 141179 33100" && begun >= 0 && ended < 0) ended = s.tick;
        if (s.states == "1 141179 700001" && play < 0) play = s.tick;
    }
    ASSERT_GE(play, 0) << "the stunt is played\n" << out;
    if (!c.subtitles) {
        EXPECT_EQ(begun, -1) << out;
        EXPECT_NE(out.find("the fly-by is skipped"), std::string::npos) << out;
        EXPECT_EQ(out.find("CFlybySubtitles"), std::string::npos) << out;
        return;
    }
    ASSERT_GE(begun, 0) << out;
    EXPECT_EQ(ended - begun, c.ticks) << out;
    EXPECT_LT(ended, play);
    const std::string loaded = std::string("CFlybySubtitles: ") + c.subtitles + " loaded";
    const size_t at = out.find(loaded);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find("CFlybySubtitles", at + 1), std::string::npos) << "one briefing, loaded once\n" << out;
    // Loaded as the fly-by begins (its state's start logs once the state is up), after the
    // level and before the stunt's own mission.
    EXPECT_LT(out.find("mission: loading level"), at);
    EXPECT_LT(at, out.find("states " + std::to_string(ended) + ":"));
    EXPECT_LT(at, out.find("mission: loading stunts\\"));
}

INSTANTIATE_TEST_SUITE_P(FirstStunts, CityFlybys,
                         ::testing::Values(CityFlyby{"London/stunt1.mps", "MOVIES\\FLYBYS\\FLYBY01.SBN", 301},
                                           CityFlyby{"London/stunt2.mps", nullptr, 0},
                                           CityFlyby{"Louis/stunt6.mps", "MOVIES\\FLYBYS\\FLYBY06.SBN", 251},
                                           CityFlyby{"Bangkok/stunt9.mps", "MOVIES\\FLYBYS\\FLYBY09.SBN", 251},
                                           CityFlyby{"Switz/stunt13.mps", "MOVIES\\FLYBYS\\FLYBY13.SBN", 251},
                                           CityFlyby{"Egypt/stunt17.mps", "MOVIES\\FLYBYS\\FLYBY17.SBN", 251},
                                           CityFlyby{"Monaco/stunt21.mps", "MOVIES\\FLYBYS\\FLYBY21.SBN", 251}),
                         [](const ::testing::TestParamInfo<CityFlyby>& info) {
                             const std::string m = info.param.mission;
                             return m.substr(0, m.find('/')) + (info.param.subtitles ? "" : "WithoutFlyby");
                         });

} // namespace
