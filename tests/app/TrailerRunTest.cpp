// A won stunt, its replay and a trailer clip of it, as the player (and, until the trailer states
// are here, the developer switches) plays them, headless: data/scripts/WonStuntReplay.txt wins the
// new career's first stunt and, past the gallery of its prizes, asks the end menu for its replay; --clip 1,60,300 records clip 1 of
// the live run, which the autosave writes into "sLondon"; --trailer plays it in London's trailer
// mission. The car's whole pose (position and orientation, as printed to nine digits) on every
// frame of the clip is the live run's in the replay and in the trailer. Then the player's road:
// data/scripts/LoadCareerTrailer.txt loads a finished London career whose "sLondon" holds the
// recorded scene in each of the six slots, and TRAILER plays the movie, each of its video-off
// windows replaying the next slot's clip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "Screenshots.h"
#include "ShotPlan.h"
#include "saves/SaveFileWriter.h"
#include "snap/SnapWriter.h"
#include "tsc/TscWriter.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Child;

using Poses = std::map<unsigned, std::string>; // game frame -> pose

// The runs' poses in the order the log shows them; a run ends where the frames start again.
std::vector<Poses> PoseRuns(const std::string& out) {
    std::vector<Poses> runs;
    std::istringstream in(out);
    unsigned last = ~0u;
    for (std::string line; std::getline(in, line);) {
        const std::string head = "trailer: pose at game frame ";
        if (line.rfind(head, 0) != 0) continue;
        const size_t colon = line.find(": ", head.size());
        const unsigned frame = static_cast<unsigned>(std::stoul(line.substr(head.size(), colon - head.size())));
        if (runs.empty() || frame <= last) runs.emplace_back();
        runs.back()[frame] = line.substr(colon + 2);
        last = frame;
    }
    return runs;
}

class TrailerRunTest : public kvtest::GameRunTest {};

TEST_F(TrailerRunTest, TheReplayAndTheTrailerClipDriveTheCarAsTheLiveRunDid) {
    const std::string script = std::string(KV_SOURCE_DIR) + "/data/scripts/WonStuntReplay.txt";
    Child live = Run({"--card", (root / "card").string(), "--input", script, "--frames", "2203", "--clip", "1,60,300",
                      "--watch-play"});
    ASSERT_EQ(live.Wait(), 0) << live.Err();
    EXPECT_NE(live.Out().find("trailer: clip 1 recorded to game frame"), std::string::npos) << live.Out();
    const std::vector<Poses> runs = PoseRuns(live.Out());
    ASSERT_EQ(runs.size(), 2u) << "the live run and its replay";
    ASSERT_EQ(runs[0].size(), 241u) << "frames 60 to 300";
    EXPECT_EQ(runs[1], runs[0]) << "the replay's car on every frame";
    // Both runs win the stunt at the same frame.
    const std::string won = "mission: stunt complete at game frame 247";
    const size_t first = live.Out().find(won);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(live.Out().find(won, first + 1), std::string::npos);

    // The autosave wrote the clip, not "iiii": kvcheck lists it through the clip store.
    const fs::path file = root / "card" / "BESLES-12345CULO" / "sLondon";
    Child check(kvtest::BuiltProgram("tools/kvcheck/kvcheck"), {"trailer", file.string()}, root / "check.txt",
                root / "check-err.txt");
    ASSERT_EQ(check.Wait(), 0) << check.Err();
    EXPECT_NE(check.Out().find(", 1 clips (the film has 6 slots)\nclip 1: "), std::string::npos) << check.Out();

    // The trailer plays the clip from the odd frame it began on to its end.
    Child trailer = Run({"--trailer", file.string(), "--frames", "700", "--log-states"});
    ASSERT_EQ(trailer.Wait(), 0) << trailer.Err();
    // The clip plays in the trailer's world part, on top of the front end, which draws its scene;
    // the front end is back on top once the clips are played.
    const size_t world = trailer.Out().find(" 90 39342\n");
    EXPECT_NE(world, std::string::npos) << trailer.Out();
    EXPECT_NE(trailer.Out().find(": 1 90\n", world), std::string::npos) << trailer.Out();
    EXPECT_NE(trailer.Out().find("trailer: clip 1 playing from game frame 61\n"), std::string::npos) << trailer.Out();
    EXPECT_NE(trailer.Out().find("trailer: all clips played"), std::string::npos) << trailer.Out();
    const std::vector<Poses> played = PoseRuns(trailer.Out());
    ASSERT_EQ(played.size(), 1u);
    unsigned compared = 0;
    for (const auto& [frame, pose] : runs[0]) {
        if (frame < 61) continue;
        ASSERT_TRUE(played[0].count(frame)) << frame;
        EXPECT_EQ(played[0].at(frame), pose) << "game frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, 240u);

    // The trailer as the player reaches it: the recorded clip's scene stands for all six of
    // London's slots (the trailer mission holds the first candidate of each, all scenes of the
    // stunt's car) in the career's "sLondon", a career that has finished London and chose them;
    // the sample disc's trailer movie hands the picture over for two seconds every three.
    std::ifstream recorded(file, std::ios::binary);
    const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(recorded), std::istreambuf_iterator<char>()};
    ASSERT_GE(stored.size(), 40u);
    const auto u32At = [&](size_t at) {
        return uint32_t(stored[at]) | uint32_t(stored[at + 1]) << 8 | uint32_t(stored[at + 2]) << 16 | uint32_t(stored[at + 3]) << 24;
    };
    // The file's head (used length, sum), the "TRAL" head (16), then the one clip's "SNAP" head:
    // version, body length, clip.
    ASSERT_EQ(std::string(stored.begin() + 24, stored.begin() + 28), "SNAP");
    const uint32_t version = u32At(28), length = u32At(32);
    ASSERT_LE(40u + length, stored.size());
    const kvsnap::Bytes body(stored.begin() + 40, stored.begin() + 40 + length);
    const std::vector<int> slots = {1, 2, 1024, 4096, 64, 2048};
    std::vector<kvsnap::Bytes> clips;
    for (int id : slots) clips.push_back(kvsnap::Snapshot(id, body, version));
    const std::vector<uint8_t> london = kvsave::TrailerFile(0, kvsnap::Trailer(clips));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(london.data()), std::streamsize(london.size()));
    kvsave::CareerRecord career;
    career.name = "ULO";
    career.mission = 1;
    for (int stunt = 0; stunt < 5; ++stunt) career.cityPercentages[size_t(stunt)] = 90;
    for (size_t slot = 0; slot < slots.size(); ++slot) career.clips[slot] = slots[slot];
    const std::vector<uint8_t> careerFile = kvsave::CareerFile(career);
    std::ofstream(file.parent_path() / "Career", std::ios::binary)
        .write(reinterpret_cast<const char*>(careerFile.data()), std::streamsize(careerFile.size()));
    const std::string menus = std::string(KV_SOURCE_DIR) + "/data/scripts/LoadCareerTrailer.txt";
    // The road's log from a run that draws nothing; the pictures below from runs that draw only as
    // far as they must, each on a copy of the card as it was.
    fs::copy(root / "card", root / "card-before", fs::copy_options::recursive);
    Child menu = Run({"--card", (root / "card").string(), "--input", menus, "--frames", "1400", "--log-states"});
    ASSERT_EQ(menu.Wait(), 0) << menu.Err();
    const std::string& out = menu.Out();
    // The trailer state, its mission loaded, the movie playing over the main menu's state, and the
    // main menu again at the movie's end.
    std::vector<std::string> lines = {": 1 90\n", ": 1 27fb 3\n", ": 1 27fb 33100\n", ": 1 27fb\n"};
    for (int id : slots) {
        lines.push_back("CTrailerState: clip " + std::to_string(id) + " has the picture from game frame 61\n");
        lines.push_back("CTrailerState: clip " + std::to_string(id) + " gives the picture back at game frame ");
    }
    lines.push_back(": 1 90\n");
    kvtest::ExpectInOrder(out, lines);
    EXPECT_EQ(out.find("did not start"), std::string::npos) << out;
    // The world has the picture in the first window: the sample level's sky over the car, moving
    // as the clip replays, where the front end showed its own dark blue before.
    const size_t at = out.find(": 1 27fb\n");
    ASSERT_NE(at, std::string::npos);
    const int begun = std::atoi(out.c_str() + out.rfind("states ", at) + 7);
    constexpr int kEvery = 10; // the ticks a screenshot every 10 ticks takes for the moments looked at
    const int moments[3] = {begun - 10, begun + 70, begun + 110};
    std::vector<int> ticks;
    for (int tick : moments) ticks.push_back(tick - tick % kEvery);
    int n = 0;
    for (const kvtest::ShotRun& plan : kvtest::PlanShots(ticks)) {
        const fs::path card = root / ("card-" + std::to_string(n++));
        fs::copy(root / "card-before", card, fs::copy_options::recursive);
        Child drawn = Run({"--card", card.string(), "--input", menus, "--frames", std::to_string(plan.frames), "--log-states",
                           "--screenshots", (root / "shots").string(), "--screenshot-every", std::to_string(plan.every)});
        ASSERT_EQ(drawn.Wait(), 0) << drawn.Err();
        ASSERT_TRUE(kvtest::LoggedAsFarAs(out, drawn.Out())) << "the drawing run to tick " << plan.frames
                                                            << " logged another run:\n" << drawn.Out();
    }
    const auto shot = [&](int tick) { return kvtest::ShotAt(root / "shots", tick, kEvery); };
    const auto isSky = [](uint32_t p) {
        const int sky[3] = {120, 170, 225};
        for (int c = 0; c < 3; ++c)
            if (std::abs(int((p >> (8 * c)) & 0xFF) - sky[c]) > 6) return false;
        return true;
    };
    const tsc::Image before = shot(moments[0]), early = shot(moments[1]), late = shot(moments[2]);
    EXPECT_FALSE(isSky(before.At(10, 10)));
    EXPECT_TRUE(isSky(early.At(10, 10)));
    EXPECT_TRUE(isSky(late.At(630, 10)));
    EXPECT_NE(early.pixels, late.pixels) << "the clip's car moves through the window";
}

} // namespace
