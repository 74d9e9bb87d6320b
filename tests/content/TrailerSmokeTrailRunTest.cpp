// London's trailer puts the third stunt's rocket back in the sky with its smoke trail as the stunt
// had it. The career (data/scripts/Career.txt) is played headless with --watch-play through
// London's third stunt and its save, logging on every frame of each clip it records the smoke
// trail of each rocket in the clip ("trailer: clip N smoke trail K0,K1 at game frame F: emitting E,
// P particles in X0 Y0 Z0 .. X1 Y1 Z1"); then the film's trailer file is played with --trailer,
// which logs the same lines. The trailer's rocket is not started by its mission: only the clip's
// snapshot of the rocket and of its trail (the trail's emitting and moving flags) makes it fly and
// smoke. On every frame of the clip the trail emits as the live run's did, and its particles lie
// where the live run had particles; the snapshot keeps no particles, so once the first particles
// born in the trailer have lived their life (10 +- 1 frames) the trail shows as many particles,
// spread over the same stretch of the rocket's path. Both runs note the trail's class under
// "snapshot" in their census: the career wrote its record and the trailer read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "CareerScript.h"
#include "app/GameRun.h"

namespace {

namespace fs = std::filesystem;

// The tick of the first command after the career script's "# stunt: NAME" line: the script's
// ticks are absolute ("N PORT ...") or after the one before ("+N PORT ...").
int TickWhereStuntBegins(const std::string& path, const std::string& stunt) {
    std::ifstream in(path);
    int tick = 0;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "# stunt: " + stunt) found = true;
        if (line.empty() || line[0] == '#') continue;
        const int n = std::atoi(line.c_str() + (line[0] == '+' ? 1 : 0));
        tick = line[0] == '+' ? tick + n : n;
        if (found) return tick;
    }
    return -1;
}

struct Trail {
    int emitting = 0;
    int particles = 0;
    std::array<double, 6> box{}; // the low corner, then the high
};
using TrailFrames = std::map<unsigned, Trail>;             // game frame -> the trail
using ClipTrails = std::map<std::pair<int, std::string>, TrailFrames>; // (clip, rocket key) -> frames

// The smoke-trail lines of a log; a clip recorded again (by a replay) keeps its first run's frames.
ClipTrails ReadTrails(const std::string& log) {
    static const std::regex line(
        "^trailer: clip ([0-9]+) smoke trail ([0-9]+,[0-9]+) at game frame ([0-9]+): emitting ([0-9]+), ([0-9]+) "
        "particles in (\\S+) (\\S+) (\\S+) \\.\\. (\\S+) (\\S+) (\\S+)$");
    ClipTrails trails;
    std::set<std::pair<int, std::string>> closed;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const std::pair<int, std::string> clip{std::stoi(m[1].str()), m[2].str()};
        TrailFrames& frames = trails[clip];
        const unsigned frame = static_cast<unsigned>(std::stoul(m[3].str()));
        if (closed.count(clip)) continue;
        if (!frames.empty() && frame < frames.rbegin()->first) {
            closed.insert(clip);
            continue;
        }
        Trail t{std::stoi(m[4].str()), std::stoi(m[5].str()), {}};
        for (size_t k = 0; k < 6; ++k) t.box[k] = std::stod(m[6 + k].str());
        frames.emplace(frame, t);
    }
    return trails;
}

bool CensusHolds(const fs::path& census, const std::string& entry) {
    std::ifstream in(census);
    for (std::string line; std::getline(in, line);)
        if (line == entry) return true;
    return false;
}

class TrailerSmokeTrailRun : public kvtest::GameRunTest {};

TEST_F(TrailerSmokeTrailRun, TheTrailerRestoresTheRocketsSmokeWhereTheStuntHadIt) {
    const kvtest::CareerScript script = kvtest::ReadCareerScript();
    const int stop = TickWhereStuntBegins(script.path, "London/stunt4.mps");
    ASSERT_GT(stop, 0) << script.path << " plays no London/stunt4.mps";
    const fs::path card = root / "card";
    fs::create_directories(card);
    kvtest::Child game = Run({"--card", card.string(), "--watch-play", "--census", (root / "live.census").string(),
                              "--input", script.path, "--frames", std::to_string(stop)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    ASSERT_NE(game.Out().find("memory card: saved BESLES-12345CULO/sLondon"), std::string::npos) << game.Out();
    const ClipTrails live = ReadTrails(game.Out());
    // The rocket flies over the run (clip 4096 or 256) and over the crates' scattering (1024 or 16).
    ASSERT_EQ(live.size(), 2u) << "the clips of London's third stunt that hold its rocket";
    EXPECT_TRUE(CensusHolds(root / "live.census", "snapshot CSfxRocketSmokeTrail")) << "the career wrote no trail record";

    fs::path film;
    for (const auto& entry : fs::directory_iterator(card))
        if (entry.is_directory() && entry.path().filename().string().find("CULO") != std::string::npos)
            film = entry.path() / "sLondon";
    ASSERT_FALSE(film.empty()) << "no career folder for the name ULO";
    kvtest::Child play = Run({"--trailer", film.string(), "--census", (root / "trailer.census").string(), "--frames", "4000"});
    ASSERT_EQ(play.Wait(), 0) << play.Err();
    ASSERT_NE(play.Out().find("trailer: all clips played"), std::string::npos) << play.Out();
    EXPECT_TRUE(CensusHolds(root / "trailer.census", "snapshot CSfxRocketSmokeTrail")) << "the trailer read no trail record";
    const ClipTrails played = ReadTrails(play.Out());
    ASSERT_EQ(played.size(), live.size()) << play.Out();

    // A frame is 0.05 to 0.1 m of the rocket's flight: the boxes may differ by the random spread
    // of the particles along the line, not by a frame.
    constexpr double kNear = 0.06;
    for (const auto& [clip, frames] : played) {
        SCOPED_TRACE("clip " + std::to_string(clip.first) + " rocket " + clip.second);
        ASSERT_TRUE(live.count(clip)) << "a trail the career did not record";
        const TrailFrames& recorded = live.at(clip);
        const unsigned first = frames.begin()->first;
        EXPECT_EQ(frames.rbegin()->first, recorded.rbegin()->first) << "the clip plays to its last recorded frame";
        int compared = 0, settled = 0;
        for (const auto& [frame, t] : frames) {
            if (!recorded.count(frame)) continue;
            SCOPED_TRACE("game frame " + std::to_string(frame));
            const Trail& was = recorded.at(frame);
            ++compared;
            ASSERT_EQ(t.emitting, was.emitting) << "the trail's emitting flag";
            ASSERT_GT(t.particles, 0) << "no smoke where the live run had " << was.particles << " particles";
            for (size_t k = 0; k < 3; ++k) {
                EXPECT_GE(t.box[k], was.box[k] - kNear) << "smoke below the live run's on axis " << k;
                EXPECT_LE(t.box[k + 3], was.box[k + 3] + kNear) << "smoke beyond the live run's on axis " << k;
            }
            if (frame < first + 12) continue;
            ++settled;
            EXPECT_NEAR(t.particles, was.particles, 0.15 * was.particles) << "the particles the trail shows";
            for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(t.box[k], was.box[k], kNear) << "corner value " << k;
        }
        EXPECT_GT(compared, 40) << "frames the trailer and the live run both logged";
        EXPECT_GT(settled, 30) << "frames after the trailer's first particles lived their life";
    }
}

} // namespace
