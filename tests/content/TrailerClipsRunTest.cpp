// Every film's trailer replays each clip's cars as the career recorded them. The whole career
// (data/scripts/Career.txt) is played headless with --watch-play, which logs, on every frame of
// every clip a stunt records, the pose of each of the clip's cars that an input stream drives
// ("trailer: clip N car K0,K1 pose at game frame F: ..."); then each film's trailer file is played
// with --trailer, which logs the same lines for each clip it plays. Every car of every stored clip
// plays to the clip's last frame and moves as the live run moved it: on every frame it is within
// 0.25 m plus a quarter of the way it has come of where the live run had it (a car that never
// leaves its pose is as far off as it should have come). Among them the clips that begin on their
// stunt's first odd frame, while the player's pads have not started yet and the car stands
// static, and the camera car of a chase, whose car AI the trailer rebuilds on its route. (The
// snapshot's restore is not exact to the bit, so a car drifts from its live path by up to an
// eighth of that allowance after its landings.)
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CareerScript.h"
#include "app/GameRun.h"

namespace {

namespace fs = std::filesystem;

struct Place {
    double x = 0, y = 0, z = 0;
};
double Distance(const Place& a, const Place& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

using Path = std::map<unsigned, Place>;                             // game frame -> position
using ClipPaths = std::map<std::pair<std::string, int>, std::map<std::string, Path>>; // (film, clip) -> car -> path

// The clip car lines of a log, each clip under its film: the stunt the career script plays when
// the line is logged (the n-th "mission: begun" of a career is its n-th stunt), or the trailer's
// own film. A replay records its clips again: a clip keeps its first run's frames.
ClipPaths ReadClipPaths(const std::string& log, const std::vector<std::string>& stunts, const std::string& trailerFilm) {
    ClipPaths clips;
    std::map<std::pair<std::string, int>, unsigned> last;
    std::set<std::pair<std::string, int>> closed;
    std::string film = trailerFilm;
    size_t begun = 0;
    std::istringstream in(log);
    const std::string head = "trailer: clip ";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("mission: begun", 0) == 0 && begun < stunts.size()) {
            const std::string& stunt = stunts[begun++];
            film = stunt.substr(0, stunt.find('/'));
        }
        if (line.rfind(head, 0) != 0) continue;
        const size_t car = line.find(" car "), at = line.find(" pose at game frame "), colon = line.find(": ", at + 1);
        if (car == std::string::npos || at == std::string::npos || colon == std::string::npos) continue;
        const std::pair<std::string, int> clip{film, std::stoi(line.substr(head.size(), car - head.size()))};
        const unsigned frame = static_cast<unsigned>(std::stoul(line.substr(at + 20, colon - at - 20)));
        if (closed.count(clip)) continue;
        if (last.count(clip) && frame < last[clip]) {
            closed.insert(clip);
            continue;
        }
        last[clip] = frame;
        Place p;
        std::istringstream(line.substr(colon + 2)) >> p.x >> p.y >> p.z;
        clips[clip][line.substr(car + 5, at - car - 5)][frame] = p;
    }
    return clips;
}

class TrailerClipsRun : public kvtest::GameRunTest {};

TEST_F(TrailerClipsRun, EveryFilmsTrailerReplaysEachClipsCarsAsTheCareerRecordedThem) {
    const kvtest::CareerScript script = kvtest::ReadCareerScript();
    ASSERT_GT(script.frames, 0) << script.path << " names no frame count";
    const fs::path card = root / "card";
    fs::create_directories(card);
    kvtest::Child game = Run({"--card", card.string(), "--watch-play", "--input", script.path, "--frames",
                              std::to_string(script.frames)});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const ClipPaths live = ReadClipPaths(game.Out(), script.stunts, "");
    ASSERT_FALSE(live.empty()) << "the career recorded no clip";

    fs::path career;
    for (const auto& entry : fs::directory_iterator(card))
        if (entry.is_directory() && entry.path().filename().string().find("CULO") != std::string::npos) career = entry.path();
    ASSERT_FALSE(career.empty()) << "no career folder for the name ULO";
    // Louisiana's stunt 7 records its run on Louis1, whose street the trailer's course (Louis2)
    // does not share: its clips can only be held to moving.
    const std::set<std::pair<std::string, int>> otherGround = {{"Louis", 64}, {"Louis", 16}};
    const std::pair<const char*, const char*> films[] = {{"sLondon", "London"}, {"sLouisiana", "Louis"},
                                                         {"sBangkok", "Bangkok"}, {"sSwitzerland", "Switz"},
                                                         {"sEgypt", "Egypt"},     {"sMonaco", "Monaco"}};
    for (const auto& [file, film] : films) {
        SCOPED_TRACE(file);
        kvtest::Child play = Run({"--trailer", (career / file).string(), "--frames", "4000"});
        ASSERT_EQ(play.Wait(), 0) << play.Err();
        ASSERT_NE(play.Out().find("trailer: all clips played"), std::string::npos) << play.Out();
        const ClipPaths played = ReadClipPaths(play.Out(), {}, film);
        EXPECT_FALSE(played.empty()) << play.Out();
        for (const auto& [clip, cars] : played) {
            SCOPED_TRACE("clip " + std::to_string(clip.second));
            ASSERT_TRUE(live.count(clip)) << "a clip the career did not record";
            EXPECT_EQ(cars.size(), live.at(clip).size()) << "the cars driven in the trailer and in the stunt";
            for (const auto& [key, path] : cars) {
                SCOPED_TRACE("car " + key);
                ASSERT_TRUE(live.at(clip).count(key)) << "a car the stunt's clip did not drive";
                const Path& recorded = live.at(clip).at(key);
                ASSERT_FALSE(recorded.empty());
                EXPECT_EQ(path.rbegin()->first, recorded.rbegin()->first) << "the clip plays to its last recorded frame";
                EXPECT_GT(Distance(path.begin()->second, path.rbegin()->second), 1.0) << "the car stands still";
                if (otherGround.count(clip)) continue;
                const Place& from = recorded.begin()->second;
                for (const auto& [frame, at] : path) {
                    if (!recorded.count(frame)) continue;
                    const Place& was = recorded.at(frame);
                    ASSERT_LE(Distance(at, was), 0.25 + 0.25 * Distance(was, from))
                        << "game frame " << frame << ": the trailer's car at " << at.x << " " << at.y << " " << at.z
                        << ", the live run's at " << was.x << " " << was.y << " " << was.z;
                }
            }
        }
    }
}

} // namespace
