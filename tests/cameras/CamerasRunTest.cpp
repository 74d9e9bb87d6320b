// The in-play cameras through the program, as a player meets them: the sample stunt, its car left
// at the start, with select pressed now and then (data/scripts/Cameras.txt). Each switch is logged, and the views are
// checked against the car they ride on: the program logs the car's position and the matrix it last
// looked through once a second, so where the camera stood and which way it looked come from the
// log, and the rig's mounts are the sample car's camera points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameRun.h"
#include "camlist/CamlistWriter.h"

namespace {

using kvtest::Child;

struct V3 {
    double x = 0, y = 0, z = 0;
    V3 operator-(const V3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    double dot(const V3& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
    V3 unit() const { return {x / length(), y / length(), z / length()}; }
};

// One second of the run: the car, and the camera the game looked through then.
struct Sample {
    int frame = 0;
    V3 car, camera, view;
    std::string cameraLine; // the last "looking through" line before it
};

// The camera's position and view axis from the logged world-to-camera matrix (rows of four, row
// vectors: p' = p M, the last row the translation). Its 3x3 part is the camera's orientation
// transposed, so the position is -t times that part transposed and the view axis its third column.
void FromWorldToCamera(const double m[16], V3* position, V3* view) {
    auto at = [&](int r, int c) { return m[r * 4 + c]; };
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = -(at(3, 0) * at(i, 0) + at(3, 1) * at(i, 1) + at(3, 2) * at(i, 2));
    *position = {p[0], p[1], p[2]};
    *view = {at(0, 2), at(1, 2), at(2, 2)};
}

std::vector<Sample> Samples(const std::string& out, std::vector<std::string>* switches) {
    std::vector<Sample> samples;
    std::istringstream in(out);
    std::string looking;
    V3 car;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("mission: looking through C", 0) == 0) {
            looking = line.substr(std::string("mission: looking through ").size());
            switches->push_back(looking);
        } else if (line.rfind("mission: car at ", 0) == 0) {
            std::sscanf(line.c_str(), "mission: car at %lf %lf %lf", &car.x, &car.y, &car.z);
        } else if (line.rfind("mission: camera at game frame ", 0) == 0) {
            Sample s;
            s.car = car;
            s.cameraLine = looking;
            double m[16];
            const size_t from = line.find("world-to-camera ");
            std::istringstream numbers(line.substr(from + 16));
            std::sscanf(line.c_str(), "mission: camera at game frame %d", &s.frame);
            for (double& v : m) numbers >> v;
            FromWorldToCamera(m, &s.camera, &s.view);
            samples.push_back(s);
        }
    }
    return samples;
}

class CamerasRun : public kvtest::GameRunTest {};

TEST_F(CamerasRun, SelectCyclesChaseDriverBonnetAndEachViewRidesWhereItsMountSays) {
    Child game = Run({"--mission", "London/stunt1.mps", "--input", std::string(KV_SOURCE_DIR) + "/data/scripts/Cameras.txt",
                      "--frames", "1123"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    std::vector<std::string> switches;
    const std::vector<Sample> samples = Samples(out, &switches);
    const std::vector<std::string> cycle = {"CChaseCamera (camera id 8)", "CCarRigCamera (camera id 1)",
                                            "CCarRigCamera (camera id 2)"};
    std::vector<std::string> expected;
    for (int press = 0; press <= 13; ++press) expected.push_back(cycle[press % 3]);
    EXPECT_EQ(switches, expected) << out;
    EXPECT_EQ(out.find("no class named"), std::string::npos);
    EXPECT_EQ(game.Err().find("no class named"), std::string::npos) << game.Err();

    // The sample car's driver and bonnet points (0.35, 0.9, -0.1) and (0, 1, 1.4), at their
    // distances from the car's origin; the driver's head may lag by 0.03.
    const double driver = std::sqrt(0.35 * 0.35 + 0.9 * 0.9 + 0.1 * 0.1), bonnet = std::sqrt(1.0 + 1.4 * 1.4);
    // The car stands at its start facing +x (the course runs along x).
    const V3 kAhead{1, 0, 0};
    int seen[3] = {};
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        const V3 car = s.car;
        const double away = (s.camera - car).length();
        const std::string at = "game frame " + std::to_string(s.frame) + " through " + s.cameraLine;
        if (s.cameraLine == cycle[1]) {
            ++seen[0];
            EXPECT_NEAR(away, driver, 0.04) << at;
            EXPECT_GT(s.view.dot(kAhead), 0.8) << at << ": looking ahead";
        } else if (s.cameraLine == cycle[2]) {
            ++seen[1];
            EXPECT_NEAR(away, bonnet, 1e-3) << at;
            EXPECT_GT(s.view.dot(kAhead), 0.8) << at;
        } else {
            ++seen[2];
            EXPECT_GT(away, 3.0) << at << ": behind the car";
            EXPECT_GT((s.car - s.camera).dot(kAhead), 0.0) << at;
        }
    }
    for (int n : seen) EXPECT_GT(n, 0) << "a second of each view was logged";
}

} // namespace

namespace {

TEST_F(CamerasRun, WithAllCamerasSelectStepsThroughEveryCameraInIdOrder) {
    Child game = Run({"--mission", "London/stunt1.mps", "--input", std::string(KV_SOURCE_DIR) + "/data/scripts/Cameras.txt",
                      "--frames", "1123", "--all-cameras"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    std::vector<std::string> switches;
    const std::vector<Sample> samples = Samples(out, &switches);
    const char* names[13] = {"CVelCamera",    "CCarRigCamera", "CCarRigCamera",   "CCarRigCamera", "CCarRigCamera",
                             "CCarRigCamera", "CCarRigCamera", "CCarRigCamera",   "CChaseCamera",  "CDropCamera",
                             "CDropZoomCamera", "CTrackCamera", "CDollyCamera"};
    std::vector<std::string> expected;
    for (int press = 0; press <= 13; ++press) {
        const int id = (8 + press) % 13;
        expected.push_back(std::string(names[id]) + " (camera id " + std::to_string(id) + ")");
    }
    EXPECT_EQ(switches, expected) << out;
    EXPECT_EQ(game.Err().find("no class named"), std::string::npos) << game.Err();
    // The track camera, handed the player's car, circles it 5 away, from 1 to 5 above it.
    bool tracked = false;
    for (const Sample& s : samples) {
        if (s.cameraLine != expected[3]) continue;
        tracked = true;
        const V3 off = s.camera - s.car;
        EXPECT_NEAR(std::sqrt(off.x * off.x + off.z * off.z), 5.0, 1e-3) << "game frame " << s.frame;
        EXPECT_GE(off.y, 1.0 - 1e-3);
        EXPECT_LE(off.y, 5.0 + 1e-3);
        EXPECT_GT(s.view.dot((s.car - s.camera).unit()), 0.9999) << "looking at the car";
    }
    EXPECT_TRUE(tracked) << "a second of the track camera was logged";
}

TEST_F(CamerasRun, ACameraListCutsAtItsEntriesFramesToTheirPosesAndABrokenOneIsRefused) {
    const std::vector<camlist::Entry> entries = camlist::SampleList();
    const std::vector<uint8_t> bytes = camlist::Write(entries);
    const auto file = root / "cuts.cam";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Child game = Run({"--mission", "London/stunt1.mps", "--input", std::string(KV_SOURCE_DIR) + "/data/scripts/CameraList.txt",
                      "--camera-list", file.string(), "--frames", "703"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    std::vector<std::string> cuts;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("mission: camera list", 0) == 0) cuts.push_back(line.substr(9));
    const std::vector<std::string> expected = {
        "camera list " + file.string() + ": 4 entries",
        "camera list: no entry in force at game frame 1",
        "camera list: cut to entry 0 (STATIC CAMERA, from game frame 60)",
        "camera list: cut to entry 1 (WATCH CAMERA, from game frame 110)",
        "camera list: cut to entry 2 (WATCH & ZOOM CAMERA, from game frame 160)",
        "camera list: cut to entry 3 (CHASE CAMERA, from game frame 210)",
    };
    EXPECT_EQ(cuts, expected) << out;
    // Each second logged within an entry's time looks from the entry's pose (none of the list's
    // cameras has a car to follow, so each keeps it).
    std::vector<std::string> switches;
    int checked = 0;
    for (const Sample& s : Samples(out, &switches)) {
        if (s.frame < 60) continue;
        const camlist::Entry& e = entries[std::min<size_t>(3, static_cast<size_t>((s.frame - 60) / 50))];
        const V3 at{e.position[0], e.position[1], e.position[2]}, view{e.matrix[8], e.matrix[9], e.matrix[10]};
        EXPECT_NEAR((s.camera - at).length(), 0.0, 1e-3) << "game frame " << s.frame;
        EXPECT_NEAR((s.view - view).length(), 0.0, 1e-4) << "game frame " << s.frame;
        ++checked;
    }
    EXPECT_GE(checked, 4);

    const std::vector<uint8_t> broken = camlist::BreakList(bytes, camlist::Break::BadMagicInEntry2);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(broken.data()), static_cast<std::streamsize>(broken.size()));
    // A list the reader refuses stops the run before it starts, with the reader's reason.
    Child refused = Run({"--mission", "London/stunt1.mps", "--camera-list", file.string(), "--frames", "443"});
    ASSERT_EQ(refused.Wait(), 1) << refused.Err();
    EXPECT_NE(refused.Err().find("--camera-list " + file.string() + ": refused: entry 2 has no magic"), std::string::npos)
        << refused.Err();
}

TEST_F(CamerasRun, AStuntLostOnTimeWithTheCarStillDrivingCutsToTheDropZoomCamera) {
    Child game = Run({"--mission", "London/stunt1.mps", "--input",
                      std::string(KV_SOURCE_DIR) + "/data/scripts/CamerasOutOfTime.txt", "--frames", "2123"});
    ASSERT_EQ(game.Wait(), 0) << game.Err();
    const std::string out = game.Out();
    std::vector<std::string> switches;
    const std::vector<Sample> samples = Samples(out, &switches);
    const std::vector<std::string> expected = {"CChaseCamera (camera id 8)", "CDropZoomCamera (camera id 10)"};
    EXPECT_EQ(switches, expected) << out;
    const size_t cut = out.find("looking through CDropZoomCamera"), failed = out.find("stunt failed at game frame 1501");
    ASSERT_NE(failed, std::string::npos) << out;
    EXPECT_LT(cut, failed + 200) << "the cut comes with the failure";
    // Dropped where the car was, then left there: it stands still and turns after the car.
    std::vector<Sample> after;
    for (const Sample& s : samples)
        if (s.cameraLine == expected[1]) after.push_back(s);
    ASSERT_GE(after.size(), 2u) << out;
    for (const Sample& s : after) {
        EXPECT_NEAR((s.camera - after[0].camera).length(), 0.0, 1e-3) << "game frame " << s.frame;
        EXPECT_LT((s.camera - s.car).length(), 10.0) << "game frame " << s.frame;
        EXPECT_GT(s.view.dot((s.car - s.camera).unit()), 0.999) << "game frame " << s.frame << ": looking at the car";
    }
}

} // namespace
