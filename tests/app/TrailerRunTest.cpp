// A won stunt, its replay and a trailer clip of it, as the player (and, until the trailer states
// are here, the developer switches) plays them, headless: data/scripts/WonStuntReplay.txt wins the
// new career's first stunt and, past the gallery of its prizes, asks the end menu for its replay; --clip 1,60,300 records clip 1 of
// the live run, which the autosave writes into "sLondon"; --trailer plays it in London's trailer
// mission. The car's whole pose (position and orientation, as printed to nine digits) on every
// frame of the clip is the live run's in the replay and in the trailer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"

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
    Child live = Run({"--card", (root / "card").string(), "--input", script, "--frames", "1900", "--clip", "1,60,300",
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
}

} // namespace
